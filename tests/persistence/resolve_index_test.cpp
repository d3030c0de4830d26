// When the resolve index beside a store file is used, and when it must not be: a save refreshes
// it; a foreign change of the file, a damaged or foreign index, or another collation makes it be
// rebuilt; a folder it cannot be written in is answered from a full read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "persistence/resolve_support.h"
#include "store/file_digest.h"

namespace {

using namespace persistence_testing;
using corvane::Resolution;

// Rewrites the store file's bytes in place, keeping its size and modification time.
void RewriteInPlace(const fs::path& file, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  std::string text = ReadAll(file);
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), to);
  const int fd = open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(futimens(fd, times), 0);
  close(fd);
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(corvane::resolve_index::Nanoseconds(after.st_mtim), corvane::resolve_index::Nanoseconds(before.st_mtim));
}

// Makes a new file of the same name with the setup changed, and renames it over the old one.
void Replace(const fs::path& file) {
  std::string text = ReadAll(file);
  text.replace(text.find("Model=A"), 7, "Model=B");
  const fs::path replacement = file.parent_path() / "new.xml";
  WriteAll(replacement, text);
  fs::rename(replacement, file);
}

class ResolveIndexTest : public StoreFileTest {
 protected:
  fs::path File() const { return Work() / "station.xml"; }

  // A driver session and a logical name for it; the setup text is what the cases change.
  void SaveStation(const char* setup, const char16_t* logicalName = u"DMM1") {
    StoreHandle store = OtherStore();
    auto session = NewDriverSession(u"BenchDmm");
    ASSERT_EQ(session->put_DriverSetup(Bstr::FromUtf8(setup).get()), S_OK);
    ASSERT_EQ(store.DriverSessions()->Add(session.get()), S_OK);
    auto logical = NewLogicalName(logicalName, session.get());
    ASSERT_EQ(store.LogicalNames()->Add(logical.get()), S_OK);
    ASSERT_EQ(SerializeTo(store.get(), File()), S_OK) << Description();
  }

  std::string SetupOf(const std::string& name) {
    const Answer answer = InFile(File(), name);
    EXPECT_EQ(answer.status, S_OK) << answer.description;
    return answer.resolution.driverOptions ? answer.resolution.driverOptions->driverSetup : std::string("(none)");
  }

  // Waits until the file system stamps a new file later than the store file's last change, so
  // that an index written from now on is no longer within the same tick as the file.
  void LetTheClockTick() {
    struct stat store {};
    ASSERT_EQ(stat(File().c_str(), &store), 0);
    for (int i = 0; i < 10000; ++i) {
      const fs::path probe = Work() / "tick";
      WriteAll(probe, "");
      struct stat made {};
      stat(probe.c_str(), &made);
      fs::remove(probe);
      if (corvane::resolve_index::Nanoseconds(made.st_ctim) > corvane::resolve_index::Nanoseconds(store.st_ctim))
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "the file system's clock did not move";
  }

};

TEST_F(ResolveIndexTest, ASaveWritesTheIndexAndTheAnswerNeedsNoRead) {
  SaveStation("Model=A");
  const auto source = IndexedSource(File());
  ASSERT_TRUE(source);
  struct stat now {};
  ASSERT_EQ(stat(File().c_str(), &now), 0);
  EXPECT_EQ(source->identity.inode, now.st_ino);
  EXPECT_EQ(source->identity.size, now.st_size);
  // The identity and digest come from the save itself (its written bytes, its file after the
  // rename), and must be those of the file as it lies.
  EXPECT_TRUE(source->identity.SameAs(corvane::resolve_index::IdentityFrom(now)));
  const std::string saved = ReadAll(File());
  EXPECT_EQ(source->digest, corvane::DigestBytes(saved.data(), saved.size()));
  EXPECT_EQ(fs::status(IndexOf(File())).permissions(), fs::status(File()).permissions());
  // Without its schema no store file can be read: the answer came from the index.
  fs::remove(SchemaPath());
  EXPECT_EQ(SetupOf("DMM1"), "Model=A");
  SaveStation("Model=B", u"DMM2");
  EXPECT_EQ(SetupOf("DMM2"), "Model=B");
  const Answer gone = InFile(File(), "DMM1");
  EXPECT_EQ(gone.status, E_ZELCONFIG_SESSION_NOT_FOUND);
  EXPECT_EQ(gone.description, StoreFailure(u"GetSession", u"The specified name or logical name DMM1 can not be "
                                                          u"resolved to a Session."));
}

TEST_F(ResolveIndexTest, AnIndexWrittenWithinTheFilesTickIsCheckedAgainstItsBytesOnce) {
  SaveStation("Model=A");
  LetTheClockTick();
  ASSERT_TRUE(IndexedSource(File())->Racy());
  EXPECT_EQ(SetupOf("DMM1"), "Model=A");
  // The digest agreed, so the index was stamped anew and is trusted on its identity from now on.
  EXPECT_FALSE(IndexedSource(File())->Racy());
  fs::remove(SchemaPath());
  EXPECT_EQ(SetupOf("DMM1"), "Model=A");
}

// A rewrite within the tick of the file's last change leaves its identity as the index recorded
// it; here the index is made to record the rewritten file's identity, as such a rewrite would
// leave it. Stamped within that tick, the index must be checked against the bytes; stamped
// later, the identity is trusted (and the stale answer shows that the stamp decided).
TEST_F(ResolveIndexTest, TheIdentityIsTrustedOnlyWhenTheIndexWasStampedAfterTheFilesTick) {
  for (const bool racy : {true, false}) {
    SCOPED_TRACE(racy ? "stamped within the tick" : "stamped later");
    SaveStation("Model=A");
    RewriteInPlace(File(), "Model=A", "Model=B");
    struct stat now {};
    ASSERT_EQ(stat(File().c_str(), &now), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(IndexOf(File()).c_str(), &db), SQLITE_OK);
    const std::string update = "UPDATE source SET changed = " +
                               std::to_string(corvane::resolve_index::Nanoseconds(now.st_ctim)) +
                               ", checked = " + std::to_string(corvane::resolve_index::Nanoseconds(now.st_ctim) + (racy ? 0 : 1));
    ASSERT_EQ(sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(SetupOf("DMM1"), racy ? "Model=B" : "Model=A");
  }
}

// Each case changes the file, or the index, behind the library's back; the next look-up must
// give what the file now says.
struct StaleCase {
  const char* what;
  bool afterTick;  // whether the index had been trusted on its identity alone before the change
  std::function<void(const fs::path& file)> change;
};

class StaleIndexTest : public ResolveIndexTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleIndexTest, TheIndexIsRebuiltFromTheFile) {
  SaveStation("Model=A");
  if (GetParam().afterTick) {
    LetTheClockTick();
    ASSERT_EQ(SetupOf("DMM1"), "Model=A");
    ASSERT_FALSE(IndexedSource(File())->Racy());
  }
  GetParam().change(File());
  EXPECT_EQ(SetupOf("DMM1"), "Model=B");
  const auto rebuilt = IndexedSource(File());
  ASSERT_TRUE(rebuilt) << "no usable index after the look-up";
  struct stat now {};
  ASSERT_EQ(stat(File().c_str(), &now), 0);
  EXPECT_EQ(rebuilt->identity.inode, now.st_ino);
  EXPECT_EQ(rebuilt->identity.changed, corvane::resolve_index::Nanoseconds(now.st_ctim));
  const std::string read = ReadAll(File());
  EXPECT_EQ(rebuilt->digest, corvane::DigestBytes(read.data(), read.size()));
}

void ForeignRewrite(const fs::path& file) { RewriteInPlace(file, "Model=A", "Model=B"); }

void DeleteIndex(const fs::path& file) {
  Replace(file);
  fs::remove(IndexOf(file));
}

void Garbage(const fs::path& file) {
  Replace(file);
  WriteAll(IndexOf(file), std::string(8192, '\x5A'));
}

// A SQLite database, but not an index: the identity and digest of the new file in a table of
// another layout must not be taken for one.
void ForeignDatabase(const fs::path& file) {
  Replace(file);
  const fs::path index = IndexOf(file);
  fs::remove(index);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(index.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE source(x); INSERT INTO source VALUES(1);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(Changes, StaleIndexTest,
                         ::testing::Values(StaleCase{"ForeignRewriteWithinTheTick", false, ForeignRewrite},
                                           StaleCase{"ForeignRewriteLater", true, ForeignRewrite},
                                           StaleCase{"ReplacedFile", true, Replace},
                                           StaleCase{"DeletedIndex", true, DeleteIndex},
                                           StaleCase{"GarbageIndex", true, Garbage},
                                           StaleCase{"DatabaseOfAnotherLayout", true, ForeignDatabase}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ResolveIndexTest, AnotherCollationLocaleRebuildsTheIndex) {
  SaveStation("Model=A");
  const std::string before = cvplat::CollationIdentity();
  const char* previous = getenv("LC_ALL");
  const std::string kept = previous ? previous : "";
  setenv("LC_ALL", "sv_SE.UTF-8", 1);
  cvplat::ReloadCollationLocale();
  const std::string after = cvplat::CollationIdentity();
  EXPECT_EQ(SetupOf("DMM1"), "Model=A");
  const bool indexedUnderNew = IndexedSource(File()).has_value();
  if (previous) {
    setenv("LC_ALL", kept.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  cvplat::ReloadCollationLocale();
  ASSERT_NE(before, after);
  EXPECT_TRUE(indexedUnderNew);
  EXPECT_FALSE(IndexedSource(File())) << "the index is keyed under the other locale now";
  EXPECT_EQ(SetupOf("DMM1"), "Model=A");
  EXPECT_TRUE(IndexedSource(File()));
}

// A folder nobody may create a file in: mode 0555, or for root, who is not held by modes, the
// immutable attribute.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const fs::path& folder) : folder_(folder) {
    if (geteuid() != 0) {
      made_ = chmod(folder_.c_str(), 0555) == 0;
      return;
    }
    fd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      made_ = ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~ReadOnlyFolder() {
    if (geteuid() != 0) {
      chmod(folder_.c_str(), 0755);
    } else if (fd_ >= 0) {
      int flags = 0;
      if (made_ && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd_, FS_IOC_SETFLAGS, &flags);
      }
      close(fd_);
    }
  }
  bool made() const { return made_; }

 private:
  fs::path folder_;
  int fd_ = -1;
  bool made_ = false;
};

TEST_F(ResolveIndexTest, AFolderThatTakesNoIndexIsAnsweredFromARead) {
  SaveStation("Model=A");
  Replace(File());  // the index beside it is stale now
  fs::remove(IndexOf(File()));
  ReadOnlyFolder readOnly(Work());
  if (!readOnly.made()) GTEST_SKIP() << "this file system cannot make a folder read-only";
  EXPECT_EQ(SetupOf("DMM1"), "Model=B");
  EXPECT_FALSE(fs::exists(IndexOf(File())));
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"station.xml"});
}

TEST_F(ResolveIndexTest, AStaleIndexInAFolderThatTakesNoIndexIsPassedBy) {
  SaveStation("Model=A");
  Replace(File());
  ReadOnlyFolder readOnly(Work());
  if (!readOnly.made()) GTEST_SKIP() << "this file system cannot make a folder read-only";
  EXPECT_EQ(SetupOf("DMM1"), "Model=B");
  EXPECT_EQ(SetupOf("DMM1"), "Model=B");
}

TEST_F(ResolveIndexTest, AFileThatCannotBeReadFailsAsAReadDoes) {
  const Answer missing = InFile(Work() / "absent.xml", "DMM1");
  ComPtr<IZelConfigStore> store = OtherStore().get();
  const HRESULT read = DeserializeFrom(store.get(), Work() / "absent.xml");
  EXPECT_EQ(missing.status, read);
  EXPECT_EQ(missing.description, Description());
  EXPECT_FALSE(fs::exists(IndexOf(Work() / "absent.xml")));
}

}  // namespace
