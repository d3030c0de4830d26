// Composition of error records: the message table, inserts, fallbacks and the three compositions.
#include "reporting/error_reporting.h"

#include <corvane/corvane.h>
#include <gtest/gtest.h>

#include <thread>

#include "support/error_record.h"
#include "support/scratch_registry.h"

namespace {

using corvane::ReportError;
using corvane::ReportLoadError;
using corvane::ReportWrappedError;
using testing_support::TakeErrorRecord;

// Plays the part of a lower layer that failed and left its record on this thread. Its source,
// "Lower.Layer", is unlike those the compositions write, so a test can tell whether the source was
// replaced. The casts are needed because the setters take non-const pointers.
void LeaveRecord(const char16_t* description) {
  cvplat::ComPtr<ICreateErrorInfo> record;
  ASSERT_EQ(CreateErrorInfo(record.put()), S_OK);
  record->SetDescription(const_cast<LPOLESTR>(description));
  record->SetSource(const_cast<LPOLESTR>(u"Lower.Layer"));
  // SetErrorInfo wants the reading interface, so the creating one is queried for it. The thread
  // then holds its own reference, and the local pointers may go.
  SetErrorInfo(0, record.As<IErrorInfo>().get());
}

// One row gives the inputs of ReportError and the exact description expected. A null detail stands
// for none.
struct StandardCase {
  const char* label;
  HRESULT code;
  const char16_t* operation;
  const char16_t* detail;
  const char16_t* description;
};

// Codes with a message in the table end in at least one blank; those without fall back to
// "Unexpected error." with no blank and lose their detail. In the session row the operation is
// "Session": it becomes "GetSession" at the start and appears again as the kind at the end, with
// DMM1 between them.
const StandardCase kStandardCases[] = {
    {"invalid pointer", E_ZELCONFIG_INVALID_POINTER, u"get_Name", nullptr,
     u"Corvane.ZelConfigStore.1: get_Name failed.  Invalid pointer. "},
    {"invalid pointer ignores detail", E_ZELCONFIG_INVALID_POINTER, u"get_Name", u"ignored",
     u"Corvane.ZelConfigStore.1: get_Name failed.  Invalid pointer. "},
    {"session not found", E_ZELCONFIG_SESSION_NOT_FOUND, u"Session", u"DMM1",
     u"Corvane.ZelConfigStore.1: GetSession failed.  The specified name or logical name DMM1 can "
     u"not be resolved to a Session. "},
    {"no table entry", E_ZELCONFIG_MASTER_REGISTRY_CONFLICT, u"get_MasterLocation", nullptr,
     u"Corvane.ZelConfigStore.1: get_MasterLocation failed.  Unexpected error."},
    {"invalid argument without detail", E_ZELCONFIG_INVALID_ARGUMENT, u"put_Name", nullptr,
     u"Corvane.ZelConfigStore.1: put_Name failed.  Invalid argument.  "},
    {"master not found keeps its own blanks", E_ZELCONFIG_MASTER_NOT_FOUND, u"get_MasterLocation",
     nullptr,
     u"Corvane.ZelConfigStore.1: get_MasterLocation failed.  The registry key for the master "
     u"configuration store does not exist or the file can not be found.   "},
    {"insert text is not rescanned", E_ZELCONFIG_NOT_EXIST, u"get_Item", u"%1 and %2",
     u"Corvane.ZelConfigStore.1: get_Item failed.  %1 and %2 does not exist in the collection. "},
    {"platform code falls back", E_INVALIDARG, u"Add", u"x",
     u"Corvane.ZelConfigStore.1: Add failed.  Unexpected error."},
};

class StandardComposition : public ::testing::TestWithParam<StandardCase> {};

TEST_P(StandardComposition, ComposesTheDocumentedDescription) {
  const StandardCase& c = GetParam();
  // A string_view must not be built from a null pointer, so a missing detail becomes an empty text
  // first.
  const std::u16string_view detail = c.detail ? c.detail : u"";
  // The code comes back unchanged, which lets a method report and return in one statement.
  EXPECT_EQ(ReportError(CLSID_ZelConfigStore, c.code, c.operation, detail), c.code);
  const auto record = TakeErrorRecord();
  ASSERT_TRUE(record.present);
  EXPECT_EQ(record.source, u"Corvane.ZelConfigStore.1");
  EXPECT_EQ(record.description, c.description);
}

INSTANTIATE_TEST_SUITE_P(Table, StandardComposition, ::testing::ValuesIn(kStandardCases),
                         [](const auto& info) {
                           // Names of test instances may hold only letters, digits and
                           // underscores, so "no table entry" becomes "no_table_entry". Labels
                           // must stay distinct after this replacement.
                           std::string name = info.param.label;
                           for (char& ch : name) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can have.
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(StandardCompositionEdges, DetailNeverAppearsForCodesWithoutMessage) {
  // The loop deduces a single element type from the braced list, so the codes are brought to
  // HRESULT.
  for (HRESULT code : {E_ZELCONFIG_UNEXPECTED, static_cast<HRESULT>(E_ZELCONFIG_NOT_SUPPORTED),
                       static_cast<HRESULT>(E_ZELCONFIG_MASTER_REGISTRY_CONFLICT),
                       static_cast<HRESULT>(E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT)}) {
    ReportError(CLSID_ZelHardwareAsset, code, u"put_Name", u"some detail");
    EXPECT_EQ(TakeErrorRecord().description,
              u"Corvane.ZelHardwareAsset.1: put_Name failed.  Unexpected error.");
  }
}

TEST(StandardCompositionEdges, UnknownClassLeavesSourceEmptyAndSaysCorvane) {
  testing_support::ScratchRegistry registry;  // the ProgID lookup falls through to the registry
  const CLSID unknown = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  ReportError(unknown, E_ZELCONFIG_INVALID_POINTER, u"get_Name");
  const auto record = TakeErrorRecord();
  EXPECT_EQ(record.source, u"");
  // With no ProgID to show, the bare word Corvane takes its place in the text while the source
  // stays empty.
  EXPECT_EQ(record.description, u"Corvane: get_Name failed.  Invalid pointer. ");
}

TEST(StandardCompositionEdges, SecondCompositionReplacesTheFirst) {
  ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_POINTER, u"get_Name");
  ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_POINTER, u"get_Vendor");
  // A thread holds one record, so the get_Name failure is gone and is not chained to the later
  // one.
  EXPECT_EQ(TakeErrorRecord().description,
            u"Corvane.ZelConfigStore.1: get_Vendor failed.  Invalid pointer. ");
  EXPECT_FALSE(TakeErrorRecord().present);  // taking clears
}

TEST(StandardCompositionEdges, NonAsciiInsertsSurvive) {
  // The two escaped characters take two and three bytes in UTF-8, so a conversion that loses or
  // splits either would show.
  ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_NOT_EXIST, u"get_Item", u"Mess\u00e4ger \u6e2c");
  EXPECT_EQ(TakeErrorRecord().description,
            u"Corvane.ZelConfigStore.1: get_Item failed.  Mess\u00e4ger \u6e2c does not exist in "
            u"the collection. ");
}

TEST(LoadComposition, DocumentedExamples) {
  EXPECT_EQ(ReportLoadError(CLSID_ZelHardwareAssetCollection, E_ZELCONFIG_REFERENCE_NOT_FOUND,
                            u"ZelHardwareAsset", 12),
            E_ZELCONFIG_REFERENCE_NOT_FOUND);
  // Taking the record here also matters for the next call: a record still on the thread would be
  // passed on in place of a newly composed text.
  auto record = TakeErrorRecord();
  EXPECT_EQ(record.source, u"Corvane.ZelHardwareAssetCollection.1");
  EXPECT_EQ(record.description,
            u"Corvane.ZelHardwareAssetCollection.1: Referenced ZelHardwareAsset does not exist.  "
            u"Reference ID: p12. ");

  // For this code the text has no class prefix and does not mention the reference, and the source
  // is not checked.
  ReportLoadError(CLSID_ZelHardwareAssetCollection, E_ZELCONFIG_UNEXPECTED, u"ZelHardwareAsset", 0);
  EXPECT_EQ(TakeErrorRecord().description, u"Unexpected error when loading the ZelHardwareAsset object.");

  // The reference is printed as "p" followed by the number as it stands, so -1 gives p-1.
  ReportLoadError(CLSID_ZelSessionCollection, E_ZELCONFIG_REFERENCE_INVALID, u"ZelSession", -1);
  EXPECT_EQ(TakeErrorRecord().description,
            u"Corvane.ZelSessionCollection.1: Referenced object is not a valid ZelSession.  "
            u"Reference ID: p-1. ");
}

TEST(LoadComposition, PassesTheInnermostDescriptionOnWithEmptySource) {
  LeaveRecord(u"inner text");
  EXPECT_EQ(ReportLoadError(CLSID_ZelSessionCollection, E_ZELCONFIG_UNEXPECTED, u"ZelSession", 5),
            E_ZELCONFIG_UNEXPECTED);
  const auto record = TakeErrorRecord();
  // The inner description wins over the type name and the reference 5, which appear nowhere. The
  // source is emptied, so "Lower.Layer" does not reach the caller.
  EXPECT_EQ(record.source, u"");
  EXPECT_EQ(record.description, u"inner text");
}

TEST(WrappedComposition, NestsTheLowerLayersDescription) {
  LeaveRecord(u"Reason.");
  EXPECT_EQ(ReportWrappedError(u"Deserialize", E_ZELCONFIG_DESERIALIZE_FAILED),
            E_ZELCONFIG_DESERIALIZE_FAILED);
  const auto record = TakeErrorRecord();
  EXPECT_EQ(record.source, u"Corvane.ZelConfigStore.1");
  // The lower description is set between the operation and a closing blank, and the store's ProgID
  // replaces the lower source.
  EXPECT_EQ(record.description, u"Corvane.ZelConfigStore.1: Deserialize failed.  Reason. ");
}

TEST(WrappedComposition, NothingOnTheThread) {
  ReportWrappedError(u"Serialize", E_ZELCONFIG_SERIALIZE_FAILED);
  // With no lower record the insert is empty, so the two blanks before it and the one after it
  // leave three at the end. The test relies on earlier ones having taken their records from this
  // thread.
  EXPECT_EQ(TakeErrorRecord().description, u"Corvane.ZelConfigStore.1: Serialize failed.   ");
}

TEST(WrappedComposition, CodeWithoutMessageLeavesNoRecord) {
  LeaveRecord(u"Reason.");
  EXPECT_EQ(ReportWrappedError(u"Deserialize", E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT),
            E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT);
  // The lower layer's record is removed as well, so a caller cannot mistake "Reason." for the
  // explanation of this code.
  EXPECT_FALSE(TakeErrorRecord().present);
}

TEST(ErrorRecordThreads, ARecordIsSeenOnlyByItsThread) {
  ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_POINTER, u"get_Name");
  // Starts as true so that the check below fails if the thread never assigns it.
  bool otherSawOne = true;
  std::thread([&] {
    otherSawOne = TakeErrorRecord().present;
    ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_POINTER, u"get_Vendor");
  }).join();
  // The join comes first, so reading the flag that the thread set by reference is no race. The
  // record of get_Vendor ended with its thread and left this thread's get_Name record in place.
  EXPECT_FALSE(otherSawOne);
  EXPECT_EQ(TakeErrorRecord().description,
            u"Corvane.ZelConfigStore.1: get_Name failed.  Invalid pointer. ");
}

}  // namespace
