// ZelPathsGetProperties: publishes where an earlier installation put its folders, and which
// shared-component versions it left, as installer properties. Nothing found is an error; the
// action always succeeds so that it can never stop an installation.
#include <pelmora/pelmora.h>

#include <new>

#include "installer/net_shared_components.h"
#include "installer/path_detection.h"
#include "installer/session_access.h"
#include "installer/windows_bitness.h"

namespace pelmora {
namespace {

void PublishFlags(MSIHANDLE session, const ViewDetection& found, const char* suffix) {
  const auto name = [suffix](const char* base) { return std::string(base).append(suffix); };
  SetInstallerProperty(session, name("ZELSHAREDCOMPONENTSDETECTED"), found.sharedComponentsFound);
  SetInstallerProperty(session, name("ZELSTANDARDROOTDIRDETECTED"), found.standardRootFound);
  SetInstallerProperty(session, name("ZELNETSTANDARDROOTDIRDETECTED"), found.netRootFound);
}

// The registry's root wins, then a value the session already holds, then the default below the
// program files folder. The published folder is the view's root from here on.
void PublishRootDir(MSIHANDLE session, ViewDetection* found, const std::string& property,
                    const std::string& folderProperty) {
  if (found->standardRootFound == kYes ||
      GetInstallerProperty(session, property, &found->standardRoot)) {
    found->standardRoot = EnsureTrailingSeparator(found->standardRoot);
  } else {
    std::string base;
    GetInstallerProperty(session, folderProperty, &base);
    found->standardRoot = base.append(kFolderTail);
  }
  SetInstallerProperty(session, property, found->standardRoot);
  AddTemporaryDirectory(session, property);
}

void PublishNetRootDir(MSIHANDLE session, ViewDetection* found, const std::string& property) {
  if (found->netRootFound != kYes) found->netRoot = std::string(found->standardRoot).append("Microsoft.NET");
  found->netRoot = EnsureTrailingSeparator(found->netRoot);
  SetInstallerProperty(session, property, found->netRoot);
  AddTemporaryDirectory(session, property);
}

void PublishDataDir(MSIHANDLE session, const ViewDetection& found32) {
  std::string dataDir;
  if (found32.standardRootFound == kYes) {
    dataDir = std::string(found32.standardRoot).append("Data/");
    std::string registered;
    if (ReadRegistryText(RegistryView::k32Bit, kZelDataKey, "ZelDataDir", &registered)) {
      dataDir = registered;
    }
  } else {
    GetInstallerProperty(session, "CommonAppDataFolder", &dataDir);
    dataDir.append(kFolderTail);
  }
  SetInstallerProperty(session, "ZELDATADIR", dataDir);
  AddTemporaryDirectory(session, "ZELDATADIR");
}

void PublishEnvPath(MSIHANDLE session, const ViewDetection& found, const char* property) {
  SetInstallerProperty(session, property, EnsureTrailingSeparator(found.standardRoot).append("bin"));
}

// Only a registered folder is published; the text goes out as the registry holds it.
void PublishDravonDir(MSIHANDLE session, RegistryView view, const char* property) {
  std::string folder;
  if (ReadRegistryText(view, kDravonKey, "DRAVONPATH", &folder)) {
    SetInstallerProperty(session, property, folder);
  }
}

void PublishVersions(MSIHANDLE session, const ViewDetection& found, const char* suffix) {
  if (found.sharedComponentsFound != kYes) return;
  const auto publish = [&](const char* base, const std::string& part) {
    if (!part.empty()) SetInstallerProperty(session, std::string(base).append(suffix), part);
  };
  publish("YRBVERSIONMAJOR", found.version.major);
  publish("YRBVERSIONMINOR", found.version.minor);
  publish("YRBVERSIONBUILD", found.version.build);
}

void GetProperties(MSIHANDLE session) {
  const bool is64 = Is64BitWindows();
  ViewDetection found32 = DetectView(RegistryView::k32Bit);
  ViewDetection found64(RegistryView::k64Bit);
  if (is64) found64 = DetectView(RegistryView::k64Bit);

  PublishFlags(session, found32, "");
  if (is64) PublishFlags(session, found64, "64");

  PublishRootDir(session, &found32, "ZELSTANDARDROOTDIR", "ProgramFilesFolder");
  PublishNetRootDir(session, &found32, "ZELNETSTANDARDROOTDIR");
  if (is64) {
    PublishRootDir(session, &found64, "ZELSTANDARDROOTDIR64", "ProgramFiles64Folder");
    PublishNetRootDir(session, &found64, "ZELNETSTANDARDROOTDIR64");
  } else {
    SetInstallerProperty(session, "ZELSTANDARDROOTDIR64", kPlaceholderFolder);
    SetInstallerProperty(session, "ZELNETSTANDARDROOTDIR64", kPlaceholderFolder);
  }

  PublishDataDir(session, found32);

  PublishEnvPath(session, found32, "ZELSTANDARDROOTENVPATH");
  if (is64) PublishEnvPath(session, found64, "ZELSTANDARDROOT64ENVPATH");

  PublishDravonDir(session, RegistryView::k32Bit, "ZELDRAVONDIR");
  if (is64) {
    PublishDravonDir(session, RegistryView::k64Bit, "ZELDRAVONDIR64");
  } else {
    SetInstallerProperty(session, "ZELDRAVONDIR64", kPlaceholderFolder);
  }

  PublishVersions(session, found32, "");
  if (is64) PublishVersions(session, found64, "64");

  ProcessNetSharedComponentsTable(session, is64 ? found64.netRoot : found32.netRoot);
}

}  // namespace
}  // namespace pelmora

extern "C" UINT ZelPathsGetProperties(MSIHANDLE hInstall) {
  try {
    pelmora::GetProperties(hInstall);
  } catch (const std::bad_alloc&) {
    // Out of memory: what was published so far stands; the installation goes on.
  }
  return 0;
}
