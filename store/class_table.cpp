#include "store/class_table.h"

#include <corvane/corvane.h>

#include <array>

#include "collections/driver_session_collection.h"
#include "collections/hardware_asset_collection.h"
#include "collections/logical_name_collection.h"
#include "collections/published_api_collection.h"
#include "collections/session_collection.h"
#include "collections/software_module_collection.h"
#include "store/config_store.h"

namespace corvane {
namespace {

// Factories are filled in as the classes are built.
constexpr std::array<ClassInfo, 28> kClasses{{
    {"ZelConfigStore", &CLSID_ZelConfigStore, &IID_IZelConfigStore, &cvplat::CreateObject<ZelConfigStore>},
    {"ZelSoftwareModule", &CLSID_ZelSoftwareModule, &IID_IZelSoftwareModule2, nullptr},
    {"ZelPhysicalName", &CLSID_ZelPhysicalName, &IID_IZelPhysicalName, nullptr},
    {"ZelLogicalName", &CLSID_ZelLogicalName, &IID_IZelLogicalName, nullptr},
    {"ZelHardwareAsset", &CLSID_ZelHardwareAsset, &IID_IZelHardwareAsset, nullptr},
    {"ZelSession", &CLSID_ZelSession, &IID_IZelSession, nullptr},
    {"ZelVirtualName", &CLSID_ZelVirtualName, &IID_IZelVirtualName, nullptr},
    {"ZelDriverSession", &CLSID_ZelDriverSession, &IID_IZelDriverSession, nullptr},
    {"ZelPublishedAPI", &CLSID_ZelPublishedAPI, &IID_IZelPublishedAPI, nullptr},
    {"ZelVirtualRange", &CLSID_ZelVirtualRange, &IID_IZelVirtualRange, nullptr},
    {"ZelPhysicalRange", &CLSID_ZelPhysicalRange, &IID_IZelPhysicalRange, nullptr},
    {"ZelStructure", &CLSID_ZelStructure, &IID_IZelStructure, nullptr},
    {"ZelInteger", &CLSID_ZelInteger, &IID_IZelInteger, nullptr},
    {"ZelString", &CLSID_ZelString, &IID_IZelString, nullptr},
    {"ZelHardwareAssetCollection", &CLSID_ZelHardwareAssetCollection, &IID_IZelHardwareAssetCollection, &cvplat::CreateObject<ZelHardwareAssetCollection>},
    {"ZelVirtualNameCollection", &CLSID_ZelVirtualNameCollection, &IID_IZelVirtualNameCollection, nullptr},
    {"ZelDataComponentCollection", &CLSID_ZelDataComponentCollection, &IID_IZelDataComponentCollection, nullptr},
    {"ZelSoftwareModuleCollection", &CLSID_ZelSoftwareModuleCollection, &IID_IZelSoftwareModuleCollection, &cvplat::CreateObject<ZelSoftwareModuleCollection>},
    {"ZelDriverSessionCollection", &CLSID_ZelDriverSessionCollection, &IID_IZelDriverSessionCollection, &cvplat::CreateObject<ZelDriverSessionCollection>},
    {"ZelLogicalNameCollection", &CLSID_ZelLogicalNameCollection, &IID_IZelLogicalNameCollection, &cvplat::CreateObject<ZelLogicalNameCollection>},
    {"ZelSessionCollection", &CLSID_ZelSessionCollection, &IID_IZelSessionCollection, &cvplat::CreateObject<ZelSessionCollection>},
    {"ZelPhysicalNameCollection", &CLSID_ZelPhysicalNameCollection, &IID_IZelPhysicalNameCollection, nullptr},
    {"ZelPublishedAPICollection", &CLSID_ZelPublishedAPICollection, &IID_IZelPublishedAPICollection, &cvplat::CreateObject<ZelPublishedAPICollection>},
    {"ZelVirtualRangeCollection", &CLSID_ZelVirtualRangeCollection, &IID_IZelVirtualRangeCollection, nullptr},
    {"ZelPhysicalRangeCollection", &CLSID_ZelPhysicalRangeCollection, &IID_IZelPhysicalRangeCollection, nullptr},
    {"ZelBoolean", &CLSID_ZelBoolean, &IID_IZelBoolean, nullptr},
    {"ZelAPIReference", &CLSID_ZelAPIReference, &IID_IZelAPIReference, nullptr},
    {"ZelReal", &CLSID_ZelReal, &IID_IZelReal, nullptr},
}};

}  // namespace

std::span<const ClassInfo> Classes() { return kClasses; }

}  // namespace corvane
