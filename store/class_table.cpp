#include "store/class_table.h"

#include <corvane/corvane.h>

#include <array>

namespace corvane {
namespace {

// Factories are filled in as the classes are built.
constexpr std::array<ClassInfo, 28> kClasses{{
    {"ZelConfigStore", &CLSID_ZelConfigStore, &IID_IZelConfigStore, nullptr},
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
    {"ZelHardwareAssetCollection", &CLSID_ZelHardwareAssetCollection, &IID_IZelHardwareAssetCollection, nullptr},
    {"ZelVirtualNameCollection", &CLSID_ZelVirtualNameCollection, &IID_IZelVirtualNameCollection, nullptr},
    {"ZelDataComponentCollection", &CLSID_ZelDataComponentCollection, &IID_IZelDataComponentCollection, nullptr},
    {"ZelSoftwareModuleCollection", &CLSID_ZelSoftwareModuleCollection, &IID_IZelSoftwareModuleCollection, nullptr},
    {"ZelDriverSessionCollection", &CLSID_ZelDriverSessionCollection, &IID_IZelDriverSessionCollection, nullptr},
    {"ZelLogicalNameCollection", &CLSID_ZelLogicalNameCollection, &IID_IZelLogicalNameCollection, nullptr},
    {"ZelSessionCollection", &CLSID_ZelSessionCollection, &IID_IZelSessionCollection, nullptr},
    {"ZelPhysicalNameCollection", &CLSID_ZelPhysicalNameCollection, &IID_IZelPhysicalNameCollection, nullptr},
    {"ZelPublishedAPICollection", &CLSID_ZelPublishedAPICollection, &IID_IZelPublishedAPICollection, nullptr},
    {"ZelVirtualRangeCollection", &CLSID_ZelVirtualRangeCollection, &IID_IZelVirtualRangeCollection, nullptr},
    {"ZelPhysicalRangeCollection", &CLSID_ZelPhysicalRangeCollection, &IID_IZelPhysicalRangeCollection, nullptr},
    {"ZelBoolean", &CLSID_ZelBoolean, &IID_IZelBoolean, nullptr},
    {"ZelAPIReference", &CLSID_ZelAPIReference, &IID_IZelAPIReference, nullptr},
    {"ZelReal", &CLSID_ZelReal, &IID_IZelReal, nullptr},
}};

}  // namespace

std::span<const ClassInfo> Classes() { return kClasses; }

}  // namespace corvane
