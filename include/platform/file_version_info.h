// File version resources over the version note of ELF files (platform/version.h): a file with
// the note has a version block whose root ("\") is a VS_FIXEDFILEINFO; a file without has none.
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
// "\" yields the VS_FIXEDFILEINFO inside the block; other sub-blocks are not carried.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);
