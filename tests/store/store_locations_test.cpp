// Store locations: both registry views, the agreement rules, and the process default.
#include <gtest/gtest.h>

#include <fstream>

#include "store/config_store.h"
#include "support/error_record.h"
#include "support/scratch_registry.h"

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;
using testing_support::ScratchRegistry;
using testing_support::TakeErrorRecord;

// The tests write a master location into a scratch registry, create a store and compare what it
// reports with the expected result, then do the same for a default kept in the environment
// variable CORVANEDEFAULT. The scratch registry has to exist before a store is created, because it
// points CORVANE_REGISTRY at its own file. The two locations differ in when they are read: the
// master value is fixed when the store is created, while the process default is looked up at each
// call.
constexpr const char* kKey = "SOFTWARE\\ZEL\\CONFIGURATIONSERVER";
constexpr const char* kValue = "MasterStore";

ComPtr<IZelConfigStore> NewStore() {
  ComPtr<IZelConfigStore> store;
  EXPECT_EQ(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                             store.put_void()),
            S_OK);
  return store;
}

// A null native or thirtyTwo leaves the value out of that view, which is not the same as "",
// stored as a lone terminator. A success row needs a non-null native, since the test compares the
// location with it, and a failure row needs a description.
struct MasterCase {
  const char* label;
  const char* native;  // "<file>" stands for an existing file of the test, "<gone>" for a missing one
  const char* thirtyTwo;
  DWORD type;
  HRESULT expected;
  const char16_t* description;  // for failures, after the source prefix
};

// The descriptions are compared whole, so the three spaces at the end count.
const char16_t kMissing[] =
    u"Corvane.ZelConfigStore.1: get_MasterLocation failed.  The registry key for the master "
    u"configuration store does not exist or the file can not be found.   ";
const char16_t kConflict[] = u"Corvane.ZelConfigStore.1: get_MasterLocation failed.  Unexpected error.";

// Agreement means the same text in both views, letter case included. The file itself plays no
// part: the row with a missing file in both views still expects S_OK.
const MasterCase kMasterCases[] = {
    {"both views name an existing file", "<file>", "<file>", REG_SZ, S_OK, nullptr},
    {"both views name a missing file", "<gone>", "<gone>", REG_SZ, S_OK, nullptr},
    {"only the native view", "<file>", nullptr, REG_SZ, E_ZELCONFIG_MASTER_REGISTRY_CONFLICT, kConflict},
    {"only the 32-bit view", nullptr, "<file>", REG_SZ, E_ZELCONFIG_MASTER_REGISTRY_CONFLICT, kConflict},
    {"letter case differs", "<file>", "<FILE>", REG_SZ, E_ZELCONFIG_MASTER_REGISTRY_CONFLICT, kConflict},
    {"neither view", nullptr, nullptr, REG_SZ, E_ZELCONFIG_MASTER_NOT_FOUND, kMissing},
    {"both empty", "", "", REG_SZ, E_ZELCONFIG_MASTER_NOT_FOUND, kMissing},
    {"expand string stays unexpanded", "%HOME%/store.xml", "%HOME%/store.xml", REG_EXPAND_SZ, S_OK, nullptr},
    {"binary type is no value", "<file>", "<file>", REG_BINARY, E_ZELCONFIG_MASTER_NOT_FOUND, kMissing},
};

class MasterLocation : public ::testing::TestWithParam<MasterCase> {};

TEST_P(MasterLocation, FollowsBothViews) {
  const MasterCase& c = GetParam();
  ScratchRegistry registry;
  const std::string file = (registry.folder() / "master.xml").string();
  std::ofstream(file) << "<x/>";
  auto resolve = [&](const char* text) -> std::string {
    const std::string value = text;
    if (value == "<file>") return file;
    if (value == "<FILE>") return (registry.folder() / "MASTER.xml").string();
    if (value == "<gone>") return (registry.folder() / "gone.xml").string();
    return value;
  };
  if (c.native) registry.SetString(KEY_WOW64_64KEY, kKey, kValue, resolve(c.native), c.type);
  if (c.thirtyTwo) registry.SetString(KEY_WOW64_32KEY, kKey, kValue, resolve(c.thirtyTwo), c.type);
  // Created only after both views are written, because later registry changes do not reach an
  // existing store.
  ComPtr<IZelConfigStore> store = NewStore();
  Bstr location;
  EXPECT_EQ(store->get_MasterLocation(location.put()), c.expected);
  if (c.expected == S_OK) {
    EXPECT_EQ(location.utf8(), resolve(c.native));
  } else {
    EXPECT_EQ(TakeErrorRecord().description, c.description);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MasterLocation, ::testing::ValuesIn(kMasterCases),
                         [](const auto& info) {
                           std::string name = info.param.label;
                           // Test names may hold only letters, digits and underscores, so "only
                           // the 32-bit view" becomes only_the_32_bit_view. Labels must still
                           // differ after this. The cast is needed because isalnum is undefined
                           // for negative char values.
                           for (char& ch : name) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(MasterLocationLimits, ValuesLongerThan259BytesAreAbsent) {
  for (std::size_t length : {258u, 259u}) {
    ScratchRegistry registry;
    // length characters plus the terminator: 259 bytes fit, 260 do not.
    const std::string value = "/" + std::string(length - 1, 'm');
    registry.SetBoth(kKey, kValue, value);
    Bstr location;
    const HRESULT hr = NewStore()->get_MasterLocation(location.put());
    if (length + 1 <= 259) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(location.utf8(), value);
    } else {
      EXPECT_EQ(hr, E_ZELCONFIG_MASTER_NOT_FOUND);
    }
    // Takes the record that the failing length leaves on the thread, so that no later test reads
    // it.
    TakeErrorRecord();
  }
}

// SetBytes is used because SetString adds a terminator. Both views get the same two bytes, so the
// miss cannot come from a disagreement between them.
TEST(MasterLocationLimits, ValueWithoutTerminatorIsAbsent) {
  ScratchRegistry registry;
  const char bytes[] = {'/', 'a'};
  registry.SetBytes(KEY_WOW64_64KEY, kKey, kValue, REG_SZ, bytes, sizeof bytes);
  registry.SetBytes(KEY_WOW64_32KEY, kKey, kValue, REG_SZ, bytes, sizeof bytes);
  Bstr location;
  EXPECT_EQ(NewStore()->get_MasterLocation(location.put()), E_ZELCONFIG_MASTER_NOT_FOUND);
  TakeErrorRecord();
}

TEST(MasterLocationLimits, ReadOnceWhenTheStoreIsCreated) {
  ScratchRegistry registry;
  registry.SetBoth(kKey, kValue, "/first.xml");
  ComPtr<IZelConfigStore> store = NewStore();
  registry.SetBoth(kKey, kValue, "/second.xml");
  Bstr location;
  ASSERT_EQ(store->get_MasterLocation(location.put()), S_OK);
  EXPECT_EQ(location.utf8(), "/first.xml");
  ASSERT_EQ(NewStore()->get_MasterLocation(location.put()), S_OK);
  EXPECT_EQ(location.utf8(), "/second.xml");
}

// The environment belongs to the whole process, so the variable is removed both before and after
// each test. The registry member keeps the stores off the registry that the process would
// otherwise use.
class ProcessDefault : public ::testing::Test {
 protected:
  void SetUp() override { unsetenv("CORVANEDEFAULT"); }
  void TearDown() override { unsetenv("CORVANEDEFAULT"); }
  ScratchRegistry registry_;
};

// Both stores exist before the first put, so a value remembered at creation would show up here as
// a stale read.
TEST_F(ProcessDefault, OneStoreSeesAnothersPut) {
  ComPtr<IZelConfigStore> first = NewStore();
  ComPtr<IZelConfigStore> second = NewStore();
  Bstr value;
  ASSERT_EQ(second->get_ProcessDefaultLocation(value.put()), S_OK);
  EXPECT_EQ(value.utf8(), "");  // unset reads as empty
  Bstr path(u"/data/st\u00f6re.xml");
  ASSERT_EQ(first->put_ProcessDefaultLocation(path.get()), S_OK);
  ASSERT_EQ(second->get_ProcessDefaultLocation(value.put()), S_OK);
  EXPECT_EQ(value.view(), path.view());
  // The variable holds UTF-8: the one UTF-16 unit 00f6 becomes the two bytes c3 b6.
  EXPECT_STREQ(getenv("CORVANEDEFAULT"), "/data/st\xc3\xb6re.xml");
  setenv("CORVANEDEFAULT", "/elsewhere.xml", 1);  // other code of the process
  ASSERT_EQ(first->get_ProcessDefaultLocation(value.put()), S_OK);
  EXPECT_EQ(value.utf8(), "/elsewhere.xml");
}

TEST_F(ProcessDefault, AbsentValueSetsTheEmptyString) {
  ComPtr<IZelConfigStore> store = NewStore();
  ASSERT_EQ(store->put_ProcessDefaultLocation(nullptr), S_OK);
  // A removed variable would give null here; a null argument has to leave the variable set but
  // empty.
  ASSERT_NE(getenv("CORVANEDEFAULT"), nullptr);
  EXPECT_STREQ(getenv("CORVANEDEFAULT"), "");
}

TEST_F(ProcessDefault, LongValuesComeBackWhole) {
  // 401 characters, well past the 259 bytes that bound a master location in the registry.
  const std::string longValue = "/" + std::string(400, 'p');
  setenv("CORVANEDEFAULT", longValue.c_str(), 1);
  Bstr value;
  ASSERT_EQ(NewStore()->get_ProcessDefaultLocation(value.put()), S_OK);
  EXPECT_EQ(value.utf8(), longValue);
}

}  // namespace
