// Resolving a name in a store in memory, through the store's public interfaces only, exactly as
// a client of the library would.
#include <corvane/interface_traits.h>
#include <corvane/resolve.h>
#include <platform/bstr_string.h>
#include <platform/collection_access.h>
#include <platform/object.h>

#include <set>
#include <string>

#include "reporting/error_reporting.h"
#include "store/resolution_steps.h"

namespace corvane {
namespace {

using cvplat::Bstr;
using cvplat::ComPtr;

// Every step below reads through a getter that reports its own failure; the first one ends the
// description.
#define CV_TRY(call)                     \
  do {                                   \
    const HRESULT tried_ = (call);       \
    if (FAILED(tried_)) return tried_;   \
  } while (false)

template <class I>
ComPtr<I> Query(IUnknown* object) {
  // Callers test the result instead of a status: it is empty both for a null object and for an
  // object that lacks the interface.
  ComPtr<I> result;
  if (object) object->QueryInterface(cvplat::InterfaceTraits<I>::iid(), result.put_void());
  return result;
}

// The getter's class D is deduced apart from I, because a getter inherited from a base interface
// has a member pointer of the base's type. On failure the text is left as it was.
template <class I, class D>
HRESULT Text(I* object, HRESULT (D::*get)(BSTR*), std::string* text) {
  Bstr value;
  CV_TRY((object->*get)(value.put()));
  *text = value.utf8();
  return S_OK;
}

// VARIANT_TRUE is -1, so the test is against zero and any nonzero value counts as true.
HRESULT Flag(VARIANT_BOOL value, bool* flag) {
  *flag = value != 0;
  return S_OK;
}

// The counterpart of Text for on/off properties; the flag is written only when the getter
// succeeds.
template <class I, class D>
HRESULT Switch(I* object, HRESULT (D::*get)(VARIANT_BOOL*), bool* flag) {
  VARIANT_BOOL value = VARIANT_FALSE;
  CV_TRY((object->*get)(&value));
  return Flag(value, flag);
}

// The elements of a collection in key order; a position that yields none is passed over.
template <class C, class E, class Each>
HRESULT ForEachElement(C* collection, Each each) {
  // Positions are 1-based and the count is read once, so the callback must not add or remove
  // elements. With a count of 3 and no element at position 2, the callback sees 1 and 3 and the
  // walk still returns S_OK.
  LONG count = 0;
  CV_TRY(collection->get_Count(&count));
  for (LONG position = 1; position <= count; ++position) {
    ComPtr<E> element;
    if (FAILED(collection->get_Item(cvplat::PositionIndex(position), element.put())) || !element) {
      // The skipped element's failure is not the caller's, so its error record must not stay on
      // the thread.
      DiscardErrorRecord();
      continue;
    }
    // Unlike a missing element, a failure of the callback stops the walk and is returned.
    CV_TRY(each(element.get()));
  }
  return S_OK;
}

// "Name.Major.Minor.Type", as paths name a published API.
HRESULT ApiKey(IZelPublishedAPI* api, std::string* key) {
  // Name "Scope", version 1 and 0, type "C" give "Scope.1.0.C". The parts are joined without
  // escaping, and the key is written only after all four getters have succeeded.
  Bstr name, type;
  LONG major = 0, minor = 0;
  CV_TRY(api->get_Name(name.put()));
  CV_TRY(api->get_MajorVersion(&major));
  CV_TRY(api->get_MinorVersion(&minor));
  CV_TRY(api->get_Type(type.put()));
  *key = name.utf8();
  key->append(1, '.').append(std::to_string(major)).append(1, '.').append(std::to_string(minor));
  key->append(1, '.').append(type.utf8());
  return S_OK;
}

// Declared ahead because the two functions call each other: a structure's members are settings
// too, and may themselves be structures.
HRESULT DescribeSetting(IZelDataComponent* component, ResolvedSetting* setting);

// Appends to the list in the collection's order. A setting is added only once it is fully
// described, but those added before a failure stay, so the caller has to drop the list when this
// fails.
HRESULT DescribeSettings(IZelDataComponentCollection* components, std::vector<ResolvedSetting>* settings) {
  return ForEachElement<IZelDataComponentCollection, IZelDataComponent>(components, [&](IZelDataComponent* each) {
    ResolvedSetting setting;
    CV_TRY(DescribeSetting(each, &setting));
    settings->push_back(std::move(setting));
    return S_OK;
  });
}

// The component's kind is found by asking for one interface after another; the first that answers
// decides it, and only that branch's fields are filled in. Name and session use are common to all
// kinds and are read first.
HRESULT DescribeSetting(IZelDataComponent* component, ResolvedSetting* setting) {
  using Kind = ResolvedSetting::Kind;
  CV_TRY(Text(component, &IZelDataComponent::get_Name, &setting->name));
  CV_TRY(Text(component, &IZelDataComponent::get_UsedInSession, &setting->usedInSession));
  if (auto structure = Query<IZelStructure>(component)) {
    setting->kind = Kind::Structure;
    ComPtr<IZelDataComponentCollection> members;
    CV_TRY(structure->get_DataComponents(members.put()));
    // A structure carries no value of its own, only members, which are described by recursion to
    // whatever depth they nest.
    return DescribeSettings(members.get(), &setting->members);
  }
  if (auto reference = Query<IZelAPIReference>(component)) {
    setting->kind = Kind::APIReference;
    std::string text;
    CV_TRY(Text(reference.get(), &IZelAPIReference::get_Value, &text));
    setting->value = std::move(text);
    ComPtr<IZelPublishedAPI> api;
    // A reference may succeed in giving no API. The setting then keeps its text value, and
    // publishedApi is not set.
    CV_TRY(reference->get_PublishedAPI(api.put()));
    if (api) {
      std::string key;
      CV_TRY(ApiKey(api.get(), &key));
      setting->publishedApi = std::move(key);
    }
    return S_OK;
  }
  if (auto boolean = Query<IZelBoolean>(component)) {
    setting->kind = Kind::Boolean;
    VARIANT_BOOL value = VARIANT_FALSE;
    CV_TRY(boolean->get_Value(&value));
    // The comparison turns the 16-bit VARIANT_BOOL into a real bool, so that -1 is not stored as a
    // number.
    setting->value = value != 0;
    return S_OK;
  }
  if (auto integer = Query<IZelInteger>(component)) {
    setting->kind = Kind::Integer;
    LONG value = 0;
    CV_TRY(integer->get_Value(&value));
    setting->value = static_cast<std::int32_t>(value);
    return Text(integer.get(), &IZelInteger::get_Units, &setting->units);
  }
  if (auto real = Query<IZelReal>(component)) {
    setting->kind = Kind::Real;
    DOUBLE value = 0;
    CV_TRY(real->get_Value(&value));
    setting->value = value;
    return Text(real.get(), &IZelReal::get_Units, &setting->units);
  }
  if (auto string = Query<IZelString>(component)) {
    setting->kind = Kind::String;
    std::string text;
    CV_TRY(Text(string.get(), &IZelString::get_Value, &text));
    setting->value = std::move(text);
    return S_OK;
  }
  return E_NOINTERFACE;  // every data component of the store is one of the six
}

HRESULT DescribeModule(IZelSoftwareModule* module, ResolvedModule* described) {
  // The path, ProgID and class name getters are called through the second interface, so a module
  // that offers only the first cannot be described.
  auto second = Query<IZelSoftwareModule2>(module);
  if (!second) return E_NOINTERFACE;
  using M = IZelSoftwareModule2;
  M* m = second.get();
  CV_TRY(Text(m, &M::get_Name, &described->name));
  CV_TRY(Text(m, &M::get_ModulePath, &described->modulePath));
  CV_TRY(Text(m, &M::get_ModulePath32, &described->modulePath32));
  CV_TRY(Text(m, &M::get_ModulePath64, &described->modulePath64));
  CV_TRY(Text(m, &M::get_ProgID, &described->progId));
  CV_TRY(Text(m, &M::get_Prefix, &described->prefix));
  return Text(m, &M::get_AssemblyQualifiedClassName, &described->assemblyQualifiedClassName);
}

HRESULT DescribeVirtualName(IZelVirtualName* name, ResolvedVirtualName* described) {
  CV_TRY(Text(name, &IZelVirtualName::get_Name, &described->name));
  CV_TRY(Text(name, &IZelVirtualName::get_MapTo, &described->mapTo));
  ComPtr<IZelVirtualRangeCollection> ranges;
  CV_TRY(name->get_VirtualRanges(ranges.put()));
  return ForEachElement<IZelVirtualRangeCollection, IZelVirtualRange>(ranges.get(), [&](IZelVirtualRange* range) {
    ResolvedVirtualRange each;
    // The getters write through LONG pointers, so the numbers pass through locals before they are
    // copied into the range.
    LONG min = 0, max = 0, start = 0;
    CV_TRY(Text(range, &IZelVirtualRange::get_Name, &each.name));
    CV_TRY(range->get_Min(&min));
    CV_TRY(range->get_Max(&max));
    CV_TRY(range->get_StartingPhysicalIndex(&start));
    each.min = min;
    each.max = max;
    each.startingPhysicalIndex = start;
    described->ranges.push_back(std::move(each));
    return S_OK;
  });
}

// The names of a module's physical names, nested ones too.
HRESULT CollectPhysicalNames(IZelPhysicalNameCollection* names, std::set<std::string>* found) {
  // Names are gathered flat, without their parent's name: "CH" with "1" nested in it adds "CH" and
  // "1". The set folds duplicates into one entry. Names found before a failure remain in the set.
  return ForEachElement<IZelPhysicalNameCollection, IZelPhysicalName>(names, [&](IZelPhysicalName* each) {
    std::string name;
    CV_TRY(Text(each, &IZelPhysicalName::get_Name, &name));
    found->insert(std::move(name));
    ComPtr<IZelPhysicalNameCollection> nested;
    CV_TRY(each->get_PhysicalNames(nested.put()));
    return CollectPhysicalNames(nested.get(), found);
  });
}

// Called only for a session that also offers the driver session interface. The first getter to
// fail ends the reading, with the earlier options already written.
HRESULT DescribeDriverOptions(IZelDriverSession* driver, ResolvedDriverOptions* options) {
  using D = IZelDriverSession;
  CV_TRY(Text(driver, &D::get_DriverSetup, &options->driverSetup));
  CV_TRY(Switch(driver, &D::get_Cache, &options->cache));
  CV_TRY(Switch(driver, &D::get_InterchangeCheck, &options->interchangeCheck));
  CV_TRY(Switch(driver, &D::get_QueryInstrStatus, &options->queryInstrStatus));
  CV_TRY(Switch(driver, &D::get_RangeCheck, &options->rangeCheck));
  CV_TRY(Switch(driver, &D::get_RecordCoercions, &options->recordCoercions));
  return Switch(driver, &D::get_Simulate, &options->simulate);
}

}  // namespace

namespace resolution {

// Tries a driver session first and falls back to a plain one. Only the fallback's failure is
// returned; the route is a second question whose failures never fail the lookup.
HRESULT FindSession(IZelConfigStore* store, BSTR name, ComPtr<IZelSession>* session, Resolution::Route* route) {
  ComPtr<IZelDriverSession> driver;
  if (SUCCEEDED(store->GetDriverSession(name, driver.put())) && driver) {
    *session = Query<IZelSession>(driver.get());
  } else {
    // The failed first attempt is expected for a plain session, and its record would otherwise
    // outlive a successful fallback.
    DiscardErrorRecord();
    CV_TRY(store->GetSession(name, session->put()));
  }
  // A logical name of the name counts only when it leads to the session found: a driver session
  // of the name comes before a plain session the logical name leads to.
  *route = Resolution::Route::SessionName;
  ComPtr<IZelLogicalNameCollection> names;
  ComPtr<IZelLogicalName> logical;
  ComPtr<IZelSession> target;
  // Each test relies on the one before it, and the first that fails leaves the route at
  // SessionName. Identities are compared, not interface pointers, because one object may hand out
  // different pointers for different interfaces.
  if (SUCCEEDED(store->get_LogicalNames(names.put())) &&
      SUCCEEDED(names->get_Item(cvplat::NameIndex(name), logical.put())) && logical &&
      SUCCEEDED(logical->get_Session(target.put())) && target &&
      cvplat::IdentityOf(target.get()) == cvplat::IdentityOf(session->get()))
    *route = Resolution::Route::LogicalName;
  // Having no logical name of that name is an ordinary outcome, so any record the tests left is
  // removed before success is returned.
  DiscardErrorRecord();
  return S_OK;
}

// Fills the answer piece by piece, so after a failure it is partly written and must be discarded.
// The known map is optional; with it, sessions that share a module have that module walked only
// once.
HRESULT DescribeSession(IZelSession* session, Resolution* answer, KnownModules* known) {
  CV_TRY(Text(session, &IZelSession::get_Name, &answer->session));
  auto driver = Query<IZelDriverSession>(session);
  answer->kind = driver ? Resolution::SessionKind::DriverSession : Resolution::SessionKind::Session;
  ComPtr<IZelSoftwareModule> module;
  CV_TRY(session->get_SoftwareModule(module.put()));
  // facts points either at this local or at an entry in the map, so the code below need not know
  // which. Without a module it stays empty.
  ModuleFacts walked;
  const ModuleFacts* facts = &walked;
  if (module) {
    const IUnknown* identity = cvplat::IdentityOf(module.get()).get();
    // The default iterator only gives the expression a type; the test of known below comes first,
    // so it is never compared.
    const auto kept = known ? known->find(identity) : KnownModules::iterator();
    if (known && kept != known->end()) {
      facts = &kept->second;
    } else {
      // The walk is completed before anything enters the map, so a failure cannot leave a
      // half-described module for later sessions to find.
      CV_TRY(DescribeModule(module.get(), &walked.module));
      ComPtr<IZelPhysicalNameCollection> names;
      CV_TRY(module->get_PhysicalNames(names.put()));
      CV_TRY(CollectPhysicalNames(names.get(), &walked.physicalNames));
      // walked has been moved from here, so facts must be turned to the map's entry.
      if (known) facts = &known->emplace(identity, std::move(walked)).first->second;
    }
    // Copied rather than moved, since the facts may belong to the map and serve other sessions.
    answer->softwareModule = facts->module;
  }
  // With no module the set is empty, and every virtual name is reported as not mapping to a
  // physical name.
  const std::set<std::string>& physicalNames = facts->physicalNames;
  ComPtr<IZelHardwareAsset> asset;
  CV_TRY(session->get_HardwareAsset(asset.put()));
  // A session without a hardware asset is valid; the answer's asset then stays unset.
  if (asset) {
    ResolvedAsset& described = answer->hardwareAsset.emplace();
    CV_TRY(Text(asset.get(), &IZelHardwareAsset::get_Name, &described.name));
    CV_TRY(Text(asset.get(), &IZelHardwareAsset::get_IOResourceDescriptor, &described.ioResourceDescriptor));
  }
  ComPtr<IZelDataComponentCollection> settings;
  CV_TRY(session->get_DataComponents(settings.put()));
  CV_TRY(DescribeSettings(settings.get(), &answer->settings));
  ComPtr<IZelVirtualNameCollection> virtualNames;
  CV_TRY(session->get_VirtualNames(virtualNames.put()));
  // The extra parentheses keep the macro from splitting its argument at the comma between the
  // template arguments.
  CV_TRY((ForEachElement<IZelVirtualNameCollection, IZelVirtualName>(virtualNames.get(), [&](IZelVirtualName* each) {
    ResolvedVirtualName described;
    CV_TRY(DescribeVirtualName(each, &described));
    // The match is exact, including case: "CH1" is found among "CH1" and "CH2", but "ch1" is not.
    described.mapsToPhysicalName = physicalNames.count(described.mapTo) > 0;
    answer->virtualNames.push_back(std::move(described));
    return S_OK;
  })));
  // Driver options exist in the answer only for a driver session, so their presence agrees with
  // the kind set above.
  if (driver) CV_TRY(DescribeDriverOptions(driver.get(), &answer->driverOptions.emplace()));
  return S_OK;
}

}  // namespace resolution

const char* RouteText(Resolution::Route route) {
  return route == Resolution::Route::LogicalName ? "logical name" : "session name";
}

const char* SessionKindText(Resolution::SessionKind kind) {
  return kind == Resolution::SessionKind::DriverSession ? "DriverSession" : "Session";
}

const char* SettingKindText(ResolvedSetting::Kind kind) {
  switch (kind) {
    case ResolvedSetting::Kind::Boolean: return "Boolean";
    case ResolvedSetting::Kind::Integer: return "Integer";
    case ResolvedSetting::Kind::Real: return "Real";
    case ResolvedSetting::Kind::String: return "String";
    case ResolvedSetting::Kind::APIReference: return "APIReference";
    case ResolvedSetting::Kind::Structure: return "Structure";
  }
  // Reached only by a value outside the named kinds; the caller gets an empty string, never null.
  return "";
}

HRESULT ResolveInStore(IZelConfigStore* store, std::string_view name, Resolution* answer) {
  return cvplat::Guarded([&]() -> HRESULT {
    // The answer is checked before the store, so when both are null the invalid pointer code is
    // reported.
    if (!answer) return ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_POINTER, u"Resolve");
    if (!store) return ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_ARGUMENT, u"Resolve");
    // The description is built in a local and moved out only at the end, so a failed resolve
    // leaves the caller's answer untouched.
    Resolution found;
    found.name = std::string(name);
    // The getters take a bare BSTR, so this owner has to live until FindSession returns.
    const Bstr text = Bstr::FromUtf8(name);
    ComPtr<IZelSession> session;
    CV_TRY(resolution::FindSession(store, text.get(), &session, &found.route));
    CV_TRY(resolution::DescribeSession(session.get(), &found));
    *answer = std::move(found);
    return S_OK;
  });
}

}  // namespace corvane
