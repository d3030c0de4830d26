// The disk failing under a save, a read or an edit: every file-system call is made to fail in
// turn (N = 0, 1, 2 ... until a run meets no failure). A failed save leaves the old file byte for
// byte and no temporary file, and says which step failed; a failed read leaves an empty store
// and a description; a call interrupted by a signal is simply made again.
#include <corvane/store_edit.h>
#include <string.h>

#include <functional>

#include "persistence/store_file_support.h"
#include "support/io_faults.h"
#include "support/station.h"

namespace persistence_testing {
namespace {

using cvplat::io::Call;
using testing_support::FailingIo;

constexpr int kErrors[] = {EIO, ENOSPC, EACCES};

class IoFailureTest : public StoreFileTest {
 protected:
  void SetUp() override {
    StoreFileTest::SetUp();
    file_ = Work() / "station.xml";
    WriteAll(file_, kOld);
    fs::permissions(file_, kRights);
    station_testing::BuildStation(store_.get(), station_testing::NamesFor(1));
  }

  LONG Objects(const StoreHandle& store) {
    return Count(store.Apis().get()) + Count(store.Modules().get()) + Count(store.Assets().get()) +
           Count(store.DriverSessions().get()) + Count(store.Sessions().get()) + Count(store.LogicalNames().get());
  }

  // Runs a save with each call failing in turn. A failed run leaves the old file and nothing
  // beside it; a run whose failing call the save could do without (the sweep of dead temporary
  // files, the flush of the folder after the rename) saved the new file. Either way the file
  // keeps its rights: a call that failed to read them must not make them the default ones.
  void EveryCallFailsInSave(int error, const std::function<HRESULT()>& save) {
    SCOPED_TRACE(strerror(error));
    for (long skip = 0;; ++skip) {
      HRESULT hr;
      {
        const FailingIo failing(skip, error);
        hr = save();
      }
      if (!FailingIo::Struck()) {
        ASSERT_EQ(hr, S_OK) << Description();
        return;
      }
      if (SUCCEEDED(hr)) {
        EXPECT_NE(ReadAll(file_), kOld) << "call " << skip << " failed, the save said it saved";
      } else {
        EXPECT_EQ(ReadAll(file_), kOld) << "call " << skip;
        EXPECT_FALSE(Description().empty()) << "call " << skip;
      }
      EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"station.xml"}) << "call " << skip;
      EXPECT_EQ(fs::status(file_).permissions(), kRights) << "call " << skip;
      if (HasFailure()) return;
      WriteAll(file_, kOld);
    }
  }

  static constexpr std::string_view kOld = "the previous file";
  static constexpr fs::perms kRights = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::path file_;
};

TEST_F(IoFailureTest, EachFailingStepOfASaveLeavesTheOldFile) {
  for (const int error : kErrors) {
    EveryCallFailsInSave(error, [&] { return Serialize(file_); });
  }
}

TEST_F(IoFailureTest, TheDescriptionNamesTheStepThatFailed) {
  struct Case {
    Call call;
    long skip;  // calls of that kind before the one that fails
    int error;
    std::string reason;
  };
  const std::string path = file_.string();
  const Case cases[] = {
      {Call::kOpen, 1, EACCES,
       "The file " + path + " cannot be written, as no file can be created beside it: Permission denied."},
      {Call::kWrite, 0, ENOSPC, "The file " + path + " cannot be written: No space left on device."},
      {Call::kSync, 0, EIO,
       "The file " + path + " cannot be written, as its new contents cannot be flushed to the disk: Input/output error."},
      {Call::kRename, 0, EACCES, "The file " + path + " cannot be replaced: Permission denied."},
  };
  for (const Case& c : cases) {
    HRESULT hr;
    {
      const FailingIo failing(c.skip, c.error, c.call);
      hr = Serialize(file_);
    }
    EXPECT_EQ(hr, E_ZELCONFIG_SERIALIZE_FAILED) << c.reason;
    EXPECT_EQ(Description(), Wrapped(u"Serialize", StoreFailure(u"Serialize", cvplat::ToUtf16(c.reason))));
    EXPECT_EQ(ReadAll(file_), kOld) << c.reason;
  }
}

TEST_F(IoFailureTest, EachFailingStepOfAReadLeavesAnEmptyStore) {
  WriteAll(file_, "");
  ASSERT_EQ(Serialize(file_), S_OK) << Description();
  for (const int error : kErrors) {
    SCOPED_TRACE(strerror(error));
    for (long skip = 0;; ++skip) {
      auto store = OtherStore();
      HRESULT hr;
      {
        const FailingIo failing(skip, error);
        hr = DeserializeFrom(store.get(), file_);
      }
      if (!FailingIo::Struck()) {
        ASSERT_EQ(hr, S_OK) << Description();
        EXPECT_EQ(Objects(store), 6);
        break;
      }
      if (SUCCEEDED(hr)) continue;  // a call the read could do without
      EXPECT_EQ(hr, E_ZELCONFIG_DESERIALIZE_FAILED) << "call " << skip;
      EXPECT_FALSE(Description().empty()) << "call " << skip;
      EXPECT_EQ(Objects(store), 0) << "call " << skip;
      if (HasFailure()) return;
    }
  }
  // A read that fails part way names the file and the error. The schema's two reads come first.
  auto store = OtherStore();
  {
    const FailingIo failing(2, EIO, Call::kRead);
    ASSERT_EQ(DeserializeFrom(store.get(), file_), E_ZELCONFIG_DESERIALIZE_FAILED);
  }
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", Wide("cannot read " + file_.string() + ": Input/output error")));
}

// The file is read in chunks as it is parsed; a read failing after the parser took the first
// chunk is told the same way as one failing before, and outweighs whatever the parser makes of the
// missing bytes (here an unfinished comment after the root).
TEST_F(IoFailureTest, AReadFailingWhileTheFileIsParsedNamesTheFileAndTheError) {
  WriteAll(file_, "");
  ASSERT_EQ(Serialize(file_), S_OK) << Description();
  WriteAll(file_, ReadAll(file_) + "<!--" + std::string(200 * 1024, 'x') + "-->\n");
  constexpr long kSchemaReads = 2, kFirstChunk = 1;
  auto store = OtherStore();
  {
    const FailingIo failing(kSchemaReads + kFirstChunk, EIO, Call::kRead);
    ASSERT_EQ(DeserializeFrom(store.get(), file_), E_ZELCONFIG_DESERIALIZE_FAILED);
    EXPECT_TRUE(FailingIo::Struck());
  }
  EXPECT_EQ(Description(), StoreFailure(u"Deserialize", Wide("cannot read " + file_.string() + ": Input/output error")));
  EXPECT_EQ(Objects(store), 0);
}

TEST_F(IoFailureTest, EachFailingStepOfAnEditLeavesTheOldFile) {
  WriteAll(file_, "");
  ASSERT_EQ(Serialize(file_), S_OK) << Description();
  const std::string saved = ReadAll(file_);
  for (const int error : kErrors) {
    SCOPED_TRACE(strerror(error));
    for (long skip = 0;; ++skip) {
      HRESULT hr;
      {
        const FailingIo failing(skip, error);
        corvane::StoreEdit edit(file_.string());
        hr = edit.status();
        ComPtr<IZelConfigStore> store;
        if (SUCCEEDED(hr)) hr = edit.Store(store.put());
        if (SUCCEEDED(hr)) hr = StoreHandle(store).LogicalNames()->Remove(Index(u"DMM1"));
        if (SUCCEEDED(hr)) hr = edit.Commit();
      }
      const bool changed = ReadAll(file_) != saved;
      if (!FailingIo::Struck()) {
        ASSERT_EQ(hr, S_OK) << Description();
        ASSERT_TRUE(changed);
        WriteAll(file_, saved);
        break;
      }
      if (FAILED(hr)) {
        const std::string description = Description();
        EXPECT_FALSE(changed) << "call " << skip << ": " << description;
        EXPECT_FALSE(description.empty()) << "call " << skip;
      } else {
        EXPECT_TRUE(changed) << "call " << skip << " failed, the edit said it saved";
      }
      EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"station.xml"}) << "call " << skip;
      if (HasFailure()) return;
      WriteAll(file_, saved);
    }
  }
}

TEST_F(IoFailureTest, InterruptedCallsAreMadeAgain) {
  auto store = OtherStore();
  {
    const FailingIo interrupting{FailingIo::Interrupting{}};
    ASSERT_EQ(Serialize(file_), S_OK) << Description();
    ASSERT_EQ(DeserializeFrom(store.get(), file_), S_OK) << Description();
  }
  EXPECT_GT(FailingIo::Interruptions(), 10);
  EXPECT_EQ(station_testing::Resolve(store.get(), u"DMM1"), station_testing::Expected(station_testing::NamesFor(1)));
}

}  // namespace
}  // namespace persistence_testing
