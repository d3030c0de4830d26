// What installer handles stand for: packages (a database of tables), sessions, views and records.
// All of it is guarded by the one lock of the handle table (msi_handles.cpp).
#pragma once

#include <platform/msi.h>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cvplat::msi_detail {

using Field = std::optional<std::string>;  // nullopt is a null field
using Row = std::vector<Field>;

struct Column {
  std::string name;
  char kind = 's';  // 's' text, 'i' integer, 'v' stream reference
  bool nullable = false;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::size_t> keyColumns;
  std::vector<Row> rows;           // as read from the package
  std::vector<Row> temporaryRows;  // added while the package is open, in that order

  // The row's key is already taken by a row of the table.
  bool HasKey(const Row& row) const;
};

struct Database {
  std::map<std::string, Table> tables;
  std::vector<std::string> temporaryOrder;  // table of each temporary row, in insertion order
};

struct Session {
  std::shared_ptr<Database> database;
  std::map<std::string, std::string> properties;
};

struct View {
  std::shared_ptr<Database> database;
  std::string table;
  bool distinct = false;
  bool executed = false;
  std::vector<Row> result;
  std::size_t next = 0;
};

struct Record {
  std::vector<Field> fields;  // fields[0] is the template
};

using Object = std::variant<std::shared_ptr<Session>, std::shared_ptr<Database>,
                            std::shared_ptr<View>, std::shared_ptr<Record>>;

// The lock every installer call holds while it touches handles or the objects behind them.
std::mutex& StateLock();

// Registers the object for the calling thread. Call with the lock held.
MSIHANDLE NewHandle(Object object);

// The object behind a handle of the wanted kind, or null. Call with the lock held.
template <class T>
std::shared_ptr<T> Find(MSIHANDLE handle);

// Copies text out under the platform's buffer rules.
UINT CopyOut(const std::string& text, LPSTR buffer, DWORD* count);

// Reads the package folder; ERROR_SUCCESS or the reason it could not be read.
UINT LoadPackage(const std::string& folder, Database* database);

}  // namespace cvplat::msi_detail
