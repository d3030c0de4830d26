/*
 * Looks through a parsed store file for settings that are likely mistakes, and tells each with its
 * line, path and advice. Checker first builds the reference map, then goes through duplicate ids,
 * modules, sessions and logical names, following references from a session to its module. Modules
 * already seen are remembered, so one that several sessions share is checked once. The warnings
 * gather in one list, which is sorted by line at the end.
 */
#include "tools/corvane/store_warnings.h"

#include "tools/corvane/store_outline.h"

#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

namespace corvane_cli {
namespace {

// Only a structure of exactly this name is copied into a session on binding.
constexpr std::string_view kConfigurableSettings = "Configurable Initial Settings";

// Built piece by piece: GCC 12 at -O3 warns falsely about "\"" + std::string&&.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text.append(text.empty() ? "" : ", ").append(name);
  return text;
}

// A value element's integer; none when its text is no whole decimal number (the read already
// refused what it could not take).
std::optional<long long> IntegerOf(const Node* node, std::string_view element) {
  // The whole text must be the number: "-5" is taken, while "+5", " 5", "5 " and an empty text
  // give none, as does a number too large for the type.
  const std::string text = ValueOf(node, element);
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// Both ends belong to the range, so 4..4 holds one index. The node is kept for the line and name a
// warning needs.
struct Range {
  Node* node = nullptr;
  long long min = 0, max = 0;
  std::string Text() const { return std::to_string(min) + ".." + std::to_string(max); }
};

// An inverted range is returned as it stands; callers test min against max before they use it.
std::optional<Range> RangeOf(Node* node) {
  const auto min = IntegerOf(node, "Min"), max = IntegerOf(node, "Max");
  if (!min || !max) return std::nullopt;
  return Range{node, *min, *max};
}

// Folds only A to Z, whatever the locale. Both ends are passed for both texts, so a text does not
// equal a longer one that starts with it.
bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool IsStructure(const Node* component) { return ElementIs(component, "ZelStructure"); }
bool IsRequired(const Node* component) { return AsciiEqualIgnoringCase(ValueOf(component, "UsedInSession"), "Required"); }

// The names of a collection's Required settings that a binding copies (structures are not).
std::vector<std::string> RequiredSettings(const std::vector<Node*>& components) {
  std::vector<std::string> names;
  for (const Node* component : components)
    if (!IsStructure(component) && IsRequired(component)) names.push_back(ValueOf(component, "Name"));
  return names;
}

// The first member of that name, with case counting; null when there is none.
Node* NamedMember(const std::vector<Node*>& members, std::string_view name) {
  for (Node* member : members)
    if (ValueOf(member, "Name") == name) return member;
  return nullptr;
}

class Checker {
 public:
  // The nodes kept here belong to the document, which must outlive the checker.
  explicit Checker(const cvplat::xml::Document& document) : references_(document), root_(document.Root()) {}

  // Can serve only once, since it moves the gathered warnings out.
  std::vector<StoreWarning> Run() {
    DuplicateIds();
    // References are left out here, so a module or session is checked at its definition. A session
    // defined in one of the two session collections and referred to from the other is therefore
    // told once.
    for (Node* module : Definitions(Members(root_, "SoftwareModules"))) CheckModule(module);
    for (const char* collection : {"DriverSessions", "Sessions"})
      for (Node* session : Definitions(Members(root_, collection))) CheckSession(session);
    for (Node* logicalName : Members(root_, "LogicalNames")) CheckLogicalName(logicalName);
    // The checks run by topic, not by place in the file. The stable sort puts the warnings in file
    // order and keeps those of one line in the order they were found.
    std::stable_sort(warnings_.begin(), warnings_.end(),
                     [](const StoreWarning& a, const StoreWarning& b) { return a.line < b.line; });
    return std::move(warnings_);
  }

 private:
  void Warn(const Node* node, const char* kind, std::string message) {
    warnings_.push_back({LineOf(node), EntryPath(node), kind, std::move(message)});
  }

  // A definition is its own target. A reference points elsewhere, or to null when its id is not
  // defined before it, and both are dropped.
  std::vector<Node*> Definitions(const std::vector<Node*>& elements) const {
    std::vector<Node*> defined;
    for (Node* element : elements)
      if (references_.Target(element) == element) defined.push_back(element);
    return defined;
  }

  // The object a child element of owner stands for (any element whose name contains part, as the
  // reader takes a software module); null when there is none.
  Node* Referred(const Node* owner, std::string_view part) const {
    // The first child whose name contains part decides, even when it is a reference to nothing;
    // later children are not tried. Callers thus see a broken reference as no reference at all.
    for (Node* child : ChildElements(owner)) {
      const std::string_view name = reinterpret_cast<const char*>(child->name);
      if (name.find(part) != std::string_view::npos) return references_.Target(child);
    }
    return nullptr;
  }

  void DuplicateIds() {
    for (const auto& [id, definitions] : references_.Definitions()) {
      // Each definition is set against the one just before it, so an id defined three times gives
      // two warnings.
      for (std::size_t later = 1; later < definitions.size(); ++later) {
        const Node* first = definitions[later - 1];
        const Node* again = definitions[later];
        Warn(again, "duplicateId",
             "the id \"p" + std::to_string(id) + "\" is defined again here (" + Described(again) +
                 ") after line " + std::to_string(LineOf(first)) + " (" + Described(first) +
                 "); references after this line reach this second definition: give one of them an unused id");
      }
    }
  }

  static std::string Described(const Node* node) {
    return reinterpret_cast<const char*>(node->name) + std::string(" ") + Quoted(ValueOf(node, "Name"));
  }

  void CheckModule(Node* module) {
    // A module is reached from the module collection and again from each session bound to it; the
    // set lets only the first visit through.
    if (!checkedModules_.insert(module).second) return;
    CheckPhysicalNames(Members(module, "PhysicalNames"));
    CheckStructures(module, Members(module, "DataComponents"), /*topLevel=*/true);
  }

  // Ranges are compared within one physical name. Nested names are checked by recursion, on their
  // own, not against the name that holds them.
  void CheckPhysicalNames(const std::vector<Node*>& names) {
    for (Node* name : names) {
      std::vector<Range> ranges;
      for (Node* node : Members(name, "PhysicalRanges")) {
        const auto range = RangeOf(node);
        if (!range) continue;
        // Inverted ranges are told and then kept out of the overlap check, which relies on min not
        // exceeding max.
        if (range->min > range->max)
          Inverted(*range, "physical range");
        else
          ranges.push_back(*range);
      }
      Overlaps(name, ranges);
      CheckPhysicalNames(Members(name, "PhysicalNames"));
    }
  }

  void Inverted(const Range& range, const char* what) {
    Warn(range.node, "invertedRange",
         std::string(what) + " " + Quoted(ValueOf(range.node, "Name")) + " has Min " + std::to_string(range.min) +
             " above Max " + std::to_string(range.max) + ", so it holds no index: swap Min and Max");
  }

  // Each range that overlaps one before it in index order, told once, against the one reaching
  // furthest.
  void Overlaps(const Node* name, std::vector<Range> ranges) {
    // The vector is this function's own copy, so sorting leaves the caller's order alone. It must
    // not change after this, since furthest points into it.
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.min < b.min; });
    const Range* furthest = nullptr;
    for (const Range& range : ranges) {
      // Ends are inclusive: 0..4 and 4..8 overlap, 0..4 and 5..8 do not. With 0..9, 2..3 and 5..6,
      // both later ranges are told against 0..9; a comparison with the direct neighbour alone
      // would miss 5..6.
      if (furthest && range.min <= furthest->max)
        Warn(range.node, "overlappingRanges",
             "physical range " + Quoted(ValueOf(range.node, "Name")) + " (" + range.Text() + ") overlaps " +
                 Quoted(ValueOf(furthest->node, "Name")) + " (" + furthest->Text() + ", line " +
                 std::to_string(LineOf(furthest->node)) + ") of the physical name " + Quoted(ValueOf(name, "Name")) +
                 ": make the ranges of one physical name disjoint");
      if (!furthest || range.max > furthest->max) furthest = &range;
    }
  }

  // A binding copies top-level Required settings and the Required members of the structure named
  // exactly "Configurable Initial Settings"; any other structure stays in the module.
  void CheckStructures(const Node* module, const std::vector<Node*>& components, bool topLevel) {
    for (const Node* component : components) {
      if (!IsStructure(component)) continue;
      const std::vector<Node*> members = Members(component, "DataComponents");
      // The name alone is not enough: a structure so named inside another one is visited with
      // topLevel false and counts as not copied.
      const bool copied = topLevel && ValueOf(component, "Name") == kConfigurableSettings;
      if (const std::vector<std::string> required = RequiredSettings(members); !copied && !required.empty())
        Warn(component, "unreachableRequiredSettings",
             "the structure " + Quoted(ValueOf(component, "Name")) + " of the software module " +
                 Quoted(ValueOf(module, "Name")) + " has Required members (" + Listed(required) +
                 ") that never reach a session: binding copies only top-level settings and the members of a "
                 "top-level structure named exactly \"Configurable Initial Settings\"; move them there");
      // Goes down even from the copied structure, as a structure nested in it can have Required
      // members of its own that stay behind.
      CheckStructures(module, members, false);
    }
  }

  // A missing asset is told and the checks go on. A missing module ends them, because the
  // remaining ones compare the session with its module.
  void CheckSession(Node* session) {
    const std::string name = ValueOf(session, "Name");
    Node* module = Referred(session, "ZelSoftwareModule");
    if (!module)
      Warn(session, "sessionWithoutModule",
           "the session " + Quoted(name) + " is bound to no software module: bind one with \"corvane bind " + name +
               " --module MODULE\"");
    if (!Referred(session, "ZelHardwareAsset"))
      Warn(session, "sessionWithoutAsset",
           "the session " + Quoted(name) + " refers to no hardware asset: bind one with \"corvane bind " + name +
               " --asset ASSET\"");
    if (!module) return;
    // Reaches a module that is defined in the session element itself and not in the store's module
    // collection.
    CheckModule(module);
    CheckVirtualNames(session, module);
    CheckBinding(session, module);
  }

  void CheckVirtualNames(const Node* session, const Node* module) {
    // Nested physical names are gathered as well, so MapTo may name one at any depth.
    std::vector<Node*> physicalNames;
    CollectPhysicalNames(Members(module, "PhysicalNames"), &physicalNames);
    for (Node* virtualName : Members(session, "VirtualNames")) {
      const std::string mapTo = ValueOf(virtualName, "MapTo");
      // Names can repeat within a module, so every match is kept and a virtual range may fit the
      // ranges of any of them.
      std::vector<Node*> targets;
      for (Node* physical : physicalNames)
        if (ValueOf(physical, "Name") == mapTo) targets.push_back(physical);
      if (targets.empty()) {
        std::vector<std::string> known;
        for (const Node* physical : physicalNames) known.push_back(ValueOf(physical, "Name"));
        Warn(virtualName, "danglingMapTo",
             "the virtual name " + Quoted(ValueOf(virtualName, "Name")) + " maps to " + Quoted(mapTo) +
                 ", which is no physical name of the software module " + Quoted(ValueOf(module, "Name")) +
                 (known.empty() ? std::string(" (it has none)") : ": set MapTo to one of " + Listed(known)));
      }
      std::vector<Range> physicalRanges;
      for (const Node* physical : targets)
        for (Node* node : Members(physical, "PhysicalRanges"))
          if (const auto range = RangeOf(node); range && range->min <= range->max) physicalRanges.push_back(*range);
      for (Node* node : Members(virtualName, "VirtualRanges")) {
        const auto range = RangeOf(node);
        if (!range) continue;
        if (range->min > range->max) {
          Inverted(*range, "virtual range");
          continue;
        }
        const auto start = IntegerOf(node, "StartingPhysicalIndex");
        // With no target there is nothing to compare against, and the dangling MapTo has been told
        // already. The inversion test above still runs in that case.
        if (targets.empty() || !start) continue;
        // The virtual range's length is laid down from the starting index: Min 0, Max 3 and start
        // 10 give 10..13.
        const Range mapped{node, *start, *start + (range->max - range->min)};
        // One physical range must hold the whole mapped range. 10..13 fits in 8..15 but not in
        // 10..12, and 3..6 is not accepted for 0..4 and 5..9 together.
        const bool inside = std::any_of(physicalRanges.begin(), physicalRanges.end(), [&](const Range& physical) {
          return physical.min <= mapped.min && mapped.max <= physical.max;
        });
        if (inside) continue;
        std::vector<std::string> held;
        for (const Range& physical : physicalRanges) held.push_back(physical.Text());
        Warn(node, "rangeOutsidePhysical",
             "the virtual range " + Quoted(ValueOf(node, "Name")) + " maps " + ValueOf(virtualName, "Name") +
                 range->Text() + " to " + mapTo + mapped.Text() + ", outside every range of the physical name " +
                 Quoted(mapTo) + (held.empty() ? std::string(" (it has none)") : " (" + Listed(held) + ")") +
                 ": change StartingPhysicalIndex, Min or Max");
      }
    }
  }

  // Appends a name before those nested in it, so the list follows document order.
  static void CollectPhysicalNames(const std::vector<Node*>& names, std::vector<Node*>* all) {
    for (Node* name : names) {
      all->push_back(name);
      CollectPhysicalNames(Members(name, "PhysicalNames"), all);
    }
  }

  // Settings added to a module after a session was bound reach the session only when it is
  // bound again.
  void CheckBinding(const Node* session, const Node* module) {
    // Compares names only, not values: a Required setting counts as present when the session has a
    // member of the same name on the same level.
    const std::vector<Node*> moduleSettings = Members(module, "DataComponents");
    const std::vector<Node*> sessionSettings = Members(session, "DataComponents");
    std::vector<std::string> missing;
    for (const std::string& name : RequiredSettings(moduleSettings))
      if (!NamedMember(sessionSettings, name)) missing.push_back(name);
    for (const Node* structure : moduleSettings) {
      if (!IsStructure(structure) || ValueOf(structure, "Name") != kConfigurableSettings) continue;
      // When the session lacks the structure, the null passes through Members as an empty list,
      // and each Required member is reported missing.
      const std::vector<Node*> held = Members(NamedMember(sessionSettings, kConfigurableSettings), "DataComponents");
      for (const std::string& name : RequiredSettings(Members(structure, "DataComponents")))
        if (!NamedMember(held, name)) missing.push_back(std::string(kConfigurableSettings) + "/" + name);
    }
    // What is missing goes into a single warning for the session, since binding again is the one
    // remedy for the whole list.
    if (missing.empty()) return;
    const std::string name = ValueOf(session, "Name"), moduleName = ValueOf(module, "Name");
    Warn(session, "staleBinding",
         "the session " + Quoted(name) + " lacks Required settings of its software module " + Quoted(moduleName) +
             " (" + Listed(missing) + "), added to the module after the session was bound: bind it again with "
             "\"corvane bind " + name + " --module " + moduleName + "\"");
  }

  // A session defined inside the logical name instead of referred to is refused by the read, so
  // what is left to warn of is a logical name that leads to none.
  void CheckLogicalName(const Node* logicalName) {
    // The short name matches any child element with "Session" in its name, so the kind of session
    // does not matter. A reference to an undefined id is warned of as well.
    if (Referred(logicalName, "Session")) return;
    const std::string name = ValueOf(logicalName, "Name");
    Warn(logicalName, "logicalNameWithoutSession",
         "the logical name " + Quoted(name) + " refers to no session: point it at a session with \"corvane set "
         "LogicalNames/" + name + " Session SESSION\"");
  }

  ReferenceMap references_;
  Node* root_;
  std::vector<StoreWarning> warnings_;
  // Holds node addresses, so two modules with the same name are still checked separately.
  std::set<const Node*> checkedModules_;
};

}  // namespace

// A document without a root element has nothing to check and gives no warnings.
std::vector<StoreWarning> FindStoreWarnings(const cvplat::xml::Document& document) {
  if (!document.Root()) return {};
  return Checker(document).Run();
}

}  // namespace corvane_cli
