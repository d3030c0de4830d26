// The object model's automation interfaces, in the object runtime's layout: slots in the order
// below are the binary contract, so a member is never moved, and each interface has a protected,
// non-virtual destructor because objects go away through Release. The id beside each member is
// its dispatch identifier; the dispatch tables are written from these.
#pragma once

#include <corvane/interface_ids.h>
#include <platform/interfaces.h>
#include <platform/variant.h>

struct IZelAPIReference;
struct IZelBoolean;
struct IZelConfigStore;
struct IZelDataComponent;
struct IZelDataComponentCollection;
struct IZelDriverSession;
struct IZelDriverSessionCollection;
struct IZelHardwareAsset;
struct IZelHardwareAssetCollection;
struct IZelInteger;
struct IZelLogicalName;
struct IZelLogicalNameCollection;
struct IZelPhysicalName;
struct IZelPhysicalNameCollection;
struct IZelPhysicalRange;
struct IZelPhysicalRangeCollection;
struct IZelPublishedAPI;
struct IZelPublishedAPICollection;
struct IZelReal;
struct IZelSession;
struct IZelSessionCollection;
struct IZelSoftwareModule;
struct IZelSoftwareModule2;
struct IZelSoftwareModuleCollection;
struct IZelString;
struct IZelStructure;
struct IZelVirtualName;
struct IZelVirtualNameCollection;
struct IZelVirtualRange;
struct IZelVirtualRangeCollection;

// The store's root: library facts, the six global collections, file I/O and name resolution.
struct IZelConfigStore : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;                       // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get_Description(BSTR* pVal) = 0;                // [id 1]
  virtual HRESULT STDMETHODCALLTYPE put_Description(BSTR newVal) = 0;               // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Vendor(BSTR* pVal) = 0;                     // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Revision(BSTR* pVal) = 0;                   // [id 3]
  virtual HRESULT STDMETHODCALLTYPE get_SpecificationMajorVersion(LONG* pVal) = 0;  // [id 4]
  virtual HRESULT STDMETHODCALLTYPE get_SpecificationMinorVersion(LONG* pVal) = 0;  // [id 5]
  virtual HRESULT STDMETHODCALLTYPE
  get_HardwareAssets(IZelHardwareAssetCollection** pVal) = 0;  // [id 6]
  virtual HRESULT STDMETHODCALLTYPE
  get_DriverSessions(IZelDriverSessionCollection** pVal) = 0;  // [id 7]
  virtual HRESULT STDMETHODCALLTYPE
  get_LogicalNames(IZelLogicalNameCollection** pVal) = 0;                            // [id 8]
  virtual HRESULT STDMETHODCALLTYPE get_Sessions(IZelSessionCollection** pVal) = 0;  // [id 9]
  virtual HRESULT STDMETHODCALLTYPE
  get_PublishedAPIs(IZelPublishedAPICollection** pVal) = 0;  // [id 10]
  virtual HRESULT STDMETHODCALLTYPE
  get_SoftwareModules(IZelSoftwareModuleCollection** pVal) = 0;               // [id 11]
  virtual HRESULT STDMETHODCALLTYPE Deserialize(BSTR DataStoreFileSpec) = 0;  // [id 12]
  virtual HRESULT STDMETHODCALLTYPE Serialize(BSTR DataStoreFileSpec) = 0;    // [id 13]
  virtual HRESULT STDMETHODCALLTYPE GetDriverSession(BSTR LogicalName,
                                                     IZelDriverSession** pVal) = 0;  // [id 14]
  virtual HRESULT STDMETHODCALLTYPE GetSession(BSTR LogicalName,
                                               IZelSession** pVal) = 0;           // [id 15]
  virtual HRESULT STDMETHODCALLTYPE get_MasterLocation(BSTR* pVal) = 0;           // [id 16]
  virtual HRESULT STDMETHODCALLTYPE get_ProcessDefaultLocation(BSTR* pVal) = 0;   // [id 17]
  virtual HRESULT STDMETHODCALLTYPE put_ProcessDefaultLocation(BSTR newVal) = 0;  // [id 17]
  virtual HRESULT STDMETHODCALLTYPE get_ActualLocation(BSTR* pVal) = 0;           // [id 18]

 protected:
  ~IZelConfigStore() = default;
};

// An instrument and how it is addressed. Its ids start at 1, not 0.
struct IZelHardwareAsset : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;                   // [id 1]
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;                  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Description(BSTR* pVal) = 0;            // [id 2]
  virtual HRESULT STDMETHODCALLTYPE put_Description(BSTR newVal) = 0;           // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_IOResourceDescriptor(BSTR* pVal) = 0;   // [id 3]
  virtual HRESULT STDMETHODCALLTYPE put_IOResourceDescriptor(BSTR newVal) = 0;  // [id 3]
  virtual HRESULT STDMETHODCALLTYPE
  get_DataComponents(IZelDataComponentCollection** pVal) = 0;  // [id 4]

 protected:
  ~IZelHardwareAsset() = default;
};

// The name an application opens; refers to a session or driver session.
struct IZelLogicalName : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;                 // [id 0]
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;                // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get_Description(BSTR* pVal) = 0;          // [id 1]
  virtual HRESULT STDMETHODCALLTYPE put_Description(BSTR newVal) = 0;         // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Session(IZelSession** pVal) = 0;      // [id 2]
  virtual HRESULT STDMETHODCALLTYPE putref_Session(IZelSession* newVal) = 0;  // [id 2]

 protected:
  ~IZelLogicalName() = default;
};

// A typed, versioned API; all four properties make up its collection key.
struct IZelPublishedAPI : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;           // [id 0]
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;          // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get_MajorVersion(LONG* pVal) = 0;   // [id 1]
  virtual HRESULT STDMETHODCALLTYPE put_MajorVersion(LONG newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_MinorVersion(LONG* pVal) = 0;   // [id 2]
  virtual HRESULT STDMETHODCALLTYPE put_MinorVersion(LONG newVal) = 0;  // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Type(BSTR* pVal) = 0;           // [id 3]
  virtual HRESULT STDMETHODCALLTYPE put_Type(BSTR newVal) = 0;          // [id 3]

 protected:
  ~IZelPublishedAPI() = default;
};

// An installed driver. Id 6 is unused.
struct IZelSoftwareModule : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;                        // [id 0]
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;                       // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get_Description(BSTR* pVal) = 0;                 // [id 1]
  virtual HRESULT STDMETHODCALLTYPE put_Description(BSTR newVal) = 0;                // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_ProgID(BSTR* pVal) = 0;                      // [id 2]
  virtual HRESULT STDMETHODCALLTYPE put_ProgID(BSTR newVal) = 0;                     // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_ModulePath(BSTR* pVal) = 0;                  // [id 3]
  virtual HRESULT STDMETHODCALLTYPE put_ModulePath(BSTR newVal) = 0;                 // [id 3]
  virtual HRESULT STDMETHODCALLTYPE get_Prefix(BSTR* pVal) = 0;                      // [id 4]
  virtual HRESULT STDMETHODCALLTYPE put_Prefix(BSTR newVal) = 0;                     // [id 4]
  virtual HRESULT STDMETHODCALLTYPE get_SupportedInstrumentModels(BSTR* pVal) = 0;   // [id 5]
  virtual HRESULT STDMETHODCALLTYPE put_SupportedInstrumentModels(BSTR newVal) = 0;  // [id 5]
  virtual HRESULT STDMETHODCALLTYPE
  get_DataComponents(IZelDataComponentCollection** pVal) = 0;  // [id 7]
  virtual HRESULT STDMETHODCALLTYPE
  get_PublishedAPIs(IZelPublishedAPICollection** pVal) = 0;  // [id 8]
  virtual HRESULT STDMETHODCALLTYPE
  get_PhysicalNames(IZelPhysicalNameCollection** pVal) = 0;  // [id 9]

 protected:
  ~IZelSoftwareModule() = default;
};

// Adds the per-bitness module paths and the managed class name.
struct IZelSoftwareModule2 : IZelSoftwareModule {
  virtual HRESULT STDMETHODCALLTYPE get_AssemblyQualifiedClassName(BSTR* pVal) = 0;   // [id 10]
  virtual HRESULT STDMETHODCALLTYPE put_AssemblyQualifiedClassName(BSTR newVal) = 0;  // [id 10]
  virtual HRESULT STDMETHODCALLTYPE get_ModulePath32(BSTR* pVal) = 0;                 // [id 11]
  virtual HRESULT STDMETHODCALLTYPE put_ModulePath32(BSTR newVal) = 0;                // [id 11]
  virtual HRESULT STDMETHODCALLTYPE get_ModulePath64(BSTR* pVal) = 0;                 // [id 12]
  virtual HRESULT STDMETHODCALLTYPE put_ModulePath64(BSTR newVal) = 0;                // [id 12]

 protected:
  ~IZelSoftwareModule2() = default;
};

// Binds one hardware asset and one software module with their settings.
struct IZelSession : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;          // [id 0]
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;         // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get_Description(BSTR* pVal) = 0;   // [id 1]
  virtual HRESULT STDMETHODCALLTYPE put_Description(BSTR newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE
  get_DataComponents(IZelDataComponentCollection** pVal) = 0;                             // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_HardwareAsset(IZelHardwareAsset** pVal) = 0;      // [id 3]
  virtual HRESULT STDMETHODCALLTYPE putref_HardwareAsset(IZelHardwareAsset* newVal) = 0;  // [id 3]
  virtual HRESULT STDMETHODCALLTYPE
  get_VirtualNames(IZelVirtualNameCollection** pVal) = 0;                               // [id 4]
  virtual HRESULT STDMETHODCALLTYPE get_SoftwareModule(IZelSoftwareModule** pVal) = 0;  // [id 5]
  virtual HRESULT STDMETHODCALLTYPE
  putref_SoftwareModule(IZelSoftwareModule* newVal) = 0;                     // [id 5]
  virtual HRESULT STDMETHODCALLTYPE get_SoftwareModuleName(BSTR* pVal) = 0;  // [id 6]

 protected:
  ~IZelSession() = default;
};

// A session with the standard driver options.
struct IZelDriverSession : IZelSession {
  virtual HRESULT STDMETHODCALLTYPE get_DriverSetup(BSTR* pVal) = 0;                // [id 7]
  virtual HRESULT STDMETHODCALLTYPE put_DriverSetup(BSTR newVal) = 0;               // [id 7]
  virtual HRESULT STDMETHODCALLTYPE get_Cache(VARIANT_BOOL* pVal) = 0;              // [id 8]
  virtual HRESULT STDMETHODCALLTYPE put_Cache(VARIANT_BOOL newVal) = 0;             // [id 8]
  virtual HRESULT STDMETHODCALLTYPE get_InterchangeCheck(VARIANT_BOOL* pVal) = 0;   // [id 9]
  virtual HRESULT STDMETHODCALLTYPE put_InterchangeCheck(VARIANT_BOOL newVal) = 0;  // [id 9]
  virtual HRESULT STDMETHODCALLTYPE get_QueryInstrStatus(VARIANT_BOOL* pVal) = 0;   // [id 10]
  virtual HRESULT STDMETHODCALLTYPE put_QueryInstrStatus(VARIANT_BOOL newVal) = 0;  // [id 10]
  virtual HRESULT STDMETHODCALLTYPE get_RangeCheck(VARIANT_BOOL* pVal) = 0;         // [id 11]
  virtual HRESULT STDMETHODCALLTYPE put_RangeCheck(VARIANT_BOOL newVal) = 0;        // [id 11]
  virtual HRESULT STDMETHODCALLTYPE get_RecordCoercions(VARIANT_BOOL* pVal) = 0;    // [id 12]
  virtual HRESULT STDMETHODCALLTYPE put_RecordCoercions(VARIANT_BOOL newVal) = 0;   // [id 12]
  virtual HRESULT STDMETHODCALLTYPE get_Simulate(VARIANT_BOOL* pVal) = 0;           // [id 13]
  virtual HRESULT STDMETHODCALLTYPE put_Simulate(VARIANT_BOOL newVal) = 0;          // [id 13]

 protected:
  ~IZelDriverSession() = default;
};

struct IZelHardwareAssetCollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelHardwareAsset* newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;           // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex,
                                             IZelHardwareAsset** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;       // [id -4]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;            // [id 3]

 protected:
  ~IZelHardwareAssetCollection() = default;
};

struct IZelDriverSessionCollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelDriverSession* newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;           // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex,
                                             IZelDriverSession** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;       // [id -4]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;            // [id 3]

 protected:
  ~IZelDriverSessionCollection() = default;
};

struct IZelLogicalNameCollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelLogicalName* newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;         // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex,
                                             IZelLogicalName** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;     // [id -4]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;          // [id 3]

 protected:
  ~IZelLogicalNameCollection() = default;
};

struct IZelSessionCollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelSession* newVal) = 0;                        // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;                           // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex, IZelSession** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;                   // [id -4]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;                        // [id 3]

 protected:
  ~IZelSessionCollection() = default;
};

// Keyed by name, both versions and type; a string index is combined with the three extra inputs.
struct IZelPublishedAPICollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelPublishedAPI* newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;          // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex, LONG MajorVersion, LONG MinorVersion,
                                             BSTR Type, IZelPublishedAPI** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;                 // [id -4]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex, LONG MajorVersion, LONG MinorVersion,
                                           BSTR Type) = 0;  // [id 3]

 protected:
  ~IZelPublishedAPICollection() = default;
};

struct IZelSoftwareModuleCollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelSoftwareModule* newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;            // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex,
                                             IZelSoftwareModule** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;        // [id -4]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;             // [id 3]

 protected:
  ~IZelSoftwareModuleCollection() = default;
};

// A node of a driver's physical-name tree.
struct IZelPhysicalName : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;   // [id 0]
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE
  get_PhysicalNames(IZelPhysicalNameCollection** pVal) = 0;       // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_RCName(BSTR* pVal) = 0;   // [id 2]
  virtual HRESULT STDMETHODCALLTYPE put_RCName(BSTR newVal) = 0;  // [id 2]
  virtual HRESULT STDMETHODCALLTYPE
  get_PhysicalRanges(IZelPhysicalRangeCollection** pVal) = 0;  // [id 3]

 protected:
  ~IZelPhysicalName() = default;
};

struct IZelPhysicalNameCollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelPhysicalName* newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;          // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex,
                                             IZelPhysicalName** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;      // [id -4]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;           // [id 3]

 protected:
  ~IZelPhysicalNameCollection() = default;
};

// Max comes before Min here; the virtual range has them the other way.
struct IZelPhysicalRange : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Max(LONG* pVal) = 0;    // [id 1]
  virtual HRESULT STDMETHODCALLTYPE put_Max(LONG newVal) = 0;   // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Min(LONG* pVal) = 0;    // [id 2]
  virtual HRESULT STDMETHODCALLTYPE put_Min(LONG newVal) = 0;   // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;   // [id 3]
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;  // [id 3]

 protected:
  ~IZelPhysicalRange() = default;
};

// Remove is the second slot and has id 2.
struct IZelPhysicalRangeCollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelPhysicalRange* newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;        // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;           // [id 3]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex,
                                             IZelPhysicalRange** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;       // [id -4]

 protected:
  ~IZelPhysicalRangeCollection() = default;
};

// Maps an application's name to a physical name.
struct IZelVirtualName : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;    // [id 0]
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;   // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get_MapTo(BSTR* pVal) = 0;   // [id 1]
  virtual HRESULT STDMETHODCALLTYPE put_MapTo(BSTR newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE
  get_VirtualRanges(IZelVirtualRangeCollection** pVal) = 0;  // [id 2]

 protected:
  ~IZelVirtualName() = default;
};

struct IZelVirtualNameCollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelVirtualName* newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;         // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex,
                                             IZelVirtualName** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;     // [id -4]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;          // [id 3]

 protected:
  ~IZelVirtualNameCollection() = default;
};

// Min before Max, unlike the physical range.
struct IZelVirtualRange : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Min(LONG* pVal) = 0;                     // [id 1]
  virtual HRESULT STDMETHODCALLTYPE put_Min(LONG newVal) = 0;                    // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Max(LONG* pVal) = 0;                     // [id 2]
  virtual HRESULT STDMETHODCALLTYPE put_Max(LONG newVal) = 0;                    // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;                    // [id 3]
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;                   // [id 3]
  virtual HRESULT STDMETHODCALLTYPE get_StartingPhysicalIndex(LONG* pVal) = 0;   // [id 4]
  virtual HRESULT STDMETHODCALLTYPE put_StartingPhysicalIndex(LONG newVal) = 0;  // [id 4]

 protected:
  ~IZelVirtualRange() = default;
};

// Remove comes after Item and has id 5.
struct IZelVirtualRangeCollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelVirtualRange* newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;          // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex,
                                             IZelVirtualRange** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;           // [id 5]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;      // [id -4]

 protected:
  ~IZelVirtualRangeCollection() = default;
};

// What the six kinds of typed setting share. Its ids start at 1.
struct IZelDataComponent : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;                // [id 1]
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;               // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Description(BSTR* pVal) = 0;         // [id 2]
  virtual HRESULT STDMETHODCALLTYPE put_Description(BSTR newVal) = 0;        // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_UsedInSession(BSTR* pVal) = 0;       // [id 3]
  virtual HRESULT STDMETHODCALLTYPE put_UsedInSession(BSTR newVal) = 0;      // [id 3]
  virtual HRESULT STDMETHODCALLTYPE get_Type(BSTR* pVal) = 0;                // [id 4]
  virtual HRESULT STDMETHODCALLTYPE get_ReadOnly(VARIANT_BOOL* pVal) = 0;    // [id 5]
  virtual HRESULT STDMETHODCALLTYPE put_ReadOnly(VARIANT_BOOL newVal) = 0;   // [id 5]
  virtual HRESULT STDMETHODCALLTYPE get_HelpContextID(LONG* pVal) = 0;       // [id 6]
  virtual HRESULT STDMETHODCALLTYPE put_HelpContextID(LONG newVal) = 0;      // [id 6]
  virtual HRESULT STDMETHODCALLTYPE get_HelpFilePath(BSTR* pVal) = 0;        // [id 7]
  virtual HRESULT STDMETHODCALLTYPE put_HelpFilePath(BSTR newVal) = 0;       // [id 7]
  virtual HRESULT STDMETHODCALLTYPE get_SoftwareModuleKey(BSTR* pVal) = 0;   // [id 8]
  virtual HRESULT STDMETHODCALLTYPE put_SoftwareModuleKey(BSTR newVal) = 0;  // [id 8]

 protected:
  ~IZelDataComponent() = default;
};

struct IZelBoolean : IZelDataComponent {
  virtual HRESULT STDMETHODCALLTYPE get_Value(VARIANT_BOOL* pVal) = 0;   // [id 9]
  virtual HRESULT STDMETHODCALLTYPE put_Value(VARIANT_BOOL newVal) = 0;  // [id 9]

 protected:
  ~IZelBoolean() = default;
};

struct IZelInteger : IZelDataComponent {
  virtual HRESULT STDMETHODCALLTYPE get_Units(BSTR* pVal) = 0;   // [id 9]
  virtual HRESULT STDMETHODCALLTYPE put_Units(BSTR newVal) = 0;  // [id 9]
  virtual HRESULT STDMETHODCALLTYPE get_Value(LONG* pVal) = 0;   // [id 10]
  virtual HRESULT STDMETHODCALLTYPE put_Value(LONG newVal) = 0;  // [id 10]

 protected:
  ~IZelInteger() = default;
};

struct IZelReal : IZelDataComponent {
  virtual HRESULT STDMETHODCALLTYPE get_Units(BSTR* pVal) = 0;     // [id 9]
  virtual HRESULT STDMETHODCALLTYPE put_Units(BSTR newVal) = 0;    // [id 9]
  virtual HRESULT STDMETHODCALLTYPE get_Value(DOUBLE* pVal) = 0;   // [id 10]
  virtual HRESULT STDMETHODCALLTYPE put_Value(DOUBLE newVal) = 0;  // [id 10]

 protected:
  ~IZelReal() = default;
};

struct IZelString : IZelDataComponent {
  virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* pVal) = 0;   // [id 9]
  virtual HRESULT STDMETHODCALLTYPE put_Value(BSTR newVal) = 0;  // [id 9]

 protected:
  ~IZelString() = default;
};

// A named reference to a published API.
struct IZelAPIReference : IZelDataComponent {
  virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* pVal) = 0;                          // [id 9]
  virtual HRESULT STDMETHODCALLTYPE put_Value(BSTR newVal) = 0;                         // [id 9]
  virtual HRESULT STDMETHODCALLTYPE get_PublishedAPI(IZelPublishedAPI** pVal) = 0;      // [id 10]
  virtual HRESULT STDMETHODCALLTYPE putref_PublishedAPI(IZelPublishedAPI* newVal) = 0;  // [id 10]

 protected:
  ~IZelAPIReference() = default;
};

// A named group of further data components.
struct IZelStructure : IZelDataComponent {
  virtual HRESULT STDMETHODCALLTYPE
  get_DataComponents(IZelDataComponentCollection** pVal) = 0;  // [id 9]

 protected:
  ~IZelStructure() = default;
};

struct IZelDataComponentCollection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(IZelDataComponent* newVal) = 0;  // [id 1]
  virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* pVal) = 0;           // [id 2]
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT varIndex,
                                             IZelDataComponent** pVal) = 0;  // [id 0]
  virtual HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown** pVal) = 0;       // [id -4]
  virtual HRESULT STDMETHODCALLTYPE Remove(VARIANT varIndex) = 0;            // [id 3]

 protected:
  ~IZelDataComponentCollection() = default;
};
