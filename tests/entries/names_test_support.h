// Helpers for the physical- and virtual-name tests: creating objects through the runtime, index
// arguments, reading the error record and a fixture that checks every test leaves no object alive.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <gtest/gtest.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <string>

#include "support/error_record.h"

namespace names_test {

using cvplat::Bstr;
using cvplat::ComPtr;

template <class I>
ComPtr<I> Create(REFCLSID clsid) {
  ComPtr<I> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                             cvplat::InterfaceTraits<I>::iid(), object.put_void()),
            S_OK);
  return object;
}

inline std::string Utf8(std::u16string_view text) {
  return Bstr(text).utf8();
}

// The error record's description, taken from the thread, as UTF-8 for readable failures.
inline std::string TakenDescription() {
  return Utf8(testing_support::TakeErrorRecord().description);
}

// A collection index that owns what it holds.
class Index {
 public:
  static Index Key(std::u16string_view key) {
    Index index;
    index.v_.vt = VT_BSTR;
    index.v_.bstrVal = Bstr(key).detach();
    return index;
  }
  static Index Position(LONG position) {
    Index index;
    index.v_.vt = VT_I4;
    index.v_.lVal = position;
    return index;
  }
  Index(Index&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;
  ~Index() { VariantClear(&v_); }
  const VARIANT& get() const { return v_; }

 private:
  Index() { VariantInit(&v_); }
  VARIANT v_;
};

// Reads a string property through a getter such as &IZelPhysicalName::get_Name.
template <class I>
std::u16string Read(I* object, HRESULT (STDMETHODCALLTYPE I::*getter)(BSTR*)) {
  Bstr value;
  EXPECT_EQ((object->*getter)(value.put()), S_OK);
  return std::u16string(value.view());
}

template <class I>
HRESULT Write(I* object, HRESULT (STDMETHODCALLTYPE I::*setter)(BSTR), std::u16string_view text) {
  Bstr value(text);
  return (object->*setter)(value.get());
}

template <class IColl>
LONG CountOf(IColl* collection) {
  LONG count = -1;
  EXPECT_EQ(collection->get_Count(&count), S_OK);
  return count;
}

// Every test starts without an error record and must leave as many live objects as it found
// (the error record is an object too, so it is taken before counting).
class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::TakeErrorRecord();
    baseline_ = cvplat::LiveObjectCount();
  }
  void TearDown() override {
    testing_support::TakeErrorRecord();
    EXPECT_EQ(cvplat::LiveObjectCount(), baseline_);
  }

 private:
  long baseline_ = 0;
};

}  // namespace names_test
