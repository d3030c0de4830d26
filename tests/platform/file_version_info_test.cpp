// Version resources over the version note: this test program carries 1.2.3.4.
#include <gtest/gtest.h>
#include <platform/file_version_info.h>
#include <platform/version.h>

#include <vector>

namespace {

int Marker() { return 1; }

TEST(FileVersionInfo, FixedInfoCarriesTheFourParts) {
  const std::string self = cvplat::ModulePathOf(reinterpret_cast<const void*>(&Marker));
  DWORD handle = 99;
  const DWORD size = GetFileVersionInfoSizeA(self.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<unsigned char> block(size);
  EXPECT_FALSE(GetFileVersionInfoA(self.c_str(), 0, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfoA(self.c_str(), 0, size, block.data()));
  void* data = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo", &data, &length));
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &data, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(data);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 1);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), 2);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), 3);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 4);
}

TEST(FileVersionInfo, FilesWithoutTheNoteHaveNoVersion) {
  for (const char* path : {"/nonexistent/file.so", "/dev/null", "/etc/hostname"}) {
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeA(path, &handle), 0u) << path;
    std::vector<unsigned char> block(256);
    EXPECT_FALSE(GetFileVersionInfoA(path, 0, 256, block.data())) << path;
  }
  std::vector<unsigned char> foreign(64, 0);
  void* data = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueA(foreign.data(), "\\", &data, &length));
}

}  // namespace
