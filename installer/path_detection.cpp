/*
 * Probes one registry view for traces of an earlier installation. The registered standard root is
 * read first because the shared-components probe is built from it, while the .NET root is read on
 * its own.
 */
#include "installer/path_detection.h"

namespace pelmora {
namespace {

void DetectStandardRoot(ViewDetection* found) {
  // Without a registered root nothing is probed, so sharedComponentsFound can be kYes only when
  // standardRootFound is.
  if (!ReadRegistryText(found->view, kZelKey, "ZELStandardRootDir", &found->standardRoot)) return;
  found->standardRootFound = kYes;
  // Plain concatenation: a root without a trailing separator still gets exactly one.
  std::string probe = found->standardRoot;
  probe.append(kProbeTail);
  if (FileExists(probe)) {
    found->sharedComponentsFound = kYes;
    found->version = ReadFileVersionParts(probe);
  }
}

void DetectNetStandardRoot(ViewDetection* found) {
  if (ReadRegistryText(found->view, kZelKey, "ZelNetStandardRootDir", &found->netRoot)) {
    found->netRootFound = kYes;
  }
}

}  // namespace

ViewDetection DetectView(RegistryView view) {
  ViewDetection found(view);
  DetectStandardRoot(&found);
  DetectNetStandardRoot(&found);
  return found;
}

}  // namespace pelmora
