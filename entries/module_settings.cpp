/*
 * Applies the settings a software module declares to a session's own settings collection when the
 * session is bound, bound again or unbound. The copy and refresh passes walk the module's
 * collection by position and look up the session's elements by name, while removal walks the
 * session's collection alone. Both passes hand the configurable structure to one helper, which
 * calls back into the same pass for the members with the Nested level, so the recursion ends one
 * level down. The session's collection is the only state carried between calls, and what belongs
 * to a module is recognised there by usage word and structure name.
 */
#include "entries/module_settings.h"

#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>
#include <platform/collection_access.h>
#include <platform/com_ptr.h>

#include <string>
#include <vector>

#include "entries/usage_words.h"
#include "reporting/error_reporting.h"

namespace corvane {
namespace {

using cvplat::Bstr;
using cvplat::ComPtr;
using Collection = IZelDataComponentCollection;
using Component = IZelDataComponent;

// A failure the algorithms step over leaves no record on the thread.
HRESULT Quietly(HRESULT hr) {
  // The caller goes on after such a failure, so an error record left here would look like the
  // result of a later call that succeeded.
  if (FAILED(hr)) DiscardErrorRecord();
  return hr;
}

// Positions count from 1. An element that cannot be fetched comes back as null, and the loops step
// over it.
ComPtr<Component> ItemAt(Collection* collection, LONG position) {
  ComPtr<Component> item;
  if (FAILED(Quietly(collection->get_Item(cvplat::PositionIndex(position), item.put())))) item.reset();
  return item;
}

// Null when nothing is found under the name, which makes this the existence test of both passes as
// well.
ComPtr<Component> ItemNamed(Collection* collection, const Bstr& name) {
  ComPtr<Component> item;
  if (FAILED(Quietly(collection->get_Item(cvplat::NameIndex(name.get()), item.put())))) item.reset();
  return item;
}

// A refused or pointless removal is dropped, so callers can remove a name without first asking
// whether it is there.
void RemoveNamed(Collection* collection, const Bstr& name) {
  Quietly(collection->Remove(cvplat::NameIndex(name.get())));
}

// Removes whatever the collection holds under the element's current name; object identity is not
// compared. An element whose name cannot be read stays.
void RemoveElement(Collection* collection, Component* element) {
  Bstr name;
  if (SUCCEEDED(element->get_Name(name.put()))) RemoveNamed(collection, name);
}

// The outcome of Add is not passed on: a caller cannot tell from here whether the collection took
// the element.
void AddTo(Collection* collection, Component* element) { Quietly(collection->Add(element)); }

Bstr NameOf(Component* element) {
  Bstr name;
  if (FAILED(element->get_Name(name.put()))) name.reset();
  return name;
}

Bstr UsageOf(Component* element) {
  Bstr usage;
  if (FAILED(element->get_UsedInSession(usage.put()))) usage.reset();
  return usage;
}

// A usage that cannot be read arrives as an unset text and is compared like any other word.
bool UsageIs(Component* element, std::string_view word) { return IsWord(UsageOf(element).view(), word); }
bool IsRequired(Component* element) { return UsageIs(element, kUsageRequired); }
// Reads the usage once and compares that one text with both words.
bool IsRequiredOrOptional(Component* element) {
  const Bstr usage = UsageOf(element);
  return IsWord(usage.view(), kUsageRequired) || IsWord(usage.view(), kUsageOptional);
}

// Asks the element for its structure interface; a null result is how the rest of the code tells a
// plain setting from a structure.
ComPtr<IZelStructure> AsStructure(Component* element) { return ComPtr<Component>(element).As<IZelStructure>(); }

// The structure name must match exactly, letter case included, unlike the usage words and units,
// which go through IsWord.
bool IsConfigurableStructure(Component* element) {
  return AsStructure(element) && NameOf(element).view() == kConfigurableInitialSettings;
}

// The members of a structure; none for any other element.
ComPtr<Collection> MembersOf(Component* element) {
  ComPtr<Collection> members;
  const auto structure = AsStructure(element);
  if (!structure || FAILED(Quietly(structure->get_DataComponents(members.put())))) members.reset();
  return members;
}

// The temporary member: a "None" boolean under the reserved name.
ComPtr<Component> NewPlaceholder() {
  // The usage "None" matters: the nested refresh looks for required members the module lacks while
  // the placeholder is still in the structure, and a required placeholder would be taken out
  // there.
  ComPtr<IZelBoolean> placeholder;
  if (FAILED(CoCreateInstance(CLSID_ZelBoolean, nullptr, CLSCTX_INPROC_SERVER, IID_IZelBoolean,
                              placeholder.put_void())))
    return {};
  placeholder->put_Value(VARIANT_TRUE);
  placeholder->put_Description(Bstr(u"").get());
  placeholder->put_HelpContextID(0);
  placeholder->put_HelpFilePath(Bstr(u"").get());
  placeholder->put_Name(Bstr(kPlaceholderName).get());
  placeholder->put_SoftwareModuleKey(Bstr(u"").get());
  placeholder->put_UsedInSession(Bstr(u"None").get());
  return placeholder.As<Component>();
}

// A target structure whose members are replaced keeps a placeholder while that happens; the
// placeholder goes as soon as a real member is there. A target left with the placeholder alone is
// not added back, so no reserved name ever stays behind in a session.
bool DropPlaceholder(Collection* members) {
  // With the placeholder and two copied members the count is 3, so the placeholder goes and two
  // members remain. A count of 1 means no real member arrived; the false result then keeps the
  // caller from adding the structure.
  if (cvplat::CountOrZero(members) <= 1) return false;
  RemoveNamed(members, Bstr(kPlaceholderName));
  return true;
}

// The session's structure of the configurable settings, or a new empty one made after the
// module's. A session element of that name that is no structure is left alone: the module's
// structure is then skipped (no target).
ComPtr<Component> ConfigurableTarget(Component* moduleStructure, Collection* destination, bool* found) {
  // found is set before the kind is checked, so a null result with found true means the name is
  // taken by something other than a structure.
  const ComPtr<Component> existing = ItemNamed(destination, NameOf(moduleStructure));
  *found = static_cast<bool>(existing);
  if (existing) return AsStructure(existing.get()) ? existing : ComPtr<Component>();
  ComPtr<Component> copy;
  // The clone of a structure has no members, so a new target starts empty and is filled by the
  // nested pass.
  if (FAILED(CloneDataComponent(moduleStructure, copy.put()))) copy.reset();
  return copy;
}

// Selects the nested pass and also decides whether a structure found in the session is taken out
// before its members change.
enum class Pass { Copy, Refresh };

// The module's configurable structure into the session's: its members copied on a first binding,
// refreshed on a binding again.
void UpdateConfigurableStructure(Component* moduleStructure, Collection* destination, Pass pass) {
  // The module's members are fetched before the target is looked up, so a structure without
  // readable members leaves the session untouched.
  const ComPtr<Collection> moduleMembers = MembersOf(moduleStructure);
  if (!moduleMembers) return;
  bool found = false;
  const ComPtr<Component> target = ConfigurableTarget(moduleStructure, destination, &found);
  if (!target) return;
  // A refresh takes the session's structure out, members and all; it goes back only if members
  // remain. A copy leaves a structure found in the session there, so the final Add changes nothing.
  if (pass == Pass::Refresh && found) RemoveElement(destination, target.get());
  const ComPtr<Collection> targetMembers = MembersOf(target.get());
  if (!targetMembers) return;
  // The placeholder goes in before the nested pass because that pass removes a member before
  // adding its replacement. In a structure with a single member, that order would otherwise leave
  // a moment with none.
  if (const ComPtr<Component> placeholder = NewPlaceholder()) AddTo(targetMembers.get(), placeholder.get());
  // Stays S_OK through a refresh, which returns nothing; a copy can turn it into a failure.
  HRESULT hr = S_OK;
  if (pass == Pass::Copy) {
    hr = CopyModuleSettings(moduleMembers.get(), targetMembers.get(), SettingsLevel::Nested);
  } else {
    RefreshModuleSettings(moduleMembers.get(), targetMembers.get(), SettingsLevel::Nested);
  }
  // DropPlaceholder stands first so that it also runs after a failed copy; the other order would
  // skip it. If a refresh has dropped the last real member, the placeholder is alone, the result
  // is false and the structure taken out above stays out.
  if (DropPlaceholder(targetMembers.get()) && SUCCEEDED(hr)) AddTo(destination, target.get());
}

// Session pass of a refresh: the names of required settings the module no longer declares. A
// configurable structure the module dropped goes whole when all its members are required;
// otherwise only its required members go.
std::vector<Bstr> DroppedRequiredSettings(Collection* source, Collection* destination) {
  // Names are gathered here and removed by the caller, because removing from destination inside
  // the loop would shift the positions still to be visited.
  std::vector<Bstr> dropped;
  const LONG count = cvplat::CountOrZero(destination);
  for (LONG position = 1; position <= count; ++position) {
    const ComPtr<Component> element = ItemAt(destination, position);
    if (!element) continue;
    const Bstr name = NameOf(element.get());
    // Being declared under the name is enough, whatever the usage: a setting the module still
    // lists as "None" is not dropped here.
    if (ItemNamed(source, name)) continue;
    if (!AsStructure(element.get())) {
      // Optional settings the module no longer declares stay in the session, as do those with any
      // other usage.
      if (IsRequired(element.get())) dropped.push_back(name);
    } else if (name.view() == kConfigurableInitialSettings) {
      const ComPtr<Collection> members = MembersOf(element.get());
      std::vector<Bstr> requiredMembers;
      const LONG memberCount = cvplat::CountOrZero(members.get());
      for (LONG m = 1; m <= memberCount; ++m) {
        const ComPtr<Component> member = ItemAt(members.get(), m);
        if (member && IsRequired(member.get())) requiredMembers.push_back(NameOf(member.get()));
      }
      // With two required members out of two, the structure's name is listed and it goes whole.
      // With two out of three, those two are removed at once, which is fine for positions since
      // the member loop is over. An empty structure gives 0 == 0 and goes whole too.
      if (static_cast<LONG>(requiredMembers.size()) == memberCount) {
        dropped.push_back(name);
      } else {
        for (const Bstr& member : requiredMembers) RemoveNamed(members.get(), member);
      }
    }
  }
  return dropped;
}

// Creates an object of the given class and carries the value across through the interface Kind;
// Value is the Automation type its get_Value fills. If the value cannot be read, the new object
// keeps the one it was created with and the call still succeeds.
template <class Kind, class Value>
HRESULT CloneValue(Kind* from, ComPtr<Component>* copy, REFCLSID clsid) {
  ComPtr<Kind> made;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, cvplat::InterfaceTraits<Kind>::iid(),
                                made.put_void());
  if (FAILED(hr)) return hr;
  // Zero-initialised so that a BSTR starts as null, which SysFreeString accepts.
  Value value{};
  if (SUCCEEDED(from->get_Value(&value))) made->put_Value(value);
  // The BSTR returned by get_Value belongs to the caller and must be freed here; numbers and
  // booleans need no release.
  if constexpr (std::is_same_v<Value, BSTR>) SysFreeString(value);
  *copy = made.template As<Component>();
  return S_OK;
}

// The target must support Kind, since the queried interface is used without a test. Both callers
// pass a clone just made from the same kind.
template <class Kind>
void CopyUnits(Kind* from, Component* to) {
  Bstr units;
  if (SUCCEEDED(from->get_Units(units.put()))) ComPtr<Component>(to).As<Kind>()->put_Units(units.get());
}

// Two units texts equal without regard to letter case.
bool SameUnits(IZelDataComponent* a, IZelDataComponent* b) {
  // Units that cannot be read on either side count as different, and so does any element that is
  // neither an integer nor a real. "Sec" and "sec" match; "sec" and "ms" do not.
  Bstr left;
  Bstr right;
  auto unitsOf = [](Component* element, Bstr* out) {
    if (auto integer = ComPtr<Component>(element).As<IZelInteger>()) return integer->get_Units(out->put());
    if (auto real = ComPtr<Component>(element).As<IZelReal>()) return real->get_Units(out->put());
    return E_NOINTERFACE;
  };
  if (FAILED(unitsOf(a, &left)) || FAILED(unitsOf(b, &right))) return false;
  return IsWord(left.view(), right.utf8());
}

// The properties that describe a setting, from the module's definition to a session's copy; the
// name only to a new copy. A failure to set one is stepped over.
void CopyDescriptiveProperties(Component* from, Component* to, bool withName) {
  // The value and the units are left out on purpose of this list: cloning carries them separately,
  // and a refresh must keep the session's value.
  Bstr text;
  LONG helpContext = 0;
  if (SUCCEEDED(from->get_Description(text.put()))) to->put_Description(text.get());
  if (SUCCEEDED(from->get_HelpContextID(&helpContext))) to->put_HelpContextID(helpContext);
  if (SUCCEEDED(from->get_HelpFilePath(text.put()))) to->put_HelpFilePath(text.get());
  // A refresh leaves the name alone because the session's setting was found under it.
  if (withName && SUCCEEDED(from->get_Name(text.put()))) Quietly(to->put_Name(text.get()));
  if (SUCCEEDED(from->get_SoftwareModuleKey(text.put()))) Quietly(to->put_SoftwareModuleKey(text.get()));
  if (SUCCEEDED(from->get_UsedInSession(text.put()))) Quietly(to->put_UsedInSession(text.get()));
}

// Two references without an API match, and one with and one without do not. When both have one,
// the names decide, without regard to letter case and not by object identity.
bool SameReferencedApi(IZelAPIReference* moduleSetting, IZelAPIReference* sessionSetting) {
  ComPtr<IZelPublishedAPI> moduleApi;
  ComPtr<IZelPublishedAPI> sessionApi;
  moduleSetting->get_PublishedAPI(moduleApi.put());
  sessionSetting->get_PublishedAPI(sessionApi.put());
  if (!moduleApi) return !sessionApi;
  if (!sessionApi) return false;
  Bstr moduleName;
  Bstr sessionName;
  moduleApi->get_Name(moduleName.put());
  sessionApi->get_Name(sessionName.put());
  return IsWord(moduleName.view(), sessionName.utf8());
}

}  // namespace

// Finds the kind by asking for one interface after another and uses the first that answers. On
// success the caller owns the reference handed out through copy; on failure copy stays null.
HRESULT CloneDataComponent(Component* element, Component** copy) {
  *copy = nullptr;
  ComPtr<Component> made;
  // Stays E_FAIL when none of the branches below applies.
  HRESULT hr = E_FAIL;
  const ComPtr<Component> from(element);
  if (auto text = from.As<IZelString>()) {
    hr = CloneValue<IZelString, BSTR>(text.get(), &made, CLSID_ZelString);
  } else if (auto integer = from.As<IZelInteger>()) {
    hr = CloneValue<IZelInteger, LONG>(integer.get(), &made, CLSID_ZelInteger);
    if (SUCCEEDED(hr)) CopyUnits(integer.get(), made.get());
  } else if (auto real = from.As<IZelReal>()) {
    hr = CloneValue<IZelReal, DOUBLE>(real.get(), &made, CLSID_ZelReal);
    if (SUCCEEDED(hr)) CopyUnits(real.get(), made.get());
  } else if (auto boolean = from.As<IZelBoolean>()) {
    hr = CloneValue<IZelBoolean, VARIANT_BOOL>(boolean.get(), &made, CLSID_ZelBoolean);
  } else if (auto reference = from.As<IZelAPIReference>()) {
    hr = CloneValue<IZelAPIReference, BSTR>(reference.get(), &made, CLSID_ZelAPIReference);
    if (SUCCEEDED(hr)) {
      ComPtr<IZelPublishedAPI> api;
      reference->get_PublishedAPI(api.put());
      // An absent API is passed as none, which the setter refuses: the copy then has none.
      Quietly(made.As<IZelAPIReference>()->putref_PublishedAPI(api.get()));
    }
  } else if (from.As<IZelStructure>()) {
    // Members are not carried over, so the general component interface is all that is needed here.
    hr = CoCreateInstance(CLSID_ZelStructure, nullptr, CLSCTX_INPROC_SERVER, IID_IZelDataComponent,
                          made.put_void());
  }
  if (FAILED(hr)) return hr;
  CopyDescriptiveProperties(element, made.get(), /*withName=*/true);
  *copy = made.detach();
  return S_OK;
}

// The level decides whether the configurable structure is entered. Other structures are passed
// over at both levels, so one inside the configurable structure is not copied.
HRESULT CopyModuleSettings(Collection* source, Collection* destination, SettingsLevel level) {
  // A missing collection on either side means there is nothing to copy and counts as success.
  if (!source || !destination) return S_OK;
  const LONG count = cvplat::CountOrZero(source);
  for (LONG position = 1; position <= count; ++position) {
    const ComPtr<Component> element = ItemAt(source, position);
    if (!element) continue;
    if (!AsStructure(element.get())) {
      if (!IsRequired(element.get())) continue;
      // Clears the way for the copy: a session element of the same name gives way, so a first
      // binding installs the module's value.
      RemoveNamed(destination, NameOf(element.get()));
      ComPtr<Component> copy;
      // Settings copied before the failure stay in the destination.
      if (FAILED(CloneDataComponent(element.get(), copy.put()))) return E_FAIL;
      AddTo(destination, copy.get());
    } else if (level == SettingsLevel::TopLevel && IsConfigurableStructure(element.get())) {
      UpdateConfigurableStructure(element.get(), destination, Pass::Copy);
    }
  }
  return S_OK;
}

// Judges by usage and structure name without consulting a module, so a matching element goes
// whoever added it. The names are collected first because removal during the walk would shift the
// positions.
void RemoveModuleSettings(Collection* destination) {
  std::vector<Bstr> names;
  const LONG count = cvplat::CountOrZero(destination);
  for (LONG position = 1; position <= count; ++position) {
    const ComPtr<Component> element = ItemAt(destination, position);
    if (!element) continue;
    const bool brought = AsStructure(element.get()) ? IsConfigurableStructure(element.get())
                                                    : IsRequiredOrOptional(element.get());
    if (brought) names.push_back(NameOf(element.get()));
  }
  for (const Bstr& name : names) RemoveNamed(destination, name);
}

// Goes through the module's settings first and then looks in the session for required ones the
// module has dropped. The nested call does the same for the members of the configurable structure.
void RefreshModuleSettings(Collection* source, Collection* destination, SettingsLevel level) {
  if (!source || !destination) return;
  const LONG count = cvplat::CountOrZero(source);
  for (LONG position = 1; position <= count; ++position) {
    const ComPtr<Component> element = ItemAt(source, position);
    if (!element) continue;
    if (AsStructure(element.get())) {
      if (level == SettingsLevel::TopLevel && IsConfigurableStructure(element.get()))
        UpdateConfigurableStructure(element.get(), destination, Pass::Refresh);
      continue;
    }
    if (!IsRequiredOrOptional(element.get())) continue;
    bool required = false;
    if (const ComPtr<Component> existing = ItemNamed(destination, NameOf(element.get()))) {
      // A match ends the work for this setting with its value untouched. Say the session holds a
      // required integer in "s" and the module now declares "ms": the refresh fails, the old
      // setting is removed and a clone with the module's value is added.
      if (SUCCEEDED(RefreshSetting(element.get(), existing.get()))) continue;
      // A failed refresh has changed nothing, so this is still the usage from the earlier binding.
      // A mismatched setting that is merely optional in the session stays as it is.
      required = IsRequired(existing.get());
      if (required) RemoveElement(destination, existing.get());
    } else {
      // A setting absent from the session is added when the module requires it; an absent optional
      // one stays absent.
      required = IsRequired(element.get());
    }
    if (!required) continue;
    ComPtr<Component> copy;
    if (SUCCEEDED(CloneDataComponent(element.get(), copy.put()))) AddTo(destination, copy.get());
  }
  // Runs after the additions, which are safe from it because their names are found in source.
  for (const Bstr& name : DroppedRequiredSettings(source, destination)) RemoveNamed(destination, name);
}

// The session's setting is touched only after the kind has been matched, so E_FAIL leaves it
// unchanged and the caller may still read its old usage.
HRESULT RefreshSetting(Component* moduleSetting, Component* sessionSetting) {
  const ComPtr<Component> from(moduleSetting);
  const ComPtr<Component> to(sessionSetting);
  // A module setting of none of the kinds below keeps this true and gets its descriptive
  // properties copied. RefreshModuleSettings sorts out structures before it calls.
  bool sameKind = true;
  if (from.As<IZelString>()) {
    sameKind = static_cast<bool>(to.As<IZelString>());
  } else if (from.As<IZelInteger>()) {
    // Units count as part of the definition because the kept value is read in them: 5 in "s" is
    // not 5 in "ms".
    sameKind = to.As<IZelInteger>() && SameUnits(moduleSetting, sessionSetting);
  } else if (from.As<IZelReal>()) {
    sameKind = to.As<IZelReal>() && SameUnits(moduleSetting, sessionSetting);
  } else if (from.As<IZelBoolean>()) {
    sameKind = static_cast<bool>(to.As<IZelBoolean>());
  } else if (auto reference = from.As<IZelAPIReference>()) {
    auto sessionReference = to.As<IZelAPIReference>();
    sameKind = sessionReference && SameReferencedApi(reference.get(), sessionReference.get());
  }
  if (!sameKind) return E_FAIL;
  CopyDescriptiveProperties(moduleSetting, sessionSetting, /*withName=*/false);
  return S_OK;
}

}  // namespace corvane
