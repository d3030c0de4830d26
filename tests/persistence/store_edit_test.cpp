// Editing a store file through the library: a commit saves, an edit closed without one writes
// nothing, editors wait for each other so that no change is lost, and a change made meanwhile by
// a writer that took no lock is never overwritten.
#include <corvane/store_edit.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "persistence/store_file_support.h"

namespace persistence_testing {
namespace {

class StoreEditTest : public StoreFileTest {
 protected:
  void SetUp() override {
    StoreFileTest::SetUp();
    file_ = Work() / "store.xml";
    ASSERT_EQ(Serialize(file_), S_OK) << Description();
  }

  // Adds a hardware asset through an edit of the file and commits it.
  HRESULT AddAssetByEdit(const char16_t* name) {
    corvane::StoreEdit edit(file_.string());
    if (FAILED(edit.status())) return edit.status();
    ComPtr<IZelConfigStore> store;
    EXPECT_EQ(edit.Store(store.put()), S_OK);
    EXPECT_EQ(StoreHandle(store).Assets()->Add(NewAsset(name).get()), S_OK);
    return edit.Commit();
  }

  LONG AssetsInFile() {
    auto other = OtherStore();
    EXPECT_EQ(DeserializeFrom(other.get(), file_), S_OK) << Description();
    return Count(other.Assets().get());
  }

  fs::path file_;
};

TEST_F(StoreEditTest, CommitSavesAndClosingWithoutCommitWritesNothing) {
  ASSERT_EQ(AddAssetByEdit(u"Box"), S_OK) << Description();
  EXPECT_EQ(AssetsInFile(), 1);
  const std::string saved = ReadAll(file_);
  {
    corvane::StoreEdit edit(file_.string());
    ASSERT_EQ(edit.status(), S_OK) << Description();
    EXPECT_STREQ(edit.path(), file_.c_str());
    ComPtr<IZelConfigStore> store;
    ASSERT_EQ(edit.Store(store.put()), S_OK);
    ASSERT_EQ(StoreHandle(store).Assets()->Add(NewAsset(u"Dropped").get()), S_OK);
  }
  EXPECT_EQ(ReadAll(file_), saved);

  // An edit commits once; the lock is gone after that.
  corvane::StoreEdit edit(file_.string());
  ASSERT_EQ(edit.Commit(), S_OK) << Description();
  EXPECT_EQ(edit.Commit(), E_ZELCONFIG_SERIALIZE_FAILED);
  EXPECT_EQ(Description(), StoreFailure(u"Serialize", u"The edit of " + Wide(file_) +
                                                          u" was committed already; open a new edit to change the "
                                                          u"file again."));
}

// Two editors at once: the second waits for the first and sees its change, so both survive.
TEST_F(StoreEditTest, EditorsWaitForEachOtherAndLoseNothing) {
  corvane::StoreEdit first(file_.string());
  ASSERT_EQ(first.status(), S_OK) << Description();
  std::atomic<bool> secondDone{false};
  HRESULT secondStatus = E_FAIL;
  std::thread second([&] {
    secondStatus = AddAssetByEdit(u"Second");
    secondDone = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(secondDone) << "the second editor did not wait for the lock";
  ComPtr<IZelConfigStore> store;
  ASSERT_EQ(first.Store(store.put()), S_OK);
  ASSERT_EQ(StoreHandle(store).Assets()->Add(NewAsset(u"First").get()), S_OK);
  ASSERT_EQ(first.Commit(), S_OK) << Description();
  second.join();
  EXPECT_EQ(secondStatus, S_OK);
  EXPECT_EQ(AssetsInFile(), 2);
}

// A writer that takes no lock: whether it replaced the file or rewrote it in place, the edit's
// commit is refused and the other writer's file stays.
TEST_F(StoreEditTest, ChangesMadeMeanwhileWithoutTheLockAreNeverOverwritten) {
  ASSERT_EQ(AddAssetByEdit(u"Box"), S_OK) << Description();
  const std::string original = ReadAll(file_);
  struct Case {
    const char* what;
    bool replace;
    std::u16string detail;
  } const cases[] = {
      {"replaced", true, u" was replaced since it was read"},
      {"rewritten in place", false, u" was changed since it was read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(file_, original);
    corvane::StoreEdit edit(file_.string());
    ASSERT_EQ(edit.status(), S_OK) << Description();
    const std::string foreign = original + "<!-- another writer -->\n";
    if (c.replace) {
      WriteAll(Work() / "other.xml", foreign);
      ASSERT_EQ(rename((Work() / "other.xml").c_str(), file_.c_str()), 0);
    } else {
      WriteAll(file_, foreign);  // truncates and writes the same file
    }
    EXPECT_EQ(edit.Commit(), E_ZELCONFIG_SERIALIZE_FAILED);
    EXPECT_EQ(Description(), StoreFailure(u"Serialize", u"The store file " + Wide(file_) + c.detail +
                                                            u", by a writer that did not wait for this edit; "
                                                            u"nothing was saved."));
    EXPECT_EQ(ReadAll(file_), foreign);
  }
}

TEST_F(StoreEditTest, FilesThatCannotBeEditedAreRefusedAtOnce) {
  ASSERT_EQ(mkfifo((Work() / "fifo.xml").c_str(), 0600), 0);
  WriteAll(Work() / "broken.xml", "<ZelConfigStore>");
  struct Case {
    fs::path file;
    std::string description;  // a prefix
  } const cases[] = {
      {Work() / "missing.xml",
       StoreFailure(u"Deserialize", u"Can not open the deserialization file: " + Wide(Work() / "missing.xml"))},
      {Work() / "fifo.xml", StoreFailure(u"Deserialize", Wide(Work() / "fifo.xml") + u" is not a regular file")},
      {Work(), StoreFailure(u"Deserialize", Wide(Work()) + u" is not a regular file")},
      {Work() / "broken.xml", "Corvane.ZelConfigStore.1: Deserialize failed.  line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    corvane::StoreEdit edit(c.file.string());
    EXPECT_EQ(edit.status(), E_ZELCONFIG_DESERIALIZE_FAILED);
    EXPECT_FALSE(edit);
    EXPECT_EQ(Description().rfind(c.description, 0), 0u);
    ComPtr<IZelConfigStore> store;
    EXPECT_EQ(edit.Store(store.put()), E_ZELCONFIG_INVALID_ARGUMENT);
    Description();
  }
}

// Without a path the edit takes the process default store file, as the tool does.
TEST_F(StoreEditTest, NoPathMeansTheProcessDefault) {
  const char* previous = getenv("CORVANEDEFAULT");
  const std::string kept = previous ? previous : "";
  setenv("CORVANEDEFAULT", file_.c_str(), 1);
  corvane::StoreEdit edit;
  if (previous) {
    setenv("CORVANEDEFAULT", kept.c_str(), 1);
  } else {
    unsetenv("CORVANEDEFAULT");
  }
  ASSERT_EQ(edit.status(), S_OK) << Description();
  EXPECT_STREQ(edit.path(), file_.c_str());
}

}  // namespace
}  // namespace persistence_testing
