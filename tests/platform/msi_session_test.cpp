// The installer-session stand-in: package folders, properties and the buffer rules, records,
// views and temporary rows, the information log and handle counting.
#include <gtest/gtest.h>
#include <platform/msi.h>
#include <platform/installer_session_contents.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/file_text.h"
#include "support/package_folder.h"

namespace {

using testing_support::DirectoryTable;
using testing_support::IdtTable;
using testing_support::PackageFolder;
using testing_support::PropertyTable;
using testing_support::ReadAll;

// Every test ends with no handle left open on its thread.
class MsiSession : public ::testing::Test {
 protected:
  // Gives every test the same three tables. The Numbers rows run 2, 1, 3, so a view that sorted by
  // key would be noticed, and row 1 has nulls in both nullable columns.
  void SetUp() override {
    package_.Add(PropertyTable({{"ProductName", "Corvane"}, {"Mixed", "case"}}));
    package_.Add(DirectoryTable({{"TARGETDIR", "", "SourceDir"}, {"ProgramFilesFolder", "TARGETDIR", "."}}));
    package_.Add({"Numbers", {"Id", "Value", "Note"}, {"i2", "I4", "S20"}, {"Id"},
                  {{"2", "20", "two"}, {"1", "", ""}, {"3", "-30", "three"}}});
  }
  // Closes the session first, so the count from MsiCloseAllHandles covers only what the test
  // itself forgot. That call also closes any leftovers, which keeps one leak from failing the next
  // test.
  void TearDown() override {
    if (session_ != 0) {
      EXPECT_EQ(MsiCloseHandle(session_), ERROR_SUCCESS);
    }
    EXPECT_EQ(MsiCloseAllHandles(), 0u) << "a handle was left open";
  }
  // Keeps the handle in session_ for TearDown to close. Call it once per test: a second call would
  // overwrite the first handle, which would then be reported as left open.
  MSIHANDLE Open() {
    EXPECT_EQ(MsiOpenPackageA(package_.path().c_str(), &session_), ERROR_SUCCESS);
    return session_;
  }
  // Runs a query and returns its rows as text. It closes the view and records it creates, but the
  // database handle stays the caller's to close.
  std::vector<std::vector<std::string>> Fetch(MSIHANDLE database, const char* query) {
    std::vector<std::vector<std::string>> rows;
    MSIHANDLE view = 0;
    EXPECT_EQ(MsiDatabaseOpenViewA(database, query, &view), ERROR_SUCCESS) << query;
    EXPECT_EQ(MsiViewExecute(view, 0), ERROR_SUCCESS);
    MSIHANDLE record = 0;
    // Stops on any status but success, so the check after the loop that record came back as 0 is
    // what marks the normal end of the rows.
    while (MsiViewFetch(view, &record) == ERROR_SUCCESS) {
      std::vector<std::string> row;
      // Data fields count from 1; field 0 is not a column and is left out.
      for (UINT i = 1; i <= MsiRecordGetFieldCount(record); ++i) {
        // Values must fit in 63 characters plus the terminator; a longer one would fail the status
        // check below.
        char buffer[64];
        DWORD size = sizeof buffer;
        EXPECT_EQ(MsiRecordGetStringA(record, i, buffer, &size), ERROR_SUCCESS);
        row.push_back(buffer);
      }
      rows.push_back(row);
      MsiCloseHandle(record);
    }
    EXPECT_EQ(record, 0u);
    EXPECT_EQ(MsiViewClose(view), ERROR_SUCCESS);
    EXPECT_EQ(MsiCloseHandle(view), ERROR_SUCCESS);
    return rows;
  }

  PackageFolder package_;
  // Zero means there is nothing for TearDown to close, either because no package was opened or
  // because the test closed the session itself.
  MSIHANDLE session_ = 0;
};

TEST_F(MsiSession, PropertiesStartAsThePropertyTableAndNothingElse) {
  const MSIHANDLE session = Open();
  // Comparing whole maps catches extra properties as well as missing ones.
  const std::map<std::string, std::string> expected = {{"Mixed", "case"},
                                                       {"ProductName", "Corvane"}};
  EXPECT_EQ(cvplat::MsiSessionProperties(session), expected);
}

TEST_F(MsiSession, PropertyNamesAreCaseSensitiveAndEmptyValuesRemove) {
  const MSIHANDLE session = Open();
  // Adds a second property beside "Mixed" rather than changing it. The next two calls remove
  // ProductName with an empty value and Mixed with a null one, so only MIXED is left.
  EXPECT_EQ(MsiSetPropertyA(session, "MIXED", "upper"), ERROR_SUCCESS);
  EXPECT_EQ(MsiSetPropertyA(session, "ProductName", ""), ERROR_SUCCESS);
  EXPECT_EQ(MsiSetPropertyA(session, "Mixed", nullptr), ERROR_SUCCESS);
  const std::map<std::string, std::string> expected = {{"MIXED", "upper"}};
  EXPECT_EQ(cvplat::MsiSessionProperties(session), expected);
  // An empty name and a null name are both refused, but with different status codes.
  EXPECT_EQ(MsiSetPropertyA(session, "", "x"), ERROR_FUNCTION_FAILED);
  EXPECT_EQ(MsiSetPropertyA(session, nullptr, "x"), ERROR_INVALID_PARAMETER);
}

TEST_F(MsiSession, GetPropertyFollowsTheBufferRules) {
  const MSIHANDLE session = Open();
  struct Case {
    const char* name;
    DWORD size;  // buffer size in characters, terminator included
    UINT status;
    // The value's full length without the terminator, reported even when the text was cut.
    // "Corvane" in a buffer of 7 gives "Corvan" and a count of 7, so a caller needs count + 1
    // characters to retry.
    DWORD count;
    const char* text;
  };
  const Case cases[] = {
      {"ProductName", 8, ERROR_SUCCESS, 7, "Corvane"},
      {"ProductName", 100, ERROR_SUCCESS, 7, "Corvane"},
      {"ProductName", 7, ERROR_MORE_DATA, 7, "Corvan"},  // no room for the terminator
      {"ProductName", 1, ERROR_MORE_DATA, 7, ""},
      {"NotSet", 5, ERROR_SUCCESS, 0, ""},
      {"NotSet", 0, ERROR_MORE_DATA, 0, "untouched"},
      {"ProductName", 0, ERROR_MORE_DATA, 7, "untouched"},
  };
  for (const Case& c : cases) {
    // The starting text shows whether the call wrote anything: size 0 must leave it alone, while
    // size 1 must store just a terminator.
    char buffer[100] = "untouched";
    // Goes in as the buffer size and comes out as the value's length, so it has to be set again
    // before every call.
    DWORD count = c.size;
    EXPECT_EQ(MsiGetPropertyA(session, c.name, buffer, &count), c.status) << c.name << c.size;
    EXPECT_EQ(count, c.count) << c.name << c.size;
    EXPECT_STREQ(buffer, c.text) << c.name << c.size;
  }
  DWORD count = 0;
  // A null buffer asks only for the length and succeeds, whereas a real buffer of size 0 gives
  // ERROR_MORE_DATA.
  EXPECT_EQ(MsiGetPropertyA(session, "ProductName", nullptr, &count), ERROR_SUCCESS);
  EXPECT_EQ(count, 7u);
  char buffer[8];
  EXPECT_EQ(MsiGetPropertyA(session, "ProductName", buffer, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(MsiSession, HandlesOfTheWrongKindOrClosedAreRefused) {
  const MSIHANDLE session = Open();
  // A live handle of another kind, so the refusals below come from its type and not from its being
  // closed.
  const MSIHANDLE record = MsiCreateRecord(1);
  char buffer[8];
  DWORD count = sizeof buffer;
  EXPECT_EQ(MsiGetPropertyA(record, "ProductName", buffer, &count), ERROR_INVALID_HANDLE);
  EXPECT_EQ(MsiSetPropertyA(record, "A", "b"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(MsiRecordSetStringA(session, 0, "x"), ERROR_INVALID_HANDLE);
  // Calls that do not return a status report a bad handle in their own way: 0 in place of a handle
  // here, and -1 from MsiProcessMessage.
  EXPECT_EQ(MsiGetActiveDatabase(record), 0u);
  EXPECT_EQ(MsiProcessMessage(record, INSTALLMESSAGE_INFO, record), -1);
  EXPECT_EQ(MsiCloseHandle(record), ERROR_SUCCESS);
  // The second close must be refused, and the closed handle must not work for setting a field
  // either.
  EXPECT_EQ(MsiCloseHandle(record), ERROR_INVALID_HANDLE);
  EXPECT_EQ(MsiRecordSetStringA(record, 0, "x"), ERROR_INVALID_HANDLE);
  // Closing the zero handle counts as success, unlike closing a handle that was open once.
  EXPECT_EQ(MsiCloseHandle(0), ERROR_SUCCESS);
}

TEST_F(MsiSession, RecordFieldsRunFromZeroToTheCountAndEmptyIsNull) {
  // A count of 2 gives fields 0, 1 and 2, so index 3 is the first one out of range for both
  // setting and getting.
  const MSIHANDLE record = MsiCreateRecord(2);
  EXPECT_EQ(MsiRecordGetFieldCount(record), 2u);
  EXPECT_EQ(MsiRecordSetStringA(record, 2, "two"), ERROR_SUCCESS);
  EXPECT_EQ(MsiRecordSetStringA(record, 3, "three"), ERROR_INVALID_PARAMETER);
  char buffer[4];
  DWORD count = sizeof buffer;
  EXPECT_EQ(MsiRecordGetStringA(record, 2, buffer, &count), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "two");
  // One character too few for "two" and its terminator: the text is cut to "tw" while the count
  // still reports the full 3.
  count = 3;
  EXPECT_EQ(MsiRecordGetStringA(record, 2, buffer, &count), ERROR_MORE_DATA);
  EXPECT_EQ(count, 3u);
  EXPECT_STREQ(buffer, "tw");
  count = sizeof buffer;
  // Field 1 was never set, and reading it succeeds with length 0 instead of failing.
  EXPECT_EQ(MsiRecordGetStringA(record, 1, buffer, &count), ERROR_SUCCESS);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(MsiRecordGetStringA(record, 3, buffer, &count), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MsiCloseHandle(record), ERROR_SUCCESS);
}

TEST_F(MsiSession, OnlyTheTwoSelectFormsAreUnderstood) {
  // The session stays reachable through session_, but the database handle is separate and must be
  // closed before TearDown counts what is left.
  const MSIHANDLE database = MsiGetActiveDatabase(Open());
  // Keywords may be in either case, spacing is free and the table name may stand in backquotes.
  // The name itself is case-sensitive, as the refused query on "numbers" shows.
  const char* accepted[] = {"SELECT * FROM Numbers", "select distinct * from `Numbers`",
                            "  SELECT   *   FROM   Directory  "};
  for (const char* query : accepted) {
    MSIHANDLE view = 0;
    EXPECT_EQ(MsiDatabaseOpenViewA(database, query, &view), ERROR_SUCCESS) << query;
    EXPECT_EQ(MsiCloseHandle(view), ERROR_SUCCESS);
  }
  const char* refused[] = {"SELECT Id FROM Numbers",
                           "SELECT * FROM Numbers WHERE Id = 1",
                           "SELECT * FROM Numbers, Directory",
                           "DELETE FROM Numbers",
                           "SELECT * FROM",
                           "",
                           "SELECT * FROM Missing",
                           "SELECT * FROM numbers"};
  for (const char* query : refused) {
    // Starts non-zero so that the check for 0 proves a refused query clears the output handle.
    MSIHANDLE view = 99;
    EXPECT_EQ(MsiDatabaseOpenViewA(database, query, &view), ERROR_BAD_QUERY_SYNTAX) << query;
    EXPECT_EQ(view, 0u);
  }
  EXPECT_EQ(MsiCloseHandle(database), ERROR_SUCCESS);
}

TEST_F(MsiSession, ViewsFetchRowsInPackageOrderAfterExecuting) {
  const MSIHANDLE database = MsiGetActiveDatabase(Open());
  MSIHANDLE view = 0;
  ASSERT_EQ(MsiDatabaseOpenViewA(database, "SELECT * FROM Numbers", &view), ERROR_SUCCESS);
  MSIHANDLE record = 0;
  // Opening a view does not run it; fetching before MsiViewExecute is an error, not an empty
  // result.
  EXPECT_EQ(MsiViewFetch(view, &record), ERROR_FUNCTION_FAILED);
  EXPECT_EQ(MsiCloseHandle(view), ERROR_SUCCESS);
  const std::vector<std::vector<std::string>> expected = {
      {"2", "20", "two"}, {"1", "", ""}, {"3", "-30", "three"}};
  EXPECT_EQ(Fetch(database, "SELECT * FROM Numbers"), expected);
  // No two rows are equal, so DISTINCT has nothing to drop and must also keep the package order.
  EXPECT_EQ(Fetch(database, "SELECT DISTINCT * FROM Numbers"), expected);
  EXPECT_EQ(MsiCloseHandle(database), ERROR_SUCCESS);
}

TEST_F(MsiSession, TemporaryRowsJoinTheTableInMemoryOnly) {
  const MSIHANDLE session = Open();
  const MSIHANDLE database = MsiGetActiveDatabase(session);
  // Taken before any insert, to compare with the file on disk at the end.
  const std::string before = ReadAll(package_.path() + "/Directory.idt");
  MSIHANDLE view = 0;
  ASSERT_EQ(MsiDatabaseOpenViewA(database, "SELECT * FROM Directory", &view), ERROR_SUCCESS);
  // Takes the status before closing the record, so each attempt leaves no handle behind whether
  // the insert worked or not.
  const auto insert = [&](const char* a, const char* b, const char* c) {
    const MSIHANDLE record = MsiCreateRecord(3);
    MsiRecordSetStringA(record, 1, a);
    MsiRecordSetStringA(record, 2, b);
    MsiRecordSetStringA(record, 3, c);
    const UINT status = MsiViewModify(view, MSIMODIFY_INSERT_TEMPORARY, record);
    MsiCloseHandle(record);
    return status;
  };
  // Only this first insert may succeed. The second repeats its key, the third clashes with a key
  // from the package itself, and the fourth leaves a required column empty.
  EXPECT_EQ(insert("NEWDIR", "TARGETDIR", "."), ERROR_SUCCESS);
  EXPECT_EQ(insert("NEWDIR", "TARGETDIR", "other"), ERROR_FUNCTION_FAILED);  // key taken
  EXPECT_EQ(insert("TARGETDIR", "", "x"), ERROR_FUNCTION_FAILED);
  EXPECT_EQ(insert("NODEFAULT", "TARGETDIR", ""), ERROR_FUNCTION_FAILED);  // not nullable
  // Field 2 stays unset, which is allowed as TARGETDIR has no parent either. The row would
  // therefore be acceptable, and the refusal comes from asking for a permanent insert.
  const MSIHANDLE record = MsiCreateRecord(3);
  MsiRecordSetStringA(record, 1, "PLAIN");
  MsiRecordSetStringA(record, 3, ".");
  EXPECT_EQ(MsiViewModify(view, MSIMODIFY_INSERT, record), ERROR_FUNCTION_FAILED);
  EXPECT_EQ(MsiCloseHandle(record), ERROR_SUCCESS);
  EXPECT_EQ(MsiCloseHandle(view), ERROR_SUCCESS);

  // The new row comes after the packaged ones, and a view opened later on the same database sees
  // it.
  const std::vector<std::vector<std::string>> expected = {{"TARGETDIR", "", "SourceDir"},
                                                          {"ProgramFilesFolder", "TARGETDIR", "."},
                                                          {"NEWDIR", "TARGETDIR", "."}};
  EXPECT_EQ(Fetch(database, "SELECT * FROM Directory"), expected);
  // Lists the one row that was accepted; refused inserts and rows from the package do not appear.
  const std::vector<cvplat::MsiTemporaryRow> rows = cvplat::MsiSessionTemporaryRows(session);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].table, "Directory");
  EXPECT_EQ(rows[0].fields, (std::vector<std::optional<std::string>>{"NEWDIR", "TARGETDIR", "."}));
  EXPECT_EQ(ReadAll(package_.path() + "/Directory.idt"), before);
  EXPECT_EQ(MsiCloseHandle(database), ERROR_SUCCESS);
}

TEST(MsiPackage, MalformedTablesFailTheWholePackage) {
  struct Case {
    const char* what;
    const char* text;
  };
  // Each text has three header lines, split by tabs: column names, column types, then the table
  // name followed by its key columns. Data rows come after. A lower-case type letter forbids nulls
  // and a capital one allows them, which is why the empty field under s72 is an error.
  const Case cases[] = {
      {"type count differs", "A\tB\ns72\nT\tA\nx\ty\n"},
      {"unknown type", "A\ns72x\nT\tA\n"},
      {"key is no column", "A\ns72\nT\tB\n"},
      {"no key", "A\ns72\nT\n"},
      {"null in a column that takes none", "A\tB\ns72\ts72\nT\tA\nx\t\n"},
      {"integer column with text", "A\tB\ns72\ti2\nT\tA\nx\ty\n"},
      {"duplicate key", "A\tB\ns72\tS72\nT\tA\nx\t1\nx\t2\n"},
      {"more fields than columns", "A\ns72\nT\tA\nx\ty\n"},
      {"header cut short", "A\ns72\n"},
  };
  for (const Case& c : cases) {
    PackageFolder package;
    package.WriteRaw("T.idt", c.text);
    // Starts non-zero so the check below shows that a failed open resets the handle to 0.
    MSIHANDLE session = 77;
    EXPECT_EQ(MsiOpenPackageA(package.path().c_str(), &session), ERROR_INSTALL_PACKAGE_INVALID)
        << c.what;
    EXPECT_EQ(session, 0u) << c.what;
  }
  // Each file is valid alone; the package fails because both define table T, whatever the files
  // are called.
  PackageFolder twice;
  twice.WriteRaw("One.idt", "A\ns72\nT\tA\n");
  twice.WriteRaw("Two.idt", "A\ns72\nT\tA\n");
  MSIHANDLE session = 0;
  EXPECT_EQ(MsiOpenPackageA(twice.path().c_str(), &session), ERROR_INSTALL_PACKAGE_INVALID);
  // A folder that is not there gets its own status, distinct from one whose tables are malformed.
  EXPECT_EQ(MsiOpenPackageA("/nonexistent/package", &session), ERROR_INSTALL_PACKAGE_OPEN_FAILED);
  EXPECT_EQ(MsiOpenPackageA(nullptr, &session), ERROR_INVALID_PARAMETER);
  // None of the failed opens may leave a handle behind.
  EXPECT_EQ(MsiCloseAllHandles(), 0u);
}

TEST(MsiPackage, AFolderWithoutTablesIsAnEmptyPackage) {
  PackageFolder package;
  package.WriteRaw("notes.txt", "not a table");
  MSIHANDLE session = 0;
  ASSERT_EQ(MsiOpenPackageA(package.path().c_str(), &session), ERROR_SUCCESS);
  EXPECT_TRUE(cvplat::MsiSessionProperties(session).empty());
  const MSIHANDLE database = MsiGetActiveDatabase(session);
  MSIHANDLE view = 0;
  EXPECT_EQ(MsiDatabaseOpenViewA(database, "SELECT * FROM Directory", &view),
            ERROR_BAD_QUERY_SYNTAX);
  // The session and the database make two; the refused view adds nothing. Closing everything at
  // once is enough here because this test does not use the fixture.
  EXPECT_EQ(MsiCloseAllHandles(), 2u);
}

TEST_F(MsiSession, InformationMessagesAreLoggedOneALineWithPlaceholdersFilled) {
  const MSIHANDLE session = Open();
  PackageFolder scratch;
  const std::string log = scratch.path() + "/install.log";
  {
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // logging starts. Opening the log without the append attribute must then wipe it.
    std::ofstream(log) << "from an earlier run\n";
  }
  // The first entry becomes field 0, the template, and the rest become fields 1 onwards. The list
  // must not be empty, as size() - 1 would wrap to a huge field count.
  const auto send = [&](INSTALLMESSAGE kind, std::vector<const char*> fields) {
    const MSIHANDLE record = MsiCreateRecord(static_cast<UINT>(fields.size() - 1));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      MsiRecordSetStringA(record, static_cast<UINT>(i), fields[i]);
    }
    EXPECT_EQ(MsiProcessMessage(session, kind, record), 0);
    MsiCloseHandle(record);
  };
  send(INSTALLMESSAGE_INFO, {"before logging"});
  ASSERT_EQ(MsiEnableLogA(INSTALLLOGMODE_INFO, log.c_str(), 0), ERROR_SUCCESS);
  send(INSTALLMESSAGE_INFO, {"ZelPaths: plain text"});
  // [2] and [1] become "two" and "one". [3] is beyond the last field and becomes nothing, which
  // leaves two spaces in a row, while [x], [] and the unclosed [12 stay as written.
  send(INSTALLMESSAGE_INFO, {"[2] and [1], [3] [x] [] [12", "one", "two"});
  send(INSTALLMESSAGE_WARNING, {"a warning is not an information message"});
  // With no template, the fields that are set are listed as "number: value", so the null field 2
  // is skipped and the line reads "1: first 3: third".
  send(INSTALLMESSAGE_INFO, {nullptr, "first", nullptr, "third"});
  // Turns logging off, so the next message must not reach the file read below.
  ASSERT_EQ(MsiEnableLogA(0, nullptr, 0), ERROR_SUCCESS);
  send(INSTALLMESSAGE_INFO, {"after logging"});
  EXPECT_EQ(ReadAll(log),
            "ZelPaths: plain text\n"
            "two and one,  [x] [] [12\n"
            "1: first 3: third\n");

  // With the append attribute the three earlier lines stay and the new one follows them.
  ASSERT_EQ(MsiEnableLogA(INSTALLLOGMODE_INFO, log.c_str(), INSTALLLOGATTRIBUTES_APPEND),
            ERROR_SUCCESS);
  send(INSTALLMESSAGE_INFO, {"appended"});
  ASSERT_EQ(MsiEnableLogA(0, nullptr, 0), ERROR_SUCCESS);
  EXPECT_EQ(ReadAll(log), "ZelPaths: plain text\ntwo and one,  [x] [] [12\n1: first 3: third\nappended\n");
  EXPECT_EQ(MsiEnableLogA(INSTALLLOGMODE_INFO, "/nonexistent/folder/log", 0),
            ERROR_INVALID_PARAMETER);
}

TEST_F(MsiSession, CloseAllCountsOnlyTheCallingThreadsHandles) {
  const MSIHANDLE session = Open();
  const MSIHANDLE database = MsiGetActiveDatabase(session);
  // The handle is dropped on purpose of the count: this open record is the third one expected at
  // the end.
  MsiCreateRecord(0);
  MSIHANDLE theirs = 0;
  UINT theirCount = 0;
  // Handles belong to the thread that made them, so this thread must count its own two records and
  // not the three open in the main thread.
  std::thread other([&] {
    theirs = MsiCreateRecord(1);
    MsiCreateRecord(1);
    theirCount = MsiCloseAllHandles();
  });
  // The join must come before theirs and theirCount are read, since the other thread writes both.
  other.join();
  EXPECT_EQ(theirCount, 2u);
  // The other thread already closed this record, so the count comes back as -1, the value for an
  // invalid handle.
  EXPECT_EQ(MsiRecordGetFieldCount(theirs), static_cast<UINT>(-1));
  EXPECT_NE(database, 0u);
  // Still three, which shows that the other thread's call left this thread's handles open.
  EXPECT_EQ(MsiCloseAllHandles(), 3u);  // session, database and record
  // The session is already closed; without this, TearDown would close it again and fail on an
  // invalid handle.
  session_ = 0;
}

}  // namespace
