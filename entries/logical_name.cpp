#include "entries/logical_name.h"

#include <array>

#include "entries/property_access.h"
#include "entries/session_base.h"
#include "persistence/attached_object.h"

namespace corvane {

HRESULT ZelLogicalName::FinalConstruct() {
  name_ = cvplat::Bstr(u"");
  description_ = cvplat::Bstr(u"");
  // The free-threaded marshaler lets threads in other apartments of the process call the object
  // directly, without a proxy.
  return AggregateFreeThreadedMarshaler();
}

// The session's referrer list must not keep a pointer to this object once it is gone.
ZelLogicalName::~ZelLogicalName() { ReleaseSession(); }

HRESULT ZelLogicalName::Report(HRESULT code, std::u16string_view operation,
                               std::u16string_view detail) const {
  return ReportError(kClassId, code, operation, detail);
}

void ZelLogicalName::ReleaseSession() {
  // Leaving the list comes before the reset, because the reset may drop the last reference and
  // destroy the session.
  if (ZelSessionBase* session = session_.impl()) session->RemoveReferrer(this);
  session_.reset();
}

HRESULT ZelLogicalName::get_Name(BSTR* pVal) { return GetText(kClassId, name_, pVal, u"get_Name"); }

// The name is also the collection key, so it cannot be set like the description; the rename has to
// deal with the key too.
HRESULT ZelLogicalName::put_Name(BSTR newVal) { return RenameKeyedElement(*this, kClassId, name_, newVal); }

HRESULT ZelLogicalName::get_Description(BSTR* pVal) {
  return GetText(kClassId, description_, pVal, u"get_Description");
}

HRESULT ZelLogicalName::put_Description(BSTR newVal) { return SetText(description_, newVal); }

HRESULT ZelLogicalName::get_Session(IZelSession** pVal) {
  return GetReference(kClassId, session_.object(), pVal, u"get_Session");
}

// Only sessions of this library can be referred to, and only within one store: a logical name of
// no store may refer to the session of any store, one of a store only to that store's sessions.
HRESULT ZelLogicalName::putref_Session(IZelSession* newVal) {
  return cvplat::Guarded([&] {
    // Null is a valid argument and clears the link.
    if (!newVal) {
      ReleaseSession();
      return S_OK;
    }
    // Yields null for an object that implements IZelSession but is not one of this library's
    // sessions.
    ZelSessionBase* session = cvplat::FacetOf<ZelSessionBase>(newVal);
    if (!session) return Report(E_ZELCONFIG_UNEXPECTED, u"putref_Session");
    const ZelStoreCollections* sessionStore = session->StoreRecord();
    const ZelStoreCollections* ownStore = StoreRecord();
    // A session in no store is refused even if this name is in none either. With this name in no
    // store and the session in store A, the link is allowed; with this name in store B it is not.
    if (!sessionStore || (ownStore && ownStore != sessionStore))
      return Report(E_ZELCONFIG_NOT_IN_GLOBAL, u"putref_Session", u"The referenced ZelSession");
    // Without this exit, setting the same session again would add this name to its list and then
    // have ReleaseSession take it off.
    if (session == session_.impl()) return S_OK;
    session->AddReferrer(this);  // may run out of memory: before anything changes
    ReleaseSession();
    session_.Set(cvplat::ComPtr<IZelSession>(newVal), session);
    return S_OK;
  });
}

HRESULT ZelLogicalName::WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) {
  bool definition = false;
  cvplat::xml::OpenElement node = BeginObject(parent, context, "ZelLogicalName", &definition);
  WriteAllValues(node, context);
  return WriteChild(node, context, session_.impl());
}

HRESULT ZelLogicalName::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  const std::string_view name = NodeName(node);
  const bool driver = ElementIs(name, u"ZelDriverSession");
  *claimed = driver || ElementIs(name, u"ZelSession");
  // An unclaimed element is no error; the caller learns of it through claimed.
  if (!*claimed) return S_OK;
  // The old link goes before loading, so a failed load leaves no session, whereas a failed
  // putref_Session keeps the old one.
  ReleaseSession();
  const std::u16string_view typeName = driver ? u"ZelDriverSession" : u"ZelSession";
  AttachedObject<IZelSession, ZelSessionBase> session;
  const HRESULT hr = LoadAttachedObject(node, context, driver ? CLSID_ZelDriverSession : CLSID_ZelSession,
                                        AttachedReport{kClassId, typeName, E_ZELCONFIG_UNEXPECTED}, &session);
  if (FAILED(hr)) return hr;
  // The referrer entry is added here only when the loader marks the session as referenced.
  if (session.referenced) session.impl->AddReferrer(this);
  session_.Set(std::move(session.object), session.impl);
  return S_OK;
}

std::span<const cvplat::DispMember> ZelLogicalName::DispatchTable() {
  using I = IZelLogicalName;
  // Name has DISPID 0, the Automation default member. Session has a putref entry and no plain put,
  // so scripts assign it as an object reference.
  static const std::array<cvplat::DispMember, 6> table{
      CVPLAT_DISP_GET(I, "Name", 0, get_Name),
      CVPLAT_DISP_PUT(I, "Name", 0, put_Name),
      CVPLAT_DISP_GET(I, "Description", 1, get_Description),
      CVPLAT_DISP_PUT(I, "Description", 1, put_Description),
      CVPLAT_DISP_GET(I, "Session", 2, get_Session),
      CVPLAT_DISP_PUTREF(I, "Session", 2, putref_Session),
  };
  return table;
}

std::span<const StoredProperty> ZelLogicalName::DeclareProperties() const {
  // Session is absent because it is an object, written by WriteChild and read by ReadChild.
  static constexpr std::array<StoredProperty, 2> table{{
      {u"Name", StoredType::String, &StoredField<ZelLogicalName, &ZelLogicalName::name_>},
      {u"Description", StoredType::String, &StoredField<ZelLogicalName, &ZelLogicalName::description_>},
  }};
  return table;
}

}  // namespace corvane
