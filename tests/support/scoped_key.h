// A registry key handle that a test closes when it is done with it.
#pragma once

#include <gtest/gtest.h>
#include <platform/registry.h>

namespace testing_support {

class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (handle_ != nullptr) {
      EXPECT_EQ(RegCloseKey(handle_), ERROR_SUCCESS);
    }
  }
  HKEY* out() { return &handle_; }
  operator HKEY() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
};

}  // namespace testing_support
