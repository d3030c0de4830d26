/* The C view from a strict C11 client: every kind of declaration it offers is used, and calls
 * through the generated tables reach the members their names say (a table out of slot order
 * would call a neighbour, which answers with another type or another value). */
#define COBJMACROS
#include <corvane/corvane.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Raised by EXPECT and turned into the exit status by main. */
static int failures = 0;

/* Reports and goes on, so code after a failed check still runs and has to guard the pointers it
   uses. The condition is evaluated once, which matters because many conditions here make the call
   under test. */
#define EXPECT(condition)                                              \
  do {                                                                 \
    if (!(condition)) {                                                \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                      \
    }                                                                  \
  } while (0)

/* Lengths are compared first, so memcmp stays within both strings. SysStringLen gives 0 for a null
   BSTR, which therefore fails against any non-empty text without being read. */
static int SameText(BSTR text, const OLECHAR* expected) {
  size_t length = 0;
  while (expected[length]) ++length;
  return SysStringLen(text) == length && memcmp(text, expected, length * sizeof(OLECHAR)) == 0;
}

/* BSTRs made for one check, freed together at its end: the store's members take BSTRs, and
 * a plain u"" literal has no length before it. */
static BSTR made[16];
static size_t madeCount = 0;
static BSTR Bstr(const OLECHAR* text) {
  BSTR bstr = SysAllocString(text);
  if (madeCount < sizeof made / sizeof made[0]) made[madeCount++] = bstr;
  return bstr;
}
/* Leaves the count at zero, so the next check starts with an empty array. */
static void FreeMade(void) {
  while (madeCount > 0) SysFreeString(made[--madeCount]);
}

/* The error record a failed call left, by its description. */
static int RecordSays(const OLECHAR* expected) {
  /* GetErrorInfo takes the record off the thread as it hands it over, so a failure can be asked
     about only once, and the reference has to be released here. */
  IErrorInfo* record = NULL;
  BSTR description = NULL;
  int same;
  if (GetErrorInfo(0, &record) != S_OK || !record) return 0;
  same = SUCCEEDED(IErrorInfo_GetDescription(record, &description)) && SameText(description, expected);
  SysFreeString(description);
  IErrorInfo_Release(record);
  return same;
}

static void Constants(void) {
  /* With 8-byte pointers this is 24 bytes: 8 for the type and its padding, 16 for the pair. With
     4-byte pointers it is 16. */
  _Static_assert(sizeof(VARIANT) == 2 * sizeof(void*) + 8, "a VARIANT holds a record pair after its type");
  EXPECT(SUCCEEDED(S_OK) && SUCCEEDED(S_FALSE) && FAILED(E_FAIL));
  /* The cast is needed because the literal does not fit a signed 32-bit int and so is unsigned,
     while HRESULT is signed. */
  EXPECT(E_ZELCONFIG_SESSION_NOT_FOUND == (HRESULT)0x80041203);
  EXPECT(E_ZELCONFIG_INVALID_ARGUMENT == (HRESULT)0x80047010);
  EXPECT(VARIANT_TRUE == -1 && VT_BSTR == 8 && DISPID_NEWENUM == -4 && CLSCTX_INPROC_SERVER == 1);
  EXPECT(!IsEqualIID(&IID_IZelConfigStore, &IID_IZelSession) && IsEqualGUID(&GUID_NULL, &GUID_NULL));
  EXPECT(IID_IUnknown.Data4[0] == 0xC0 && IID_IDispatch.Data1 == 0x00020400);
}

static void Strings(void) {
  BSTR text = SysAllocString(u"Timeout");
  /* Seven characters of two bytes each; the terminator is in neither count. */
  EXPECT(SysStringLen(text) == 7 && SysStringByteLen(text) == 14);
  /* The old string is freed and `text` redirected to the new one, so the single free below is
     enough. */
  EXPECT(SysReAllocString(&text, u"Range") && SameText(text, u"Range"));
  EXPECT(VarBstrCmp(text, text, LOCALE_USER_DEFAULT, 0) == VARCMP_EQ);
  SysFreeString(text);
}

static void Variants(void) {
  VARIANT number, copy;
  /* VariantChangeType and VariantCopy clear their destination first, so it must hold a valid type
     before the call. */
  VariantInit(&number);
  VariantInit(&copy);
  V_VT(&number) = VT_I4;
  V_I4(&number) = 2000;
  EXPECT(VariantChangeType(&copy, &number, 0, VT_BSTR) == S_OK);
  EXPECT(V_VT(&copy) == VT_BSTR && SameText(V_BSTR(&copy), u"2000"));
  /* The copy gets a BSTR of its own, so both variants have to be cleared. */
  EXPECT(VariantCopy(&number, &copy) == S_OK && V_VT(&number) == VT_BSTR);
  EXPECT(VariantClear(&copy) == S_OK && VariantClear(&number) == S_OK && V_VT(&number) == VT_EMPTY);
}

static void ErrorRecords(void) {
  ICreateErrorInfo* creating = NULL;
  IErrorInfo* record = NULL;
  EXPECT(CreateErrorInfo(&creating) == S_OK);
  EXPECT(ICreateErrorInfo_SetDescription(creating, Bstr(u"set from C")) == S_OK);
  EXPECT(ICreateErrorInfo_QueryInterface(creating, &IID_IErrorInfo, (void**)&record) == S_OK);
  EXPECT(SetErrorInfo(0, record) == S_OK);
  /* SetErrorInfo keeps its own reference, so the record survives both releases and RecordSays can
     still fetch it. */
  IErrorInfo_Release(record);
  ICreateErrorInfo_Release(creating);
  EXPECT(RecordSays(u"set from C"));
  /* RecordSays has already taken the record. `record` still holds the released pointer from above,
     so the null test proves that GetErrorInfo wrote to it. */
  EXPECT(GetErrorInfo(0, &record) == S_FALSE && record == NULL);
  FreeMade();
}

static void Registry(void) {
  HKEY key = NULL;
  DWORD disposition = 0, type = 0, value = 0, size = sizeof value;
  const DWORD stored = 42;
  EXPECT(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\CViewCheck", 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         NULL, &key, &disposition) == ERROR_SUCCESS);
  EXPECT(RegSetValueExA(key, "Answer", 0, REG_DWORD, (const BYTE*)&stored, sizeof stored) == ERROR_SUCCESS);
  EXPECT(RegQueryValueExA(key, "Answer", NULL, &type, (BYTE*)&value, &size) == ERROR_SUCCESS);
  EXPECT(type == REG_DWORD && value == 42);
  EXPECT(RegCloseKey(key) == ERROR_SUCCESS);
  EXPECT(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CViewCheck") == ERROR_SUCCESS);
}

/* The store's members, reached through the tables in slot order, base interfaces included. */
static void Store(void) {
  CLSID clsid;
  IZelConfigStore* store = NULL;
  IZelHardwareAssetCollection* assets = NULL;
  IZelHardwareAsset* asset = NULL;
  IZelSoftwareModule* module = NULL;
  IZelSoftwareModule2* module2 = NULL;
  IZelDriverSession* session = NULL;
  ISupportErrorInfo* support = NULL;
  IDispatch* dispatch = NULL;
  IUnknown* unknown = NULL;
  IEnumVARIANT* items = NULL;
  BSTR text = NULL;
  /* Used three times: as the asset's name, as the key to find it by, and as a session name that
     does not exist. FreeMade frees it, so `index`, which borrows it, is not cleared. */
  BSTR name = Bstr(u"Bench DMM");
  /* These start at values the checks do not accept, so a call that wrote nothing cannot pass. */
  LONG count = -1, major = 0;
  UINT typeInfoCount = 0;
  VARIANT index;

  EXPECT(CLSIDFromProgID(Bstr(u"Corvane.ZelConfigStore.1"), &clsid) == S_OK && IsEqualCLSID(&clsid, &CLSID_ZelConfigStore));
  EXPECT(CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID_IZelConfigStore, (void**)&store) == S_OK);
  /* The macros call through the object's table, so nothing below can run without a store. */
  if (!store) return;
  EXPECT(IZelConfigStore_get_SpecificationMajorVersion(store, &major) == S_OK && major == 1);
  EXPECT(IZelConfigStore_get_Name(store, &text) == S_OK && SysStringLen(text) > 0);
  SysFreeString(text);
  EXPECT(IZelConfigStore_GetTypeInfoCount(store, &typeInfoCount) == S_OK);
  EXPECT(IZelConfigStore_QueryInterface(store, &IID_ISupportErrorInfo, (void**)&support) == S_OK);
  EXPECT(ISupportErrorInfo_InterfaceSupportsErrorInfo(support, &IID_IZelConfigStore) == S_OK);
  ISupportErrorInfo_Release(support);
  EXPECT(IZelConfigStore_QueryInterface(store, &IID_IDispatch, (void**)&dispatch) == S_OK);
  IDispatch_Release(dispatch);

  EXPECT(CoCreateInstance(&CLSID_ZelHardwareAsset, NULL, CLSCTX_INPROC_SERVER, &IID_IZelHardwareAsset,
                          (void**)&asset) == S_OK);
  EXPECT(IZelHardwareAsset_put_Name(asset, name) == S_OK);
  EXPECT(IZelHardwareAsset_put_IOResourceDescriptor(asset, Bstr(u"GPIB0::22::INSTR")) == S_OK);
  EXPECT(IZelConfigStore_get_HardwareAssets(store, &assets) == S_OK);
  EXPECT(IZelHardwareAssetCollection_Add(assets, asset) == S_OK);
  EXPECT(IZelHardwareAssetCollection_get_Count(assets, &count) == S_OK && count == 1);
  /* The collection keeps the asset after this reference is gone. Setting the pointer to null lets
     the check after get_Item show whether an asset was delivered. */
  IZelHardwareAsset_Release(asset);
  asset = NULL;
  VariantInit(&index);
  V_VT(&index) = VT_BSTR;
  V_BSTR(&index) = name;
  EXPECT(IZelHardwareAssetCollection_get_Item(assets, index, &asset) == S_OK);
  EXPECT(asset && IZelHardwareAsset_get_IOResourceDescriptor(asset, &text) == S_OK && SameText(text, u"GPIB0::22::INSTR"));
  SysFreeString(text);
  if (asset) IZelHardwareAsset_Release(asset);

  /* The collection's enumerator hands out the asset in a VARIANT holding an interface of it. */
  EXPECT(IZelHardwareAssetCollection_get__NewEnum(assets, &unknown) == S_OK);
  EXPECT(unknown && IUnknown_QueryInterface(unknown, &IID_IEnumVARIANT, (void**)&items) == S_OK);
  if (unknown) IUnknown_Release(unknown);
  if (items) {
    VARIANT item;
    ULONG fetched = 0;
    VariantInit(&item);
    EXPECT(IEnumVARIANT_Next(items, 1, &item, &fetched) == S_OK && fetched == 1);
    /* One accessor serves both types: the pointers share the union's storage, and IDispatch begins
       with IUnknown's methods. */
    EXPECT((V_VT(&item) == VT_UNKNOWN || V_VT(&item) == VT_DISPATCH) && V_UNKNOWN(&item));
    /* The condition is repeated because EXPECT does not stop, and the query below needs a real
       interface pointer. */
    if ((V_VT(&item) == VT_UNKNOWN || V_VT(&item) == VT_DISPATCH) && V_UNKNOWN(&item)) {
      EXPECT(IUnknown_QueryInterface(V_UNKNOWN(&item), &IID_IZelHardwareAsset, (void**)&asset) == S_OK);
      EXPECT(asset && IZelHardwareAsset_get_Name(asset, &text) == S_OK && SameText(text, u"Bench DMM"));
      SysFreeString(text);
      if (asset) IZelHardwareAsset_Release(asset);
    }
    /* Releases the interface the item holds and leaves it empty for the next call. With one asset
       added, that call must report the end. */
    VariantClear(&item);
    EXPECT(IEnumVARIANT_Next(items, 1, &item, &fetched) == S_FALSE && fetched == 0);
    IEnumVARIANT_Release(items);
  }

  /* A derived interface: IZelSoftwareModule's slots, then its own. */
  EXPECT(CoCreateInstance(&CLSID_ZelSoftwareModule, NULL, CLSCTX_INPROC_SERVER, &IID_IZelSoftwareModule,
                          (void**)&module) == S_OK);
  EXPECT(IZelSoftwareModule_put_Prefix(module, Bstr(u"acme34401")) == S_OK);
  EXPECT(IZelSoftwareModule_QueryInterface(module, &IID_IZelSoftwareModule2, (void**)&module2) == S_OK);
  EXPECT(IZelSoftwareModule2_put_ModulePath64(module2, Bstr(u"/opt/acme/lib/libacme34401.so")) == S_OK);
  /* Written through the base interface and read through the derived one: the object is the same
     and the slot is inherited. */
  EXPECT(IZelSoftwareModule2_get_Prefix(module2, &text) == S_OK && SameText(text, u"acme34401"));
  SysFreeString(text);
  IZelSoftwareModule2_Release(module2);
  IZelSoftwareModule_Release(module);

  /* A failure leaves its record; the C caller reads it through lpVtbl. */
  EXPECT(IZelConfigStore_GetDriverSession(store, name, &session) == E_ZELCONFIG_SESSION_NOT_FOUND && !session);
  EXPECT(RecordSays(u"Corvane.ZelConfigStore.1: GetDriverSession failed.  The specified name or logical name "
                    u"Bench DMM can not be resolved to a DriverSession. "));

  IZelHardwareAssetCollection_Release(assets);
  /* A count of zero shows that the references QueryInterface added to the store were all given
     back. */
  EXPECT(IZelConfigStore_Release(store) == 0);
  FreeMade();
}

int main(void) {
  EXPECT(CoInitializeEx(NULL, COINIT_MULTITHREADED) == S_OK);
  /* A repeated initialization answers S_FALSE but still counts, hence the two CoUninitialize calls
     at the end. */
  EXPECT(CoInitializeEx(NULL, COINIT_MULTITHREADED) == S_FALSE);
  Constants();
  Strings();
  Variants();
  ErrorRecords();
  Registry();
  Store();
  CoUninitialize();
  CoUninitialize();
  if (failures) return 1;
  puts("C view: all checks passed");
  return 0;
}
