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

constexpr std::array<ClassInfo, 28> kClasses{{
    {"ZelConfigStore", &CLSID_ZelConfigStore, &IID_IZelConfigStore, &cvplat::CreateObject<ZelConfigStore>},
    {"ZelSoftwareModule", &CLSID_ZelSoftwareModule, &IID_IZelSoftwareModule2, &cvplat::CreateObject<ZelSoftwareModule>},
    {"ZelPhysicalName", &CLSID_ZelPhysicalName, &IID_IZelPhysicalName, &cvplat::CreateObject<ZelPhysicalName>},
    {"ZelLogicalName", &CLSID_ZelLogicalName, &IID_IZelLogicalName, &cvplat::CreateObject<ZelLogicalName>},
    {"ZelHardwareAsset", &CLSID_ZelHardwareAsset, &IID_IZelHardwareAsset, &cvplat::CreateObject<ZelHardwareAsset>},
    {"ZelSession", &CLSID_ZelSession, &IID_IZelSession, &cvplat::CreateObject<ZelSession>},
    {"ZelVirtualName", &CLSID_ZelVirtualName, &IID_IZelVirtualName, &cvplat::CreateObject<ZelVirtualName>},
    {"ZelDriverSession", &CLSID_ZelDriverSession, &IID_IZelDriverSession, &cvplat::CreateObject<ZelDriverSession>},
    {"ZelPublishedAPI", &CLSID_ZelPublishedAPI, &IID_IZelPublishedAPI, &cvplat::CreateObject<ZelPublishedAPI>},
    {"ZelVirtualRange", &CLSID_ZelVirtualRange, &IID_IZelVirtualRange, &cvplat::CreateObject<ZelVirtualRange>},
    {"ZelPhysicalRange", &CLSID_ZelPhysicalRange, &IID_IZelPhysicalRange, &cvplat::CreateObject<ZelPhysicalRange>},
    {"ZelStructure", &CLSID_ZelStructure, &IID_IZelStructure, &cvplat::CreateObject<ZelStructure>},
    {"ZelInteger", &CLSID_ZelInteger, &IID_IZelInteger, &cvplat::CreateObject<ZelInteger>},
    {"ZelString", &CLSID_ZelString, &IID_IZelString, &cvplat::CreateObject<ZelString>},
    {"ZelHardwareAssetCollection", &CLSID_ZelHardwareAssetCollection, &IID_IZelHardwareAssetCollection, &cvplat::CreateObject<ZelHardwareAssetCollection>},
    {"ZelVirtualNameCollection", &CLSID_ZelVirtualNameCollection, &IID_IZelVirtualNameCollection, &cvplat::CreateObject<ZelVirtualNameCollection>},
    {"ZelDataComponentCollection", &CLSID_ZelDataComponentCollection, &IID_IZelDataComponentCollection, &cvplat::CreateObject<ZelDataComponentCollection>},
    {"ZelSoftwareModuleCollection", &CLSID_ZelSoftwareModuleCollection, &IID_IZelSoftwareModuleCollection, &cvplat::CreateObject<ZelSoftwareModuleCollection>},
    {"ZelDriverSessionCollection", &CLSID_ZelDriverSessionCollection, &IID_IZelDriverSessionCollection, &cvplat::CreateObject<ZelDriverSessionCollection>},
    {"ZelLogicalNameCollection", &CLSID_ZelLogicalNameCollection, &IID_IZelLogicalNameCollection, &cvplat::CreateObject<ZelLogicalNameCollection>},
    {"ZelSessionCollection", &CLSID_ZelSessionCollection, &IID_IZelSessionCollection, &cvplat::CreateObject<ZelSessionCollection>},
    {"ZelPhysicalNameCollection", &CLSID_ZelPhysicalNameCollection, &IID_IZelPhysicalNameCollection, &cvplat::CreateObject<ZelPhysicalNameCollection>},
    {"ZelPublishedAPICollection", &CLSID_ZelPublishedAPICollection, &IID_IZelPublishedAPICollection, &cvplat::CreateObject<ZelPublishedAPICollection>},
    {"ZelVirtualRangeCollection", &CLSID_ZelVirtualRangeCollection, &IID_IZelVirtualRangeCollection, &cvplat::CreateObject<ZelVirtualRangeCollection>},
    {"ZelPhysicalRangeCollection", &CLSID_ZelPhysicalRangeCollection, &IID_IZelPhysicalRangeCollection, &cvplat::CreateObject<ZelPhysicalRangeCollection>},
    {"ZelBoolean", &CLSID_ZelBoolean, &IID_IZelBoolean, &cvplat::CreateObject<ZelBoolean>},
    {"ZelAPIReference", &CLSID_ZelAPIReference, &IID_IZelAPIReference, &cvplat::CreateObject<ZelAPIReference>},
    {"ZelReal", &CLSID_ZelReal, &IID_IZelReal, &cvplat::CreateObject<ZelReal>},
}};

}  // namespace

std::span<const ClassInfo> Classes() { return kClasses; }

}  // namespace corvane
