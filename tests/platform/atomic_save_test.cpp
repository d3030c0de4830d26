// Saving a file atomically: temporary files and their sweep, links, the rights of the replaced
// file, and a writer killed at any moment.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <platform/xml.h>
#include <platform/xml_writer.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_text.h"
#include "support/kill_trials.h"
#include "support/scratch_folder.h"

namespace {

namespace xml = cvplat::xml;
namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::WriteAll;

// The rights tests give files to this owner and group, and SaveAsNobody switches to them. They are
// used as plain numbers, so no user or group entry is looked up.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Dot files are included, so temporary files show up. The set gives a fixed order whatever order
// the folder is read in, so a test can compare a whole folder with one EXPECT_EQ and notice both a
// leftover and a missing file.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Calling rfind with position 0 is a test for a prefix. It accepts a suffix of any length, so it
// is looser than the six characters that the sweep test treats as a match.
std::set<std::string> Temporaries(const fs::path& folder, const std::string& name) {
  std::set<std::string> found;
  for (const std::string& entry : Listing(folder)) {
    if (entry.rfind("." + name + ".tmp-", 0) == 0) found.insert(entry);
  }
  return found;
}

// lstat looks at the name itself, not at what a link leads to. On failure the mode is 0, which
// matches no file type, so for a missing path S_ISLNK, S_ISREG and S_ISFIFO all come out false.
struct stat LinkInfo(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) info.st_mode = 0;
  return info;
}

bool IsLink(const fs::path& path) {
  return S_ISLNK(LinkInfo(path).st_mode);
}

// Follows links, unlike LinkInfo. The mask keeps the set-ID and sticky bits along with the
// permissions. The failure value has bits outside the mask, so it cannot equal an expected mode.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return static_cast<mode_t>(-1);
  return info.st_mode & 07777;
}

// The content repeats every 251 bytes, which does not divide the usual block sizes: 4096 is 16 *
// 251 + 80, so a lost or doubled block shifts everything after it and the comparison fails. Byte 0
// is a NUL and many others are above 127, so the text also has to be handled by length and as raw
// bytes.
std::string Pattern(std::size_t size, unsigned step) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * step % 251);
  return text;
}

// Returns an assertion result rather than a bool, so that a failing ASSERT_TRUE prints the reason
// the save gave.
testing::AssertionResult Saved(const fs::path& path, std::string_view text) {
  std::string reason;
  if (xml::SaveAtomically(path.string(), text, &reason)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << reason;
}

// The marker for a save that went through is not a reason any test expects, so an unwanted success
// fails the text comparison and is readable in the output.
std::string Refusal(const fs::path& path, std::string_view text) {
  std::string reason;
  if (xml::SaveAtomically(path.string(), text, &reason)) return "<saved>";
  return reason;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own scratch
// folder and may compare the complete listing.
class AtomicSave : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running. With an empty path the tests
    // would otherwise create and replace files relative to the current folder.
    ASSERT_FALSE(scratch_.path().empty());
    folder_ = scratch_.path();
  }
  testing_support::ScratchFolder scratch_{"corvane-save"};
  fs::path folder_;
};

// ---- Temporary files ---------------------------------------------------------------------------

// Only the temporary files of this file whose writer is gone are removed; anything else that
// looks like one stays, and links are never followed.
TEST_F(AtomicSave, SweepRemovesOnlyTemporariesOfDeadWriters) {
  const fs::path path = folder_ / "store.xml";
  WriteAll(path, "old");
  WriteAll(folder_ / "victim.txt", "victim");
  // Nothing holds a lock on this file, and that is what marks its writer as dead. The file after
  // it differs just in being locked.
  WriteAll(folder_ / ".store.xml.tmp-abcdef", "dead writer");
  WriteAll(folder_ / ".store.xml.tmp-ghijkl", "live writer");
  const int live = open((folder_ / ".store.xml.tmp-ghijkl").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  // An flock lock belongs to the open file description, not to the process. The save below runs in
  // this same process, yet its own open of the file still meets the lock as if another writer held
  // it.
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  // Near misses of the pattern, in order: five characters, seven characters, no leading dot, an
  // underscore for the hyphen, another file's name, and no ".tmp" part.
  for (const char* name : {".store.xml.tmp-abcde", ".store.xml.tmp-abcdefg", "store.xml.tmp-abcdef",
                           ".store.xml.tmp_abcdef", ".other.xml.tmp-abcdef", ".store.xml-abcdef"}) {
    WriteAll(folder_ / name, name);
  }
  // From here on the names fit the pattern with six characters, but the entries are not regular
  // files. This link leads to an unlocked regular file, so a sweep that followed it would take it
  // for debris.
  ASSERT_EQ(symlink("victim.txt", (folder_ / ".store.xml.tmp-linkab").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (folder_ / ".store.xml.tmp-dangle").c_str()), 0);
  ASSERT_EQ(mkdir((folder_ / ".store.xml.tmp-folder").c_str(), 0755), 0);
  // A plain open of a FIFO for reading waits until a writer comes, so a sweep that opened this one
  // in the ordinary way would hang the test.
  ASSERT_EQ(mkfifo((folder_ / ".store.xml.tmp-fifoab").c_str(), 0644), 0);
  // Taken after everything is planted and before the save. store.xml is already in it, so the one
  // change expected is the loss of the dead writer's file.
  std::set<std::string> expected = Listing(folder_);
  expected.erase(".store.xml.tmp-abcdef");

  ASSERT_TRUE(Saved(path, "new"));
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(Listing(folder_), expected);
  EXPECT_EQ(ReadAll(folder_ / "victim.txt"), "victim");
  EXPECT_TRUE(IsLink(folder_ / ".store.xml.tmp-linkab"));
  EXPECT_TRUE(IsLink(folder_ / ".store.xml.tmp-dangle"));
  EXPECT_EQ(ReadAll(folder_ / ".store.xml.tmp-ghijkl"), "live writer");

  // Once its writer is gone, the next save takes it away.
  close(live);
  ASSERT_TRUE(Saved(path, "newer"));
  expected.erase(".store.xml.tmp-ghijkl");
  EXPECT_EQ(Listing(folder_), expected);
}

// Runs as a signal handler in the forked writer. SIGSTOP cannot be caught or ignored, so the
// process freezes inside the save with its temporary file open and locked.
void StopHere(int) {
  raise(SIGSTOP);
}

// A writer stopped half way through shows its temporary file: beside the file, private, and
// locked, so that other saves leave it alone until the writer dies.
TEST_F(AtomicSave, TemporaryFileIsPrivateAndLockedWhileWritten) {
  const fs::path path = folder_ / "store.xml";
  WriteAll(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // Writing past the size limit raises SIGXFSZ in the middle of the save.
    struct sigaction stop {};
    stop.sa_handler = StopHere;
    sigaction(SIGXFSZ, &stop, nullptr);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Lowering the soft limit needs no privilege. The save wants 256 KiB: the file grows to
    // exactly 64 KiB, and the next write, starting at the limit, raises the signal.
    limit.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string reason;
    xml::SaveAtomically(path.string(), Pattern(256 * 1024, 7), &reason);
    // _exit skips destructors and GoogleTest's own exit work, so the child does not remove the
    // scratch folder the parent still uses. If the save ends without stopping, the parent sees an
    // exit here and fails at WIFSTOPPED.
    _exit(0);
  }
  int status = 0;
  // WUNTRACED makes waitpid return for a child that has stopped; without it the call would wait
  // for an exit that does not come.
  ASSERT_EQ(waitpid(writer, &status, WUNTRACED), writer);
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;

  const std::set<std::string> temporaries = Temporaries(folder_, "store.xml");
  ASSERT_EQ(temporaries.size(), 1u);
  const std::string name = *temporaries.begin();
  // The X characters stand for the six varying ones; only the length is compared.
  EXPECT_EQ(name.size(), std::string(".store.xml.tmp-XXXXXX").size()) << name;
  const fs::path temporary = folder_ / name;
  EXPECT_TRUE(S_ISREG(LinkInfo(temporary).st_mode));
  // The file being replaced has mode 0644, so 0600 shows that the wider rights are not yet in
  // place while the contents are incomplete.
  EXPECT_EQ(ModeOf(temporary), 0600u);
  EXPECT_EQ(fs::file_size(temporary), 64u * 1024);
  // A separate open gives a separate file description, so this lock attempt competes with the
  // child's. LOCK_NB turns the wait into EWOULDBLOCK; a blocking request would hang, since the
  // child is stopped.
  const int probe = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  close(probe);
  EXPECT_EQ(ReadAll(path), "old");

  ASSERT_TRUE(Saved(path, "saved beside a live writer"));
  EXPECT_EQ(Listing(folder_), (std::set<std::string>{"store.xml", name}));

  // SIGKILL also ends a stopped process. Waiting for it before the next save matters: only once
  // the child is gone are its descriptors closed and its lock released.
  kill(writer, SIGKILL);
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(Saved(path, "saved after the writer died"));
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"store.xml"});
  EXPECT_EQ(ReadAll(path), "saved after the writer died");
}

// Contents written as they are made: the check reads the whole new file under its temporary name,
// and contents that refuse, a check that refuses and contents that throw each leave the old file
// and nothing beside it, with the reason given (or the exception) passed on as it is.
TEST_F(AtomicSave, StreamedContentsAreCheckedBeforeTheyReplaceTheFile) {
  const fs::path path = folder_ / "store.xml";
  const std::string text = Pattern(200 * 1024, 3);
  // Writes 204800 bytes in 205 pieces. The last starts at 204000, where substr cuts the requested
  // 1000 bytes down to the 800 that remain.
  const auto writeText = [&](xml::ByteSink& out, std::string*) {
    for (std::size_t at = 0; at < text.size(); at += 1000) out.Write(std::string_view(text).substr(at, 1000));
    return true;
  };
  std::string checked;
  // Reads the file back by name while the save is still going on. Finding the full text here
  // proves that all written pieces have reached the file before the check is called.
  xml::SaveContents contents{writeText, [&](const std::string& temporary, std::string*) {
                               checked = ReadAll(temporary);
                               return true;
                             }};
  std::string reason;
  ASSERT_TRUE(xml::SaveAtomically(path.string(), contents, &reason)) << reason;
  EXPECT_EQ(checked, text);
  EXPECT_EQ(ReadAll(path), text);

  // Takes any arguments, so it can stand in as a check. In the throwing case it should not be
  // reached: if it were, the save would report a refusal and the reason would not be "thrown".
  const auto refuse = [](auto&&...) { return false; };
  struct Case {
    const char* what;
    xml::SaveContents contents;
    std::string reason;
  };
  const Case cases[] = {
      {"contents that refuse",
       {[](xml::ByteSink& out, std::string* why) {
          // Something is written before the refusal, so there is a partly filled temporary file to
          // clean up.
          out.Write("part");
          *why = "The contents are refused.";
          return false;
        },
        nullptr},
       "The contents are refused."},
      {"a check that refuses",
       {writeText,
        [](const std::string&, std::string* why) {
          *why = "The check refused.";
          return false;
        }},
       "The check refused."},
      {"contents that throw",
       {[](xml::ByteSink& out, std::string*) -> bool {
          out.Write("part");
          throw std::runtime_error("thrown");
        },
        refuse},
       "thrown"},
  };
  // The cases share one file and run in turn, so each must leave the text saved above for the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    try {
      EXPECT_FALSE(xml::SaveAtomically(path.string(), c.contents, &why));
    } catch (const std::runtime_error& thrown) {
      // Puts the exception's text where a refusal's reason would be, so one comparison serves both
      // ways of failing.
      why = thrown.what();
    }
    EXPECT_EQ(why, c.reason);
    EXPECT_EQ(ReadAll(path), text);
    EXPECT_EQ(Listing(folder_), std::set<std::string>{"store.xml"});
  }
}

// A writer killed at any moment leaves the file whole, old or new, and at most its own temporary
// file, which the next save removes.
TEST_F(AtomicSave, KilledWriterLeavesTheOldOrTheNewFile) {
  const std::string path = (folder_ / "store.xml").string();
  const std::string a = Pattern(300 * 1024, 7);
  // The two contents differ in length (307200 and 430093 bytes) and in step, so a cut file or a
  // mixture of both equals neither.
  const std::string b = Pattern(420 * 1024 + 13, 13);
  ASSERT_TRUE(Saved(path, a));
  // Each run draws new moments for the kill. The trace prints the seed on failure, so the same
  // delays can be drawn again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay(0, 20'000'000);  // nanoseconds
  const int trials = testing_support::KillTrials(20);
  for (int trial = 0; trial < trials; ++trial) {
    const bool killed = testing_support::KillWhileWorking(
        [&] {
          std::string reason;
          // Odd rounds write b and even rounds write a, so successive saves change the contents.
          // The loop ends only when a save fails, and the assertion on killed reports that.
          for (unsigned i = 1;; ++i) {
            if (!xml::SaveAtomically(path, i % 2 ? b : a, &reason)) return;
          }
        },
        delay(random));
    ASSERT_TRUE(killed) << "trial " << trial << ": the writer ended by itself";
    const std::string seen = ReadAll(path);
    ASSERT_TRUE(seen == a || seen == b) << "trial " << trial << ": " << seen.size() << " bytes";
    // The bound holds across trials, not per trial: debris of earlier kills must not pile up,
    // although a writer killed very early may leave the previous one's file unswept.
    ASSERT_LE(Temporaries(folder_, "store.xml").size(), 1u) << "trial " << trial;
  }
  ASSERT_TRUE(Saved(path, b));
  EXPECT_EQ(Listing(folder_), std::set<std::string>{"store.xml"});
}

// ---- Links -------------------------------------------------------------------------------------

// The file a link leads to is replaced, with its temporary file beside it, and the link stays.
TEST_F(AtomicSave, LinkLeadsToTheFileThatIsReplaced) {
  struct Case {
    const char* what;
    void (*build)(const fs::path& root);  // store.xml in home/ leading somewhere
    const char* target;                   // relative to the case's root
  } const cases[] = {
      {"absolute link to another folder",
       [](const fs::path& root) {
         fs::create_symlink(root / "other/real.xml", root / "home/store.xml");
       },
       "other/real.xml"},
      {"relative link",
       [](const fs::path& root) {
         fs::create_symlink("../other/real.xml", root / "home/store.xml");
       },
       "other/real.xml"},
      // Each relative target is read from the folder of its own link.
      {"chain",
       [](const fs::path& root) {
         // The path runs home/store.xml, home/hop, other/hop, other/real.xml. Reading the last
         // link's "real.xml" from home/ instead would end at home/real.xml, and the target would
         // keep its old text.
         fs::create_symlink("hop", root / "home/store.xml");
         fs::create_symlink(root / "other/hop", root / "home/hop");
         fs::create_symlink("real.xml", root / "other/hop");
       },
       "other/real.xml"},
      {"through a linked folder",
       [](const fs::path& root) {
         // Here the folder in the link's target is itself a link: ../via/real.xml means
         // via/real.xml under the root, and via leads to other. The temporary file therefore
         // belongs in other/.
         fs::create_directory_symlink("other", root / "via");
         fs::create_symlink("../via/real.xml", root / "home/store.xml");
       },
       "other/real.xml"},
      {"dangling link",
       [](const fs::path& root) {
         // The target does not exist yet, so the save has to create it where the link points, and
         // leave real.xml beside it alone.
         fs::create_symlink("../other/new.xml", root / "home/store.xml");
       },
       "other/new.xml"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a numbered root of its own, so links and files of one case cannot affect the
    // next.
    const fs::path root = folder_ / std::to_string(++number);
    fs::create_directories(root / "home");
    fs::create_directories(root / "other");
    WriteAll(root / "other/real.xml", "old");
    // 0640 differs from the 0644 expected of a newly made file, so keeping the old mode can be
    // told from setting a default one.
    ASSERT_EQ(chmod((root / "other/real.xml").c_str(), 0640), 0);
    c.build(root);
    const fs::path target = root / c.target;
    // Asked before the save, because afterwards the target exists in every case.
    const bool existed = fs::exists(target);
    // Debris of a writer that died while replacing the target.
    WriteAll(root / "other" / ("." + target.filename().string() + ".tmp-dead00"), "dead");
    const std::set<std::string> home = Listing(root / "home");
    std::set<std::string> other = Listing(root / "other");
    // The expected result is the folder without the debris and with the target. For the dangling
    // link, .new.xml.tmp-dead00 and real.xml become new.xml and real.xml; for the others the
    // insert changes nothing.
    other.erase("." + target.filename().string() + ".tmp-dead00");
    other.insert(target.filename().string());
    const fs::path link = fs::read_symlink(root / "home/store.xml");

    ASSERT_TRUE(Saved(root / "home/store.xml", "<new/>\n"));
    EXPECT_TRUE(IsLink(root / "home/store.xml"));
    EXPECT_EQ(fs::read_symlink(root / "home/store.xml"), link);
    EXPECT_EQ(ReadAll(target), "<new/>\n");
    EXPECT_EQ(ModeOf(target), existed ? 0640u : 0644u);
    EXPECT_EQ(Listing(root / "home"), home);
    EXPECT_EQ(Listing(root / "other"), other);
  }
}

TEST_F(AtomicSave, LinkLoopsAreRefused) {
  WriteAll(folder_ / "real.xml", "old");
  fs::create_symlink("real.xml", folder_ / "l40");
  // Builds l0 to l1 and so on up to l40, which leads to real.xml. Starting at l1 passes 40 links,
  // starting at l0 passes 41.
  for (int i = 39; i >= 0; --i) {
    fs::create_symlink("l" + std::to_string(i + 1), folder_ / ("l" + std::to_string(i)));
  }
  fs::create_symlink("b", folder_ / "a");
  fs::create_symlink("a", folder_ / "b");
  fs::create_symlink("self", folder_ / "self");
  const std::set<std::string> before = Listing(folder_);

  EXPECT_TRUE(Saved(folder_ / "l1", "forty links"));  // l1 ... l40: as many as the kernel takes
  EXPECT_EQ(ReadAll(folder_ / "real.xml"), "forty links");
  const std::string loop = std::string(": ") + strerror(ELOOP) + ".";
  // l0 is no loop, just one link too long, yet it gets the same error as the real loops. The
  // message names the path the caller gave, as no final target was found.
  for (const char* name : {"l0", "a", "self"}) {
    SCOPED_TRACE(name);
    const fs::path path = folder_ / name;
    EXPECT_EQ(Refusal(path, "<new/>\n"), "The file " + path.string() + " cannot be written" + loop);
  }
  EXPECT_EQ(ReadAll(folder_ / "real.xml"), "forty links");
  EXPECT_EQ(Listing(folder_), before);
}

TEST_F(AtomicSave, OnlyRegularFilesAreReplaced) {
  const fs::path fifo = folder_ / "store.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink("store.xml", folder_ / "link.xml");
  // Both names must give the same message with the FIFO's own path, so for the link it is the
  // target that is reported. Opening a FIFO for writing without a reader would block, so the
  // refusal has to come without such an open.
  for (const char* name : {"store.xml", "link.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Refusal(folder_ / name, "<new/>\n"),
              "The file " + fifo.string() + " is not a regular file.");
    EXPECT_TRUE(S_ISFIFO(LinkInfo(fifo).st_mode));
    EXPECT_EQ(Listing(folder_), (std::set<std::string>{"store.xml", "link.xml"}));
  }
}

// ---- Rights ------------------------------------------------------------------------------------

TEST_F(AtomicSave, NewFileKeepsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
  struct Case {
    uid_t owner;
    gid_t group;
    mode_t mode;
  } const cases[] = {
      {0, kNogroup, 0640},  {kNobody, kNogroup, 0640},
      {kNobody, 0, 04755},                 // set-user-ID survives the change of owner
      {0, kNogroup, 02750}, {0, 0, 0444},  // root could write it in place, so it may replace it
  };
  const fs::path path = folder_ / "store.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group) + " " +
                 std::to_string(c.mode));
    WriteAll(path, "old");
    // Owner first, then mode: changing the owner of an executable file clears its set-ID bits, so
    // in the other order 04755 would be 0755 before the save even starts. Both are set each time
    // because the file still carries the previous case's.
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    ASSERT_TRUE(Saved(path, "new"));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(info.st_gid, c.group);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(Listing(folder_), std::set<std::string>{"store.xml"});
  }
}

// Filled in by SaveAsNobody only when the child ran to its end; otherwise the defaults stay and
// the assertion result tells what went wrong.
struct ChildSave {
  bool saved = false;
  std::string reason;
};

// Saves in a child process that runs as nobody, with groups as its only other groups.
testing::AssertionResult SaveAsNobody(const fs::path& path, std::vector<gid_t> groups,
                                      ChildSave* out) {
  // The child's memory is its own after fork, so the outcome has to come back through a pipe.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return testing::AssertionFailure() << "pipe: " << strerror(errno);
  const pid_t child = fork();
  if (child < 0) return testing::AssertionFailure() << "fork: " << strerror(errno);
  if (child == 0) {
    close(report[0]);
    // The order matters: setuid gives up root's rights, after which setgroups and setgid would be
    // refused. An empty list drops all the extra groups inherited from root.
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(kNogroup) != 0 ||
        setuid(kNobody) != 0) {
      _exit(2);
    }
    std::string reason;
    const bool saved = xml::SaveAtomically(path.string(), "<new/>\n", &reason);
    // One digit for the outcome, then the reason, such as "0The file ... is read-only.". The digit
    // means the message is never empty, so an empty one shows that the child did not report.
    const std::string message = (saved ? "1" : "0") + reason;
    _exit(write(report[1], message.data(), message.size()) == static_cast<ssize_t>(message.size())
              ? 0
              : 3);
  }
  // The parent must close its copy of the write end, or read would never see the end of the data
  // and the loop below would not finish.
  close(report[1]);
  std::string message;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(report[0], buffer, sizeof buffer);
    if (n > 0) message.append(buffer, static_cast<std::size_t>(n));
    // An interrupted read is tried again; the end of the data or another error stops the loop.
    // Reading comes before waitpid, so a long message cannot fill the pipe and leave both
    // processes waiting.
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  close(report[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      message.empty()) {
    return testing::AssertionFailure() << "the child failed, status " << status;
  }
  // Reached only when the child exited with 0. Status 2 means it could not change its identity, 3
  // that the report was not written whole.
  out->saved = message[0] == '1';
  out->reason = message.substr(1);
  return testing::AssertionSuccess();
}

// A file a process could not write in place is not replaced by it either, even where it could
// replace it (a folder of its own), and also not through a link.
TEST_F(AtomicSave, ReadOnlyFileIsRefusedToOtherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  // Lets the child, which is neither owner nor root, pass through the scratch folder to the files
  // below.
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  const fs::path rootOwned = folder_ / "root";
  const fs::path nobodyOwned = folder_ / "nobody";
  for (const fs::path& folder : {rootOwned, nobodyOwned}) {
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    WriteAll(folder / "store.xml", "old");
    ASSERT_EQ(chmod((folder / "store.xml").c_str(), 0444), 0);
  }
  // Only the folder changes hands; the file in it still belongs to root. The child could therefore
  // rename a new file over it, and the refusal has to come from the file's own mode.
  ASSERT_EQ(chown(nobodyOwned.c_str(), kNobody, kNogroup), 0);
  fs::create_symlink(rootOwned / "store.xml", nobodyOwned / "link.xml");

  // path is what the child saves to, target the file the message must name. For the link these
  // differ, and the target lies in the other folder.
  const struct Case {
    fs::path path;
    fs::path target;
  } cases[] = {
      {rootOwned / "store.xml", rootOwned / "store.xml"},
      {nobodyOwned / "store.xml", nobodyOwned / "store.xml"},
      {nobodyOwned / "link.xml", rootOwned / "store.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    ChildSave result;
    ASSERT_TRUE(SaveAsNobody(c.path, {}, &result));
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, "The file " + c.target.string() + " is read-only.");
    // Both files are checked after each case, so a save that went to the wrong one is noticed too.
    for (const fs::path& folder : {rootOwned, nobodyOwned}) {
      EXPECT_EQ(ReadAll(folder / "store.xml"), "old");
      EXPECT_EQ(ModeOf(folder / "store.xml"), 0444u);
    }
    EXPECT_EQ(Listing(rootOwned), std::set<std::string>{"store.xml"});
    EXPECT_EQ(Listing(nobodyOwned), (std::set<std::string>{"store.xml", "link.xml"}));
    EXPECT_TRUE(IsLink(nobodyOwned / "link.xml"));
  }
}

// A process that may not give the file to its owner still keeps its group, when it is one of
// the process's own groups.
TEST_F(AtomicSave, OtherUserKeepsTheGroupItMaySet) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  // Neither root's group nor the child's main group, so finding it on the new file cannot be a
  // default.
  constexpr gid_t kShared = 4242;
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  const fs::path folder = folder_ / "nobody";
  ASSERT_TRUE(fs::create_directory(folder));
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNogroup), 0);
  const fs::path path = folder / "store.xml";
  WriteAll(path, "old");
  // The child is not the owner, but it belongs to this group and 0664 lets the group write, so the
  // read-only refusal does not apply.
  ASSERT_EQ(chown(path.c_str(), 0, kShared), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);

  ChildSave result;
  // The first assertion is about the child having run and reported, the second about the save
  // itself.
  ASSERT_TRUE(SaveAsNobody(path, {kShared}, &result));
  ASSERT_TRUE(result.saved) << result.reason;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // An ordinary user cannot give a file away, so the replacement belongs to the process that wrote
  // it. An owner may hand a file to a group it is a member of, which is why the group survives.
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kShared);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(ReadAll(path), "<new/>\n");
  EXPECT_EQ(Listing(folder), std::set<std::string>{"store.xml"});
}

}  // namespace
