// The version block is a small header of our own, the fixed-information structure and the
// translation, followed by the file's string entries: each a key and a value with their
// terminators, exactly as the notes carry them. The header's marker lets VerQueryValueA refuse a
// block that did not come from here; its size, bounded, is where every walk of the entries stops,
// so an answer never points outside the caller's block.
#include <platform/file_version_info.h>
#include <platform/version.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr DWORD kBlockMarker = 0x4E564356u;  // "VCVN"

// The one string table: U.S. English, Unicode code page, as the names of the path spell it.
constexpr std::string_view kStringTable = "040904B0";
constexpr WORD kLanguage = 0x0409;
constexpr WORD kCodePage = 0x04B0;

struct VersionBlock {
  DWORD marker;
  DWORD size;  // of the whole block, the entries that follow included
  VS_FIXEDFILEINFO fixed;
  WORD translation[2];  // language, code page; zero when no entries follow
};

constexpr std::size_t kMaxBlockSize = sizeof(VersionBlock) + cvplat::kMaxVersionStringBytes;

// A note is an entry when it holds a key and a value ended by its only two NULs, the key not
// empty. Others are left out: with a NUL more or less, every key after it would pair with the
// wrong value.
bool IsEntry(const std::string& desc) {
  const std::size_t keyEnd = desc.find('\0');
  return keyEnd != std::string::npos && keyEnd > 0 &&
         desc.find('\0', keyEnd + 1) == desc.size() - 1;
}

bool BuildBlock(LPCSTR path, std::vector<unsigned char>* out) {
  cvplat::FileVersion version{};
  if (path == nullptr || !cvplat::ReadFileVersion(path, &version)) return false;
  std::vector<std::string> notes;
  // A file whose entries cannot all be read shows none rather than some.
  if (!cvplat::ReadFileNotes(path, cvplat::kVersionStringNoteType, cvplat::kMaxVersionStrings,
                             cvplat::kMaxVersionStringBytes, &notes)) {
    notes.clear();
  }
  std::string entries;
  for (const std::string& note : notes) {
    if (IsEntry(note)) entries += note;
  }
  VersionBlock block{};
  block.marker = kBlockMarker;
  block.size = static_cast<DWORD>(sizeof(VersionBlock) + entries.size());
  VS_FIXEDFILEINFO& fixed = block.fixed;
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  fixed.dwFileVersionMS = (DWORD{version.parts[0]} << 16) | version.parts[1];
  fixed.dwFileVersionLS = (DWORD{version.parts[2]} << 16) | version.parts[3];
  fixed.dwProductVersionMS = fixed.dwFileVersionMS;
  fixed.dwProductVersionLS = fixed.dwFileVersionLS;
  if (!entries.empty()) {
    block.translation[0] = kLanguage;
    block.translation[1] = kCodePage;
  }
  out->resize(block.size);
  std::memcpy(out->data(), &block, sizeof block);
  std::memcpy(out->data() + sizeof block, entries.data(), entries.size());
  return true;
}

bool SameName(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The names along a path. Runs of backslashes separate names and those at either end are
// skipped, as callers written for Windows expect, so "\\" and "" both name the root. False when
// there are more names than fit `names`.
template <std::size_t N>
bool SplitPath(std::string_view path, std::string_view (&names)[N], std::size_t* count) {
  *count = 0;
  std::size_t at = 0;
  while (true) {
    while (at < path.size() && path[at] == '\\') ++at;
    if (at == path.size()) return true;
    const std::size_t end = std::min(path.find('\\', at), path.size());
    if (*count == N) return false;
    names[(*count)++] = path.substr(at, end - at);
    at = end;
  }
}

// The value of the first entry whose key is `key`, within [entries, end).
bool FindEntry(char* entries, char* end, std::string_view key, LPVOID* value, UINT* length) {
  char* at = entries;
  while (at < end) {
    auto* keyEnd = static_cast<char*>(std::memchr(at, '\0', static_cast<std::size_t>(end - at)));
    if (keyEnd == nullptr || keyEnd + 1 == end) return false;
    char* const text = keyEnd + 1;
    auto* textEnd =
        static_cast<char*>(std::memchr(text, '\0', static_cast<std::size_t>(end - text)));
    if (textEnd == nullptr) return false;
    if (SameName(std::string_view(at, static_cast<std::size_t>(keyEnd - at)), key)) {
      *value = text;
      *length = static_cast<UINT>(textEnd - text + 1);
      return true;
    }
    at = textEnd + 1;
  }
  return false;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, DWORD* lpdwHandle) {
  if (lpdwHandle != nullptr) *lpdwHandle = 0;
  std::vector<unsigned char> block;
  return BuildBlock(lptstrFilename, &block) ? static_cast<DWORD>(block.size()) : 0;
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData) {
  std::vector<unsigned char> block;
  if (lpData == nullptr || !BuildBlock(lptstrFilename, &block) || dwLen < block.size()) {
    return FALSE;
  }
  std::memcpy(lpData, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr || puLen == nullptr) {
    return FALSE;
  }
  DWORD header[2];
  std::memcpy(header, pBlock, sizeof header);
  if (header[0] != kBlockMarker || header[1] < sizeof(VersionBlock) || header[1] > kMaxBlockSize) {
    return FALSE;
  }
  auto* block = static_cast<VersionBlock*>(const_cast<LPVOID>(pBlock));
  char* const entries = reinterpret_cast<char*>(block) + sizeof(VersionBlock);
  char* const end = reinterpret_cast<char*>(block) + header[1];

  std::string_view names[3];
  std::size_t count = 0;
  if (!SplitPath(lpSubBlock, names, &count)) return FALSE;
  if (count == 0) {
    *lplpBuffer = &block->fixed;
    *puLen = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  if (count == 2 && SameName(names[0], "VarFileInfo") && SameName(names[1], "Translation")) {
    if (entries == end) return FALSE;
    *lplpBuffer = block->translation;
    *puLen = sizeof block->translation;
    return TRUE;
  }
  if (count == 3 && SameName(names[0], "StringFileInfo") && SameName(names[1], kStringTable)) {
    return FindEntry(entries, end, names[2], lplpBuffer, puLen) ? TRUE : FALSE;
  }
  return FALSE;
}
