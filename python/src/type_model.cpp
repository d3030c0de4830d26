/*
 * Reads the store's COM type library into the ClassInfo table that the rest of the module looks
 * things up in. ReadClasses creates a store to reach its library and passes every coclass to
 * Describe, which follows the default interface to its bases and feeds their functions to
 * AddMember. Classes() runs this on first use and keeps the result, and the lookups return
 * pointers into it. A failure while reading is thrown as std::runtime_error.
 */
#include "python/src/type_model.h"

#include <platform/bstr_string.h>
#include <platform/typeinfo.h>

#include <cctype>
#include <map>
#include <stdexcept>

namespace corvane_python {
namespace {

using cvplat::Bstr;
using cvplat::ComPtr;

bool Upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool Lower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }

void Require(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw std::runtime_error(std::string("the store's type library cannot be read: ") + what);
}

std::string TypeName(ITypeInfo* info) {
  Bstr name;
  Require(info->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr), "a type's name");
  return name.utf8();
}

std::string NameOf(ITypeInfo* info, MEMBERID id) {
  Bstr name;
  UINT count = 0;
  Require(info->GetNames(id, name.put(), 1, &count), "a member's name");
  return name.utf8();
}

// The type a parameter or return value is declared with, seen through one pointer.
ValueType TypeOf(const TYPEDESC& declared) {
  const TYPEDESC* type = &declared;
  // A getter's text result is declared as a pointer to BSTR, and one step gives Text. An interface
  // result is a pointer to a pointer, so one step leaves VT_PTR, which falls to Object.
  if (type->vt == VT_PTR && type->lptdesc) type = type->lptdesc;
  switch (type->vt) {
    case VT_BSTR: return ValueType::Text;
    case VT_I4: case VT_INT: return ValueType::Integer;
    case VT_R8: return ValueType::Real;
    case VT_BOOL: return ValueType::Boolean;
    default: return ValueType::Object;
  }
}

// Releases the attributes on scope exit. The type info is only borrowed and must outlive this
// object. If the constructor throws, the destructor does not run, so a null pointer is never
// released.
struct TypeAttr {
  explicit TypeAttr(ITypeInfo* info) : info_(info) { Require(info->GetTypeAttr(&attr_), "a type's attributes"); }
  ~TypeAttr() { info_->ReleaseTypeAttr(attr_); }
  TypeAttr(const TypeAttr&) = delete;
  TypeAttr& operator=(const TypeAttr&) = delete;
  const TYPEATTR* operator->() const { return attr_; }

 private:
  ITypeInfo* info_;
  TYPEATTR* attr_ = nullptr;
};

// The same ownership rule as TypeAttr, for one function description.
struct FuncDesc {
  FuncDesc(ITypeInfo* info, UINT index) : info_(info) { Require(info->GetFuncDesc(index, &desc_), "a member"); }
  ~FuncDesc() { info_->ReleaseFuncDesc(desc_); }
  FuncDesc(const FuncDesc&) = delete;
  FuncDesc& operator=(const FuncDesc&) = delete;
  const FUNCDESC* operator->() const { return desc_; }
  const FUNCDESC* get() const { return desc_; }

 private:
  ITypeInfo* info_;
  FUNCDESC* desc_ = nullptr;
};

// The interfaces an interface extends, nearest first, up to (not including) IDispatch.
std::vector<ComPtr<ITypeInfo>> Chain(ComPtr<ITypeInfo> info) {
  std::vector<ComPtr<ITypeInfo>> chain;
  while (info) {
    const std::string name = TypeName(info.get());
    // Stopping here keeps the methods of IDispatch and IUnknown from being listed as members of
    // the store's classes.
    if (name == "IDispatch" || name == "IUnknown") break;
    chain.push_back(info);
    ComPtr<ITypeInfo> base;
    HREFTYPE ref = 0;
    // An interface has at most one base, at index 0. Failing to reach it ends the chain quietly
    // instead of throwing.
    if (TypeAttr(info.get())->cImplTypes == 0 || FAILED(info->GetRefTypeOfImplType(0, &ref)) ||
        FAILED(info->GetRefTypeInfo(ref, base.put())))
      break;
    info = base;
  }
  return chain;
}

// What a member gives: its retval parameter when it has one, else its return type.
const TYPEDESC& ReturnType(const FUNCDESC* desc) {
  // A function described in its vtable form returns HRESULT and carries its value in the retval
  // parameter; in its dispatch form the return type is the value.
  for (SHORT p = 0; p < desc->cParams; ++p)
    if (desc->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FRETVAL) return desc->lprgelemdescParam[p].tdesc;
  return desc->elemdescFunc.tdesc;
}

// The interface an object parameter is declared with.
std::string InterfaceOf(ITypeInfo* info, const TYPEDESC& declared) {
  const TYPEDESC* type = &declared;
  // Two steps, because a getter's interface result is a pointer to a pointer while a setter's
  // parameter is a single pointer. Anything that does not end in a user-defined type gives an
  // empty name.
  if (type->vt == VT_PTR && type->lptdesc) type = type->lptdesc;
  if (type->vt == VT_PTR && type->lptdesc) type = type->lptdesc;
  ComPtr<ITypeInfo> target;
  if (type->vt != VT_USERDEFINED || FAILED(info->GetRefTypeInfo(type->hreftype, target.put()))) return std::string();
  return TypeName(target.get());
}

// Sorts one function into the collection members or the properties. The getter and setter of a
// property arrive as separate functions, so byName maps a store name to its position in
// cls->properties, and the second call completes the entry the first one made.
void AddMember(ITypeInfo* info, UINT index, ClassInfo* cls, std::map<std::string, size_t>* byName) {
  FuncDesc desc(info, index);
  // Hidden and restricted functions are not offered to Python, but the enumerator's id is noted
  // here.
  if (desc->wFuncFlags & (FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN)) {
    if (desc->memid == DISPID_NEWENUM) cls->members.newEnum = desc->memid;
    return;
  }
  const std::string name = NameOf(info, desc->memid);
  if (desc->invkind == INVOKE_FUNC) {
    if (name == "Add") cls->members.add = desc->memid;
    if (name == "Remove") cls->members.remove = desc->memid;
    return;
  }
  if (name == "Item") {
    cls->members.item = desc->memid;
    // Only a getter describes the key, and once key parts are recorded a further getter changes
    // neither them nor the element interface.
    if (desc->invkind == INVOKE_PROPERTYGET && cls->members.extraKeyParts.empty()) {
      // GetNames gives the member's own name and then the parameters, hence one slot more than
      // cParams.
      std::vector<Bstr> names(static_cast<size_t>(desc->cParams) + 1);
      UINT count = 0;
      std::vector<BSTR> raw(names.size(), nullptr);
      Require(info->GetNames(desc->memid, raw.data(), static_cast<UINT>(raw.size()), &count), "Item's parameters");
      // The strings GetNames returned belong to the caller; adopting them frees them with the
      // vector.
      for (UINT i = 0; i < count; ++i) names[i] = Bstr::Adopt(raw[i]);
      // The member's name, the index, then the key parts; a retval is no key part.
      for (SHORT p = 1; p < desc->cParams; ++p) {
        const ELEMDESC& param = desc->lprgelemdescParam[p];
        // For Item(index, part, retval) cParams is 3: p = 1 takes names[2], the part, and p = 2 is
        // skipped as the retval. A parameter without a name is skipped too, which keeps names and
        // types the same length.
        if (param.paramdesc.wParamFlags & PARAMFLAG_FRETVAL || static_cast<UINT>(p) + 1 >= count) continue;
        cls->members.extraKeyParts.push_back(names[static_cast<size_t>(p) + 1].utf8());
        cls->members.extraKeyTypes.push_back(TypeOf(param.tdesc));
      }
      cls->members.elementInterface = InterfaceOf(info, ReturnType(desc.get()));
    }
    return;
  }
  if (name == "Count") {
    cls->members.count = desc->memid;
    // A collection's Count serves as its length and is no property; on any other class it goes on
    // to become an ordinary one.
    if (cls->isCollection) return;
  }
  // The candidate position is the current size, which is right only because a new entry is pushed
  // at once below. A name seen before keeps the id of its first declaration.
  auto [at, added] = byName->try_emplace(name, cls->properties.size());
  if (added) {
    PropertyInfo property;
    property.storeName = name;
    property.pythonName = SnakeCase(name);
    property.id = desc->memid;
    cls->properties.push_back(std::move(property));
  }
  PropertyInfo& property = cls->properties[at->second];
  if (desc->invkind == INVOKE_PROPERTYGET) {
    property.readable = true;
    // The value comes back through the last parameter, the retval.
    const TYPEDESC& declared = ReturnType(desc.get());
    property.type = TypeOf(declared);
    if (property.type == ValueType::Object) property.interfaceName = InterfaceOf(info, declared);
  } else {
    // Put and putref are different invoke kinds, and ComObject::Set passes this flag on as it
    // stands. When a property has both, the one described last remains.
    property.writeFlag = desc->invkind == INVOKE_PROPERTYPUTREF ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    if (desc->cParams > 0) property.type = TypeOf(desc->lprgelemdescParam[0].tdesc);
  }
}

ClassInfo Describe(ITypeInfo* coclass) {
  ClassInfo cls;
  const TypeAttr attr(coclass);
  cls.clsid = attr->guid;
  cls.name = TypeName(coclass);
  // The library's classes share the prefix their interfaces carry after the I.
  if (cls.name.rfind("Zel", 0) == 0) cls.name.erase(0, 3);
  ComPtr<ITypeInfo> primary;
  for (UINT i = 0; i < attr->cImplTypes; ++i) {
    INT flags = 0;
    HREFTYPE ref = 0;
    // A coclass can list several interfaces; the one flagged as default supplies the class's iid
    // and members.
    if (FAILED(coclass->GetImplTypeFlags(i, &flags)) || !(flags & IMPLTYPEFLAG_FDEFAULT)) continue;
    Require(coclass->GetRefTypeOfImplType(i, &ref), "a class's interface");
    Require(coclass->GetRefTypeInfo(ref, primary.put()), "a class's interface");
  }
  if (!primary) throw std::runtime_error("the store's type library: " + cls.name + " has no default interface");
  cls.iid = TypeAttr(primary.get())->guid;
  const std::vector<ComPtr<ITypeInfo>> chain = Chain(primary);
  for (const auto& info : chain) {
    // Has to be settled before the members are added, because AddMember treats Count differently
    // for a collection. A base interface with this ending is enough.
    if (TypeName(info.get()).ends_with("Collection")) cls.isCollection = true;
  }
  std::map<std::string, size_t> byName;
  // Base members first, so that the properties list in the order the interfaces declare them.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const WORD count = TypeAttr(it->get())->cFuncs;
    for (UINT i = 0; i < count; ++i) AddMember(it->get(), i, &cls, &byName);
  }
  return cls;
}

std::vector<ClassInfo> ReadClasses() {
  ComPtr<IDispatch> store;
  // COM must already be initialised on the calling thread, or this fails and nothing can be
  // described.
  Require(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, store.put_void()),
          "creating a store");
  ComPtr<ITypeInfo> info;
  Require(store->GetTypeInfo(0, 0, info.put()), "the store's type information");
  ComPtr<ITypeLib> library;
  UINT index = 0;
  Require(info->GetContainingTypeLib(library.put(), &index), "the library");
  std::vector<ClassInfo> classes;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    TYPEKIND kind{};
    // The library also holds interfaces and other kinds of type; only coclasses become entries.
    if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS) continue;
    ComPtr<ITypeInfo> coclass;
    Require(library->GetTypeInfo(i, coclass.put()), "a class");
    classes.push_back(Describe(coclass.get()));
  }
  return classes;
}

}  // namespace

const PropertyInfo* ClassInfo::Find(std::string_view pythonName) const {
  for (const PropertyInfo& property : properties)
    if (property.pythonName == pythonName) return &property;
  return nullptr;
}

const PropertyInfo* ClassInfo::FindStoreName(std::string_view storeName) const {
  for (const PropertyInfo& property : properties)
    if (property.storeName == storeName) return &property;
  return nullptr;
}

const std::vector<ClassInfo>& Classes() {
  // Initialised once, even when threads race; if reading throws, the next call tries again. The
  // vector never changes afterwards, so pointers to its elements stay valid, and Wrap relies on
  // its order to pick a maker.
  static const std::vector<ClassInfo> classes = ReadClasses();
  return classes;
}

const ClassInfo* ClassOfInterface(const IID& iid) {
  for (const ClassInfo& cls : Classes())
    if (cls.iid == iid) return &cls;
  return nullptr;
}

const ClassInfo* ClassNamed(std::string_view name) {
  for (const ClassInfo& cls : Classes())
    if (cls.name == name) return &cls;
  return nullptr;
}

// An underscore goes before a capital that starts a word: one after a character that is not a
// capital, or the last capital of a run when a small letter follows. In "IOResourceDescriptor" the
// O follows a capital and precedes one, so it joins the I, while the R precedes "e" and starts
// "resource". Digits never start a word.
std::string SnakeCase(std::string_view name) {
  std::string snake;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i > 0 && Upper(c)) {
      const char before = name[i - 1];
      const bool next = i + 1 < name.size() && Lower(name[i + 1]);
      // A plural s after an acronym ("APIs") belongs to the acronym.
      const bool plural = next && name[i + 1] == 's' && (i + 2 == name.size() || Upper(name[i + 2]));
      if (!Upper(before) || (next && !plural)) snake.push_back('_');
    }
    snake.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return snake;
}

}  // namespace corvane_python
