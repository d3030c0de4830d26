// check (and validate after it) on hand-edited store files: what the store accepts but its author
// almost certainly did not mean, each warning with the line where the file has it.
#include "tools/station_fixture.h"

namespace cli_testing {
namespace {

// A small bound station, one element a line where a warning may point: a module with a Required
// setting and the physical name Channel (101..120), an instrument, a driver session bound to both
// whose virtual name Scan maps 1..8 to Channel101..108, and the logical name DMM1.
constexpr const char* kCleanStore = R"(<ZelConfigStore>
<PublishedAPIs/>
<SoftwareModules>
<ZelSoftwareModule id="p1">
<Name>M</Name>
<DataComponents>
<ZelInteger id="p2"><Name>Timeout</Name><UsedInSession>Required</UsedInSession><Value>1</Value></ZelInteger>
</DataComponents>
<PhysicalNames>
<ZelPhysicalName id="p3"><Name>Channel</Name><RCName>Channel</RCName>
<PhysicalRanges>
<ZelPhysicalRange id="p4"><Name>Bank</Name><Max>120</Max><Min>101</Min></ZelPhysicalRange>
</PhysicalRanges>
</ZelPhysicalName>
</PhysicalNames>
</ZelSoftwareModule>
</SoftwareModules>
<HardwareAssets>
<ZelHardwareAsset id="p5"><Name>A</Name><IOResourceDescriptor>GPIB0::22::INSTR</IOResourceDescriptor></ZelHardwareAsset>
</HardwareAssets>
<DriverSessions>
<ZelDriverSession id="p6"><Name>S</Name>
<DataComponents>
<ZelInteger id="p7"><Name>Timeout</Name><UsedInSession>Required</UsedInSession><Value>1</Value></ZelInteger>
</DataComponents>
<ZelHardwareAsset idref="p5"/>
<ZelSoftwareModuleRef idref="p1"/>
<VirtualNames>
<ZelVirtualName id="p8"><Name>Scan</Name><MapTo>Channel</MapTo>
<VirtualRanges>
<ZelVirtualRange id="p9"><Name>Bank</Name><Max>8</Max><Min>1</Min><StartingPhysicalIndex>101</StartingPhysicalIndex></ZelVirtualRange>
</VirtualRanges>
</ZelVirtualName>
</VirtualNames>
</ZelDriverSession>
</DriverSessions>
<Sessions/>
<LogicalNames>
<ZelLogicalName id="p10"><Name>DMM1</Name><ZelDriverSession idref="p6"/></ZelLogicalName>
</LogicalNames>
</ZelConfigStore>
)";

// The clean store with one hand edit: the first occurrence of find replaced.
std::string Edited(const std::string& find, const std::string& replacement) {
  // Each call starts from a new copy of the clean store, so edits never add up: a store from here
  // differs from the clean one in a single place.
  std::string text = kCleanStore;
  // Only the first occurrence counts, so find has to be unambiguous. "</DataComponents>" closes a
  // list in the module and another in the session; followed by a line break and "<PhysicalNames>"
  // it can only be the module's.
  const std::size_t at = text.find(find);
  EXPECT_NE(at, std::string::npos) << find;
  // EXPECT_NE does not end the function, and std::string::replace throws std::out_of_range for a
  // position past the end. A text that is not found is therefore reported, and the store comes
  // back unedited.
  if (at != std::string::npos) text.replace(at, find.size(), replacement);
  return text;
}

// An edited store with the single warning it must draw. The name only labels failures; path and
// kind are compared in the JSON form, while line and message are compared in both forms.
struct HandEdit {
  const char* name;
  std::string store;
  long line;
  std::string path, kind, message;
};

// The list is built on the first call, which happens inside a running test, so a search that fails
// in Edited counts as a failure of that test. Later callers share the same list.
const std::vector<HandEdit>& HandEdits() {
  // The duplicate id has to stay first: three tests take it with front(), and two of them rely on
  // its line or kind. For the mapped ranges, the physical end is StartingPhysicalIndex + Max -
  // Min. Starting at 115 gives 115 + 8 - 1 = 122, past 120. With the largest Max it is 101 +
  // 2147483647 - 1 = 2147483747, which would wrap to -2147483549 in 32 bits.
  static const std::vector<HandEdit> edits = {
      // A copied instrument that kept its id: the session's reference now reaches the copy.
      {"DuplicateId",
       Edited("</HardwareAssets>",
              "<ZelHardwareAsset id=\"p5\"><Name>B</Name><IOResourceDescriptor>GPIB0::9::INSTR</IOResourceDescriptor>"
              "</ZelHardwareAsset>\n</HardwareAssets>"),
       20, "HardwareAssets/B", "duplicateId",
       "the id \"p5\" is defined again here (ZelHardwareAsset \"B\") after line 19 (ZelHardwareAsset \"A\"); "
       "references after this line reach this second definition: give one of them an unused id"},
      {"InvertedPhysicalRange",
       Edited("</PhysicalRanges>",
              "<ZelPhysicalRange id=\"p20\"><Name>Rear</Name><Max>3</Max><Min>9</Min></ZelPhysicalRange>\n"
              "</PhysicalRanges>"),
       13, "SoftwareModules/M/PhysicalNames/Channel/PhysicalRanges/Rear", "invertedRange",
       "physical range \"Rear\" has Min 9 above Max 3, so it holds no index: swap Min and Max"},
      {"InvertedVirtualRange", Edited("<Max>8</Max><Min>1</Min>", "<Max>3</Max><Min>9</Min>"), 31,
       "DriverSessions/S/VirtualNames/Scan/VirtualRanges/Bank", "invertedRange",
       "virtual range \"Bank\" has Min 9 above Max 3, so it holds no index: swap Min and Max"},
      {"OverlappingPhysicalRanges",
       Edited("</PhysicalRanges>",
              "<ZelPhysicalRange id=\"p20\"><Name>Rear</Name><Max>130</Max><Min>110</Min></ZelPhysicalRange>\n"
              "</PhysicalRanges>"),
       13, "SoftwareModules/M/PhysicalNames/Channel/PhysicalRanges/Rear", "overlappingRanges",
       "physical range \"Rear\" (110..130) overlaps \"Bank\" (101..120, line 12) of the physical name \"Channel\": "
       "make the ranges of one physical name disjoint"},
      {"DanglingMapTo", Edited("<MapTo>Channel</MapTo>", "<MapTo>Chanel</MapTo>"), 29,
       "DriverSessions/S/VirtualNames/Scan", "danglingMapTo",
       "the virtual name \"Scan\" maps to \"Chanel\", which is no physical name of the software module \"M\": set "
       "MapTo to one of Channel"},
      {"RangeOutsidePhysical",
       Edited("<StartingPhysicalIndex>101</StartingPhysicalIndex>", "<StartingPhysicalIndex>115</StartingPhysicalIndex>"),
       31, "DriverSessions/S/VirtualNames/Scan/VirtualRanges/Bank", "rangeOutsidePhysical",
       "the virtual range \"Bank\" maps Scan1..8 to Channel115..122, outside every range of the physical name "
       "\"Channel\" (101..120): change StartingPhysicalIndex, Min or Max"},
      // Worked out in 64 bits: the end lies past what a 32-bit index holds.
      {"RangePastTheLargestIndex", Edited("<Max>8</Max>", "<Max>2147483647</Max>"), 31,
       "DriverSessions/S/VirtualNames/Scan/VirtualRanges/Bank", "rangeOutsidePhysical",
       "the virtual range \"Bank\" maps Scan1..2147483647 to Channel101..2147483747, outside every range of the "
       "physical name \"Channel\" (101..120): change StartingPhysicalIndex, Min or Max"},
      {"SessionWithoutModule", Edited("<ZelSoftwareModuleRef idref=\"p1\"/>", ""), 22, "DriverSessions/S",
       "sessionWithoutModule",
       "the session \"S\" is bound to no software module: bind one with \"corvane bind S --module MODULE\""},
      {"SessionWithoutAsset", Edited("<ZelHardwareAsset idref=\"p5\"/>", ""), 22, "DriverSessions/S",
       "sessionWithoutAsset",
       "the session \"S\" refers to no hardware asset: bind one with \"corvane bind S --asset ASSET\""},
      {"LogicalNameWithoutSession", Edited("<ZelDriverSession idref=\"p6\"/>", ""), 39, "LogicalNames/DMM1",
       "logicalNameWithoutSession",
       "the logical name \"DMM1\" refers to no session: point it at a session with \"corvane set LogicalNames/DMM1 "
       "Session SESSION\""},
      {"RequiredMembersOfAnotherStructure",
       Edited("</DataComponents>\n<PhysicalNames>",
              "<ZelStructure id=\"p20\"><Name>Trigger</Name><DataComponents><ZelInteger id=\"p21\"><Name>Delay</Name>"
              "<UsedInSession>Required</UsedInSession></ZelInteger></DataComponents></ZelStructure>\n"
              "</DataComponents>\n<PhysicalNames>"),
       8, "SoftwareModules/M/DataComponents/Trigger", "unreachableRequiredSettings",
       "the structure \"Trigger\" of the software module \"M\" has Required members (Delay) that never reach a "
       "session: binding copies only top-level settings and the members of a top-level structure named exactly "
       "\"Configurable Initial Settings\"; move them there"},
      // The name must match exactly; in another letter case the structure stays in the module.
      {"RequiredMembersOfAMisspelledStructure",
       Edited("</DataComponents>\n<PhysicalNames>",
              "<ZelStructure id=\"p20\"><Name>Configurable initial settings</Name><DataComponents>"
              "<ZelReal id=\"p21\"><Name>Range</Name><UsedInSession>required</UsedInSession></ZelReal>"
              "</DataComponents></ZelStructure>\n</DataComponents>\n<PhysicalNames>"),
       8, "SoftwareModules/M/DataComponents/Configurable initial settings", "unreachableRequiredSettings",
       "the structure \"Configurable initial settings\" of the software module \"M\" has Required members (Range) "
       "that never reach a session: binding copies only top-level settings and the members of a top-level structure "
       "named exactly \"Configurable Initial Settings\"; move them there"},
      {"SettingAddedAfterBinding",
       Edited("</DataComponents>\n<PhysicalNames>",
              "<ZelString id=\"p20\"><Name>Mode</Name><UsedInSession>Required</UsedInSession></ZelString>\n"
              "</DataComponents>\n<PhysicalNames>"),
       23, "DriverSessions/S", "staleBinding",
       "the session \"S\" lacks Required settings of its software module \"M\" (Mode), added to the module after the "
       "session was bound: bind it again with \"corvane bind S --module M\""},
      {"ConfigurableSettingAddedAfterBinding",
       Edited("</DataComponents>\n<PhysicalNames>",
              "<ZelStructure id=\"p20\"><Name>Configurable Initial Settings</Name><DataComponents>"
              "<ZelReal id=\"p21\"><Name>Range</Name><UsedInSession>Required</UsedInSession></ZelReal>"
              "</DataComponents></ZelStructure>\n</DataComponents>\n<PhysicalNames>"),
       23, "DriverSessions/S", "staleBinding",
       "the session \"S\" lacks Required settings of its software module \"M\" (Configurable Initial Settings/Range), "
       "added to the module after the session was bound: bind it again with \"corvane bind S --module M\""},
  };
  return edits;
}

class CheckTest : public CliTest {
 protected:
  void SetUp() override { Init(); }

  // Returns the path in the form the command line takes, which is also how each text warning
  // begins. A second call with the same name overwrites the first file, so a test that needs two
  // stores at once must name one of them.
  std::string Written(const std::string& text, const char* name = "edited.xml") {
    const std::string file = (Folder() / name).string();
    WriteAll(file, text);
    return file;
  }
};

TEST_F(CheckTest, EachHandEditIsWarnedOfAtItsLine) {
  for (const HandEdit& edit : HandEdits()) {
    SCOPED_TRACE(edit.name);
    const std::string file = Written(edit.store);
    // The whole output is compared, so an edit that draws a second warning fails too. An inverted
    // range must not also be reported as outside the physical name, and a session without a module
    // must not bring a danglingMapTo for Scan.
    EXPECT_EQ(Succeed({"check", file}).out,
              file + ":" + std::to_string(edit.line) + ": warning: " + edit.message + "\n");
    // Json::array keeps the outer level an array even with one element; the inner braces, being
    // key and value pairs, become the object for that one warning. The file name appears only in
    // the text form.
    const Json expected = Json::array({{{"line", edit.line}, {"path", edit.path}, {"kind", edit.kind},
                                        {"message", edit.message}}});
    EXPECT_EQ(ParsedOutput(Succeed({"check", "--json", file})), expected);
  }
}

// validate no longer calls such a store plainly valid.
TEST_F(CheckTest, ValidateTellsTheWarningsAfterTheRead) {
  const HandEdit& duplicate = HandEdits().front();
  const std::string file = Written(duplicate.store);
  EXPECT_EQ(Succeed({"validate", file}).out,
            file + ":20: warning: " + duplicate.message + "\nvalid, with 1 warning\n");
  // This supports the table of edits as well: the unedited store draws no warning, so what check
  // prints for an entry comes from its edit.
  EXPECT_EQ(Succeed({"validate", Written(kCleanStore, "clean.xml")}).out, "valid\n");
}

TEST_F(CheckTest, ExitStatusIsOneForWarningsOnlyWhenStrict) {
  const std::string clean = Written(kCleanStore, "clean.xml");
  const std::string edited = Written(HandEdits().front().store);
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Warnings give 1 only together with --strict, and --json does not change that. A command line
  // that cannot be used gives 2 whatever the stores hold: the unknown option is tried on the clean
  // store.
  for (const Case& c : std::vector<Case>{{{"check", clean}, 0},
                                         {{"check", "--strict", clean}, 0},
                                         {{"check", edited}, 0},
                                         {{"check", "--strict", edited}, 1},
                                         {{"check", "--json", "--strict", edited}, 1},
                                         {{"check", "--bogus", clean}, 2},
                                         {{"check", "--store", clean, edited}, 2}}) {
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << Describe(c.args, result);
  }
  // Naming two files is refused outright instead of letting one win, so nobody reads the result of
  // one store as that of the other.
  const CliResult both = Run({"check", "--store", clean, edited});
  EXPECT_EQ(both.err, "corvane: name the store file either as FILE or with --store, not both\n");
}

// With no file named, check reads the store the other commands would: --store, then
// CORVANEDEFAULT, then the master.
TEST_F(CheckTest, ChecksTheStoreTheToolWouldChoose) {
  WriteAll(Master(), HandEdits().front().store);
  EXPECT_EQ(Succeed({"check", "--json"}).out.find("\"duplicateId\"") != std::string::npos, true);
  // The master still holds the duplicate id at this point, so empty output can only mean that
  // --store was preferred to it.
  const std::string clean = Written(kCleanStore, "clean.xml");
  EXPECT_EQ(Succeed({"check", "--store", clean}).out, "");
}

// The id p99 is defined nowhere, so the store cannot be read at all. The status is 1 even without
// --strict, and the reason goes to the error output. Empty standard output is what tells this from
// a strict run with warnings, which also exits with 1.
TEST_F(CheckTest, AFileTheStoreRefusesIsNoWarning) {
  const std::string file = Written(Edited("<ZelSoftwareModuleRef idref=\"p1\"/>", "<ZelSoftwareModuleRef idref=\"p99\"/>"));
  const CliResult result = Run({"check", file});
  EXPECT_EQ(result.status, 1) << Describe({"check", file}, result);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err, "");
}

class StationCheckTest : public StationTest {};

// Guards against false alarms: what the tool's own commands produce must not be warned of, even
// under --strict.
TEST_F(StationCheckTest, TheStationBuiltThroughTheToolHasNoWarnings) {
  EXPECT_EQ(Succeed({"check", "--strict"}).out, "");
  // Without warnings the text form prints nothing, but the JSON form still prints an empty array,
  // so a program reading it always gets a document it can parse.
  EXPECT_EQ(Succeed({"check", "--json", Master().string()}).out, "[]\n");
}

// resolve shows what no driver could be given as such, never as numbers past the 32-bit range:
// in JSON a mapping without its physical side and the reason, in text its line.
TEST_F(CheckTest, ResolveShowsInvertedAndDanglingMappingsAsSuch) {
  // The mapping is the expected JSON object, and line is the same mapping in text, without its
  // indentation.
  struct Case {
    std::string store;
    const char* mapping;  // JSON
    std::string line;
  };
  // The first and last indices are shown as the store has them, even the inverted 9..3. Only the
  // physical side is dropped when it cannot be given: in the last case it would end at 101 +
  // 2147483646 = 2147483747, above the largest 32-bit index 2147483647, so the text stops after
  // Channel101. Resolving the name itself succeeds in all four cases.
  for (const Case& c : std::vector<Case>{
           {kCleanStore,
            R"({"virtual": {"name": "Scan", "first": 1, "last": 8},
                "physical": {"name": "Channel", "first": 101, "last": 108}, "problem": null})",
            "mapping: Scan1..8 -> Channel101..108"},
           {Edited("<Max>8</Max><Min>1</Min>", "<Max>3</Max><Min>9</Min>"),
            R"({"virtual": {"name": "Scan", "first": 9, "last": 3}, "physical": null, "problem": "invertedRange"})",
            "mapping: Scan9..3 -> (inverted range)"},
           {Edited("<MapTo>Channel</MapTo>", "<MapTo>Ghost</MapTo>"),
            R"({"virtual": {"name": "Scan", "first": 1, "last": 8}, "physical": null,
                "problem": "noSuchPhysicalName"})",
            "mapping: Scan1..8 -> Ghost (no such physical name)"},
           {Edited("<Max>8</Max>", "<Max>2147483647</Max>"),
            R"({"virtual": {"name": "Scan", "first": 1, "last": 2147483647}, "physical": null,
                "problem": "pastLargestIndex"})",
            "mapping: Scan1..2147483647 -> Channel101... (past the largest index)"},
       }) {
    SCOPED_TRACE(c.line);
    const std::string file = Written(c.store);
    const Json answer = ParsedOutput(Succeed({"resolve", "--json", "--store", file, "DMM1"}));
    // The store has one virtual name with one range, hence the two zeros. Comparing whole objects
    // also requires the null members to be present: a mapping that left out "problem" would not be
    // equal.
    EXPECT_EQ(answer["virtualNames"][0]["virtualRanges"][0]["mapping"], Json::parse(c.mapping));
    const std::string text = Succeed({"resolve", "--store", file, "DMM1"}).out;
    // The line break at the end of the searched text makes sure that nothing follows the expected
    // line, such as a reason added to a mapping that has no problem.
    EXPECT_NE(text.find("        " + c.line + "\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace cli_testing
