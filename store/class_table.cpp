/*
 * Holds the constant table of the COM classes that the library registers, and hands it out as a
 * read-only view. A row ties a class name to its class id, its primary interface, its factory and
 * the function that yields its dispatch members. The registrar walks the rows while the library
 * loads and registers each factory under the two ProgIDs made from the name, then walks them again
 * at unload to withdraw the class ids. The configuration store depends on this, since it creates
 * its collections by class id through CoCreateInstance.
 */
#include "store/class_table.h"

#include <corvane/corvane.h>

#include <array>

#include "entries/driver_session_collection.h"
#include "entries/hardware_asset_collection.h"
#include "entries/logical_name_collection.h"
#include "entries/published_api_collection.h"
#include "entries/session_collection.h"
#include "entries/software_module_collection.h"
#include "entries/driver_session.h"
#include "entries/hardware_asset.h"
#include "entries/session.h"
#include "entries/software_module.h"
#include "entries/logical_name.h"
#include "entries/published_api.h"
#include "entries/physical_name.h"
#include "entries/physical_name_collection.h"
#include "entries/physical_range.h"
#include "entries/physical_range_collection.h"
#include "entries/virtual_name.h"
#include "entries/virtual_name_collection.h"
#include "entries/virtual_range.h"
#include "entries/virtual_range_collection.h"
#include "entries/api_reference.h"
#include "entries/data_component_collection.h"
#include "entries/structure.h"
#include "entries/value_components.h"
#include "store/config_store.h"

namespace corvane {
namespace {

// The table is constexpr, so it is complete before any static constructor runs; the registrar in
// another source file reads it from such a constructor, where the order between files is not
// fixed. The array size must match the number of rows: one row too many does not compile, while
// one too few leaves a row of null pointers that registration would dereference. The name becomes
// part of the ProgIDs, so "ZelSession" is registered as "Corvane.ZelSession.1" and
// "Corvane.ZelSession". ZelSoftwareModule is the one row whose primary interface carries a 2.
constexpr std::array<ClassInfo, 28> kClasses{{
    {"ZelConfigStore", &CLSID_ZelConfigStore, &IID_IZelConfigStore, &cvplat::CreateObject<ZelConfigStore>, &ZelConfigStore::DispatchTable},
    {"ZelSoftwareModule", &CLSID_ZelSoftwareModule, &IID_IZelSoftwareModule2, &cvplat::CreateObject<ZelSoftwareModule>, &ZelSoftwareModule::DispatchTable},
    {"ZelPhysicalName", &CLSID_ZelPhysicalName, &IID_IZelPhysicalName, &cvplat::CreateObject<ZelPhysicalName>, &ZelPhysicalName::DispatchTable},
    {"ZelLogicalName", &CLSID_ZelLogicalName, &IID_IZelLogicalName, &cvplat::CreateObject<ZelLogicalName>, &ZelLogicalName::DispatchTable},
    {"ZelHardwareAsset", &CLSID_ZelHardwareAsset, &IID_IZelHardwareAsset, &cvplat::CreateObject<ZelHardwareAsset>, &ZelHardwareAsset::DispatchTable},
    {"ZelSession", &CLSID_ZelSession, &IID_IZelSession, &cvplat::CreateObject<ZelSession>, &ZelSession::DispatchTable},
    {"ZelVirtualName", &CLSID_ZelVirtualName, &IID_IZelVirtualName, &cvplat::CreateObject<ZelVirtualName>, &ZelVirtualName::DispatchTable},
    {"ZelDriverSession", &CLSID_ZelDriverSession, &IID_IZelDriverSession, &cvplat::CreateObject<ZelDriverSession>, &ZelDriverSession::DispatchTable},
    {"ZelPublishedAPI", &CLSID_ZelPublishedAPI, &IID_IZelPublishedAPI, &cvplat::CreateObject<ZelPublishedAPI>, &ZelPublishedAPI::DispatchTable},
    {"ZelVirtualRange", &CLSID_ZelVirtualRange, &IID_IZelVirtualRange, &cvplat::CreateObject<ZelVirtualRange>, &ZelVirtualRange::DispatchTable},
    {"ZelPhysicalRange", &CLSID_ZelPhysicalRange, &IID_IZelPhysicalRange, &cvplat::CreateObject<ZelPhysicalRange>, &ZelPhysicalRange::DispatchTable},
    {"ZelStructure", &CLSID_ZelStructure, &IID_IZelStructure, &cvplat::CreateObject<ZelStructure>, &ZelStructure::DispatchTable},
    {"ZelInteger", &CLSID_ZelInteger, &IID_IZelInteger, &cvplat::CreateObject<ZelInteger>, &ZelInteger::DispatchTable},
    {"ZelString", &CLSID_ZelString, &IID_IZelString, &cvplat::CreateObject<ZelString>, &ZelString::DispatchTable},
    {"ZelHardwareAssetCollection", &CLSID_ZelHardwareAssetCollection, &IID_IZelHardwareAssetCollection, &cvplat::CreateObject<ZelHardwareAssetCollection>, &ZelHardwareAssetCollection::DispatchTable},
    {"ZelVirtualNameCollection", &CLSID_ZelVirtualNameCollection, &IID_IZelVirtualNameCollection, &cvplat::CreateObject<ZelVirtualNameCollection>, &ZelVirtualNameCollection::DispatchTable},
    {"ZelDataComponentCollection", &CLSID_ZelDataComponentCollection, &IID_IZelDataComponentCollection, &cvplat::CreateObject<ZelDataComponentCollection>, &ZelDataComponentCollection::DispatchTable},
    {"ZelSoftwareModuleCollection", &CLSID_ZelSoftwareModuleCollection, &IID_IZelSoftwareModuleCollection, &cvplat::CreateObject<ZelSoftwareModuleCollection>, &ZelSoftwareModuleCollection::DispatchTable},
    {"ZelDriverSessionCollection", &CLSID_ZelDriverSessionCollection, &IID_IZelDriverSessionCollection, &cvplat::CreateObject<ZelDriverSessionCollection>, &ZelDriverSessionCollection::DispatchTable},
    {"ZelLogicalNameCollection", &CLSID_ZelLogicalNameCollection, &IID_IZelLogicalNameCollection, &cvplat::CreateObject<ZelLogicalNameCollection>, &ZelLogicalNameCollection::DispatchTable},
    {"ZelSessionCollection", &CLSID_ZelSessionCollection, &IID_IZelSessionCollection, &cvplat::CreateObject<ZelSessionCollection>, &ZelSessionCollection::DispatchTable},
    {"ZelPhysicalNameCollection", &CLSID_ZelPhysicalNameCollection, &IID_IZelPhysicalNameCollection, &cvplat::CreateObject<ZelPhysicalNameCollection>, &ZelPhysicalNameCollection::DispatchTable},
    {"ZelPublishedAPICollection", &CLSID_ZelPublishedAPICollection, &IID_IZelPublishedAPICollection, &cvplat::CreateObject<ZelPublishedAPICollection>, &ZelPublishedAPICollection::DispatchTable},
    {"ZelVirtualRangeCollection", &CLSID_ZelVirtualRangeCollection, &IID_IZelVirtualRangeCollection, &cvplat::CreateObject<ZelVirtualRangeCollection>, &ZelVirtualRangeCollection::DispatchTable},
    {"ZelPhysicalRangeCollection", &CLSID_ZelPhysicalRangeCollection, &IID_IZelPhysicalRangeCollection, &cvplat::CreateObject<ZelPhysicalRangeCollection>, &ZelPhysicalRangeCollection::DispatchTable},
    {"ZelBoolean", &CLSID_ZelBoolean, &IID_IZelBoolean, &cvplat::CreateObject<ZelBoolean>, &ZelBoolean::DispatchTable},
    {"ZelAPIReference", &CLSID_ZelAPIReference, &IID_IZelAPIReference, &cvplat::CreateObject<ZelAPIReference>, &ZelAPIReference::DispatchTable},
    {"ZelReal", &CLSID_ZelReal, &IID_IZelReal, &cvplat::CreateObject<ZelReal>, &ZelReal::DispatchTable},
}};

}  // namespace

// The span refers to the static array and copies nothing, so it and the row pointers that
// FindClass returns stay valid while the library is loaded. Rows come in table order, which is
// also the order of registration and removal. The dispatch member of a row is a function to call,
// not a finished list; the store's own version, for instance, builds its list on the first call.
std::span<const ClassInfo> Classes() { return kClasses; }

}  // namespace corvane
