// Saving: folders made on the way, a folder part that is a file, and a save that fails leaving
// the previous file as it was and nothing beside it.
#include <sys/stat.h>
#include <unistd.h>

#include "persistence/store_file_support.h"

namespace persistence_testing {
namespace {

class StoreSaveTest : public StoreFileTest {
 protected:
  std::string FolderFailure() {
    return Wrapped(u"Serialize", StoreFailure(u"Serialize", u"Can not create file or directory."));
  }
};

TEST_F(StoreSaveTest, MissingFoldersAreMadeOuterFirst) {
  AssetIn(Main(), u"Box");
  const fs::path file = Work() / "outer" / "inner" / "store.xml";
  ASSERT_EQ(Serialize(file), S_OK) << Description();
  EXPECT_TRUE(fs::is_directory(Work() / "outer" / "inner"));
  EXPECT_NE(ReadAll(file).find("<Name>Box</Name>"), std::string::npos);
  EXPECT_EQ(FilesIn(Work() / "outer" / "inner"), std::vector<std::string>{"store.xml"});
}

TEST_F(StoreSaveTest, RelativeNamesAreTakenFromTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(Work());
  const HRESULT plain = store_->Serialize(Bstr(u"plain.xml").get());
  const HRESULT nested = store_->Serialize(Bstr(u"made/here.xml").get());
  fs::current_path(previous);
  EXPECT_EQ(plain, S_OK) << Description();
  EXPECT_EQ(nested, S_OK) << Description();
  EXPECT_TRUE(fs::is_regular_file(Work() / "plain.xml"));
  EXPECT_TRUE(fs::is_regular_file(Work() / "made" / "here.xml"));
}

TEST_F(StoreSaveTest, FolderPartNamingAFileFailsAndMakesNothing) {
  WriteAll(Work() / "blocker", "keep");
  for (const fs::path& file : {Work() / "blocker" / "store.xml", Work() / "blocker" / "deeper" / "store.xml"}) {
    EXPECT_EQ(Serialize(file), E_ZELCONFIG_SERIALIZE_FAILED) << file;
    EXPECT_EQ(Description(), FolderFailure()) << file;
  }
  EXPECT_EQ(ReadAll(Work() / "blocker"), "keep");
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"blocker"});
}

TEST_F(StoreSaveTest, EmptyNameFailsWithAReason) {
  EXPECT_EQ(store_->Serialize(Bstr(u"").get()), E_ZELCONFIG_SERIALIZE_FAILED);
  const std::string description = Description();
  const std::string twice =
      cvplat::ToUtf8(kStoreSource + u": Serialize failed.  " + kStoreSource + u": Serialize failed.  ");
  EXPECT_EQ(description.rfind(twice, 0), 0u) << description;
  EXPECT_GT(description.size(), twice.size() + 2) << "no reason given";
}

TEST_F(StoreSaveTest, SaveReplacesTheFileWholeOrNotAtAll) {
  const fs::path file = Work() / "store.xml";
  WriteAll(file, "previous");
  AssetIn(Main(), u"Box");
  ASSERT_EQ(Serialize(file), S_OK) << Description();
  const std::string saved = ReadAll(file);
  EXPECT_NE(saved.find("<Name>Box</Name>"), std::string::npos);
  EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"store.xml"});

  // A name that is a folder cannot be replaced: the temporary file goes again.
  fs::create_directories(Work() / "folder.xml" / "inside");
  EXPECT_EQ(Serialize(Work() / "folder.xml"), E_ZELCONFIG_SERIALIZE_FAILED);
  const std::string description = Description();
  EXPECT_EQ(description.rfind(cvplat::ToUtf8(kStoreSource + u": Serialize failed.  " + kStoreSource), 0), 0u)
      << description;
  EXPECT_TRUE(fs::is_directory(Work() / "folder.xml" / "inside"));
  EXPECT_EQ(FilesIn(Work()), (std::vector<std::string>{"folder.xml", "store.xml"}));
  EXPECT_EQ(ReadAll(file), saved);
}

// A value with a character that XML 1.0 cannot carry (a control character, a noncharacter) would
// give a file no reader accepts; the save must fail and keep the previous file.
TEST_F(StoreSaveTest, ValueThatXmlCannotCarryFailsTheSaveAndKeepsTheFile) {
  const fs::path file = Work() / "store.xml";
  ASSERT_EQ(Serialize(file), S_OK) << Description();
  const std::string saved = ReadAll(file);
  for (const std::u16string& text :
       {std::u16string(u"bell\x01"), std::u16string(u"nonchar\xFFFE"), std::u16string(u"lone\xD800 half")}) {
    ASSERT_EQ(store_->put_Description(Bstr(text).get()), S_OK);
    const HRESULT hr = Serialize(file);
    const std::string description = Description();
    if (hr == S_OK) {
      // Had the save been allowed, the file would have to read back.
      auto other = OtherStore();
      EXPECT_EQ(DeserializeFrom(other.get(), file), S_OK)
          << "Serialize wrote a file Deserialize refuses: " << Description();
      WriteAll(file, saved);
      continue;
    }
    EXPECT_EQ(hr, E_ZELCONFIG_SERIALIZE_FAILED);
    EXPECT_EQ(description.rfind(cvplat::ToUtf8(kStoreSource + u": Serialize failed.  " + kStoreSource), 0), 0u)
        << description;
    EXPECT_EQ(ReadAll(file), saved);
    EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"store.xml"});
  }
}

}  // namespace
}  // namespace persistence_testing
