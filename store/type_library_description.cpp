/*
 * Turns the classes' dispatch member tables into a type library model and a slot-by-slot
 * description of each interface's vtable, and refuses tables that contradict each other. A member
 * is matched to an interface through the IID its signature names as declarer, looked up in
 * kInterfaces and followed along Chain. DescribeTypeLibrary checks the tables before it builds
 * from them; DescribeVtables runs it first and relies on those checks. OwnTypeLibrary builds the
 * real ITypeLib from the model on first demand and keeps it for later callers. A mismatch is
 * thrown as std::logic_error by Misfit.
 */
#include "store/type_library_description.h"

#include <corvane/corvane.h>
#include <corvane/interface_ids.h>
#include <corvane/interface_traits.h>
#include <platform/version.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/class_table.h"

namespace corvane {
namespace {

struct InterfaceInfo {
  const char* name;
  const IID* iid;
  const IID* parent;  // the interface it extends; null for those that extend IDispatch alone
};

template <class I>
constexpr InterfaceInfo Describe(const char* name) {
  using Base = typename cvplat::InterfaceTraits<I>::Base;
  // An interface directly on IDispatch gets a null parent, which ends the walk in Chain and leaves
  // VtableDescription::parent empty.
  if constexpr (std::is_same_v<Base, IDispatch>) {
    return {name, &cvplat::InterfaceTraits<I>::iid(), nullptr};
  } else {
    return {name, &cvplat::InterfaceTraits<I>::iid(), &cvplat::InterfaceTraits<Base>::iid()};
  }
}

#define CORVANE_INTERFACE(I) Describe<I>(#I)
// The order here is the order of the interfaces in the model and of the vtables in
// DescribeVtables. An interface left out is unknown to FindInterface: a parameter of that type is
// described by its bare variant type, and a class member it declares fails CheckTable.
constexpr InterfaceInfo kInterfaces[] = {
    CORVANE_INTERFACE(IZelConfigStore),
    CORVANE_INTERFACE(IZelHardwareAsset),
    CORVANE_INTERFACE(IZelLogicalName),
    CORVANE_INTERFACE(IZelPublishedAPI),
    CORVANE_INTERFACE(IZelSoftwareModule),
    CORVANE_INTERFACE(IZelSoftwareModule2),
    CORVANE_INTERFACE(IZelSession),
    CORVANE_INTERFACE(IZelDriverSession),
    CORVANE_INTERFACE(IZelHardwareAssetCollection),
    CORVANE_INTERFACE(IZelDriverSessionCollection),
    CORVANE_INTERFACE(IZelLogicalNameCollection),
    CORVANE_INTERFACE(IZelSessionCollection),
    CORVANE_INTERFACE(IZelPublishedAPICollection),
    CORVANE_INTERFACE(IZelSoftwareModuleCollection),
    CORVANE_INTERFACE(IZelPhysicalName),
    CORVANE_INTERFACE(IZelPhysicalNameCollection),
    CORVANE_INTERFACE(IZelPhysicalRange),
    CORVANE_INTERFACE(IZelPhysicalRangeCollection),
    CORVANE_INTERFACE(IZelVirtualName),
    CORVANE_INTERFACE(IZelVirtualNameCollection),
    CORVANE_INTERFACE(IZelVirtualRange),
    CORVANE_INTERFACE(IZelVirtualRangeCollection),
    CORVANE_INTERFACE(IZelDataComponent),
    CORVANE_INTERFACE(IZelBoolean),
    CORVANE_INTERFACE(IZelInteger),
    CORVANE_INTERFACE(IZelReal),
    CORVANE_INTERFACE(IZelString),
    CORVANE_INTERFACE(IZelAPIReference),
    CORVANE_INTERFACE(IZelStructure),
    CORVANE_INTERFACE(IZelDataComponentCollection),
};
#undef CORVANE_INTERFACE

// Exactly the published codes; the ones the library keeps to itself are not listed.
#define CORVANE_CODE(Code) cvplat::TypeLibEnumValue{#Code, Code}
const cvplat::TypeLibEnum& PublishedCodes() {
  static const cvplat::TypeLibEnum codes{
      "CorvaneErrorEnum",
      {
          CORVANE_CODE(E_ZELCONFIG_DESERIALIZE_FAILED),
          CORVANE_CODE(E_ZELCONFIG_ALREADY_DESERIALIZED),
          CORVANE_CODE(E_ZELCONFIG_SERIALIZE_FAILED),
          CORVANE_CODE(E_ZELCONFIG_SESSION_NOT_FOUND),
          CORVANE_CODE(E_ZELCONFIG_NOT_IN_GLOBAL),
          CORVANE_CODE(E_ZELCONFIG_ALREADY_EXIST),
          CORVANE_CODE(E_ZELCONFIG_MASTER_NOT_FOUND),
          CORVANE_CODE(E_ZELCONFIG_NOT_EXIST),
          CORVANE_CODE(E_ZELCONFIG_INVALID_DATA_COMPONENT),
          CORVANE_CODE(E_ZELCONFIG_LOCAL_REFERENCE_EXIST),
          CORVANE_CODE(E_ZELCONFIG_INVALID_HANDLE),
          CORVANE_CODE(E_ZELCONFIG_INVALID_PROPERTY_ID),
          CORVANE_CODE(E_ZELCONFIG_NOT_SUPPORTED),
          CORVANE_CODE(E_ZELCONFIG_MASTER_REGISTRY_CONFLICT),
          CORVANE_CODE(E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT),
      }};
  return codes;
}
#undef CORVANE_CODE

// Compares IIDs by value but returns the table's own entry, so two lookups of one interface give
// the same pointer and callers can compare addresses. Null comes back for a null IID as well as
// for an unknown one.
const InterfaceInfo* FindInterface(const IID* iid) {
  if (!iid) return nullptr;
  for (const InterfaceInfo& info : kInterfaces) {
    if (*info.iid == *iid) return &info;
  }
  return nullptr;
}

// The interface and the ones it extends, nearest first.
std::vector<const InterfaceInfo*> Chain(const IID& iid) {
  std::vector<const InterfaceInfo*> chain;
  // For IZelSoftwareModule2 this yields its own entry first and IZelSoftwareModule's next. An
  // unknown IID yields an empty chain, which CheckTable treats as an error.
  for (const InterfaceInfo* at = FindInterface(&iid); at; at = FindInterface(at->parent)) {
    chain.push_back(at);
  }
  return chain;
}

[[noreturn]] void Misfit(const std::string& what) { throw std::logic_error(what); }

cvplat::TypeLibType TypeOf(const cvplat::DispType& type) {
  if (const InterfaceInfo* itf = FindInterface(type.iid)) return {VT_PTR, itf->name};
  return {type.vt, {}};
}

// Names are not trimmed: a space after a comma stays at the front of the next name. A null list
// gives no names, and a list without a comma gives one.
std::vector<std::string> SplitNames(const char* names) {
  std::vector<std::string> split;
  if (!names) return split;
  std::string_view rest(names);
  while (true) {
    const std::size_t comma = rest.find(',');
    split.emplace_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) return split;
    rest.remove_prefix(comma + 1);
  }
}

cvplat::TypeLibFunction FunctionOf(const cvplat::DispMember& member, const char* className) {
  const std::string where = std::string(className) + "." + member.name;
  if (!member.signature) Misfit(where + " has no signature");
  const cvplat::DispSignature& sig = *member.signature;
  cvplat::TypeLibFunction fn;
  fn.name = member.name;
  fn.id = member.id;
  fn.kind = static_cast<INVOKEKIND>(member.kind);
  fn.result = TypeOf(sig.result);
  std::vector<std::string> names = SplitNames(member.paramNames);
  const bool isPut = member.kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  // The value a property put takes may go unnamed in the table and is then called newVal. A put
  // that takes an index as well has two parameters and must name both, or the count check below
  // rejects it.
  if (names.empty() && isPut && sig.paramCount == 1) names.push_back("newVal");
  if (names.size() != sig.paramCount) Misfit(where + ": the parameter names do not match its parameters");
  for (UINT i = 0; i < sig.paramCount; ++i) {
    // Parameters from index `required` on are optional: with three parameters and two required,
    // only the third is marked.
    fn.params.push_back({names[i], TypeOf(sig.params[i]), i >= sig.required});
  }
  return fn;
}

// The members of `itf` in the table of a class whose primary interface extends it (or is it).
std::vector<cvplat::TypeLibFunction> MembersOf(const InterfaceInfo& itf, const ClassInfo& cls) {
  // The chain is the interface's own, not the class's. Asked for a base interface, a class whose
  // primary interface is derived gives only the base's members; asked for the derived one, it
  // gives the inherited members too.
  const std::vector<const InterfaceInfo*> wanted = Chain(*itf.iid);
  std::vector<cvplat::TypeLibFunction> members;
  for (const cvplat::DispMember& member : cls.dispatchTable()) {
    // A member without a signature gets a null declarer, which is never in `wanted`, so it is
    // passed over here; CheckTable is what reports it.
    const InterfaceInfo* declaredBy = member.signature ? FindInterface(member.signature->declaredBy) : nullptr;
    if (std::find(wanted.begin(), wanted.end(), declaredBy) != wanted.end()) {
      members.push_back(FunctionOf(member, cls.name));
    }
  }
  return members;
}

cvplat::TypeLibInterface InterfaceOf(const InterfaceInfo& itf) {
  cvplat::TypeLibInterface described{itf.name, *itf.iid, {}};
  bool found = false;
  // Every class that reaches the interface must describe it the same way.
  for (const ClassInfo& cls : Classes()) {
    const auto chain = Chain(*cls.primaryIid);
    if (std::find(chain.begin(), chain.end(), &itf) == chain.end()) continue;
    std::vector<cvplat::TypeLibFunction> members = MembersOf(itf, cls);
    if (!found) {
      described.functions = std::move(members);
      found = true;
    } else if (members != described.functions) {
      // Whole vectors are compared, so order counts too: two classes must list the interface's
      // members in the same sequence in their tables.
      Misfit(std::string(itf.name) + " is described differently by " + cls.name);
    }
  }
  if (!found) Misfit(std::string(itf.name) + " is reached by no class");
  return described;
}

// Every member of a class's table must belong to its primary interface or one it extends.
void CheckTable(const ClassInfo& cls) {
  const auto chain = Chain(*cls.primaryIid);
  // Past this check the primary interface is known to be in kInterfaces, which DescribeTypeLibrary
  // relies on when it dereferences FindInterface's result for the class.
  if (chain.empty()) Misfit(std::string(cls.name) + ": unknown primary interface");
  for (const cvplat::DispMember& member : cls.dispatchTable()) {
    // An array sized beyond its entries leaves empty ones behind.
    if (!member.name || !member.thunk) Misfit(std::string(cls.name) + ": an empty entry in its member table");
    const InterfaceInfo* declaredBy = member.signature ? FindInterface(member.signature->declaredBy) : nullptr;
    if (std::find(chain.begin(), chain.end(), declaredBy) == chain.end()) {
      Misfit(std::string(cls.name) + "." + member.name + " is not a member of its interfaces");
    }
  }
}

// The slots of a table's members for interface `itf`, in the table's order (MembersOf's).
std::vector<VtableMember> VtableMembersOf(const InterfaceInfo& itf, const ClassInfo& cls) {
  const std::vector<const InterfaceInfo*> wanted = Chain(*itf.iid);
  std::vector<VtableMember> members;
  for (const cvplat::DispMember& member : cls.dispatchTable()) {
    const InterfaceInfo* declaredBy = member.signature ? FindInterface(member.signature->declaredBy) : nullptr;
    if (std::find(wanted.begin(), wanted.end(), declaredBy) == wanted.end()) continue;
    const std::string where = std::string(cls.name) + "." + member.name;
    // The signature can be dereferenced because a member without one has no declarer and was
    // skipped above.
    if (!member.method || !member.signature->vtableSlot) Misfit(where + " does not say which method it calls");
    const std::ptrdiff_t slot = member.signature->vtableSlot();
    if (slot < 0) Misfit(where + " calls a method that is not virtual");
    members.push_back({member.method, static_cast<std::size_t>(slot), FunctionOf(member, cls.name)});
  }
  return members;
}

// IUnknown's three slots and IDispatch's four come first.
constexpr std::size_t kFirstOwnSlot = 7;

VtableDescription VtableOf(const InterfaceInfo& itf) {
  VtableDescription described{itf.name, {}, *itf.iid, {}};
  if (const InterfaceInfo* parent = FindInterface(itf.parent)) described.parent = parent->name;
  // InterfaceOf has checked that every class reaching the interface describes it alike.
  for (const ClassInfo& cls : Classes()) {
    const auto chain = Chain(*cls.primaryIid);
    if (std::find(chain.begin(), chain.end(), &itf) == chain.end()) continue;
    described.members = VtableMembersOf(itf, cls);
    break;
  }
  // Tables need not follow slot order. Once sorted, two members on one slot stand next to each
  // other and a slot left out between members shows as a jump, so one comparison per position
  // finds both.
  std::stable_sort(described.members.begin(), described.members.end(),
                   [](const VtableMember& a, const VtableMember& b) { return a.slot < b.slot; });
  for (std::size_t i = 0; i < described.members.size(); ++i) {
    const VtableMember& member = described.members[i];
    // Slots 7, 8, 10 fail at i = 2, where 9 is expected; slots 7, 8, 8 fail there as well.
    if (member.slot != kFirstOwnSlot + i) {
      Misfit(std::string(itf.name) + "::" + member.method + " is in slot " + std::to_string(member.slot) +
             " where slot " + std::to_string(kFirstOwnSlot + i) +
             " is expected: the tables leave a slot out or fill one twice");
    }
  }
  return described;
}

// A derived interface's vtable begins with its parent's, member for member.
void CheckExtends(const VtableDescription& derived, const std::vector<VtableDescription>& all) {
  if (derived.parent.empty()) return;
  const auto parent = std::find_if(all.begin(), all.end(),
                                   [&](const VtableDescription& d) { return d.name == derived.parent; });
  if (parent == all.end()) Misfit(derived.name + " extends " + derived.parent + ", which is not described");
  // The size test comes first because std::equal reads as many derived members as the parent has.
  // It also demands at least one member of the derived interface's own, since equal sizes are
  // refused.
  if (parent->members.size() >= derived.members.size() ||
      !std::equal(parent->members.begin(), parent->members.end(), derived.members.begin(),
                  [](const VtableMember& a, const VtableMember& b) {
                    return a.method == b.method && a.slot == b.slot && a.function == b.function;
                  })) {
    Misfit(derived.name + " does not begin with the slots of " + derived.parent);
  }
}

// The classes answer IDispatch::GetTypeInfo from this library's own description.
[[maybe_unused]] const bool kAnswersTypeInfo = (cvplat::ModuleTypeLibrary().store(&OwnTypeLibrary), true);

}  // namespace

cvplat::TypeLibModel DescribeTypeLibrary() {
  cvplat::TypeLibModel model;
  model.name = "CORVANELib";
  model.libid = LIBID_CORVANELib;
  model.major = 1;
  model.minor = 6;
  model.lcid = 0x409;
  model.enums.push_back(PublishedCodes());
  // Done first, so that a bad table is reported by class and member before InterfaceOf passes over
  // the entries it cannot place.
  for (const ClassInfo& cls : Classes()) CheckTable(cls);
  for (const InterfaceInfo& itf : kInterfaces) model.interfaces.push_back(InterfaceOf(itf));
  for (const ClassInfo& cls : Classes()) {
    model.classes.push_back({cls.name, *cls.clsid, FindInterface(cls.primaryIid)->name});
  }
  return model;
}

std::vector<VtableDescription> DescribeVtables() {
  // The type library's checks hold for the vtables too.
  (void)DescribeTypeLibrary();
  std::vector<VtableDescription> vtables;
  for (const InterfaceInfo& itf : kInterfaces) vtables.push_back(VtableOf(itf));
  // A second pass, since a parent is looked up by name among all the descriptions and may stand
  // anywhere in the list.
  for (const VtableDescription& vtable : vtables) CheckExtends(vtable, vtables);
  return vtables;
}

// On success the caller owns one reference and must release it, while the static pointer keeps its
// own, so the library outlives its callers.
HRESULT OwnTypeLibrary(ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  static std::mutex mutex;
  static cvplat::ComPtr<ITypeLib> library;
  return cvplat::Guarded([&] {
    std::lock_guard lock(mutex);
    // Tested under the lock, so callers that arrive together wait for one build. After a mismatch
    // in the tables `library` is still empty and the next call tries again.
    if (!library) {
      cvplat::TypeLibModel model;
      // Only a table mismatch is translated here; other exceptions, std::bad_alloc among them,
      // leave the lambda for Guarded to deal with.
      try {
        model = DescribeTypeLibrary();
      } catch (const std::logic_error&) {
        return E_UNEXPECTED;  // the build checks the tables; this cannot be reached from it
      }
      const std::string path = cvplat::ModulePathOf(reinterpret_cast<const void*>(&OwnTypeLibrary));
      const HRESULT hr = cvplat::CreateTypeLibrary(std::move(model), path, library.put());
      if (FAILED(hr)) return hr;
    }
    *out = library.get();
    (*out)->AddRef();
    return S_OK;
  });
}

}  // namespace corvane
