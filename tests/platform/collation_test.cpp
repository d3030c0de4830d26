/*
 * Checks that VarBstrCmp, CollateCompare and a byte comparison of CollationSortKey results put
 * UTF-16 text in the same order. The order depends on three environment variables, so the fixture
 * saves them, forces the root order before a test body runs and restores them afterwards. A
 * changed variable takes effect only after ReloadCollationLocale, which is why tests switch locale
 * through SetLocale and not by setting variables directly. The tests share one table of mixed
 * strings, used for pairwise agreement, repeated key requests and requests from several threads.
 */
#include <gtest/gtest.h>
#include <platform/variant.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The position of a name here is also the index of its value in saved_, so SetUp and TearDown must
// both walk the array in this order.
const char* const kLocaleVariables[] = {"LC_ALL", "LC_COLLATE", "LANG"};

// Runs each test in the root order (LC_ALL=C) and puts the locale variables back afterwards.
class CollationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kLocaleVariables) {
      const char* value = std::getenv(name);
      // The value is copied because a later setenv may invalidate the pointer from getenv. A
      // variable that was unset is kept as nullopt, distinct from one set to an empty string, so
      // TearDown can unset it again.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    SetLocale("C", nullptr, nullptr);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) Set(kLocaleVariables[i], saved_[i]);
    // Without this reload, the locale chosen by the last test would stay in force for the rest of
    // the process even though the variables are back.
    cvplat::ReloadCollationLocale();
  }

  // The locale is read once per process; the test asks for it to be read again.
  static void SetLocale(const char* all, const char* collate, const char* lang) {
    // Null unsets a variable and "" sets it to empty. All three are written on each call, so
    // nothing carries over from an earlier setting.
    Set("LC_ALL", all ? std::optional<std::string>(all) : std::nullopt);
    Set("LC_COLLATE", collate ? std::optional<std::string>(collate) : std::nullopt);
    Set("LANG", lang ? std::optional<std::string>(lang) : std::nullopt);
    cvplat::ReloadCollationLocale();
  }

  // Allocates by length and not up to a terminator, so embedded zeros reach VarBstrCmp: "a\0b"
  // arrives as three code units. Both strings are freed here, and only the result code leaves.
  static HRESULT Compare(std::u16string_view left, std::u16string_view right) {
    BSTR l = SysAllocStringLen(left.data(), static_cast<UINT>(left.size()));
    BSTR r = SysAllocStringLen(right.data(), static_cast<UINT>(right.size()));
    const HRESULT result = VarBstrCmp(l, r, LOCALE_USER_DEFAULT, 0);
    SysFreeString(l);
    SysFreeString(r);
    return result;
  }

 private:
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::vector<std::optional<std::string>> saved_;
};

int Sign(int value) {
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}
// VARCMP codes are not negative, zero and positive, so they are mapped before being set against
// the sign of a compare call. Whatever is neither LT nor GT gives 0.
int SignOf(HRESULT varcmp) {
  return varcmp == VARCMP_LT ? -1 : (varcmp == VARCMP_GT ? 1 : 0);
}

std::string Utf8ish(std::u16string_view text) {
  std::string out;
  for (char16_t c : text)
    out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(c);
  return out;
}

TEST_F(CollationTest, RootOrder) {
  struct Pair {
    std::u16string_view less;
    std::u16string_view greater;
  } const pairs[] = {
      {u"a", u"A"},
      {u"A", u"b"},
      {u"b", u"B"},
      {u"", u"a"},
      {u"1", u"a"},
      {u"9", u"A"},
      {u"10", u"9"},  // no numeric ordering
      {u"ab", u"abc"},
      {u"abc", u"abd"},
      {u"apfel", u"Apfel"},
      {u"e", u"\u00e9"},  // an accent sorts after the base letter
      {u"\u00e9", u"f"},  // ... but before the next letter
      {u"E", u"\u00e9"},  // accents outrank case
      {u"resume", u"r\u00e9sum\u00e9"},
      {u"e\u0301", u"\u00e9"},  // canonically equal: ordered by code units, not equal
      {u"\u00e4", u"z"},
      {std::u16string_view(u"a\0b", 3), std::u16string_view(u"a\0c", 3)},  // full BSTR length
  };
  // Testing both directions and each string against itself catches a comparison that is not
  // antisymmetric or that reports a string as different from itself.
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(Utf8ish(pair.less) + " < " + Utf8ish(pair.greater));
    EXPECT_EQ(Compare(pair.less, pair.greater), VARCMP_LT);
    EXPECT_EQ(Compare(pair.greater, pair.less), VARCMP_GT);
    EXPECT_EQ(Compare(pair.less, pair.less), VARCMP_EQ);
    EXPECT_EQ(Compare(pair.greater, pair.greater), VARCMP_EQ);
  }
}

TEST_F(CollationTest, NullBstrEqualsEmpty) {
  BSTR empty = SysAllocString(u"");
  BSTR a = SysAllocString(u"a");
  EXPECT_EQ(VarBstrCmp(nullptr, empty, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
  EXPECT_EQ(VarBstrCmp(empty, nullptr, 0, 0), VARCMP_EQ);
  EXPECT_EQ(VarBstrCmp(nullptr, nullptr, 0, 0), VARCMP_EQ);
  EXPECT_EQ(VarBstrCmp(nullptr, a, 0, 0), VARCMP_LT);
  EXPECT_EQ(VarBstrCmp(a, nullptr, 0, 0), VARCMP_GT);
  // One view points at a literal and the other has a null data pointer; both have length 0 and
  // must give the same key.
  EXPECT_EQ(cvplat::CollationSortKey(u""), cvplat::CollationSortKey(std::u16string_view()));
  SysFreeString(empty);
  SysFreeString(a);
}

// Entries must be distinct, because the pairwise test expects equality only where the indexes
// match. The last one is built with an explicit length: without it, it would stop at the zero and
// duplicate "a". The one before it is an unpaired surrogate.
const std::u16string kMixed[] = {
    u"",
    u"a",
    u"A",
    u"b",
    u"B",
    u"ab",
    u"Ab",
    u"aB",
    u"abc",
    u"a b",
    u"a-b",
    u"1",
    u"10",
    u"2",
    u"e",
    u"E",
    u"\u00e9",
    u"\u00c9",
    u"e\u0301",
    u"z",
    u"Z",
    u"\u00e4",
    u"\u00c4pfel",
    u"apfel",
    u"Apfel",
    u"stra\u00dfe",
    u"strasse",
    u"\u65e5\u672c",
    u"\u03a9",
    u"\u03c9",
    u"\U0001D11E",
    std::u16string(1, char16_t(0xD800)),
    std::u16string(u"a\0", 2),
};

TEST_F(CollationTest, SortKeysAndCompareAgreeWithVarBstrCmp) {
  std::vector<std::string> keys;
  for (const std::u16string& text : kMixed) keys.push_back(cvplat::CollationSortKey(text));
  for (std::size_t i = 0; i < std::size(kMixed); ++i) {
    for (std::size_t j = 0; j < std::size(kMixed); ++j) {
      SCOPED_TRACE(Utf8ish(kMixed[i]) + " vs " + Utf8ish(kMixed[j]));
      const int expected = SignOf(Compare(kMixed[i], kMixed[j]));
      // std::string compares bytes as unsigned values, so key bytes from 0x80 up sort after the
      // lower ones. Only the sign is used, since the magnitude of the result is unspecified.
      EXPECT_EQ(Sign(keys[i].compare(keys[j])), expected);
      EXPECT_EQ(Sign(cvplat::CollateCompare(kMixed[i], kMixed[j])), expected);
      EXPECT_EQ(expected == 0, i == j);
    }
  }
}

// A thread keeps the keys it made lately: asked again, before and after it forgot them (more
// texts than it keeps), and after the locale changed, it gives the keys the collator gives.
TEST_F(CollationTest, KeysAskedAgainAreTheKeysMadeFirst) {
  std::vector<std::u16string> texts(std::begin(kMixed), std::end(kMixed));
  // The three suffix characters encode i uniquely, so no text repeats. For i = 4999 they are 'H'
  // (4999 % 26 = 7), '2' (192 % 10) and 'C' ('0' + 19), giving "SettingH2C".
  for (int i = 0; i < 5000; ++i) texts.push_back(u"Setting" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                                 std::u16string(1, static_cast<char16_t>(u'0' + i / 26 % 10)) +
                                                 std::u16string(1, static_cast<char16_t>(u'0' + i / 260)));
  std::vector<std::string> first;
  for (const std::u16string& text : texts) first.push_back(cvplat::CollationSortKey(text));
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(cvplat::CollationSortKey(texts[i]), first[i]) << i;
  }
  // Both keys are requested just before the switch, so they are recent. If they outlived the
  // reload, "z" would still sort after "ä" and the Swedish check would fail.
  const std::string rootZ = cvplat::CollationSortKey(u"z");
  const std::string rootUmlaut = cvplat::CollationSortKey(u"\u00e4");
  SetLocale("sv_SE.UTF-8", nullptr, nullptr);
  EXPECT_LT(cvplat::CollationSortKey(u"z"), cvplat::CollationSortKey(u"\u00e4"));
  SetLocale("C", nullptr, nullptr);
  EXPECT_EQ(cvplat::CollationSortKey(u"z"), rootZ);
  EXPECT_EQ(cvplat::CollationSortKey(u"\u00e4"), rootUmlaut);
}

TEST_F(CollationTest, EveryThreadGetsTheSameKeys) {
  std::vector<std::string> expected;
  for (const std::u16string& text : kMixed) expected.push_back(cvplat::CollationSortKey(text));
  // Sized before the threads start, so the captured references stay valid and each thread writes
  // only its own element.
  std::vector<std::vector<std::string>> results(3);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&result] {
      for (int round = 0; round < 20; ++round) {
        // Only the last round's keys remain to be compared; the earlier rounds add repeated
        // requests running alongside the other threads.
        result.clear();
        for (const std::u16string& text : kMixed) result.push_back(cvplat::CollationSortKey(text));
      }
    });
  }
  // Joining first means the results are read after all writes are done, and that TearDown does not
  // change the environment while a thread is still running.
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

// Swedish sorts "ä" after "z"; the root order puts it next to "a".
TEST_F(CollationTest, LocaleComesFromTheEnvironment) {
  // Rows cover precedence as well as parsing: with LC_ALL "C" and LC_COLLATE "sv_SE" the first
  // wins, so the root order is expected.
  struct Setting {
    const char* all;
    const char* collate;
    const char* lang;
    bool swedish;
  } const settings[] = {
      {"sv_SE.UTF-8", nullptr, nullptr, true},
      {nullptr, "sv_SE.UTF-8@euro", nullptr, true},
      {nullptr, nullptr, "sv_SE", true},
      {"", "sv_SE", "C", true},  // an empty variable counts as unset
      {"C", "sv_SE", nullptr, false},
      {nullptr, "POSIX", "sv_SE", false},
      {"C.UTF-8", nullptr, nullptr, false},
      {nullptr, nullptr, nullptr, false},
      {"xx_YY", nullptr, nullptr, false},      // unknown locales fall back to root
      {"sv_SE;x y", nullptr, nullptr, false},  // not a locale name
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(std::string(setting.all ? setting.all : "-") + " / " +
                 (setting.collate ? setting.collate : "-") + " / " +
                 (setting.lang ? setting.lang : "-"));
    SetLocale(setting.all, setting.collate, setting.lang);
    // The pair "z" and "ä" changes direction between the two orders, so one comparison tells which
    // locale is in force. The key check below must flip with it.
    EXPECT_EQ(Compare(u"z", u"\u00e4"), setting.swedish ? VARCMP_LT : VARCMP_GT);
    EXPECT_EQ(cvplat::CollationSortKey(u"z") < cvplat::CollationSortKey(u"\u00e4"),
              setting.swedish);
    // Lower case first holds in every locale.
    EXPECT_EQ(Compare(u"a", u"A"), VARCMP_LT);
  }
}

}  // namespace
