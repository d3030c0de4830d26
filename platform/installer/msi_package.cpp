// Reading a package folder: every `.idt` file in it is one table. A malformed table fails the
// whole package, as importing it would on the platform, so nothing half-read is ever used.
#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <charconv>
#include <fstream>
#include <sstream>

#include "msi_objects.h"

namespace cvplat::msi_detail {
namespace {

// Empty parts are kept, because position decides the column: "a\t\tb" gives "a", "" and "b". Even
// an empty line gives one empty part, so the result always has an element 0.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

bool ReadLine(std::istream& in, std::string* line) {
  if (!std::getline(in, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();  // archives written with CR LF
  return true;
}

// The letter's case carries nullability and its lower-case form the kind, so "S72" is nullable
// text and "i2" an integer that must be present. On false the column may be partly filled.
bool ParseColumnType(const std::string& type, Column* column) {
  if (type.empty()) return false;
  const char letter = type[0];
  const char lower = static_cast<char>(letter | 0x20);
  switch (lower) {
    case 's':
    case 'l':
      column->kind = 's';
      break;
    case 'i':
      column->kind = 'i';
      break;
    case 'v':
      column->kind = 'v';
      break;
    default:
      return false;
  }
  column->nullable = letter != lower;
  unsigned width = 0;
  const char* end = type.data() + type.size();
  // The digits are required and must run to the end of the type, so "s" and "s7x" both fail. The
  // width itself is dropped; values are not measured against it.
  const auto [rest, error] = std::from_chars(type.data() + 1, end, width);
  return error == std::errc() && rest == end;
}

// Integers are kept as their canonical decimal text.
bool NormalizeInteger(std::string* text) {
  long value = 0;
  const char* end = text->data() + text->size();
  // Leading spaces and a plus sign are refused. HasKey compares text, so without the rewrite below
  // "07" and "7" would pass as different keys.
  const auto [rest, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || rest != end || value < INT32_MIN || value > INT32_MAX) return false;
  *text = std::to_string(value);
  return true;
}

// Three header lines come first: column names, column types, then the table's name followed by its
// key columns. On false the table may be partly filled and has to be dropped.
bool ReadTable(const std::string& path, Table* table) {
  std::ifstream in(path, std::ios::binary);
  std::string names, types, header;
  if (!in || !ReadLine(in, &names) || !ReadLine(in, &types) || !ReadLine(in, &header)) {
    return false;
  }
  const std::vector<std::string> columnNames = SplitTabs(names);
  const std::vector<std::string> columnTypes = SplitTabs(types);
  const std::vector<std::string> tableAndKeys = SplitTabs(header);
  // At least one key column is needed: with none, HasKey would find any two rows equal and the
  // second row would fail the table.
  if (columnNames.size() != columnTypes.size() || tableAndKeys.size() < 2 ||
      tableAndKeys[0].empty()) {
    return false;
  }
  table->name = tableAndKeys[0];
  for (std::size_t i = 0; i < columnNames.size(); ++i) {
    Column column;
    column.name = columnNames[i];
    if (column.name.empty() || !ParseColumnType(columnTypes[i], &column)) return false;
    table->columns.push_back(column);
  }
  for (std::size_t k = 1; k < tableAndKeys.size(); ++k) {
    // Keys are named in the file but stored as column indexes, which HasKey uses directly on rows.
    std::size_t index = 0;
    while (index < columnNames.size() && columnNames[index] != tableAndKeys[k]) ++index;
    if (index == columnNames.size()) return false;
    table->keyColumns.push_back(index);
  }

  std::string line;
  while (ReadLine(in, &line)) {
    if (line.empty()) continue;
    const std::vector<std::string> values = SplitTabs(line);
    if (values.size() > table->columns.size()) return false;
    // Every row gets the full column count, so later indexing by column is in range. Fields
    // missing at the end stay null, as empty ones do: "a\tb" in a three-column table leaves the
    // third null.
    Row row(table->columns.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!values[i].empty()) row[i] = values[i];
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
      const Column& column = table->columns[i];
      if (!row[i]) {
        if (!column.nullable) return false;
      } else if (column.kind == 'i' && !NormalizeInteger(&*row[i])) {
        return false;
      }
    }
    // This has to follow the integer rewriting and precede the push, or the row would match
    // itself.
    if (table->HasKey(row)) return false;
    table->rows.push_back(std::move(row));
  }
  // ReadLine also returns false on a read error; only reaching the end of the file counts as a
  // complete table.
  return in.eof();
}

bool EndsWithIdt(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".idt") == 0;
}

}  // namespace

// Null key fields compare equal to each other. Each call scans all rows, so loading a table takes
// time quadratic in its row count.
bool Table::HasKey(const Row& row) const {
  const auto sameKey = [&](const Row& other) {
    for (const std::size_t k : keyColumns) {
      if (other[k] != row[k]) return false;
    }
    return true;
  };
  for (const Row& other : rows) {
    if (sameKey(other)) return true;
  }
  for (const Row& other : temporaryRows) {
    if (sameKey(other)) return true;
  }
  return false;
}

// On failure the database may already hold some tables, so the caller must discard it.
UINT LoadPackage(const std::string& folder, Database* database) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return ERROR_INSTALL_PACKAGE_OPEN_FAILED;
  std::vector<std::string> files;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (EndsWithIdt(name)) files.push_back(name);
  }
  ::closedir(directory);
  for (const std::string& file : files) {
    Table table;
    if (!ReadTable(folder + "/" + file, &table)) return ERROR_INSTALL_PACKAGE_INVALID;
    const std::string name = table.name;
    // The name comes from inside the file, so two files can declare the same table; emplace then
    // inserts nothing and the package is refused.
    if (!database->tables.emplace(name, std::move(table)).second) {
      return ERROR_INSTALL_PACKAGE_INVALID;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace cvplat::msi_detail

using namespace cvplat::msi_detail;

UINT MsiOpenPackageA(LPCSTR szPackagePath, MSIHANDLE* hProduct) {
  if (szPackagePath == nullptr || hProduct == nullptr) return ERROR_INVALID_PARAMETER;
  *hProduct = 0;
  auto database = std::make_shared<Database>();
  if (const UINT status = LoadPackage(szPackagePath, database.get()); status != ERROR_SUCCESS) {
    return status;
  }
  auto session = std::make_shared<Session>();
  session->database = database;
  // The Property table is optional, and its first two columns are taken by position as name and
  // value.
  if (const auto property = database->tables.find("Property");
      property != database->tables.end() && property->second.columns.size() >= 2) {
    for (const Row& row : property->second.rows) {
      if (row[0] && row[1]) session->properties[*row[0]] = *row[1];
    }
  }
  // The lock is taken only now: until NewHandle registers the session no other thread can reach
  // these objects, and reading files under the lock would hold up other installer calls.
  std::lock_guard<std::mutex> guard(StateLock());
  *hProduct = NewHandle(std::move(session));
  return ERROR_SUCCESS;
}
