// Installer packages written for a test: a fresh folder of `.idt` table files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace testing_support {

// Tables are built in memory and written out as tab-separated files, one per table, into a folder
// that is deleted with its owner. The helper functions fill in the fixed columns, types and keys,
// so a test supplies only rows. Each row needs one cell per column, in column order.
struct IdtTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::string> types;
  std::vector<std::string> keys;
  std::vector<std::vector<std::string>> rows;
};

// Empty parts keep their place: {"TARGETDIR", "", "SourceDir"} gives two tabs in a row, so the
// later cells do not shift.
inline std::string JoinTabs(const std::vector<std::string>& parts) {
  std::string line;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line.append("\t");
    line.append(parts[i]);
  }
  return line;
}

inline IdtTable PropertyTable(const std::vector<std::vector<std::string>>& rows) {
  return {"Property", {"Property", "Value"}, {"s72", "l0"}, {"Property"}, rows};
}

// The default is a single root row with no parent, which the capital S in the second type permits:
// upper case marks a column that may be null.
inline IdtTable DirectoryTable(const std::vector<std::vector<std::string>>& rows = {
                                   {"TARGETDIR", "", "SourceDir"}}) {
  return {"Directory",
          {"Directory", "Directory_Parent", "DefaultDir"},
          {"s72", "S72", "l255"},
          {"Directory"},
          rows};
}

inline IdtTable DetectionTable(const std::vector<std::vector<std::string>>& rows) {
  return {"ZelNetSharedComponentsDetection",
          {"FxVersion", "RequiredVersion", "SharedComponentsDetectedProperty",
           "MajorVersionProperty", "MinorVersionProperty", "BuildVersionProperty"},
          {"s32", "s32", "S72", "S72", "S72", "S72"},
          {"FxVersion", "RequiredVersion"},
          rows};
}

class PackageFolder : public ScratchFolder {
 public:
  PackageFolder() : ScratchFolder("corvane-package") {}

  // Three lines come before the rows: columns, types, then the table name followed by its keys.
  // For the Property table the third line is "Property", a tab, "Property".
  void Add(const IdtTable& table) {
    std::vector<std::string> header = {table.name};
    header.insert(header.end(), table.keys.begin(), table.keys.end());
    std::string text = JoinTabs(table.columns);
    text.append("\r\n").append(JoinTabs(table.types)).append("\r\n");
    text.append(JoinTabs(header)).append("\r\n");
    for (const auto& row : table.rows) text.append(JoinTabs(row)).append("\r\n");
    WriteRaw(table.name + ".idt", text);
  }
  void WriteRaw(const std::string& file, const std::string& text) {
    // Binary mode writes the "\r\n" endings as given, and truncation replaces an earlier table of
    // the same name.
    std::ofstream out(path() + "/" + file, std::ios::binary | std::ios::trunc);
    out << text;
    EXPECT_TRUE(out.good()) << file;
  }
};

}  // namespace testing_support
