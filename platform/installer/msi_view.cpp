// Views over the package's tables. Only the two query forms installer actions here need are
// understood; anything else is a syntax error rather than a guess at what was meant.
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <sstream>

#include "msi_objects.h"

using namespace cvplat::msi_detail;

namespace {

struct Query {
  std::string table;
  bool distinct = false;
};

// The keyword must be given in upper case, since only the word is folded. The final length test
// refuses longer words: "SELECTED" matches six letters but has eight.
bool IsKeyword(const std::string& word, const char* keyword) {
  std::size_t i = 0;
  for (; keyword[i] != '\0'; ++i) {
    if (i >= word.size() || std::toupper(static_cast<unsigned char>(word[i])) != keyword[i]) {
      return false;
    }
  }
  return i == word.size();
}

bool IsIdentifier(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    // The cast is needed because isalnum is undefined for negative char values. Back quotes are
    // not accepted here, so ParseQuery has to strip them first.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
  }
  return true;
}

// SELECT [DISTINCT] * FROM Table, with the table name optionally in back quotes.
bool ParseQuery(const char* text, Query* query) {
  // Tokens are split at white space only, so "SELECT *FROM T" is refused: "*FROM" arrives as one
  // word.
  std::istringstream words(text);
  std::vector<std::string> tokens;
  for (std::string word; words >> word;) tokens.push_back(word);
  std::size_t at = 0;
  // Past the end this gives an empty word without advancing; that matches no keyword and is no
  // identifier, so a query cut short fails in the ordinary checks.
  const auto next = [&]() -> std::string { return at < tokens.size() ? tokens[at++] : ""; };
  if (!IsKeyword(next(), "SELECT")) return false;
  std::string word = next();
  if (IsKeyword(word, "DISTINCT")) {
    query->distinct = true;
    word = next();
  }
  if (word != "*" || !IsKeyword(next(), "FROM")) return false;
  std::string name = next();
  // The length test keeps a lone back quote from counting as both the opening and the closing one.
  if (name.size() >= 2 && name.front() == '`' && name.back() == '`') {
    name = name.substr(1, name.size() - 2);
  }
  // Words left over, such as a WHERE clause, make the query fail instead of being ignored.
  if (!IsIdentifier(name) || at != tokens.size()) return false;
  query->table = name;
  return true;
}

// The record's fields 1..n as a row of the table; false when it does not fit the columns.
bool RowFromRecord(const Table& table, const Record& record, Row* row) {
  // Field 0 belongs to no column, hence the subtraction. A shorter record is accepted: with three
  // columns and two counted fields, the third column becomes null and must be nullable.
  if (record.fields.size() - 1 > table.columns.size()) return false;
  row->assign(table.columns.size(), std::nullopt);
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& column = table.columns[i];
    if (i + 1 < record.fields.size()) (*row)[i] = record.fields[i + 1];
    const Field& value = (*row)[i];
    if (!value) {
      if (!column.nullable) return false;
      continue;
    }
    if (column.kind == 'i') {
      try {
        std::size_t used = 0;
        // stol stops at the first character it cannot use, so comparing used with the length
        // refuses "12abc". The range test matters where long is wider than 32 bits. The number is
        // then stored in plain form, "007" becoming "7", so equal numbers compare as equal texts.
        // Both exceptions stol throws derive from logic_error.
        const long number = std::stol(*value, &used);
        if (used != value->size() || number < INT32_MIN || number > INT32_MAX) return false;
        (*row)[i] = std::to_string(number);
      } catch (const std::logic_error&) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

MSIHANDLE MsiGetActiveDatabase(MSIHANDLE hInstall) {
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<Session> session = Find<Session>(hInstall);
  // The handle shares the session's database and does not copy it, so rows inserted through it
  // show up in MsiSessionTemporaryRows.
  return session ? NewHandle(session->database) : 0;
}

UINT MsiDatabaseOpenViewA(MSIHANDLE hDatabase, LPCSTR szQuery, MSIHANDLE* phView) {
  if (szQuery == nullptr || phView == nullptr) return ERROR_INVALID_PARAMETER;
  *phView = 0;
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<Database> database = Find<Database>(hDatabase);
  if (!database) return ERROR_INVALID_HANDLE;
  Query query;
  if (!ParseQuery(szQuery, &query)) return ERROR_BAD_QUERY_SYNTAX;
  // An unknown table is reported when the query is prepared, as the platform does.
  if (database->tables.count(query.table) == 0) return ERROR_BAD_QUERY_SYNTAX;
  auto view = std::make_shared<View>();
  // The view shares ownership of the database, so it does not depend on the caller's database
  // handle staying open.
  view->database = database;
  view->table = query.table;
  view->distinct = query.distinct;
  *phView = NewHandle(std::move(view));
  return ERROR_SUCCESS;
}

UINT MsiViewExecute(MSIHANDLE hView, MSIHANDLE hRecord) {
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<View> view = Find<View>(hView);
  if (!view) return ERROR_INVALID_HANDLE;
  // The record is checked but its fields are not read, as the accepted query forms have no
  // parameters.
  if (hRecord != 0 && !Find<Record>(hRecord)) return ERROR_INVALID_HANDLE;
  const auto table = view->database->tables.find(view->table);
  if (table == view->database->tables.end()) return ERROR_FUNCTION_FAILED;
  // The result is a copy of the rows at this moment. Rows added later by MsiViewModify appear only
  // after another execute, which also restarts fetching at the first row.
  view->result.clear();
  for (const auto* rows : {&table->second.rows, &table->second.temporaryRows}) {
    for (const Row& row : *rows) {
      bool duplicate = false;
      if (view->distinct) {
        // Whole rows are compared with those already taken, so the first occurrence stays; a
        // stored row therefore wins over an equal temporary one.
        for (const Row& taken : view->result) duplicate = duplicate || taken == row;
      }
      if (!duplicate) view->result.push_back(row);
    }
  }
  view->next = 0;
  view->executed = true;
  return ERROR_SUCCESS;
}

UINT MsiViewFetch(MSIHANDLE hView, MSIHANDLE* phRecord) {
  if (phRecord == nullptr) return ERROR_INVALID_PARAMETER;
  *phRecord = 0;
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<View> view = Find<View>(hView);
  if (!view) return ERROR_INVALID_HANDLE;
  // A view not executed, or closed since, is an error here, while one that has run out of rows
  // answers ERROR_NO_MORE_ITEMS.
  if (!view->executed) return ERROR_FUNCTION_FAILED;
  if (view->next >= view->result.size()) return ERROR_NO_MORE_ITEMS;
  auto record = std::make_shared<Record>();
  // Null placeholder for field 0, so that column i lands in field i + 1, the layout RowFromRecord
  // reads.
  record->fields.push_back(std::nullopt);
  const Row& row = view->result[view->next++];
  record->fields.insert(record->fields.end(), row.begin(), row.end());
  *phRecord = NewHandle(std::move(record));
  return ERROR_SUCCESS;
}

UINT MsiViewModify(MSIHANDLE hView, MSIMODIFY eModifyMode, MSIHANDLE hRecord) {
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<View> view = Find<View>(hView);
  const std::shared_ptr<Record> record = Find<Record>(hRecord);
  if (!view || !record) return ERROR_INVALID_HANDLE;
  if (eModifyMode != MSIMODIFY_INSERT_TEMPORARY) return ERROR_FUNCTION_FAILED;
  Table& table = view->database->tables.at(view->table);
  Row row;
  // HasKey runs only on a row that fits the columns and has its integers already in plain form.
  if (!RowFromRecord(table, *record, &row) || table.HasKey(row)) return ERROR_FUNCTION_FAILED;
  // These two additions belong together: MsiSessionTemporaryRows uses each entry of temporaryOrder
  // to step through the table's temporaryRows, and at() throws if an entry has no row.
  table.temporaryRows.push_back(std::move(row));
  view->database->temporaryOrder.push_back(table.name);
  return ERROR_SUCCESS;
}

UINT MsiViewClose(MSIHANDLE hView) {
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<View> view = Find<View>(hView);
  if (!view) return ERROR_INVALID_HANDLE;
  // Closing resets the view but leaves its handle usable, so it can be executed again.
  view->executed = false;
  view->result.clear();
  view->next = 0;
  return ERROR_SUCCESS;
}
