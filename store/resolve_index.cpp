/*
 * Keeps the answers for a store's names in an SQLite database beside the store file, so that a
 * look-up need not parse the store. WriteIndex resolves every candidate sort key, stores each
 * session met as one encoded blob and lets the names point to it, all in a temporary that is
 * committed into place once the database has been filled and closed. IndexReader::Open accepts a
 * database by its application id, layout version and collation and loads the source row; Find may
 * be called after that succeeded. Whether the source row still fits the store file is for the
 * caller to decide, with StatIdentity and ReadSource. When the bytes are the same but the file's
 * state is not, CopyInto issues the index again with a new source row.
 */
#include "store/resolve_index.h"

#include <fcntl.h>
#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>
#include <platform/file_io.h>
#include <platform/object.h>
#include <platform/variant.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "reporting/error_reporting.h"
#include "entries/driver_session_collection.h"
#include "entries/logical_name_collection.h"
#include "entries/session_collection.h"
#include "store/config_store.h"
#include "store/file_digest.h"
#include "store/resolution_codec.h"
#include "store/resolution_steps.h"

namespace corvane::resolve_index {
namespace {

// "CVRI": no other program's database carries it; the layout's version is the user version.
constexpr int kApplicationId = 0x43565249;
// Open wants this very number, so an index of another layout is passed over and the store read in
// full. The blobs of resolution_codec.cpp are part of the layout: a change there needs a new
// number too.
constexpr int kLayoutVersion = 2;  // 2: a virtual name tells whether its MapTo names a physical name

// source holds exactly one row, which Open checks. names is keyed by the sort key, not the
// spelling, so several names can share a row of sessions; the keys mean something only under the
// collation recorded in source.
constexpr const char* kSchema =
    "CREATE TABLE source(collation TEXT NOT NULL, device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " size INTEGER NOT NULL, modified INTEGER NOT NULL, changed INTEGER NOT NULL, digest INTEGER NOT NULL,"
    " checked INTEGER NOT NULL);"
    "CREATE TABLE sessions(id INTEGER PRIMARY KEY, answer BLOB NOT NULL);"
    "CREATE TABLE names(key BLOB PRIMARY KEY, session INTEGER NOT NULL, route INTEGER NOT NULL) WITHOUT ROWID;";

// Owns one prepared statement and finalizes it on leaving scope, which has to happen before Finish
// closes the connection. If preparing fails the statement is null: it tests false and Step reports
// an error.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) s_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return s_ != nullptr; }
  sqlite3_stmt* get() const { return s_; }
  int Step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }
  // Runs a statement that yields no rows and resets it, so that the same one can be bound and run
  // again for the next row.
  bool Done() {
    const int rc = Step();
    sqlite3_reset(s_);
    return rc == SQLITE_DONE;
  }
  void Bind(int column, std::int64_t value) { sqlite3_bind_int64(s_, column, value); }
  void Bind(int column, std::string_view bytes) {
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the bytes must stay put
    // until the statement has run. A null pointer would bind NULL instead of an empty blob; the
    // views passed here come from std::string, whose data is not null.
    sqlite3_bind_blob64(s_, column, bytes.data(), bytes.size(), SQLITE_STATIC);
  }
  void BindText(int column, const std::string& text) {
    sqlite3_bind_text64(s_, column, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  std::int64_t Integer(int column) const { return sqlite3_column_int64(s_, column); }
  // The view points into memory of the statement and ends with its next step, reset or finalize.
  // Columns count from 0 here, while Bind counts parameters from 1.
  std::string_view Bytes(int column) const {
    const void* data = sqlite3_column_blob(s_, column);
    const int size = sqlite3_column_bytes(s_, column);
    return data ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string_view();
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// A connection closed however its user leaves, out-of-memory exceptions included; a statement
// still open makes it close once that statement is finalized.
struct Connection {
  explicit Connection(sqlite3* opened) : db(opened) {}
  ~Connection() { sqlite3_close_v2(db); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  sqlite3* db;
};

bool Execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::int64_t PragmaNumber(sqlite3* db, const char* sql) {
  Statement pragma(db, sql);
  return pragma.Step() == SQLITE_ROW ? pragma.Integer(0) : -1;
}

// A file name as a URI path: every byte but the unreserved ones and "/" escaped.
std::string UriOf(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string uri("file:");
  // Taken as unsigned so that a byte from 0x80 up gives a valid index into kHex below.
  for (const unsigned char c : path) {
    // Left as they are, "?", "#" and "%" would be read as parts of the URI and not of the name: "a
    // b?" becomes "file:a%20b%3F".
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  return uri;
}

sqlite3* OpenFile(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A failed open may still hand back a connection, which has to be closed; closing null does
    // nothing.
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

// Bind positions follow the column list. device, inode and digest are unsigned but SQLite integers
// are signed, so they are cast here and cast back in Open: a digest with all bits set is stored as
// -1 and returns unchanged.
bool WriteSource(sqlite3* db, const std::string& collation, const Source& source) {
  Statement insert(db,
                   "INSERT INTO source(collation, device, inode, size, modified, changed, digest, checked)"
                   " VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert) return false;
  insert.BindText(1, collation);
  insert.Bind(2, static_cast<std::int64_t>(source.identity.device));
  insert.Bind(3, static_cast<std::int64_t>(source.identity.inode));
  insert.Bind(4, source.identity.size);
  insert.Bind(5, source.identity.modified);
  insert.Bind(6, source.identity.changed);
  insert.Bind(7, static_cast<std::int64_t>(source.digest));
  insert.Bind(8, source.checked);
  return insert.Done();
}

// The collections hold every name with its sort key, computed when the name came in.
template <class Collection>
void CollectKeys(const Collection* collection, std::set<std::string>* keys) {
  if (!collection) return;
  for (const auto& member : collection->KeyedMembers()) keys->insert(member.first);
}

// The sort keys of every name a look-up may be given that can lead somewhere.
void CandidateKeys(const ZelStoreCollections& collections, std::set<std::string>* keys) {
  // A key found in more than one collection enters the set once; SessionOfKey then decides which
  // collection wins.
  CollectKeys(collections.logicalNames, keys);
  CollectKeys(collections.sessions, keys);
  CollectKeys(collections.driverSessions, keys);
}

// Null for a null object and for one without the interface, so callers test the pointer and not an
// HRESULT.
template <class I>
cvplat::ComPtr<I> Query(IUnknown* object) {
  cvplat::ComPtr<I> result;
  if (object) object->QueryInterface(cvplat::InterfaceTraits<I>::iid(), result.put_void());
  return result;
}

// What resolution::FindSession finds (GetDriverSession, then GetSession, and whether a logical
// name of the name leads to the session found), looked up in the collections under the sort key
// at hand: no key is made again and no error record is made for a name a collection lacks.
cvplat::ComPtr<IZelSession> SessionOfKey(const ZelStoreCollections& collections, const std::string& key,
                                         Resolution::Route* route) {
  IZelSession* named = nullptr;  // the session the logical name of that name refers to
  if (const auto* logical = collections.logicalNames ? collections.logicalNames->FindSorted(key) : nullptr)
    named = logical->impl->ReferencedSessionObject();
  cvplat::ComPtr<IZelSession> found;
  // Order decides. A driver session behind the logical name comes first, then a driver session of
  // that name, then whatever session the logical name refers to, then a session of that name. If
  // logical name A refers to a plain session S and a driver session is also called A, the driver
  // session is found; it is not S, so the route is SessionName. Without that driver session S is
  // found and the route is LogicalName.
  if (named && Query<IZelDriverSession>(named)) {
    found = Query<IZelSession>(named);
  } else if (const auto* driver = collections.driverSessions ? collections.driverSessions->FindSorted(key) : nullptr) {
    found = Query<IZelSession>(driver->iface.get());
  } else if (named) {
    found = Query<IZelSession>(named);
  } else if (const auto* session = collections.sessions ? collections.sessions->FindSorted(key) : nullptr) {
    found = session->iface;
  }
  *route = found && named && cvplat::IdentityOf(named) == cvplat::IdentityOf(found.get())
               ? Resolution::Route::LogicalName
               : Resolution::Route::SessionName;
  return found;
}

// The rows of the index, each name resolved as the store's own look-ups resolve it and each
// session described once.
bool WriteRows(sqlite3* db, IZelConfigStore* store) {
  const ZelConfigStore* impl = cvplat::FacetOf<ZelConfigStore>(store);
  const ZelStoreCollections* collections = impl ? impl->Collections() : nullptr;
  if (!collections) return false;
  // The set yields keys in ascending byte order, which is also the order of the blob key of names,
  // so rows are added at the end of that table.
  std::set<std::string> keys;
  CandidateKeys(*collections, &keys);
  Statement addSession(db, "INSERT INTO sessions(id, answer) VALUES(?, ?)");
  Statement addName(db, "INSERT INTO names(key, session, route) VALUES(?, ?, ?)");
  if (!addSession || !addName) return false;
  // Keyed by identity; the store holds every session and module while the index is written.
  std::map<IUnknown*, std::int64_t> ids;
  resolution::KnownModules modules;
  for (const std::string& key : keys) {
    Resolution::Route route{};
    const cvplat::ComPtr<IZelSession> session = SessionOfKey(*collections, key, &route);
    if (!session) continue;  // a logical name leading nowhere: the name resolves to nothing
    // The size is taken before the insertion, so ids run 1, 2, 3. try_emplace leaves a known
    // session's id alone: three names leading to two sessions give two rows in sessions and three
    // in names.
    const auto [at, fresh] = ids.try_emplace(cvplat::IdentityOf(session.get()).get(), static_cast<std::int64_t>(ids.size() + 1));
    if (fresh) {
      Resolution answer;
      // One failure gives up the whole index. Leaving out just this session would make Find report
      // its names as absent although the store resolves them.
      if (FAILED(resolution::DescribeSession(session.get(), &answer, &modules))) return false;
      const std::string blob = resolution::EncodeSession(answer);
      addSession.Bind(1, at->second);
      addSession.Bind(2, std::string_view(blob));
      if (!addSession.Done()) return false;
    }
    addName.Bind(1, std::string_view(key));
    addName.Bind(2, at->second);
    addName.Bind(3, static_cast<std::int64_t>(route));
    if (!addName.Done()) return false;
  }
  return true;
}

// Opens the empty temporary as a database to be filled in one go: nothing else sees it before it
// is renamed into place, and it is flushed as a whole before that, so no journal is kept.
sqlite3* OpenForBuilding(const std::string& path) {
  // Without SQLITE_OPEN_CREATE the temporary must already exist. WriteIndex passes it empty,
  // CopyInto after VACUUM INTO has filled it.
  sqlite3* db = OpenFile(path, SQLITE_OPEN_READWRITE);
  if (db && Execute(db,
                    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
                    " PRAGMA cache_size=-32768;"))
    return db;
  sqlite3_close(db);
  return nullptr;
}

// Returns true only when the commit and the close both succeeded, and callers rename the file into
// place on that alone. sqlite3_close, unlike sqlite3_close_v2, fails while a statement is open, so
// statements on this connection must be gone by now. db is set to null after a close so that the
// destructor of Connection does not close it again.
bool Finish(Connection& connection, bool filled) {
  const bool committed = filled && Execute(connection.db, "COMMIT");
  if (!committed) Execute(connection.db, "ROLLBACK");
  const bool closed = sqlite3_close(connection.db) == SQLITE_OK;
  if (closed) connection.db = nullptr;
  return closed && committed;
}

}  // namespace

// The index lies in the store's folder under a hidden name: "/data/store.xml" gives
// "/data/.store.xml.resolve-index". The folder part keeps its slash, and a bare file name gives a
// path in the current directory.
std::string IndexPathFor(const std::string& storeFile) {
  const auto slash = storeFile.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : storeFile.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? storeFile : storeFile.substr(slash + 1);
  std::string path = folder;
  path += '.';
  path += name;
  path += ".resolve-index";
  return path;
}

std::int64_t Nanoseconds(const timespec& time) {
  // Seconds are widened before the multiplication so that it is done in 64 bits: 2 s and 5 ns give
  // 2000000005.
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileIdentity IdentityFrom(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modified = Nanoseconds(info.st_mtim);
  identity.changed = Nanoseconds(info.st_ctim);
  // WriteSource does not store the mode. It is carried along for the permission bits that Commit
  // is given.
  identity.mode = info.st_mode;
  return identity;
}

// Follows the path once and writes identity on success alone. Directories, pipes and devices are
// refused.
bool StatIdentity(const std::string& file, FileIdentity* identity) {
  struct stat info {};
  if (cvplat::io::Stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *identity = IdentityFrom(info);
  return true;
}

bool ReadSource(const std::string& file, std::int64_t checked, Source* source) {
  // O_NONBLOCK keeps the open from waiting for a writer if the path is a pipe; the S_ISREG check
  // below then turns it away. O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = cvplat::io::Open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat before {}, after {};
  std::uint64_t digest = 0;
  off_t size = 0;
  // The state is taken before and after the digest on the same descriptor, so a rename over the
  // path in between cannot mix two files.
  const bool read = cvplat::io::StatOpen(fd, &before) == 0 && S_ISREG(before.st_mode) &&
                    DigestFile(fd, &digest, &size) && cvplat::io::StatOpen(fd, &after) == 0;
  cvplat::io::Close(fd);
  if (!read) return false;
  // source is filled before the last check, so it counts only when the result is true. If the file
  // had 100 bytes at first and the digest ran over 120, the sizes differ and the result is false.
  source->identity = IdentityFrom(before);
  source->digest = digest;
  source->checked = checked;
  return size == before.st_size && source->identity.SameAs(IdentityFrom(after));
}

IndexReader::~IndexReader() { sqlite3_close_v2(db_); }

bool IndexReader::Open(const std::string& indexPath, const std::string& collation) {
  // immutable=1 lets SQLite skip locks and checks for changes. That rests on an index being
  // replaced by a rename and not altered in place.
  db_ = OpenFile(UriOf(indexPath) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (!db_) return false;
  // SQLite reads the file at the first query, not at the open, so a file that is no database shows
  // up here, as -1.
  if (PragmaNumber(db_, "PRAGMA application_id") != kApplicationId ||
      PragmaNumber(db_, "PRAGMA user_version") != kLayoutVersion)
    return false;
  Statement read(db_, "SELECT collation, device, inode, size, modified, changed, digest, checked FROM source");
  // The collation has to match because keys made under another one need not equal those stored.
  // The comparison comes before the second Step, which ends the view that Bytes returned.
  if (read.Step() != SQLITE_ROW || read.Bytes(0) != collation) return false;
  collation_ = collation;
  source_.identity.device = static_cast<std::uint64_t>(read.Integer(1));
  source_.identity.inode = static_cast<std::uint64_t>(read.Integer(2));
  source_.identity.size = read.Integer(3);
  source_.identity.modified = read.Integer(4);
  source_.identity.changed = read.Integer(5);
  source_.digest = static_cast<std::uint64_t>(read.Integer(6));
  source_.checked = read.Integer(7);
  return read.Step() == SQLITE_DONE;  // one row, or it is no index of ours
}

// key must be a sort key made under the collation given to Open. answer is to be used on kFound
// alone, since route and some parts may be set before damage is noticed.
IndexReader::Lookup IndexReader::Find(const std::string& key, Resolution* answer) {
  Statement find(db_,
                 "SELECT names.route, sessions.answer FROM names JOIN sessions ON sessions.id = names.session"
                 " WHERE names.key = ?");
  if (!find) return Lookup::kDamaged;
  find.Bind(1, std::string_view(key));
  const int rc = find.Step();
  // No row is a final answer: the caller reports the name as not found without reading the store.
  // WriteRows must therefore cover every name that can resolve.
  if (rc == SQLITE_DONE) return Lookup::kAbsent;
  if (rc != SQLITE_ROW) return Lookup::kDamaged;
  const std::int64_t route = find.Integer(0);
  if (route != static_cast<std::int64_t>(Resolution::Route::LogicalName) &&
      route != static_cast<std::int64_t>(Resolution::Route::SessionName))
    return Lookup::kDamaged;
  answer->route = static_cast<Resolution::Route>(route);
  // Decoding copies the texts out while find still holds the row, so nothing in answer points into
  // SQLite's memory.
  return resolution::DecodeSession(find.Bytes(1), answer) ? Lookup::kFound : Lookup::kDamaged;
}

bool IndexReader::CopyInto(cvplat::BuiltFile& built, const Source& source) {
  // Copies the whole database, application id and user version included, so the source row is all
  // that has to change.
  Statement copy(db_, "VACUUM INTO ?");
  if (!copy) return false;
  copy.BindText(1, built.temporaryPath());
  if (copy.Step() != SQLITE_DONE) return false;
  Connection copied(OpenForBuilding(built.temporaryPath()));
  if (!copied.db) return false;
  // The old row has to go because Open refuses an index with two. Both changes are made in one
  // transaction.
  const bool filled = Execute(copied.db, "BEGIN") && Execute(copied.db, "DELETE FROM source") &&
                      WriteSource(copied.db, collation_, source);
  // The mask drops the file type and keeps the permissions: 0100644 becomes 0644, so the index
  // gets the store file's own.
  return Finish(copied, filled) && built.Commit(source.identity.mode & 07777);
}

bool WriteIndex(IZelConfigStore* store, const Source& source, const std::string& collation,
                cvplat::BuiltFile& built) {
  Connection index(OpenForBuilding(built.temporaryPath()));
  if (!index.db) return false;
  sqlite3* db = index.db;
  char pragmas[96];
  std::snprintf(pragmas, sizeof pragmas, "PRAGMA application_id=%d; PRAGMA user_version=%d;", kApplicationId,
                kLayoutVersion);
  // The chain stops at the first step that fails, and Finish then reports false, so Commit is not
  // reached.
  const bool filled = Execute(db, pragmas) && Execute(db, "BEGIN") && Execute(db, kSchema) &&
                      WriteRows(db, store) && WriteSource(db, collation, source);
  return Finish(index, filled) && built.Commit(source.identity.mode & 07777);
}

}  // namespace corvane::resolve_index
