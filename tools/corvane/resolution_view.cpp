/*
 * Turns a resolution into ordered JSON, and that JSON into a text tree. DescribeResolution builds
 * the answer, with LoaderSetting recursing through structures and VirtualNameMap adding to each
 * range the mapping that RangeMapping works out. ResolutionTree starts from the finished JSON and
 * swaps each mapping for one line of text. The member names and problem words RangeMapping writes
 * are therefore what MappingText reads, and the two must change together.
 */
#include "tools/corvane/resolution_view.h"

#include "tools/corvane/store_view.h"

#include <cstdint>
#include <limits>

namespace corvane_cli {
namespace {

using corvane::ResolvedSetting;

// What a driver loader uses of a setting: its name, kind, use, value and units; a structure's
// members below it.
Json LoaderSetting(const ResolvedSetting& setting) {
  using Kind = ResolvedSetting::Kind;
  Json described = Json::object();
  described["name"] = setting.name;
  described["kind"] = corvane::SettingKindText(setting.kind);
  described["usedInSession"] = setting.usedInSession;
  // A setting without a value holds monostate and gets no "value" member at all, rather than a
  // null one.
  std::visit(
      [&](const auto& value) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) described["value"] = value;
      },
      setting.value);
  // Units are given for the two numeric kinds only.
  if (setting.kind == Kind::Integer || setting.kind == Kind::Real) described["units"] = setting.units;
  // An API reference that names no API keeps the member as null, so a reader can tell it from a
  // setting of another kind.
  if (setting.kind == Kind::APIReference)
    described["publishedApi"] = setting.publishedApi ? Json(*setting.publishedApi) : Json(nullptr);
  if (setting.kind == Kind::Structure) {
    Json members = Json::array();
    for (const ResolvedSetting& member : setting.members) members.push_back(LoaderSetting(member));
    described["dataComponents"] = members;
  }
  return described;
}

// Scan1..8 -> Channel101..108: the names a range stands for on either side. The store takes any
// Min, Max and MapTo, so what no driver could be given has "physical": null and the reason in
// "problem", never numbers a 32-bit index cannot hold.
Json RangeMapping(const corvane::ResolvedVirtualName& name, const corvane::ResolvedVirtualRange& range) {
  // Widened before any arithmetic: with min -2147483648 and max 2147483647 the difference alone
  // overflows 32 bits.
  const std::int64_t min = range.min, max = range.max, start = range.startingPhysicalIndex;
  // The physical range is as long as the virtual one: 1..8 starting at 101 ends at 101 + 7 = 108.
  const std::int64_t end = start + (max - min);
  Json mapping = Json::object();
  mapping["virtual"] = {{"name", name.name}, {"first", min}, {"last", max}};
  // Stays null unless every test below passes, so the problem branches only have to give their
  // reason.
  mapping["physical"] = nullptr;
  // The first problem found is the one reported. The inverted range has to come first, because its
  // end falls below its start and would pass the index test: 9..3 starting at 5 ends at -1.
  if (min > max) {
    mapping["problem"] = "invertedRange";
  } else if (!name.mapsToPhysicalName) {
    mapping["problem"] = "noSuchPhysicalName";
  } else if (end > std::numeric_limits<std::int32_t>::max()) {
    // For example 1..10 starting at 2147483640 would end at 2147483649, past the largest 32-bit
    // index 2147483647.
    mapping["problem"] = "pastLargestIndex";
  } else {
    mapping["physical"] = {{"name", name.mapTo}, {"first", start}, {"last", end}};
    mapping["problem"] = nullptr;
  }
  return mapping;
}

Json VirtualNameMap(const std::vector<corvane::ResolvedVirtualName>& names) {
  Json map = Json::array();
  for (const corvane::ResolvedVirtualName& name : names) {
    Json entry = Json::object();
    entry["name"] = name.name;
    entry["mapTo"] = name.mapTo;
    Json ranges = Json::array();
    for (const corvane::ResolvedVirtualRange& range : name.ranges) {
      Json r = Json::object();
      r["name"] = range.name;
      r["min"] = range.min;
      r["max"] = range.max;
      r["startingPhysicalIndex"] = range.startingPhysicalIndex;
      // The range's own numbers stand beside the mapping even when it has a problem; MappingText
      // takes the starting index from them.
      r["mapping"] = RangeMapping(name, range);
      ranges.push_back(r);
    }
    entry["virtualRanges"] = ranges;
    map.push_back(entry);
  }
  return map;
}

std::string Numbered(const Json& side) {
  // The name is fetched as a string because dump would put quotes around it; the two numbers can
  // be dumped as they are.
  return side["name"].get<std::string>() + side["first"].dump() + ".." + side["last"].dump();
}

std::string MappingText(const Json& mapping, const Json& virtualName, const Json& range) {
  std::string text = Numbered(mapping["virtual"]) + " -> ";
  const Json& problem = mapping["problem"];
  const std::string mapTo = virtualName["mapTo"].get<std::string>();
  // "physical" is an object only when there is no problem, so this test must come before it is
  // read.
  if (problem.is_null()) return text + Numbered(mapping["physical"]);
  if (problem == "invertedRange") return text + "(inverted range)";
  if (problem == "noSuchPhysicalName") return text + mapTo + " (no such physical name)";
  // Reached for "pastLargestIndex", and for any problem word added later without a line of its
  // own. Only the start is shown, as in "Channel2147483640... (past the largest index)".
  return text + mapTo + range["startingPhysicalIndex"].dump() + "... (past the largest index)";
}

}  // namespace

std::string ResolutionTree(const Json& resolution) {
  // Works on a copy, so the caller's JSON keeps its mappings as objects.
  Json shown = resolution;
  // Each text is complete before it replaces the object it was read from. The rest of the tree is
  // left alone.
  for (Json& name : shown["virtualNames"])
    for (Json& range : name["virtualRanges"]) range["mapping"] = MappingText(range["mapping"], name, range);
  return RenderTree(shown);
}

Json DescribeResolution(const corvane::Resolution& resolution) {
  Json answer = Json::object();
  answer["name"] = resolution.name;
  answer["resolvedThrough"] = corvane::RouteText(resolution.route);
  answer["session"] = resolution.session;
  answer["kind"] = corvane::SessionKindText(resolution.kind);
  if (const auto& m = resolution.softwareModule) {
    answer["softwareModule"] = {{"name", m->name},
                                {"modulePath", m->modulePath},
                                {"modulePath32", m->modulePath32},
                                {"modulePath64", m->modulePath64},
                                {"progId", m->progId},
                                {"prefix", m->prefix},
                                {"assemblyQualifiedClassName", m->assemblyQualifiedClassName}};
  } else {
    answer["softwareModule"] = nullptr;
  }
  if (const auto& a = resolution.hardwareAsset) {
    answer["hardwareAsset"] = {{"name", a->name}, {"ioResourceDescriptor", a->ioResourceDescriptor}};
  } else {
    answer["hardwareAsset"] = nullptr;
  }
  Json settings = Json::array();
  for (const ResolvedSetting& setting : resolution.settings) settings.push_back(LoaderSetting(setting));
  answer["settings"] = settings;
  answer["virtualNames"] = VirtualNameMap(resolution.virtualNames);
  // Unlike the module and the asset, which are null when absent, driver options that do not apply
  // are left out altogether.
  if (const auto& d = resolution.driverOptions)
    answer["driverOptions"] = {{"driverSetup", d->driverSetup},       {"cache", d->cache},
                               {"interchangeCheck", d->interchangeCheck}, {"queryInstrStatus", d->queryInstrStatus},
                               {"rangeCheck", d->rangeCheck},         {"recordCoercions", d->recordCoercions},
                               {"simulate", d->simulate}};
  return answer;
}

}  // namespace corvane_cli
