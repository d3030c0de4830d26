// The identifier and base of every object-model interface, for ComPtr::As and the object templates.
#pragma once

#include <corvane/interfaces.h>
#include <platform/com_ptr.h>

// Pairs each interface with its IID constant and the interface it directly inherits in
// interfaces.h. The third argument repeats the base in the struct declaration, so the two must
// change together. Entries that name a base other than IDispatch form short chains, such as
// IZelReal to IZelDataComponent to IDispatch.
CVPLAT_INTERFACE_TRAITS(IZelConfigStore, IID_IZelConfigStore, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelHardwareAsset, IID_IZelHardwareAsset, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelLogicalName, IID_IZelLogicalName, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelPublishedAPI, IID_IZelPublishedAPI, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelSoftwareModule, IID_IZelSoftwareModule, IDispatch);
// The base is IZelSoftwareModule, whose slots come first in this interface's table; naming
// IDispatch would drop that step from the chain.
CVPLAT_INTERFACE_TRAITS(IZelSoftwareModule2, IID_IZelSoftwareModule2, IZelSoftwareModule);
CVPLAT_INTERFACE_TRAITS(IZelSession, IID_IZelSession, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelDriverSession, IID_IZelDriverSession, IZelSession);
CVPLAT_INTERFACE_TRAITS(IZelHardwareAssetCollection, IID_IZelHardwareAssetCollection, IDispatch);
// Not derived from the session collection, although its elements are sessions: Add and get_Item
// use a different element type.
CVPLAT_INTERFACE_TRAITS(IZelDriverSessionCollection, IID_IZelDriverSessionCollection, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelLogicalNameCollection, IID_IZelLogicalNameCollection, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelSessionCollection, IID_IZelSessionCollection, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelPublishedAPICollection, IID_IZelPublishedAPICollection, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelSoftwareModuleCollection, IID_IZelSoftwareModuleCollection, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelPhysicalName, IID_IZelPhysicalName, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelPhysicalNameCollection, IID_IZelPhysicalNameCollection, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelPhysicalRange, IID_IZelPhysicalRange, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelPhysicalRangeCollection, IID_IZelPhysicalRangeCollection, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelVirtualName, IID_IZelVirtualName, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelVirtualNameCollection, IID_IZelVirtualNameCollection, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelVirtualRange, IID_IZelVirtualRange, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelVirtualRangeCollection, IID_IZelVirtualRangeCollection, IDispatch);
CVPLAT_INTERFACE_TRAITS(IZelDataComponent, IID_IZelDataComponent, IDispatch);
// The six typed settings share ids 1 to 8 through their base. Value is not among them: it has id 9
// here but 10 in IZelInteger and IZelReal.
CVPLAT_INTERFACE_TRAITS(IZelBoolean, IID_IZelBoolean, IZelDataComponent);
CVPLAT_INTERFACE_TRAITS(IZelInteger, IID_IZelInteger, IZelDataComponent);
CVPLAT_INTERFACE_TRAITS(IZelReal, IID_IZelReal, IZelDataComponent);
CVPLAT_INTERFACE_TRAITS(IZelString, IID_IZelString, IZelDataComponent);
CVPLAT_INTERFACE_TRAITS(IZelAPIReference, IID_IZelAPIReference, IZelDataComponent);
CVPLAT_INTERFACE_TRAITS(IZelStructure, IID_IZelStructure, IZelDataComponent);
// One collection serves all six kinds, so get_Item yields the base interface and a caller needs
// the specific one to reach a value.
CVPLAT_INTERFACE_TRAITS(IZelDataComponentCollection, IID_IZelDataComponentCollection, IDispatch);
