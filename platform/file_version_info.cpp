// The version block is a small header of our own followed by the fixed-information structure;
// the header's marker lets VerQueryValueA refuse a block that did not come from here.
#include <platform/file_version_info.h>
#include <platform/version.h>

#include <cstring>

namespace {

constexpr DWORD kBlockMarker = 0x4E564356u;  // "VCVN"

// The marker and size come first because VerQueryValueA copies just these two fields before it
// accepts a block.
struct VersionBlock {
  DWORD marker;
  DWORD size;
  VS_FIXEDFILEINFO fixed;
};

// Tests for null first, as a std::string cannot be built from a null pointer.
bool ReadVersion(LPCSTR path, cvplat::FileVersion* version) {
  return path != nullptr && cvplat::ReadFileVersion(path, version);
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, DWORD* lpdwHandle) {
  if (lpdwHandle != nullptr) *lpdwHandle = 0;
  cvplat::FileVersion version{};
  return ReadVersion(lptstrFilename, &version) ? static_cast<DWORD>(sizeof(VersionBlock)) : 0;
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData) {
  cvplat::FileVersion version{};
  if (lpData == nullptr || dwLen < sizeof(VersionBlock) || !ReadVersion(lptstrFilename, &version)) {
    return FALSE;
  }
  // Filled locally and copied out whole, so lpData needs no alignment and the fields not set below
  // read as zero.
  VersionBlock block{};
  block.marker = kBlockMarker;
  block.size = sizeof(VersionBlock);
  VS_FIXEDFILEINFO& fixed = block.fixed;
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  fixed.dwFileVersionMS = (DWORD{version.parts[0]} << 16) | version.parts[1];
  fixed.dwFileVersionLS = (DWORD{version.parts[2]} << 16) | version.parts[3];
  fixed.dwProductVersionMS = fixed.dwFileVersionMS;
  fixed.dwProductVersionLS = fixed.dwFileVersionLS;
  std::memcpy(lpData, &block, sizeof block);
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr || puLen == nullptr) {
    return FALSE;
  }
  VersionBlock header;
  // Copies eight bytes only, so a foreign block shorter than VersionBlock is not read past them.
  std::memcpy(&header, pBlock, sizeof(DWORD) * 2);
  if (header.marker != kBlockMarker || header.size != sizeof(VersionBlock)) return FALSE;
  if (std::strcmp(lpSubBlock, "\\") != 0) return FALSE;
  // The result points into the caller's block, so it lasts only as long as that buffer.
  auto* block = static_cast<VersionBlock*>(const_cast<LPVOID>(pBlock));
  *lplpBuffer = &block->fixed;
  *puLen = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}
