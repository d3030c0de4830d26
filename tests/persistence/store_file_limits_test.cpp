// What a store file may hold, from both sides: hostile and unusual inputs refused with a reason
// (and nothing printed), identity values that do not fit, and the writer refusing exactly what
// the reader would refuse, at each limit and one past it.
#include <fcntl.h>
#include <platform/xml_limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "entries/component_test_support.h"
#include "persistence/store_file_support.h"

namespace persistence_testing {
namespace {

namespace limits = cvplat::xml;

std::string Root(const std::string& inside, const std::string& rootAttributes = "") {
  return "<ZelConfigStore xmlns:dt=\"urn:schemas-microsoft-com:datatypes\"" + rootAttributes + ">" + inside +
         "</ZelConfigStore>";
}

std::string SessionsDocument(const std::string& inside) {
  return Root("<HardwareAssets/><DriverSessions>" + inside + "</DriverSessions>");
}

// A gzip member holding text in one stored (uncompressed) block, CRC included, so that a reader
// that decompresses would see a valid document.
std::string Gzipped(const std::string& text) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char byte : text) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  const auto le16 = [](std::size_t n) { return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)}; };
  const auto le32 = [](std::uint32_t n) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((n >> (8 * i)) & 0xFF);
    return bytes;
  };
  std::string gz("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  gz += '\x01';
  gz += le16(text.size()) + le16(~text.size() & 0xFFFF) + text;
  return gz + le32(crc) + le32(static_cast<std::uint32_t>(text.size()));
}

std::string Attributes(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"v\"";
  return text;
}

std::string Nested(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "<Name>";
  for (std::size_t i = 0; i < depth; ++i) text += "</Name>";
  return text;
}

class StoreFileLimitsTest : public StoreFileTest {
 protected:
  // Deserialize of text into a fresh store: the status, and the detail of the description.
  std::pair<HRESULT, std::string> Read(const std::string& text) {
    WriteAll(Work() / "in.xml", text);
    auto other = OtherStore();
    const HRESULT hr = DeserializeFrom(other.get(), Work() / "in.xml");
    return {hr, hr == S_OK ? std::string() : Detail(Description())};
  }

  // The detail of a Deserialize or Serialize description: what follows the store's prefixes.
  static std::string Detail(std::string description) {
    for (const char* prefix : {"Corvane.ZelConfigStore.1: Deserialize failed.  ", "Corvane.ZelConfigStore.1: Serialize failed.  "}) {
      while (description.rfind(prefix, 0) == 0) description.erase(0, std::strlen(prefix));
    }
    while (!description.empty() && description.back() == ' ') description.pop_back();
    return description;
  }

  // A chain of structures `levels` deep whose innermost holds the integer "leaf"; empty when an
  // Add on the way refused (its status in *refusedAt, the level it was refused at).
  static ComPtr<IZelDataComponent> StructureChain(std::size_t levels, std::size_t* refusedAt = nullptr) {
    auto leaf = Create<IZelInteger>(CLSID_ZelInteger);
    EXPECT_EQ(leaf->put_Name(Bstr(u"leaf").get()), S_OK);
    ComPtr<IZelDataComponent> inner = leaf.As<IZelDataComponent>();
    for (std::size_t level = 1; level <= levels; ++level) {
      auto structure = Create<IZelStructure>(CLSID_ZelStructure);
      EXPECT_EQ(structure->put_Name(Bstr(cvplat::ToUtf16("S" + std::to_string(level))).get()), S_OK);
      ComPtr<IZelDataComponentCollection> members;
      EXPECT_EQ(structure->get_DataComponents(members.put()), S_OK);
      if (members->Add(inner.get()) != S_OK) {
        if (refusedAt) *refusedAt = level;
        return nullptr;
      }
      inner = structure.As<IZelDataComponent>();
    }
    return inner;
  }
};

class PermissiveLimitsTest : public StoreFileLimitsTest {
 protected:
  void ConfigureRegistry() override {
    WriteSchema(kPermissiveSchema);
    UseDataFolder(nullptr);
  }
};

// ----- Hostile and unusual inputs -----

TEST_F(StoreFileLimitsTest, HostileInputsAreRefusedWithTheirReason) {
  const std::string fine = SessionsDocument("<ZelDriverSession id=\"p1\"><Name>DS</Name></ZelDriverSession>");
  ASSERT_EQ(Read(fine).first, S_OK);
  struct Case {
    const char* what;
    std::string text;
    std::string detail;  // exact, or a prefix when it ends in "..."
  } const cases[] = {
      {"bytes after a NUL that follows the root", fine + std::string("\0<junk", 6),
       "line 1, column " + std::to_string(fine.size() + 1) + ": the file holds a NUL byte, so it is not a store file"},
      {"a compressed store", Gzipped(fine), "line 1, column 4: the file holds a NUL byte, so it is not a store file"},
      {"attributes beyond the limit", Root("", Attributes(limits::kMaxAttributesPerElement)),
       "line 1, column 1: an element carries more than 8 attributes; an element of a store file carries at most 8"},
      {"nesting beyond the limit", Root(Nested(limits::kMaxElementDepth)),
       "line 1, column " + std::to_string(Root("").find('>') + 1 + 6 * 255 + 1) +
           ": the elements nest deeper than 256 levels (depth 257); a store file holds at most 256"},
      {"a definition id past 32 bits", SessionsDocument("<ZelDriverSession id=\"p2147483648\"><Name>DS</Name></ZelDriverSession>"),
       "The reference id \"p2147483648\" is out of range: a reference id is \"p\" followed by a number from 1 to "
       "2147483647."},
      {"a reference id past 32 bits, which would wrap to a defined one",
       Root("<HardwareAssets><ZelHardwareAsset id=\"p1\"><Name>Box</Name></ZelHardwareAsset></HardwareAssets>"
            "<DriverSessions><ZelDriverSession id=\"p2\"><Name>DS</Name>"
            "<ZelHardwareAsset idref=\"p4294967297\"/></ZelDriverSession></DriverSessions>"),
       "The reference id \"p4294967297\" is out of range: a reference id is \"p\" followed by a number from 1 to "
       "2147483647."},
      {"an id longer than the schema allows",
       SessionsDocument("<ZelDriverSession id=\"p12345678901\"><Name>DS</Name></ZelDriverSession>"), "line 1: ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [hr, detail] = Read(c.text);
    EXPECT_EQ(hr, E_ZELCONFIG_DESERIALIZE_FAILED);
    if (c.detail.ends_with("...")) {
      EXPECT_EQ(detail.rfind(c.detail.substr(0, c.detail.size() - 3), 0), 0u) << detail;
    } else {
      EXPECT_EQ(detail, c.detail);
    }
  }
  // Text split by a comment is one value, and its length counts whole.
  const std::string half(limits::kMaxTextBytes / 2 + 1, 'a');
  const auto [hr, detail] = Read(Root("<Description>" + half + "<!---->" + half + "</Description>"));
  EXPECT_EQ(hr, E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_EQ(detail, "The value of Description holds 10000002 bytes; a store file holds at most 10000000 in one value.");
  // The largest id that fits defines its object.
  auto other = OtherStore();
  WriteAll(Work() / "max.xml", SessionsDocument("<ZelDriverSession id=\"p2147483647\"><Name>DS</Name></ZelDriverSession>"));
  ASSERT_EQ(DeserializeFrom(other.get(), Work() / "max.xml"), S_OK) << Description();
  EXPECT_EQ(Count(other.DriverSessions().get()), 1);
}

TEST_F(StoreFileLimitsTest, OnlyRegularFilesAreReadAndLinksAreFollowed) {
  const std::string fine = SessionsDocument("<ZelDriverSession id=\"p1\"><Name>DS</Name></ZelDriverSession>");
  WriteAll(Work() / "store.xml", fine);
  ASSERT_EQ(symlink("store.xml", (Work() / "link.xml").c_str()), 0);
  ASSERT_EQ(mkfifo((Work() / "fifo.xml").c_str(), 0600), 0);
  fs::create_directory(Work() / "folder.xml");

  auto linked = OtherStore();
  EXPECT_EQ(DeserializeFrom(linked.get(), Work() / "link.xml"), S_OK) << Description();
  EXPECT_EQ(Count(linked.DriverSessions().get()), 1);
  // A FIFO nobody writes to is refused at once instead of blocking the reader forever.
  for (const char* name : {"fifo.xml", "folder.xml"}) {
    SCOPED_TRACE(name);
    auto other = OtherStore();
    EXPECT_EQ(DeserializeFrom(other.get(), Work() / name), E_ZELCONFIG_DESERIALIZE_FAILED);
    EXPECT_EQ(Description(), StoreFailure(u"Deserialize", Wide(Work() / name) + u" is not a regular file"));
  }
}

TEST_F(PermissiveLimitsTest, AttributesUpToTheLimitAreRead) {
  EXPECT_EQ(Read(Root("<Name" + Attributes(limits::kMaxAttributesPerElement) + ">n</Name>")).first, S_OK);
  const auto [hr, detail] = Read(Root("<Name" + Attributes(limits::kMaxAttributesPerElement + 1) + ">n</Name>"));
  EXPECT_EQ(hr, E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_NE(detail.find("more than 8 attributes"), std::string::npos) << detail;
}

class BrokenSchemaTest : public StoreFileLimitsTest {
 protected:
  void ConfigureRegistry() override { UseDataFolder(nullptr); }
};

// A fault of the schema is told as the schema's, with the schema's line, never as the store file's.
TEST_F(BrokenSchemaTest, IsReportedAsTheSchemas) {
  WriteAll(Work() / "in.xml", Root(""));
  const std::string prefix = "the schema ZelConfigurationStore_1-6.xsd in the data folder cannot be read: line 2";
  for (const char* schema : {"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n<xs:element/></xs:schema>",
                             "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n<xs:element></xs:schema>"}) {
    SCOPED_TRACE(schema);
    WriteSchema(schema);
    auto other = OtherStore();
    EXPECT_EQ(DeserializeFrom(other.get(), Work() / "in.xml"), E_ZELCONFIG_DESERIALIZE_FAILED);
    const std::string detail = Detail(Description());
    EXPECT_EQ(detail.rfind(prefix, 0), 0u) << detail;
  }
}

// Nothing the parser has to say reaches the client's stderr; every failure is in the description.
TEST_F(StoreFileLimitsTest, NothingIsPrintedOnStderr) {
  const std::string inputs[] = {
      "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><ZelConfigStore/>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ZelConfigStore><Name>\xE9</Name></ZelConfigStore>",
      "<ZelConfigStore><Name>\xC3\x28</Name></ZelConfigStore>",
      "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><ZelConfigStore><Name>\xFF\xFE</Name></ZelConfigStore>",
      "<ZelConfigStore><Name>x</Nam></ZelConfigStore>",
  };
  fflush(stderr);
  const int saved = dup(2);
  const fs::path captured = Work() / "stderr.txt";
  const int sink = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(sink, 0);
  dup2(sink, 2);
  for (const std::string& input : inputs) Read(input);
  auto other = OtherStore();
  DeserializeFrom(other.get(), Work());
  Description();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(sink);
  EXPECT_EQ(ReadAll(captured), "");
}

// ----- Round trip at the limits -----

TEST_F(StoreFileLimitsTest, ValuesUpToTheTextLimitRoundTripAndLongerOnesAreRefused) {
  auto box = AssetIn(Main(), u"Box");
  const fs::path file = Work() / "store.xml";
  ASSERT_EQ(Serialize(file), S_OK) << Description();
  const std::string before = ReadAll(file);

  ASSERT_EQ(box->put_Description(Bstr(std::u16string(limits::kMaxTextBytes + 1, u'x')).get()), S_OK);
  EXPECT_EQ(Serialize(file), E_ZELCONFIG_SERIALIZE_FAILED);
  EXPECT_EQ(Detail(Description()),
            "The value of Description of the ZelHardwareAsset \"Box\" holds 10000001 bytes; a store file holds at "
            "most 10000000 in one value.");
  EXPECT_EQ(ReadAll(file), before);

  // Characters that take more than one byte count as their bytes: '<' is written "&lt;" but read
  // back as one byte, and "é" is two.
  const std::u16string atLimit = u"<\u00E9" + std::u16string(limits::kMaxTextBytes - 3, u'x');
  ASSERT_EQ(box->put_Description(Bstr(atLimit).get()), S_OK);
  ASSERT_EQ(Serialize(file), S_OK) << Description();
  auto other = OtherStore();
  ASSERT_EQ(DeserializeFrom(other.get(), file), S_OK) << Description();
  ComPtr<IZelHardwareAsset> read;
  ASSERT_EQ(other.Assets()->get_Item(Index(u"Box"), read.put()), S_OK);
  Bstr description;
  ASSERT_EQ(read->get_Description(description.put()), S_OK);
  EXPECT_TRUE(description.view() == atLimit);
}

TEST_F(StoreFileLimitsTest, NestingUpToTheFileLimitRoundTripsAndDeeperIsRefused) {
  auto module = ModuleIn(Main(), u"Mod");
  ComPtr<IZelDataComponentCollection> settings;
  ASSERT_EQ(module->get_DataComponents(settings.put()), S_OK);
  const fs::path file = Work() / "store.xml";
  // Root, SoftwareModules, the module and its DataComponents take four levels; each structure two
  // (itself and its DataComponents); the leaf one, and its values one more.
  const std::size_t fitting = (limits::kMaxElementDepth - 6) / 2;
  auto chain = StructureChain(fitting);
  ASSERT_TRUE(chain);
  ASSERT_EQ(settings->Add(chain.get()), S_OK) << Description();
  ASSERT_EQ(Serialize(file), S_OK) << Description();
  const std::string saved = ReadAll(file);
  auto other = OtherStore();
  EXPECT_EQ(DeserializeFrom(other.get(), file), S_OK) << Description();

  const std::u16string outermost = u"S" + cvplat::ToUtf16(std::to_string(fitting));
  ASSERT_EQ(settings->Remove(Index(outermost.c_str())), S_OK);
  auto deeper = StructureChain(fitting + 1);
  ASSERT_EQ(settings->Add(deeper.get()), S_OK) << Description();
  EXPECT_EQ(Serialize(file), E_ZELCONFIG_SERIALIZE_FAILED);
  EXPECT_EQ(Detail(Description()), "The ZelInteger \"leaf\" nests 258 levels; a store file holds at most 256.");
  EXPECT_EQ(ReadAll(file), saved);
}

// ----- Building deeper than any operation may recurse -----

// A chain of physical names `levels` deep; empty when an Add on the way refused.
ComPtr<IZelPhysicalName> PhysicalNameChain(std::size_t levels, std::size_t* refusedAt) {
  ComPtr<IZelPhysicalName> inner;
  for (std::size_t level = 1; level <= levels; ++level) {
    auto name = Create<IZelPhysicalName>(CLSID_ZelPhysicalName);
    EXPECT_EQ(name->put_Name(Bstr(cvplat::ToUtf16("P" + std::to_string(level))).get()), S_OK);
    EXPECT_EQ(name->put_RCName(Bstr(u"rc").get()), S_OK);
    if (inner) {
      ComPtr<IZelPhysicalNameCollection> nested;
      EXPECT_EQ(name->get_PhysicalNames(nested.put()), S_OK);
      if (nested->Add(inner.get()) != S_OK) {
        *refusedAt = level;
        return nullptr;
      }
    }
    inner = name;
  }
  return inner;
}

// Building from the inside out, which costs nothing per level, stops at the store's limit; what
// was built is released without running the stack out.
TEST_F(StoreFileLimitsTest, TreesNestAtMostTheStoreLimit) {
  std::size_t refusedAt = 0;
  EXPECT_FALSE(StructureChain(30000, &refusedAt));
  EXPECT_EQ(refusedAt, 256u);  // the leaf and 255 structures make 256 levels
  EXPECT_EQ(Description(),
            "Corvane.ZelDataComponentCollection.1: Add failed.  The data component is not a valid data component. "
            "It would nest 257 levels deep; data components nest at most 256 levels deep in a store. ");

  refusedAt = 0;
  EXPECT_FALSE(PhysicalNameChain(30000, &refusedAt));
  EXPECT_EQ(refusedAt, 257u);
  EXPECT_EQ(Description(),
            "Corvane.ZelPhysicalNameCollection.1: Add failed.  Invalid argument. It would nest 257 levels deep; "
            "physical names nest at most 256 levels deep in a store. ");

  // Placing a tree counts the levels above the place too.
  auto module = ModuleIn(Main(), u"Mod");
  ComPtr<IZelPhysicalNameCollection> names;
  ASSERT_EQ(module->get_PhysicalNames(names.put()), S_OK);
  auto top = PhysicalNameChain(2, &refusedAt);
  ASSERT_EQ(names->Add(top.get()), S_OK);
  ComPtr<IZelPhysicalName> second;
  ComPtr<IZelPhysicalNameCollection> belowTop;
  ASSERT_EQ(top->get_PhysicalNames(belowTop.put()), S_OK);
  ASSERT_EQ(belowTop->get_Item(Index(u"P1"), second.put()), S_OK);
  ComPtr<IZelPhysicalNameCollection> belowSecond;
  ASSERT_EQ(second->get_PhysicalNames(belowSecond.put()), S_OK);
  EXPECT_EQ(belowSecond->Add(PhysicalNameChain(254, &refusedAt).get()), S_OK) << Description();
  EXPECT_EQ(belowSecond->Remove(Index(u"P254")), S_OK);
  EXPECT_EQ(belowSecond->Add(PhysicalNameChain(255, &refusedAt).get()), E_ZELCONFIG_INVALID_ARGUMENT);
  Description();
}

}  // namespace
}  // namespace persistence_testing
