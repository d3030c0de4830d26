// The store schema shipped in data/: every document our writer produces must pass it, spellings
// that other writers of the format use must pass it, and documents no writer produces must not.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlversion.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

// Validates XML store documents against one XSD through libxml2 and turns each result into a gtest
// assertion. Check parses a document, validates it against the schema that StoreSchema holds, and
// returns a Verdict, which Valid and Refused map to opposite assertions. The documents are two
// literals and the output of two builders; two of the tests also edit FullStore's text through
// Replaced, so its exact wording and the change tables must be kept in step. The loaded schema is
// the only state the checks share. CORVANE_SOURCE_DIR must expand to a string literal, because it
// is joined to the path at compile time.
constexpr const char* kSchemaPath = CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd";

// libxml2 2.12 made the error argument of structured handlers const.
#if LIBXML_VERSION >= 21200
using XmlErrorArgument = const xmlError*;
#else
using XmlErrorArgument = xmlError*;
#endif

// Structured error handler for both schema parsing and validation. libxml2 calls it once per
// error, so it appends rather than assigns, and a document with several errors yields all their
// messages in one string. The sink must be the std::string registered together with the handler,
// and must outlive the call that reports into it.
void CollectMessage(void* sink, XmlErrorArgument error) {
  // An error may come without a text, and appending a null char pointer to a std::string is
  // undefined.
  if (error != nullptr && error->message != nullptr) {
    static_cast<std::string*>(sink)->append(error->message);
  }
}

// The deleters hand each libxml2 object to its own free function, so that early returns release
// what was created so far. unique_ptr calls a deleter only for a non-null pointer, so none of them
// needs a null check.
struct SchemaDeleter {
  void operator()(xmlSchema* schema) const { xmlSchemaFree(schema); }
};
struct ParserContextDeleter {
  void operator()(xmlSchemaParserCtxt* context) const { xmlSchemaFreeParserCtxt(context); }
};
struct ValidContextDeleter {
  void operator()(xmlSchemaValidCtxt* context) const { xmlSchemaFreeValidCtxt(context); }
};
struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// The schema is parsed once for the whole program; what the parser said is kept for the report.
struct LoadedSchema {
  // Null when loading failed; messages then says why. Check tests this before anything else.
  std::unique_ptr<xmlSchema, SchemaDeleter> schema;
  std::string messages;
};

// The function-local static runs the lambda on the first call only, and C++ makes that
// initialization thread-safe. A failure is kept as well: later calls get the same null schema and
// the same messages, with no second attempt. The returned reference stays valid until static
// objects are destroyed at program exit.
const LoadedSchema& StoreSchema() {
  static const LoadedSchema loaded = [] {
    LoadedSchema result;
    std::unique_ptr<xmlSchemaParserCtxt, ParserContextDeleter> parser(
        xmlSchemaNewParserCtxt(kSchemaPath));
    if (!parser) {
      result.messages = "cannot open the schema";
      return result;
    }
    // Must come before xmlSchemaParse, or the errors of the parse would not reach messages. The
    // parser context keeps a pointer into result, which is fine because the context is declared
    // after result and so is destroyed first.
    xmlSchemaSetParserStructuredErrors(parser.get(), CollectMessage, &result.messages);
    // xmlSchemaParse returns null on failure, which leaves the pointer empty. The schema it
    // returns belongs to the caller and does not need the parser context any more, so the context
    // can go when the lambda ends.
    result.schema.reset(xmlSchemaParse(parser.get()));
    return result;
  }();
  return loaded;
}

// Four outcomes rather than a bool, because Refused must tell a document the schema rejects from
// one that never reached validation. kNotWellFormed and kNoSchema fail both Valid and Refused.
enum class Outcome { kValid, kInvalid, kNotWellFormed, kNoSchema };

struct Verdict {
  Outcome outcome;
  // Text from whichever stage decided the outcome: loading the schema, parsing the document or
  // validating it.
  std::string messages;
};

// Runs the stages in order and stops at the first that fails: schema loaded, document well-formed,
// document valid. The parsed document and the validation context are made anew for each call, so
// nothing carries over from one case to the next.
Verdict Check(std::string_view document) {
  const LoadedSchema& loaded = StoreSchema();
  if (!loaded.schema) return {Outcome::kNoSchema, loaded.messages};
  // The length is passed along, so the view need not end in a null character, but it has to fit an
  // int. NONET forbids network access while parsing; NOERROR and NOWARNING keep libxml2 from
  // printing, since the message is fetched below instead.
  std::unique_ptr<xmlDoc, DocDeleter> doc(
      xmlReadMemory(document.data(), static_cast<int>(document.size()), "store.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    // The error record belongs to libxml2 and a later error overwrites it, so its text is copied
    // into the Verdict right away. The record or its message may be null, in which case the text
    // stays empty.
    const xmlError* error = xmlGetLastError();
    return {Outcome::kNotWellFormed, error != nullptr && error->message ? error->message : ""};
  }
  // Declared after doc, so it is destroyed before the document it validated. It only borrows the
  // schema, which the static in StoreSchema keeps alive.
  std::unique_ptr<xmlSchemaValidCtxt, ValidContextDeleter> validator(
      xmlSchemaNewValidCtxt(loaded.schema.get()));
  // Starts as invalid, and only a return of 0 from xmlSchemaValidateDoc changes that. A positive
  // error code and the -1 for an internal error both leave kInvalid. The handler is registered
  // before validation so that the reasons land in this Verdict.
  Verdict verdict{Outcome::kInvalid, ""};
  xmlSchemaSetValidStructuredErrors(validator.get(), CollectMessage, &verdict.messages);
  if (xmlSchemaValidateDoc(validator.get(), doc.get()) == 0) verdict.outcome = Outcome::kValid;
  return verdict;
}

::testing::AssertionResult Valid(std::string_view document) {
  const Verdict verdict = Check(document);
  // There is no default label, so a compiler that warns about unhandled enumerators will point
  // here if Outcome gains a value.
  switch (verdict.outcome) {
    case Outcome::kValid:
      return ::testing::AssertionSuccess();
    case Outcome::kInvalid:
      return ::testing::AssertionFailure() << "refused: " << verdict.messages;
    case Outcome::kNotWellFormed:
      return ::testing::AssertionFailure() << "not well-formed: " << verdict.messages;
    // Leaves the switch for the shared return below it, which also gives the function a return
    // value on every path.
    case Outcome::kNoSchema:
      break;
  }
  return ::testing::AssertionFailure() << "schema did not load: " << verdict.messages;
}

// Refused by the schema, not by the XML parser: a document that is not even well-formed
// would say nothing about the schema.
::testing::AssertionResult Refused(std::string_view document) {
  const Verdict verdict = Check(document);
  switch (verdict.outcome) {
    case Outcome::kInvalid:
      // EXPECT_TRUE does not print the message of a success. It is there for an assertion that
      // expects the opposite, or for a caller that reads it from the result.
      return ::testing::AssertionSuccess() << verdict.messages;
    case Outcome::kValid:
      return ::testing::AssertionFailure() << "accepted";
    // Counts as a failure here: a change that breaks the tags, say by dropping an end tag, must
    // not pass for a refusal by the schema.
    case Outcome::kNotWellFormed:
      return ::testing::AssertionFailure() << "not well-formed: " << verdict.messages;
    case Outcome::kNoSchema:
      break;
  }
  return ::testing::AssertionFailure() << "schema did not load: " << verdict.messages;
}

// Every occurrence of `from` replaced by `to`; a `from` that does not occur is a broken case.
std::string Replaced(std::string document, std::string_view from, std::string_view to) {
  size_t at = document.find(from);
  // Without this check a pattern that no longer matches would leave the document unchanged, and an
  // acceptance case would pass without testing anything. EXPECT is used because ASSERT returns
  // without a value and so does not compile in a function that returns a string. The failure is
  // recorded and the unchanged document is returned.
  EXPECT_NE(at, std::string::npos) << "'" << from << "' does not occur in the document";
  // The search resumes after the inserted text, because the replacement may contain the pattern.
  // Turning Vendor into Vendor plus Owner swaps 9 characters for 17, and the next search starts 17
  // past the match; starting at the match itself would find Vendor again and never end. The
  // pattern must not be empty, since an empty one matches at every position.
  for (; at != std::string::npos; at = document.find(from, at + to.size())) {
    document.replace(at, from.size(), to);
  }
  return document;
}

// ----- Documents -----

// The store of the numbering example, laid out as the writer lays it out.
constexpr std::string_view kNumberingExample =
    R"(<ZelConfigStore xmlns:dt="urn:schemas-microsoft-com:datatypes">
  <Name></Name>
  <Description></Description>
  <Vendor></Vendor>
  <Revision>1.7.7205.0</Revision>
  <SpecificationMajorVersion>1</SpecificationMajorVersion>
  <SpecificationMinorVersion>6</SpecificationMinorVersion>
  <MasterLocation>/var/lib/corvane/master.xml</MasterLocation>
  <ProcessDefaultLocation></ProcessDefaultLocation>
  <ActualLocation></ActualLocation>
  <PublishedAPIs>
    <ZelPublishedAPI id="p1">
      <Name>Dmm</Name>
      <MajorVersion>1</MajorVersion>
      <MinorVersion>0</MinorVersion>
      <Type>C</Type>
    </ZelPublishedAPI>
  </PublishedAPIs>
  <SoftwareModules>
    <ZelSoftwareModule id="p2">
      <Name>Mod</Name>
      <Description></Description>
      <DataComponents>
        <ZelBoolean id="p3">
          <Name>Fast</Name>
          <Description></Description>
          <ReadOnly>0</ReadOnly>
          <UsedInSession>None</UsedInSession>
          <Type>Boolean</Type>
          <HelpContextID>0</HelpContextID>
          <HelpFilePath></HelpFilePath>
          <SoftwareModuleKey>Mod</SoftwareModuleKey>
          <Value>1</Value>
        </ZelBoolean>
      </DataComponents>
      <ModulePath></ModulePath>
      <Prefix></Prefix>
      <ProgID></ProgID>
      <SupportedInstrumentModels></SupportedInstrumentModels>
      <PhysicalNames>
      </PhysicalNames>
      <PublishedAPIs>
        <ZelPublishedAPI idref="p1"/>
      </PublishedAPIs>
      <AssemblyQualifiedClassName></AssemblyQualifiedClassName>
      <ModulePath64></ModulePath64>
    </ZelSoftwareModule>
  </SoftwareModules>
  <HardwareAssets>
    <ZelHardwareAsset id="p4">
      <Name>Box</Name>
      <Description></Description>
      <DataComponents>
      </DataComponents>
      <IOResourceDescriptor></IOResourceDescriptor>
    </ZelHardwareAsset>
  </HardwareAssets>
  <DriverSessions>
  </DriverSessions>
  <Sessions>
    <ZelSession id="p5">
      <Name>S1</Name>
      <Description></Description>
      <DataComponents>
      </DataComponents>
      <ZelHardwareAsset idref="p4"/>
      <ZelSoftwareModuleRef idref="p2"/>
      <VirtualNames>
      </VirtualNames>
      <SoftwareModuleName>Mod</SoftwareModuleName>
    </ZelSession>
  </Sessions>
  <LogicalNames>
    <ZelLogicalName id="p6">
      <Name>L1</Name>
      <Description></Description>
      <ZelSession idref="p5"/>
    </ZelLogicalName>
  </LogicalNames>
</ZelConfigStore>
)";

// The same root values and collections with nothing in them, written as empty elements, where the
// numbering example uses a start and an end tag. The two version numbers are 0 rather than empty
// because they are numbers; a test below shows an empty integer being refused.
constexpr std::string_view kEmptyStore =
    R"(<ZelConfigStore xmlns:dt="urn:schemas-microsoft-com:datatypes">
  <Name/>
  <Description/>
  <Vendor/>
  <Revision/>
  <SpecificationMajorVersion>0</SpecificationMajorVersion>
  <SpecificationMinorVersion>0</SpecificationMinorVersion>
  <MasterLocation/>
  <ProcessDefaultLocation/>
  <ActualLocation/>
  <PublishedAPIs/>
  <SoftwareModules/>
  <HardwareAssets/>
  <DriverSessions/>
  <Sessions/>
  <LogicalNames/>
</ZelConfigStore>)";

// The eight values every data component starts with, for a component with default settings.
std::string Head(std::string_view name, std::string_view type) {
  // Callers append what is particular to the kind right after this: Value, Units and Value, or a
  // nested DataComponents. Both arguments are inserted as they are, so they must already be valid
  // XML text. The std::string around name makes the first + a string concatenation instead of an
  // addition of pointers.
  return "<Name>" + std::string(name) +
         "</Name><Description/><ReadOnly>0</ReadOnly><UsedInSession>None</UsedInSession><Type>" +
         std::string(type) +
         "</Type><HelpContextID>0</HelpContextID><HelpFilePath/><SoftwareModuleKey/>";
}

// The member elements of the six global collections, as ready XML text; an empty string gives an
// empty collection. The order of the fields matters, because the designated initializers in the
// builders must follow the order of declaration.
struct Collections {
  std::string apis, modules, assets, driver_sessions, sessions, logical_names;
};

// clang-format off
// A store document without layout whitespace, so that the cases below can change one spot of it
// by plain text replacement.
std::string Store(const Collections& c) {
  // Adjacent literals are joined before + applies, so the end tag of one collection and the start
  // tag of the next form a single literal between two fields. The pieces are inserted without
  // escaping or checking.
  return "<ZelConfigStore xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
         "<Name>Bench</Name><Description>Test bench</Description><Vendor/>"
         "<Revision>1.7.7205.0</Revision>"
         "<SpecificationMajorVersion>1</SpecificationMajorVersion>"
         "<SpecificationMinorVersion>6</SpecificationMinorVersion>"
         "<MasterLocation>/var/lib/corvane/master.xml</MasterLocation>"
         "<ProcessDefaultLocation/><ActualLocation/>"
         "<PublishedAPIs>" + c.apis + "</PublishedAPIs>"
         "<SoftwareModules>" + c.modules + "</SoftwareModules>"
         "<HardwareAssets>" + c.assets + "</HardwareAssets>"
         "<DriverSessions>" + c.driver_sessions + "</DriverSessions>"
         "<Sessions>" + c.sessions + "</Sessions>"
         "<LogicalNames>" + c.logical_names + "</LogicalNames>"
         "</ZelConfigStore>";
}

// Every kind of object once at least, all references by idref: data components of every kind
// with structures two deep, physical names nested with ranges, virtual names with ranges, a
// driver session with its settings, a session with and one without references, and logical
// names for a session, for a driver session and for nothing.
std::string FullStore() {
  // The ids run from p1 to p26, each defined once, and each idref names one of them; a new object
  // can take p27. The change tables match this text literally, down to the order of neighbouring
  // elements, so an edit here may need the same edit there. Several values are distinct so that a
  // pattern hits one place: the value 0.1 belongs to Gain alone, and a maximum of 8 to range p14
  // alone.
  return Store({
      .apis = "<ZelPublishedAPI id=\"p1\"><Name>Dmm</Name><MajorVersion>1</MajorVersion>"
              "<MinorVersion>0</MinorVersion><Type>C</Type></ZelPublishedAPI>"
              "<ZelPublishedAPI id=\"p2\"><Name>Scope</Name><MajorVersion>3</MajorVersion>"
              "<MinorVersion>2</MinorVersion><Type>COM</Type></ZelPublishedAPI>",
      .modules =
          "<ZelSoftwareModule id=\"p3\"><Name>Mod</Name><Description>Meter driver</Description>"
          "<DataComponents>"
            "<ZelStructure id=\"p4\">" + Head("Limits", "Structure") + "<DataComponents>"
              "<ZelInteger id=\"p5\">" + Head("Count", "Integer") +
                "<Units/><Value>3</Value></ZelInteger>"
              "<ZelStructure id=\"p6\">" + Head("Inner", "Structure") + "<DataComponents>"
                "<ZelReal id=\"p7\">" + Head("Gain", "Real") +
                  "<Units>dB</Units><Value>0.1</Value></ZelReal>"
              "</DataComponents></ZelStructure>"
            "</DataComponents></ZelStructure>"
            "<ZelBoolean id=\"p8\">" + Head("Fast", "Boolean") + "<Value>1</Value></ZelBoolean>"
            "<ZelString id=\"p9\">" + Head("Label", "String") +
              "<Value>&lt;none&gt; &amp; more</Value></ZelString>"
            "<ZelAPIReference id=\"p10\">" + Head("Api", "APIReference") +
              "<Value>scope</Value><ZelPublishedAPI idref=\"p2\"/></ZelAPIReference>"
          "</DataComponents>"
          "<ModulePath>/opt/mod/mod32.so</ModulePath><Prefix>Mod</Prefix>"
          "<ProgID>Mod.Driver</ProgID><SupportedInstrumentModels>M1,M2</SupportedInstrumentModels>"
          "<PhysicalNames>"
            "<ZelPhysicalName id=\"p11\"><Name>CH</Name><RCName/><PhysicalNames>"
              "<ZelPhysicalName id=\"p12\"><Name>A</Name><RCName>a</RCName><PhysicalNames/>"
                "<PhysicalRanges><ZelPhysicalRange id=\"p13\"><Name>Pins</Name>"
                "<Max>4</Max><Min>1</Min></ZelPhysicalRange></PhysicalRanges>"
              "</ZelPhysicalName>"
            "</PhysicalNames><PhysicalRanges><ZelPhysicalRange id=\"p14\"><Name>All</Name>"
              "<Max>8</Max><Min>1</Min></ZelPhysicalRange></PhysicalRanges>"
            "</ZelPhysicalName>"
          "</PhysicalNames>"
          "<PublishedAPIs><ZelPublishedAPI idref=\"p1\"/><ZelPublishedAPI idref=\"p2\"/>"
          "</PublishedAPIs>"
          "<AssemblyQualifiedClassName/><ModulePath64>/opt/mod/mod64.so</ModulePath64>"
          "</ZelSoftwareModule>",
      .assets = "<ZelHardwareAsset id=\"p15\"><Name>Box</Name><Description/><DataComponents>"
                "<ZelString id=\"p16\">" + Head("Serial", "String") + "<Value>X1</Value>"
                "</ZelString></DataComponents>"
                "<IOResourceDescriptor>TCPIP0::box::INSTR</IOResourceDescriptor>"
                "</ZelHardwareAsset>",
      .driver_sessions =
          "<ZelDriverSession id=\"p17\"><Name>DS1</Name><Description/><DataComponents>"
            "<ZelReal id=\"p18\">" + Head("Timeout", "Real") +
              "<Units>s</Units><Value>2.5</Value></ZelReal>"
          "</DataComponents>"
          "<ZelHardwareAsset idref=\"p15\"/><ZelSoftwareModuleRef idref=\"p3\"/>"
          "<VirtualNames><ZelVirtualName id=\"p19\"><Name>Lo</Name><MapTo>CH</MapTo>"
            "<VirtualRanges><ZelVirtualRange id=\"p20\"><Name>Lo</Name><Max>4</Max><Min>1</Min>"
            "<StartingPhysicalIndex>5</StartingPhysicalIndex></ZelVirtualRange></VirtualRanges>"
          "</ZelVirtualName></VirtualNames>"
          "<SoftwareModuleName>Mod</SoftwareModuleName>"
          "<Cache>1</Cache><DriverSetup/><InterchangeCheck>0</InterchangeCheck>"
          "<QueryInstrStatus>1</QueryInstrStatus><RangeCheck>1</RangeCheck>"
          "<RecordCoercions>0</RecordCoercions><Simulate>0</Simulate>"
          "</ZelDriverSession>",
      .sessions =
          "<ZelSession id=\"p21\"><Name>S1</Name><Description/><DataComponents/>"
          "<ZelHardwareAsset idref=\"p15\"/><ZelSoftwareModuleRef idref=\"p3\"/>"
          "<VirtualNames><ZelVirtualName id=\"p22\"><Name>Out</Name><MapTo>CH.A</MapTo>"
          "<VirtualRanges/></ZelVirtualName></VirtualNames>"
          "<SoftwareModuleName>Mod</SoftwareModuleName></ZelSession>"
          "<ZelSession id=\"p23\"><Name>S2</Name><Description/><DataComponents/><VirtualNames/>"
          "<SoftwareModuleName/></ZelSession>",
      .logical_names =
          "<ZelLogicalName id=\"p24\"><Name>L1</Name><Description/>"
          "<ZelSession idref=\"p21\"/></ZelLogicalName>"
          "<ZelLogicalName id=\"p25\"><Name>L2</Name><Description/>"
          "<ZelDriverSession idref=\"p17\"/></ZelLogicalName>"
          "<ZelLogicalName id=\"p26\"><Name>L3</Name><Description/></ZelLogicalName>",
  });
}

// Definitions where references usually stand, for objects that belong to no global collection:
// published APIs in an API reference and in a module's list (then referred to by idref), a
// hardware asset and a software module in a session, a session and a driver session in logical
// names.
std::string DefinitionsInPlace() {
  // The ids here start again at p1 and run to p11. Each definition stands before the references to
  // it in document order: p3 is defined in the API reference and used in the same module's list,
  // p4 is defined in that list and used by module p7, and p7 is defined in session p5 and used by
  // session p9. A module defined in place is a ZelSoftwareModule element, while a reference to one
  // is a ZelSoftwareModuleRef.
  return Store({
      .apis = "",
      .modules =
          "<ZelSoftwareModule id=\"p1\"><Name>Mod</Name><Description/><DataComponents>"
            "<ZelAPIReference id=\"p2\">" + Head("Api", "APIReference") + "<Value/>"
              "<ZelPublishedAPI id=\"p3\"><Name>Private</Name><MajorVersion>1</MajorVersion>"
              "<MinorVersion>0</MinorVersion><Type>C</Type></ZelPublishedAPI>"
            "</ZelAPIReference>"
          "</DataComponents><ModulePath/><Prefix/><ProgID/><SupportedInstrumentModels/>"
          "<PhysicalNames/><PublishedAPIs><ZelPublishedAPI idref=\"p3\"/>"
            "<ZelPublishedAPI id=\"p4\"><Name>Other</Name><MajorVersion>2</MajorVersion>"
            "<MinorVersion>1</MinorVersion><Type>COM</Type></ZelPublishedAPI>"
          "</PublishedAPIs><AssemblyQualifiedClassName/><ModulePath64/></ZelSoftwareModule>",
      .assets = "",
      .driver_sessions = "",
      .sessions =
          "<ZelSession id=\"p5\"><Name>S1</Name><Description/><DataComponents/>"
            "<ZelHardwareAsset id=\"p6\"><Name>Loose</Name><Description/><DataComponents/>"
            "<IOResourceDescriptor>GPIB0::7::INSTR</IOResourceDescriptor></ZelHardwareAsset>"
            "<ZelSoftwareModule id=\"p7\"><Name>Loose</Name><Description/><DataComponents/>"
            "<ModulePath/><Prefix/><ProgID/><SupportedInstrumentModels/><PhysicalNames/>"
            "<PublishedAPIs><ZelPublishedAPI idref=\"p4\"/></PublishedAPIs>"
            "<AssemblyQualifiedClassName/><ModulePath64/></ZelSoftwareModule>"
          "<VirtualNames/><SoftwareModuleName>Loose</SoftwareModuleName></ZelSession>",
      .logical_names =
          "<ZelLogicalName id=\"p8\"><Name>L1</Name><Description/>"
            "<ZelSession id=\"p9\"><Name>Detached</Name><Description/><DataComponents/>"
            "<ZelSoftwareModuleRef idref=\"p7\"/><VirtualNames/><SoftwareModuleName/>"
            "</ZelSession></ZelLogicalName>"
          "<ZelLogicalName id=\"p10\"><Name>L2</Name><Description/>"
            "<ZelDriverSession id=\"p11\"><Name>Detached driver</Name><Description/>"
            "<DataComponents/><VirtualNames/><SoftwareModuleName/><Cache>0</Cache><DriverSetup/>"
            "<InterchangeCheck>0</InterchangeCheck><QueryInstrStatus>0</QueryInstrStatus>"
            "<RangeCheck>1</RangeCheck><RecordCoercions>0</RecordCoercions>"
            "<Simulate>1</Simulate></ZelDriverSession></ZelLogicalName>",
  });
}

// clang-format on

// One change to the full store: every occurrence of `from` becomes `to`.
struct Change {
  // Label shown when the case fails. It need not be unique: two cases share "booleans as words".
  const char* what;
  // Must occur in FullStore's text, or Replaced records a failure. It may stop in the middle of a
  // tag; a closing "<" ties the match to the whole value without spelling out the end tag.
  const char* from;
  // May be empty, which deletes the matched text.
  const char* to;
};

// ----- Tests -----

TEST(StoreSchemaTest, AcceptsEveryShapeTheWriterProduces) {
  // The documents are held as std::string because two are constants and two are built at run time.
  const struct {
    const char* what;
    std::string document;
  } documents[] = {
      {"numbering example", std::string(kNumberingExample)},
      {"empty store", std::string(kEmptyStore)},
      {"every kind of object", FullStore()},
      {"definitions where references usually stand", DefinitionsInPlace()},
  };
  for (const auto& [what, document] : documents) {
    // EXPECT rather than ASSERT, so one refused document does not hide the results of the others.
    EXPECT_TRUE(Valid(document)) << what;
  }
}

// Values a writer other than ours may spell differently, and values an older writer leaves out.
TEST(StoreSchemaTest, AcceptsOtherSpellingsAndLeftOutValues) {
  const std::string full = FullStore();
  // Stops the test if the base document itself is refused; each case below would then fail for a
  // reason unrelated to its change.
  ASSERT_TRUE(Valid(full));
  // The real-number cases all rewrite Gain, a ZelReal nested two structures deep. The 32-bit
  // extremes set range p14 to 2147483647 and -2147483648; the refusal test takes the next number
  // up, 2147483648. The last three cases delete whole runs of neighbouring elements: two values of
  // the module, all seven settings of the driver session, and the three locations of the root.
  const Change changes[] = {
      {"booleans as words", "<Cache>1</Cache>", "<Cache>true</Cache>"},
      {"booleans as words", "<InterchangeCheck>0<", "<InterchangeCheck>false<"},
      {"32-bit extremes", "<Max>8</Max><Min>1</Min>",
       "<Max>2147483647</Max><Min>-2147483648</Min>"},
      {"real infinity", "<Value>0.1</Value>", "<Value>INF</Value>"},
      {"real negative infinity", "<Value>0.1</Value>", "<Value>-INF</Value>"},
      {"real not a number", "<Value>0.1</Value>", "<Value>NaN</Value>"},
      {"real with exponent", "<Value>0.1</Value>", "<Value>1e+300</Value>"},
      {"real smallest subnormal", "<Value>0.1</Value>", "<Value>5e-324</Value>"},
      {"real largest", "<Value>0.1</Value>", "<Value>1.7976931348623157e+308</Value>"},
      {"real negative zero", "<Value>0.1</Value>", "<Value>-0</Value>"},
      {"empty string with end tag", "<IOResourceDescriptor>TCPIP0::box::INSTR<",
       "<IOResourceDescriptor><"},
      {"empty string as empty element",
       "<IOResourceDescriptor>TCPIP0::box::INSTR</IOResourceDescriptor>",
       "<IOResourceDescriptor/>"},
      {"module without the 64-bit values",
       "<AssemblyQualifiedClassName/><ModulePath64>/opt/mod/mod64.so</ModulePath64>", ""},
      {"driver session without its settings",
       "<Cache>1</Cache><DriverSetup/><InterchangeCheck>0</InterchangeCheck>"
       "<QueryInstrStatus>1</QueryInstrStatus><RangeCheck>1</RangeCheck>"
       "<RecordCoercions>0</RecordCoercions><Simulate>0</Simulate>",
       ""},
      {"root without locations",
       "<MasterLocation>/var/lib/corvane/master.xml</MasterLocation>"
       "<ProcessDefaultLocation/><ActualLocation/>",
       ""},
  };
  for (const Change& change : changes) {
    // Each case starts from a fresh copy of the full store, so changes never add up and the order
    // of the table does not matter.
    EXPECT_TRUE(Valid(Replaced(full, change.from, change.to))) << change.what;
  }
}

// Each case changes one spot of a valid document, so a refusal can only come from that spot.
TEST(StoreSchemaTest, RefusesWhatNoWriterProduces) {
  const std::string full = FullStore();
  // A base that is already refused would make every case below pass without its change being the
  // reason.
  ASSERT_TRUE(Valid(full));
  // Each replacement must keep the document well-formed, or Refused fails the case. That is why
  // the root is renamed by its bare name, which matches both the start and the end tag, while the
  // attribute case adds a space to match the start tag only. Some patterns match more than once:
  // the PhysicalRanges start tag opens the lists of both p12 and p11. The leading space in the id
  // patterns goes with the attribute when it is deleted, leaving a plain ZelString start tag for
  // p16.
  const Change changes[] = {
      // Elements and attributes the format does not have.
      {"root of another name", "ZelConfigStore", "ConfigStore"},
      {"attribute on the root", "<ZelConfigStore ", "<ZelConfigStore version=\"1.6\" "},
      {"unknown root value", "<Vendor/>", "<Vendor/><Owner/>"},
      {"unknown value in a published API", "</Type></ZelPublishedAPI>",
       "</Type><Colour/></ZelPublishedAPI>"},
      {"unknown data-component kind", "<DataComponents>", "<DataComponents><ZelDate id=\"p99\"/>"},
      {"attribute on a value element", "<Prefix>", "<Prefix lang=\"en\">"},
      {"text among collection members", "<PhysicalRanges>", "<PhysicalRanges>loose"},
      {"element inside a value element", "<ProgID>Mod.Driver", "<ProgID><Name/>Mod.Driver"},
      {"a value element twice", "<MajorVersion>1</MajorVersion>",
       "<MajorVersion>1</MajorVersion><MajorVersion>1</MajorVersion>"},
      // Members in the wrong place.
      {"driver session under Sessions", "<Sessions>", "<Sessions><ZelDriverSession id=\"p99\"/>"},
      {"virtual name among physical names", "<PhysicalNames>",
       "<PhysicalNames><ZelVirtualName id=\"p99\"/>"},
      {"logical name naming two sessions", "<ZelSession idref=\"p21\"/>",
       "<ZelSession idref=\"p21\"/><ZelDriverSession idref=\"p17\"/>"},
      {"API reference with two APIs", "<ZelPublishedAPI idref=\"p2\"/></ZelAPIReference>",
       "<ZelPublishedAPI idref=\"p2\"/><ZelPublishedAPI idref=\"p1\"/></ZelAPIReference>"},
      // Order.
      {"root values swapped", "<Name>Bench</Name><Description>Test bench</Description>",
       "<Description>Test bench</Description><Name>Bench</Name>"},
      {"range bounds swapped", "<Max>8</Max><Min>1</Min>", "<Min>1</Min><Max>8</Max>"},
      {"session references swapped",
       "<ZelHardwareAsset idref=\"p15\"/><ZelSoftwareModuleRef idref=\"p3\"/>",
       "<ZelSoftwareModuleRef idref=\"p3\"/><ZelHardwareAsset idref=\"p15\"/>"},
      {"driver-session settings swapped", "<Cache>1</Cache><DriverSetup/>",
       "<DriverSetup/><Cache>1</Cache>"},
      {"head value after the kind's own", "<Units>dB</Units><Value>0.1</Value>",
       "<Units>dB</Units><Value>0.1</Value><SoftwareModuleKey/>"},
      // Value encodings.
      {"integer that is a word", "<MajorVersion>1</MajorVersion>",
       "<MajorVersion>abc</MajorVersion>"},
      {"integer past 32 bits", "<Max>8</Max>", "<Max>2147483648</Max>"},
      {"integer with a fraction", "<StartingPhysicalIndex>5<", "<StartingPhysicalIndex>1.5<"},
      {"empty integer", "<HelpContextID>0</HelpContextID>", "<HelpContextID/>"},
      {"boolean 2", "<Simulate>0</Simulate>", "<Simulate>2</Simulate>"},
      {"boolean yes", "<ReadOnly>0</ReadOnly>", "<ReadOnly>yes</ReadOnly>"},
      {"empty boolean", "<Value>1</Value>", "<Value/>"},
      {"real with a decimal comma", "<Value>0.1</Value>", "<Value>0,1</Value>"},
      {"real infinity in lower case", "<Value>0.1</Value>", "<Value>inf</Value>"},
      // Identity attributes.
      {"id without p", " id=\"p8\"", " id=\"8\""},
      {"id p0", " id=\"p8\"", " id=\"p0\""},
      {"id with a leading zero", " id=\"p8\"", " id=\"p08\""},
      {"idref with a capital P", "idref=\"p1\"", "idref=\"P1\""},
      {"definition without id", " id=\"p16\"", ""},
      {"reference where only definitions stand", "<ZelLogicalName id=\"p26\">",
       "<ZelLogicalName idref=\"p24\">"},
      {"reference with id and idref", "<ZelHardwareAsset idref=\"p15\"/>",
       "<ZelHardwareAsset id=\"p30\" idref=\"p15\"/>"},
      {"reference with neither", "<ZelSession idref=\"p21\"/>", "<ZelSession/>"},
      {"module reference with id", "<ZelSoftwareModuleRef idref=\"p3\"/>",
       "<ZelSoftwareModuleRef id=\"p3\"/>"},
      {"module reference with content", "<ZelSoftwareModuleRef idref=\"p3\"/>",
       "<ZelSoftwareModuleRef idref=\"p3\"><Name>Mod</Name></ZelSoftwareModuleRef>"},
  };
  for (const Change& change : changes) {
    // A failure reads "accepted" when the schema let the change through and "not well-formed" when
    // the replacement broke the XML, which tells whether to look at the schema or at the table.
    EXPECT_TRUE(Refused(Replaced(full, change.from, change.to))) << change.what;
  }
}

}  // namespace
