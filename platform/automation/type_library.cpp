// Type-library objects over a description: the library, and one type-information object per
// enumeration, interface and class.
//
// Interfaces are described the way a late-bound client sees a dual interface: as a dispatch
// interface listing every member reachable through it, inherited ones included, without the
// object runtime's own IUnknown and IDispatch slots. Its one implemented type is IDispatch,
// which this layer does not describe further.
#include <platform/automation.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/runtime.h>
#include <platform/text.h>
#include <platform/type_library_model.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cvplat {
namespace {

// The reference a dispatch interface gives for IDispatch, its one implemented type.
constexpr HREFTYPE kDispatchRef = 0x80000000u;
// Enumeration members are numbered from here, as type libraries number variables.
constexpr MEMBERID kFirstEnumMember = 0x40000000;

// Folds ASCII letters alone, independent of the locale. A wanted character above 0x7F matches
// nothing, because name is UTF-8 and is compared byte by byte. The length test at the end rejects
// prefixes: "Coun" does not match "Count". A null wanted is no match, so GetIDsOfNames can pass
// its caller's entries unchecked.
bool SameNameIgnoringCase(std::string_view name, const OLECHAR* wanted) {
  if (!wanted) return false;
  std::size_t i = 0;
  for (; wanted[i] != 0; ++i) {
    if (i >= name.size() || wanted[i] > 0x7F) return false;
    auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    if (lower(static_cast<unsigned char>(name[i])) != lower(static_cast<int>(wanted[i]))) return false;
  }
  return i == name.size();
}

// A null out counts as success, since GetDocumentation lets its callers leave out what they do not
// want. The conversion allocates and can throw, so calls to this belong inside Guarded.
HRESULT CopyName(std::string_view name, BSTR* out) {
  if (!out) return S_OK;
  *out = Bstr::FromUtf8(name).detach();
  return S_OK;
}

class TypeLibrary;

// One entry of the library, in index order: enumerations, interfaces, classes.
struct TypeEntry {
  TYPEKIND kind;
  std::size_t at;  // index into the model's list of that kind
};

// A view of one library entry. It stores the library and an index and looks the rest up in the
// library's model when asked. Interface, Enum and Class return the entry's description if it is of
// that kind and null if not, and the methods choose their branch or refuse by that. Attach must
// run before the object is handed out, as library_ is null until then.
class TypeInformation final : public ComObject<TypeInformation, ITypeInfo> {
 public:
  static constexpr IID kFacetId = {0x3E8A91C2, 0x6B0D, 0x4F7E, {0x95, 0x1A, 0x2C, 0x66, 0xD0, 0x4B, 0x7F, 0x13}};

  void Attach(TypeLibrary* library, UINT index);

  HRESULT GetTypeAttr(TYPEATTR** out) override;
  HRESULT GetTypeComp(ITypeComp** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override;
  HRESULT GetVarDesc(UINT index, VARDESC** out) override;
  HRESULT GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override;
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* out) override;
  HRESULT GetImplTypeFlags(UINT index, INT* flags) override;
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
  HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;
  HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext,
                           BSTR* helpFile) override;
  HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) override;
  HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override;
  HRESULT GetMops(MEMBERID, BSTR* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override;
  // A TYPEATTR made here points at nothing else that needs freeing, so it is deleted directly. A
  // FUNCDESC or VARDESC is part of a Block and has to go through Forget instead.
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  void ReleaseFuncDesc(FUNCDESC* desc) override;
  void ReleaseVarDesc(VARDESC* desc) override;

 private:
  // What a FUNCDESC or VARDESC points into; kept until it is released.
  struct Block {
    // A block serves either one function or one enumeration value, so func or var is in use, not
    // both. The address of the one in use is handed to the caller and is also the block's key in
    // blocks_.
    FUNCDESC func{};
    VARDESC var{};
    std::vector<ELEMDESC> params;
    std::vector<TYPEDESC> pointees;
    std::vector<PARAMDESCEX> defaults;
    VARIANT value{};
    ~Block() {
      // A default for a string parameter owns a BSTR, so it has to be cleared. The value member
      // holds a plain VT_I4 constant and owns nothing.
      for (PARAMDESCEX& d : defaults) VariantClear(&d.varDefaultValue);
    }
  };

  const TypeLibModel& Model() const;
  const TypeLibInterface* Interface() const;
  const TypeLibEnum* Enum() const;
  const TypeLibClass* Class() const;
  TYPEDESC Describe(const TypeLibType& type, Block* block) const;

  // A descriptor handed out lives until it is released, with what it points into.
  template <class Desc>
  Desc* Keep(std::unique_ptr<Block> block, Desc* handed) {
    // The caller's pointer leads into the heap object that block owns. Moving the unique_ptr into
    // the map does not move that object, so handed stays valid. Two live blocks cannot share an
    // address, so the key is unique.
    std::lock_guard lock(blocksMutex_);
    blocks_.emplace(handed, std::move(block));
    return handed;
  }
  // Erasing the entry destroys the block with its parameters, pointees and defaults. The map
  // belongs to this object, so a descriptor must be released through the type information that
  // gave it out; a null or unknown pointer erases nothing. Descriptors still held when this object
  // is destroyed go with it.
  void Forget(const void* handed) {
    std::lock_guard lock(blocksMutex_);
    blocks_.erase(handed);
  }

  // Keeps the library, and so the model, alive for as long as this object exists. library_ is the
  // same object under its concrete type. The library stores no pointer back to its type
  // information objects, so no reference cycle forms.
  ComPtr<ITypeLib> libraryRef_;
  TypeLibrary* library_ = nullptr;
  UINT index_ = 0;
  std::mutex blocksMutex_;
  std::map<const void*, std::unique_ptr<Block>> blocks_;
};

// Owns the description and a flat index over it. A type's index is its position in entries_, and
// the same number serves as the HREFTYPE that other types use to refer to it. Type information
// objects are made anew for each GetTypeInfo call, so asking twice for one index gives two objects
// over the same model.
class TypeLibrary final : public ComObject<TypeLibrary, ITypeLib> {
 public:
  static constexpr IID kFacetId = {0x7D2C04A8, 0x1E55, 0x4C39, {0xB6, 0x0F, 0x83, 0x9E, 0x2A, 0x71, 0xC4, 0x05}};

  void Assign(TypeLibModel model, std::string path) {
    model_ = std::move(model);
    path_ = std::move(path);
    // The order of these loops is part of the numbering: InterfaceRef counts on the interfaces
    // following directly after the enumerations. With 2 enumerations, 3 interfaces and 1 class,
    // the interfaces get 2 to 4 and the class gets 5. The entries are appended, so Assign is meant
    // to run once per library.
    for (std::size_t i = 0; i < model_.enums.size(); ++i) entries_.push_back({TKIND_ENUM, i});
    for (std::size_t i = 0; i < model_.interfaces.size(); ++i) entries_.push_back({TKIND_DISPATCH, i});
    for (std::size_t i = 0; i < model_.classes.size(); ++i) entries_.push_back({TKIND_COCLASS, i});
  }

  const TypeLibModel& model() const { return model_; }
  // Makes no range check; the index a type information object passes was checked by GetTypeInfo
  // before Attach.
  const TypeEntry& entry(UINT index) const { return entries_[index]; }

  // The type index of an interface, by name; the reference a pointer to it carries.
  HREFTYPE InterfaceRef(const std::string& name) const {
    for (std::size_t i = 0; i < model_.interfaces.size(); ++i) {
      if (model_.interfaces[i].name == name) return static_cast<HREFTYPE>(model_.enums.size() + i);
    }
    // A name the library does not list is described as IDispatch, so a pointer to it still gets a
    // valid description.
    return kDispatchRef;
  }

  // The view points into the model and is good for as long as the library lives.
  std::string_view TypeName(UINT index) const {
    const TypeEntry& e = entries_[index];
    switch (e.kind) {
      case TKIND_ENUM: return model_.enums[e.at].name;
      case TKIND_DISPATCH: return model_.interfaces[e.at].name;
      default: return model_.classes[e.at].name;
    }
  }

  UINT GetTypeInfoCount() override { return static_cast<UINT>(entries_.size()); }

  HRESULT GetTypeInfo(UINT index, ITypeInfo** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (index >= entries_.size()) return TYPE_E_ELEMENTNOTFOUND;
    return Guarded([&] {
      ComPtr<TypeInformation> info;
      const HRESULT hr = CreateObject(&info);
      if (FAILED(hr)) return hr;
      // CreateObject passes no arguments, so the new object learns its library and index here,
      // before the caller gets it.
      info->Attach(this, index);
      *out = info.detach();
      return S_OK;
    });
  }

  HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override {
    if (!kind) return E_INVALIDARG;
    if (index >= entries_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = entries_[index].kind;
    return S_OK;
  }

  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // Interfaces are compared by iid and classes by clsid. Enumerations have no GUID to compare
    // and are passed over. The first match in index order wins.
    for (UINT i = 0; i < entries_.size(); ++i) {
      const TypeEntry& e = entries_[i];
      const bool match = (e.kind == TKIND_DISPATCH && model_.interfaces[e.at].iid == guid) ||
                         (e.kind == TKIND_COCLASS && model_.classes[e.at].clsid == guid);
      if (match) return GetTypeInfo(i, out);
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }

  // The disk-image flag is set when the library was given a path. The caller gives the structure
  // back through ReleaseTLibAttr.
  HRESULT GetLibAttr(TLIBATTR** out) override {
    if (!out) return E_INVALIDARG;
    *out = new (std::nothrow) TLIBATTR{model_.libid, model_.lcid, SYS_WIN64, model_.major, model_.minor,
                                       path_.empty() ? WORD{0} : LIBFLAG_FHASDISKIMAGE};
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

  HRESULT GetTypeComp(ITypeComp** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override {
    if (index != -1 && (index < 0 || static_cast<std::size_t>(index) >= entries_.size())) {
      return TYPE_E_ELEMENTNOTFOUND;
    }
    return Guarded([&] {
      if (helpContext) *helpContext = 0;
      if (helpFile) *helpFile = nullptr;
      // Index -1 asks about the library itself, which can have a doc text; an empty one is
      // returned as null. Types have a name but no doc text.
      if (index == -1) {
        CopyName(model_.name, name);
        if (doc) *doc = model_.doc.empty() ? nullptr : Bstr::FromUtf8(model_.doc).detach();
      } else {
        CopyName(TypeName(static_cast<UINT>(index)), name);
        if (doc) *doc = nullptr;
      }
      return S_OK;
    });
  }

  HRESULT IsName(LPOLESTR name, ULONG, BOOL* found) override {
    if (!name || !found) return E_INVALIDARG;
    *found = AnyMatches(name) ? TRUE : FALSE;
    return S_OK;
  }

  // Finds types and members by name; at most *count of them, and *count says how many.
  HRESULT FindName(LPOLESTR name, ULONG, ITypeInfo** infos, MEMBERID* ids, USHORT* count) override {
    if (!name || !infos || !ids || !count) return E_INVALIDARG;
    USHORT found = 0;
    // On entry *count is the room in both arrays, and the loop stops when it is used up. A type
    // takes one slot at most, and its id tells a hit on the type's own name, MEMBERID_NIL, from a
    // hit on a member.
    for (UINT i = 0; i < entries_.size() && found < *count; ++i) {
      MEMBERID id = MEMBERID_NIL;
      if (!Matches(i, name, &id)) continue;
      if (FAILED(GetTypeInfo(i, &infos[found]))) break;
      ids[found++] = id;
    }
    *count = found;
    return S_OK;
  }

 private:
  // Whether type `index` is called `name` (id MEMBERID_NIL) or has a member so called.
  bool Matches(UINT index, const OLECHAR* name, MEMBERID* id) const {
    if (SameNameIgnoringCase(TypeName(index), name)) {
      *id = MEMBERID_NIL;
      return true;
    }
    // A class has no members in the model, so its name is all that can match. Parameter names are
    // not searched.
    const TypeEntry& e = entries_[index];
    if (e.kind == TKIND_DISPATCH) {
      for (const TypeLibFunction& fn : model_.interfaces[e.at].functions) {
        if (SameNameIgnoringCase(fn.name, name)) {
          *id = fn.id;
          return true;
        }
      }
    } else if (e.kind == TKIND_ENUM) {
      // A value's id is its position counted from kFirstEnumMember, so the third value has
      // 0x40000002. GetVarDesc gives out the same numbers and GetNames turns them back into
      // positions; the three must stay in step.
      const auto& values = model_.enums[e.at].values;
      for (std::size_t v = 0; v < values.size(); ++v) {
        if (SameNameIgnoringCase(values[v].name, name)) {
          *id = kFirstEnumMember + static_cast<MEMBERID>(v);
          return true;
        }
      }
    }
    return false;
  }

  bool AnyMatches(const OLECHAR* name) const {
    for (UINT i = 0; i < entries_.size(); ++i) {
      MEMBERID ignored = MEMBERID_NIL;
      if (Matches(i, name, &ignored)) return true;
    }
    return false;
  }

  TypeLibModel model_;
  std::string path_;
  std::vector<TypeEntry> entries_;
};

void TypeInformation::Attach(TypeLibrary* library, UINT index) {
  library_ = library;
  libraryRef_ = static_cast<ITypeLib*>(library);
  index_ = index;
}

const TypeLibModel& TypeInformation::Model() const { return library_->model(); }

// The pointer leads into the library's model, so it is valid while this object holds the library.
// The same goes for Enum and Class below.
const TypeLibInterface* TypeInformation::Interface() const {
  const TypeEntry& e = library_->entry(index_);
  return e.kind == TKIND_DISPATCH ? &Model().interfaces[e.at] : nullptr;
}
const TypeLibEnum* TypeInformation::Enum() const {
  const TypeEntry& e = library_->entry(index_);
  return e.kind == TKIND_ENUM ? &Model().enums[e.at] : nullptr;
}
const TypeLibClass* TypeInformation::Class() const {
  const TypeEntry& e = library_->entry(index_);
  return e.kind == TKIND_COCLASS ? &Model().classes[e.at] : nullptr;
}

HRESULT TypeInformation::GetTypeAttr(TYPEATTR** out) {
  if (!out) return E_INVALIDARG;
  // Starts zeroed, so the branches below fill in just what their kind has. An enumeration keeps a
  // zero guid and no implemented types.
  auto* attr = new (std::nothrow) TYPEATTR{};
  if (!attr) return E_OUTOFMEMORY;
  attr->lcid = Model().lcid;
  attr->memidConstructor = MEMBERID_NIL;
  attr->memidDestructor = MEMBERID_NIL;
  attr->tdescAlias.vt = VT_EMPTY;
  attr->cbAlignment = 8;
  if (const TypeLibInterface* itf = Interface()) {
    attr->guid = itf->iid;
    attr->typekind = TKIND_DISPATCH;
    attr->cFuncs = static_cast<WORD>(itf->functions.size());
    attr->cImplTypes = 1;
    // Three slots for IUnknown and four for IDispatch: 56 bytes with 8-byte pointers. The members
    // listed in cFuncs are not counted here.
    attr->cbSizeVft = static_cast<WORD>(7 * sizeof(void*));  // IUnknown's and IDispatch's slots
    attr->cbSizeInstance = sizeof(void*);
    attr->wTypeFlags = TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE;
  } else if (const TypeLibEnum* e = Enum()) {
    attr->typekind = TKIND_ENUM;
    attr->cVars = static_cast<WORD>(e->values.size());
    attr->cbSizeInstance = 4;
    attr->cbAlignment = 4;
  } else if (const TypeLibClass* cls = Class()) {
    attr->guid = cls->clsid;
    attr->typekind = TKIND_COCLASS;
    // The one implemented type is the default interface, which GetRefTypeOfImplType returns for
    // index 0.
    attr->cImplTypes = 1;
    attr->cbSizeInstance = sizeof(void*);
    attr->wTypeFlags = TYPEFLAG_FCANCREATE;
  }
  *out = attr;
  return S_OK;
}

// A plain type is described by its VARTYPE alone. An interface type becomes VT_PTR to a
// VT_USERDEFINED whose hreftype GetRefTypeInfo can resolve if the library lists that interface.
// The pointed-to half lives in block, so the result must not outlive it.
TYPEDESC TypeInformation::Describe(const TypeLibType& type, Block* block) const {
  TYPEDESC desc{};
  if (type.interfaceName.empty()) {
    desc.vt = type.vt;
    return desc;
  }
  // A pointer to one of the library's interfaces; pointees has room reserved for every one.
  TYPEDESC pointee{};
  pointee.vt = VT_USERDEFINED;
  pointee.hreftype = library_->InterfaceRef(type.interfaceName);
  block->pointees.push_back(pointee);
  desc.vt = VT_PTR;
  desc.lptdesc = &block->pointees.back();
  return desc;
}

HRESULT TypeInformation::GetFuncDesc(UINT index, FUNCDESC** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  const TypeLibInterface* itf = Interface();
  if (!itf || index >= itf->functions.size()) return TYPE_E_ELEMENTNOTFOUND;
  return Guarded([&] {
    const TypeLibFunction& fn = itf->functions[index];
    auto block = std::make_unique<Block>();
    // One place per parameter and one for the result. Describe and the loop below keep addresses
    // of elements in pointees and defaults, so a vector that grew while being filled would leave
    // the earlier descriptors pointing at freed memory.
    block->pointees.reserve(fn.params.size() + 1);
    block->defaults.reserve(fn.params.size());
    block->params.resize(fn.params.size());
    for (std::size_t i = 0; i < fn.params.size(); ++i) {
      const TypeLibParam& p = fn.params[i];
      ELEMDESC& elem = block->params[i];
      elem.tdesc = Describe(p.type, block.get());
      elem.paramdesc.wParamFlags = PARAMFLAG_FIN;
      if (p.optional) {
        // Left out, an optional argument is what an empty variant converts to: 0 or "".
        PARAMDESCEX& dflt = block->defaults.emplace_back();
        dflt.cBytes = sizeof(PARAMDESCEX);
        VariantInit(&dflt.varDefaultValue);
        const VARIANT empty{};
        if (FAILED(VariantChangeType(&dflt.varDefaultValue, &empty, 0, p.type.vt))) {
          // Not every type can be made from an empty variant. The default then stays VT_EMPTY, and
          // the parameter is still marked optional with a default.
          VariantInit(&dflt.varDefaultValue);
        }
        elem.paramdesc.wParamFlags |= PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT;
        elem.paramdesc.pparamdescex = &dflt;
      }
    }
    FUNCDESC& desc = block->func;
    desc.memid = fn.id;
    desc.lprgelemdescParam = block->params.empty() ? nullptr : block->params.data();
    desc.funckind = FUNC_DISPATCH;
    desc.invkind = fn.kind;
    desc.callconv = CC_STDCALL;
    desc.cParams = static_cast<SHORT>(fn.params.size());
    desc.elemdescFunc.tdesc = Describe(fn.result, block.get());
    // The enumerator is there for languages' for-each, not to be called by name.
    if (fn.id == DISPID_NEWENUM) desc.wFuncFlags = FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN;
    // Taken before the move, which leaves block null.
    FUNCDESC* handed = &block->func;
    *out = Keep(std::move(block), handed);
    return S_OK;
  });
}

void TypeInformation::ReleaseFuncDesc(FUNCDESC* desc) { Forget(desc); }

HRESULT TypeInformation::GetVarDesc(UINT index, VARDESC** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  const TypeLibEnum* e = Enum();
  if (!e || index >= e->values.size()) return TYPE_E_ELEMENTNOTFOUND;
  return Guarded([&] {
    auto block = std::make_unique<Block>();
    // The constant sits in the block beside its VARDESC, because lpvarValue must stay valid until
    // the caller releases the descriptor.
    block->value.vt = VT_I4;
    block->value.lVal = e->values[index].value;
    VARDESC& desc = block->var;
    desc.memid = kFirstEnumMember + static_cast<MEMBERID>(index);
    desc.lpvarValue = &block->value;
    desc.elemdescVar.tdesc.vt = VT_I4;
    desc.varkind = VAR_CONST;
    VARDESC* handed = &block->var;
    *out = Keep(std::move(block), handed);
    return S_OK;
  });
}

void TypeInformation::ReleaseVarDesc(VARDESC* desc) { Forget(desc); }

HRESULT TypeInformation::GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) {
  if (!names || !count) return E_INVALIDARG;
  *count = 0;
  // Collects views into the model first, so nothing is allocated until the member is known to
  // exist. A class adds none and ends as not found.
  std::vector<std::string_view> found;
  if (const TypeLibInterface* itf = Interface()) {
    for (const TypeLibFunction& fn : itf->functions) {
      if (fn.id != memid) continue;
      found.push_back(fn.name);
      for (const TypeLibParam& p : fn.params) found.push_back(p.name);
      // A property's get and put can share one id; the first one listed supplies the names.
      break;
    }
  } else if (const TypeLibEnum* e = Enum()) {
    // Any MEMBERID may be asked for; the ones below the numbering must not wrap into it.
    if (memid >= kFirstEnumMember) {
      const auto at = static_cast<std::size_t>(memid - kFirstEnumMember);
      if (at < e->values.size()) found.push_back(e->values[at].name);
    }
  }
  if (found.empty()) return TYPE_E_ELEMENTNOTFOUND;
  return Guarded([&] {
    // All copies are made before the first is handed over. If an allocation fails part way, the
    // Bstr objects free what was made and names is left untouched; the detaching loop allocates
    // nothing. A member with two parameters and maxNames 1 returns its own name and a count of 1.
    std::vector<Bstr> copies;
    for (std::size_t i = 0; i < found.size() && i < maxNames; ++i) copies.push_back(Bstr::FromUtf8(found[i]));
    for (std::size_t i = 0; i < copies.size(); ++i) names[i] = copies[i].detach();
    *count = static_cast<UINT>(copies.size());
    return S_OK;
  });
}

// An interface answers with the fixed IDispatch reference, a class with its default interface.
// Enumerations implement nothing.
HRESULT TypeInformation::GetRefTypeOfImplType(UINT index, HREFTYPE* out) {
  if (!out) return E_INVALIDARG;
  if (index != 0) return TYPE_E_ELEMENTNOTFOUND;
  if (Interface()) {
    *out = kDispatchRef;
    return S_OK;
  }
  if (const TypeLibClass* cls = Class()) {
    *out = library_->InterfaceRef(cls->defaultInterface);
    return S_OK;
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeInformation::GetImplTypeFlags(UINT index, INT* flags) {
  if (!flags) return E_INVALIDARG;
  if (index != 0 || Enum()) return TYPE_E_ELEMENTNOTFOUND;
  *flags = Class() ? IMPLTYPEFLAG_FDEFAULT : 0;
  return S_OK;
}

HRESULT TypeInformation::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  // Filled in advance so that a name left unresolved reads MEMBERID_NIL even when the call fails.
  for (UINT i = 0; i < count; ++i) ids[i] = MEMBERID_NIL;
  const TypeLibInterface* itf = Interface();
  if (!itf) return DISP_E_UNKNOWNNAME;
  const TypeLibFunction* member = nullptr;
  for (const TypeLibFunction& fn : itf->functions) {
    if (SameNameIgnoringCase(fn.name, names[0])) {
      member = &fn;
      break;
    }
  }
  if (!member) return DISP_E_UNKNOWNNAME;
  ids[0] = member->id;
  HRESULT hr = S_OK;
  // Further names are the member's parameters, numbered by position.
  for (UINT i = 1; i < count; ++i) {
    for (std::size_t p = 0; p < member->params.size(); ++p) {
      if (SameNameIgnoringCase(member->params[p].name, names[i])) ids[i] = static_cast<MEMBERID>(p);
    }
    // The remaining names are still looked up, so the caller gets the ids that were found along
    // with the error. For "Item" and its first parameter the ids are Item's own id and 0.
    if (ids[i] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT TypeInformation::Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (!instance) return E_INVALIDARG;
  // Classes and enumerations cannot be called through. For an interface this object's function
  // list is not consulted; finding the member is left to the instance's own Invoke.
  if (!Interface()) return TYPE_E_BADMODULEKIND;
  // The instance is a pointer to the dual interface this type describes, which is an IDispatch.
  return static_cast<IDispatch*>(instance)->Invoke(memid, GUID_NULL, Model().lcid, flags, params,
                                                   result, excepInfo, argErr);
}

HRESULT TypeInformation::GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext,
                                          BSTR* helpFile) {
  if (doc) *doc = nullptr;
  if (helpContext) *helpContext = 0;
  if (helpFile) *helpFile = nullptr;
  if (memid == MEMBERID_NIL) return Guarded([&] { return CopyName(library_->TypeName(index_), name); });
  // GetNames refuses a null array, so the name is fetched into a local one and freed below if the
  // caller did not ask for it. The limit of 1 leaves the parameter names out.
  BSTR names[1] = {};
  UINT count = 0;
  const HRESULT hr = GetNames(memid, names, 1, &count);
  if (FAILED(hr)) return hr;
  if (name) {
    *name = names[0];
  } else {
    SysFreeString(names[0]);
  }
  return S_OK;
}

HRESULT TypeInformation::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // A reference is a type index, so the number of types bounds it. The IDispatch reference,
  // 0x80000000, lies above that range and comes back as not found, because the library does not
  // describe IDispatch.
  if (ref >= library_->GetTypeInfoCount()) return TYPE_E_ELEMENTNOTFOUND;
  return library_->GetTypeInfo(ref, out);
}

HRESULT TypeInformation::CreateInstance(IUnknown* outer, REFIID riid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  const TypeLibClass* cls = Class();
  if (!cls) return TYPE_E_BADMODULEKIND;
  // The model has no factory of its own, so the class must be one that CoCreateInstance can find
  // in-process by its clsid.
  return CoCreateInstance(cls->clsid, outer, CLSCTX_INPROC_SERVER, riid, out);
}

HRESULT TypeInformation::GetContainingTypeLib(ITypeLib** library, UINT* index) {
  // Either output may be left out. The library is returned with a reference of its own, which the
  // caller must release.
  if (library) {
    *library = static_cast<ITypeLib*>(library_);
    (*library)->AddRef();
  }
  if (index) *index = index_;
  return S_OK;
}

}  // namespace

// Works in two steps, because the object is created without arguments: an empty library first,
// then Assign moves the description in before the caller sees it. If either step fails, *out stays
// null and the ComPtr lets the unfinished library go.
HRESULT CreateTypeLibrary(TypeLibModel model, std::string path, ITypeLib** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  return Guarded([&] {
    ComPtr<TypeLibrary> library;
    const HRESULT hr = CreateObject(&library);
    if (FAILED(hr)) return hr;
    library->Assign(std::move(model), std::move(path));
    *out = library.detach();
    return S_OK;
  });
}

}  // namespace cvplat
