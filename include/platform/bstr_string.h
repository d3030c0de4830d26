// An owning BSTR that keeps the difference between a null and an empty string.
#pragma once

#include <platform/bstr.h>

#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace cvplat {

class Bstr {
 public:
  Bstr() = default;  // null
  // Copies; throws std::bad_alloc when memory runs out.
  explicit Bstr(std::u16string_view text) : s_(Allocate(text)) {}
  explicit Bstr(const OLECHAR* text) : s_(text ? Allocate(text) : nullptr) {}
  static Bstr CopyOf(BSTR text) {  // keeps null as null and embedded zeros
    Bstr result;
    if (text) result.s_ = Allocate(std::u16string_view(text, SysStringLen(text)));
    return result;
  }
  static Bstr FromUtf8(std::string_view text);
  static Bstr Adopt(BSTR text) {
    Bstr result;
    result.s_ = text;
    return result;
  }
  Bstr(const Bstr& other) : s_(other.s_ ? Allocate(other.view()) : nullptr) {}
  Bstr(Bstr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
  Bstr& operator=(const Bstr& other) {
    Bstr(other).swap(*this);
    return *this;
  }
  Bstr& operator=(Bstr&& other) noexcept {
    Bstr(std::move(other)).swap(*this);
    return *this;
  }
  ~Bstr() { SysFreeString(s_); }

  BSTR get() const { return s_; }
  bool is_null() const { return s_ == nullptr; }
  bool empty() const { return SysStringLen(s_) == 0; }  // null or ""
  UINT length() const { return SysStringLen(s_); }
  std::u16string_view view() const { return s_ ? std::u16string_view(s_, SysStringLen(s_)) : std::u16string_view(); }
  std::string utf8() const;
  BSTR* put() {
    reset();
    return &s_;
  }
  BSTR detach() { return std::exchange(s_, nullptr); }
  void reset() { SysFreeString(std::exchange(s_, nullptr)); }
  void swap(Bstr& other) noexcept { std::swap(s_, other.s_); }
  // A new copy for an out parameter (null stays null); throws std::bad_alloc.
  BSTR Copy() const { return s_ ? Allocate(view()) : nullptr; }

 private:
  static BSTR Allocate(std::u16string_view text) {
    BSTR s = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!s) throw std::bad_alloc();
    return s;
  }
  BSTR s_ = nullptr;
};

// Exact code-unit equality; null equals "" only where a caller says so.
inline bool SameText(const Bstr& a, const Bstr& b) { return a.view() == b.view(); }

}  // namespace cvplat
