// Length-prefixed wide strings.
//
// Memory layout of one allocation:  [uint32 byte count][characters...][0 terminator]
// The BSTR points at the first character, so it can be handed to code that expects a plain
// zero-terminated string, while the prefix keeps the real length (embedded zeros allowed).
#include <platform/allocation_failure.h>
#include <platform/bstr.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using ByteCount = std::uint32_t;

constexpr std::size_t kPrefixSize = sizeof(ByteCount);
// The byte count must fit in the prefix.
constexpr UINT kMaxLength = std::numeric_limits<ByteCount>::max() / sizeof(OLECHAR);

unsigned char* BlockOf(BSTR text) {
  return reinterpret_cast<unsigned char*>(text) - kPrefixSize;
}

UINT LengthOf(const OLECHAR* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length > kMaxLength ? kMaxLength + 1 : static_cast<UINT>(length);
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxLength || cvplat::AllocationShouldFail()) return nullptr;
  const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefixSize + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;

  const ByteCount prefix = static_cast<ByteCount>(bytes);
  std::memcpy(block, &prefix, kPrefixSize);
  auto* characters = reinterpret_cast<OLECHAR*>(block + kPrefixSize);
  if (text != nullptr) {
    std::memcpy(characters, text, bytes);
  } else {
    std::memset(characters, 0, bytes);
  }
  characters[length] = 0;
  return characters;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, LengthOf(text));
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  ByteCount prefix = 0;
  std::memcpy(&prefix, BlockOf(text), kPrefixSize);
  return prefix;
}

UINT SysStringLen(BSTR text) {
  return SysStringByteLen(text) / sizeof(OLECHAR);
}

BOOL SysReAllocString(BSTR* target, const OLECHAR* text) {
  if (target == nullptr) return FALSE;
  // Copy before freeing: text may point into the string being replaced.
  BSTR copy = nullptr;
  if (text != nullptr) {
    copy = SysAllocString(text);
    if (copy == nullptr) return FALSE;
  }
  SysFreeString(*target);
  *target = copy;
  return TRUE;
}
