// What the platform keeps per thread (error records, collators) stays with its thread and goes
// when the thread ends; under the sanitizer build, a record left on an ended thread that was not
// freed is reported as a leak.
#include <gtest/gtest.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/errorinfo.h>
#include <platform/variant.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;

// Leaves a record with text on the calling thread.
void Leave(const std::u16string& text) {
  ComPtr<ICreateErrorInfo> record;
  ASSERT_EQ(CreateErrorInfo(record.put()), S_OK);
  ASSERT_EQ(record->SetDescription(const_cast<LPOLESTR>(text.c_str())), S_OK);
  ASSERT_EQ(SetErrorInfo(0, record.As<IErrorInfo>().get()), S_OK);
}

std::u16string Take() {
  ComPtr<IErrorInfo> record;
  if (GetErrorInfo(0, record.put()) != S_OK) return u"(none)";
  Bstr text;
  EXPECT_EQ(record->GetDescription(text.put()), S_OK);
  return std::u16string(text.view());
}

TEST(ThreadState, RecordsAndCollatorsBelongToTheirThreadAndGoWithIt) {
  Leave(u"main");
  std::vector<std::thread> threads;
  std::vector<std::u16string> seen(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &seen] {
      seen[t] = Take();  // a fresh thread has none
      Leave(u"thread " + std::u16string(1, static_cast<char16_t>(u'0' + t)));
      EXPECT_EQ(VarBstrCmp(Bstr(u"a").get(), Bstr(u"B").get(), 0, 0), VARCMP_LT);
      seen[t] += u"/" + Take();
      Leave(u"left behind");  // freed when the thread ends
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_TRUE(seen[t] == u"(none)/thread " + std::u16string(1, static_cast<char16_t>(u'0' + t)));
  EXPECT_TRUE(Take() == u"main");
  EXPECT_TRUE(Take() == u"(none)");
}

}  // namespace
