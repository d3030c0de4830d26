// The resolve index: a SQLite database beside a store file (".NAME.resolve-index" in the same
// folder) holding, for every logical name and session name of the store, what resolving it
// gives, so that a driver loader's look-up is one indexed query instead of a read of the file.
//
// Layout: a table of answers, one row per session (its part of a resolution, encoded as in
// resolution_codec.h), and a table of names keyed by the name's collation sort key, each naming
// its session's row and its route. Several names lead to one session (its own name, its logical
// names), so answers are kept once; a name is one look-up in a WITHOUT ROWID table and a join.
// A table `source` records what the index was made from: the collation it was keyed under, the
// store file's identity (device, inode, size, modification and status-change times in
// nanoseconds), a digest of its bytes, and when that was checked.
//
// The index is a cache, only ever replaced whole (built under a temporary name and renamed), so
// it is opened immutable: no locks, no journal.
#pragma once

#include <corvane/resolve.h>
#include <platform/built_file.h>

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <string>

struct sqlite3;

namespace corvane::resolve_index {

std::string IndexPathFor(const std::string& storeFile);

// What tells one state of a file from another without reading it.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, modified = 0, changed = 0;  // nanoseconds
  mode_t mode = 0;
  bool SameAs(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
           changed == other.changed;
  }
};
FileIdentity IdentityFrom(const struct stat& info);
bool StatIdentity(const std::string& file, FileIdentity* identity);

// What the index was made from.
struct Source {
  FileIdentity identity;
  std::uint64_t digest = 0;
  // The file system's clock before the digest was taken. A file changed in place later is
  // stamped no earlier than this; one whose status-change time is not before it may have been
  // changed again within the same tick after it was read, and must be digested again.
  std::int64_t checked = 0;
  bool Racy() const { return identity.changed >= checked; }
};

std::int64_t Nanoseconds(const timespec& time);

// The identity and digest of the file, through one descriptor: false when it is no regular file
// or cannot be read, or changed while it was read.
bool ReadSource(const std::string& file, std::int64_t checked, Source* source);

class IndexReader {
 public:
  IndexReader() = default;
  ~IndexReader();
  IndexReader(const IndexReader&) = delete;
  IndexReader& operator=(const IndexReader&) = delete;

  // False when the index is missing, unreadable, of another program or layout, or keyed under
  // another collation.
  bool Open(const std::string& indexPath, const std::string& collation);
  const Source& source() const { return source_; }

  enum class Lookup { kFound, kAbsent, kDamaged };
  // The answer for the name with this sort key (without the name asked).
  Lookup Find(const std::string& key, Resolution* answer);
  // Copies the index into the built file's temporary with a new source, and commits it.
  bool CopyInto(cvplat::BuiltFile& built, const Source& source);

 private:
  sqlite3* db_ = nullptr;
  Source source_;
  std::string collation_;
};

// Writes the index of store, which was read from (or saved to) a file in the state source, into
// the built file's temporary, and commits it with the store file's mode. False when any step
// fails; nothing is then in place of the index.
bool WriteIndex(IZelConfigStore* store, const Source& source, const std::string& collation,
                cvplat::BuiltFile& built);

}  // namespace corvane::resolve_index
