// File version resources over the version notes of ELF files (platform/version.h). A file with a
// version note has a version block; one without has none. The block answers:
//   "\"                                 the VS_FIXEDFILEINFO built from the version note;
//   "\VarFileInfo\Translation"          language 0x0409 and code page 0x04B0 (two WORDs, language
//                                       first), when the file carries string entries;
//   "\StringFileInfo\040904B0\<key>"    the value of a string entry, as NUL-terminated characters.
// Names along the path match without regard to ASCII letter case, as the block's keys do.
#pragma once

#include <platform/types.h>

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // VS_FFI_SIGNATURE
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;  // parts 1 and 2, high and low half
  DWORD dwFileVersionLS;  // parts 3 and 4
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000u;

constexpr WORD HIWORD(DWORD value) { return static_cast<WORD>(value >> 16); }
constexpr WORD LOWORD(DWORD value) { return static_cast<WORD>(value & 0xFFFFu); }

// The size of the file's version block, 0 when it has none. *lpdwHandle is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, DWORD* lpdwHandle);
// Fills the caller's block; FALSE when the file has no version or the block is too small.
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Points *lplpBuffer into the caller's block. *puLen is the size in bytes of the fixed
// information and of the translation, and for a string the length in characters with the
// terminator. FALSE for anything the block does not hold, and for a block this code did not make.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);
