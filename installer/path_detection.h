// What one registry view tells about an earlier installation.
#pragma once

#include <string>

#include "installer/file_version_parts.h"
#include "installer/installer_texts.h"
#include "installer/registry_text.h"

namespace pelmora {

struct ViewDetection {
  explicit ViewDetection(RegistryView v) : view(v) {}

  RegistryView view;
  std::string standardRootFound = kNo;
  std::string sharedComponentsFound = kNo;
  std::string standardRoot;  // as read, later as published
  VersionParts version;
  std::string netRootFound = kNo;
  std::string netRoot;
};

// The standard root, the shared-components probe beneath it, and the .NET standard root.
ViewDetection DetectView(RegistryView view);

}  // namespace pelmora
