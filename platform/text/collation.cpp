// Linguistic string order (VarBstrCmp, CollateCompare, CollationSortKey) on ICU.
//
// The order is the user's collation at tertiary strength with lower case first (a < A < b), and
// strings the collator finds equal are ordered by their UTF-16 code units, so only identical
// strings compare equal. The locale comes from LC_ALL, LC_COLLATE or LANG (first one set);
// "C", "POSIX" or nothing means ICU's root order.
//
// ICU collators may not be used by several threads at once, so each thread opens its own on first
// use. The locale is read from the environment once per process, on first use: reading three
// variables on every comparison cost more than the comparison. ReloadCollationLocale reads them
// again, for a program that changes its locale on purpose; each thread's collator follows on its
// next use.
#include <platform/variant.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/thread_slot.h"

namespace {

constexpr std::size_t kLocaleCapacity = 64;

bool IsLocaleNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// The ICU locale id for collation; empty for the root locale. The POSIX form "ll_CC.charset@mod"
// is cut to "ll_CC"; anything that does not look like a locale name falls back to root.
void CollationLocaleName(char (&name)[kLocaleCapacity]) {
  name[0] = '\0';
  const char* value = nullptr;
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* candidate = std::getenv(variable);
    if (candidate != nullptr && *candidate != '\0') {
      value = candidate;
      break;
    }
  }
  if (value == nullptr) return;
  const std::size_t length = std::strcspn(value, ".@");
  if (length >= kLocaleCapacity) return;
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsLocaleNameChar(value[i])) return;
  }
  std::memcpy(name, value, length);
  name[length] = '\0';
  if (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) name[0] = '\0';
}

UCollator* OpenCollator(const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale, &status);
  if (U_FAILURE(status) || collator == nullptr) {
    if (collator != nullptr) ucol_close(collator);
    status = U_ZERO_ERROR;
    collator = ucol_open("", &status);
    if (U_FAILURE(status) || collator == nullptr) {
      if (collator != nullptr) ucol_close(collator);
      return nullptr;
    }
  }
  ucol_setStrength(collator, UCOL_TERTIARY);
  ucol_setAttribute(collator, UCOL_CASE_FIRST, UCOL_LOWER_FIRST, &status);
  return collator;
}

// The process's collation locale, and a generation that changes whenever it is read again.
struct ProcessLocale {
  std::mutex mutex;
  char name[kLocaleCapacity] = {};
  bool read = false;
};

ProcessLocale& Locale() {
  static ProcessLocale* locale = new ProcessLocale;  // never destroyed: used by threads at exit
  return *locale;
}

std::atomic<unsigned> g_localeGeneration{1};

// Copies the process's locale name, reading the environment if nobody has yet.
unsigned CurrentLocale(char (&name)[kLocaleCapacity]) {
  ProcessLocale& locale = Locale();
  const std::lock_guard<std::mutex> guard(locale.mutex);
  if (!locale.read) {
    CollationLocaleName(locale.name);
    locale.read = true;
  }
  std::memcpy(name, locale.name, sizeof name);
  return g_localeGeneration.load();
}

class ThreadCollator {
 public:
  ThreadCollator() = default;
  ThreadCollator(const ThreadCollator&) = delete;
  ThreadCollator& operator=(const ThreadCollator&) = delete;
  ~ThreadCollator() {
    if (collator_ != nullptr) ucol_close(collator_);
  }

  // Null only when ICU cannot open even the root collator; callers then order by code units.
  const char* locale() const { return locale_; }

  UCollator* Get() {
    if (generation_ == g_localeGeneration.load(std::memory_order_acquire)) return collator_;
    char name[kLocaleCapacity];
    const unsigned generation = CurrentLocale(name);
    if (generation_ == 0 || std::strcmp(name, locale_) != 0) {
      if (collator_ != nullptr) ucol_close(collator_);
      collator_ = OpenCollator(name);
      std::memcpy(locale_, name, sizeof name);
      sortKeys_.clear();
    }
    generation_ = generation;
    return collator_;
  }

  // ICU's sort keys of the texts this thread's collator made them for lately. The same names
  // come back again and again (settings and ranges of the same names in every module and
  // session), and a key costs the collator far more than a look-up. Held for the collator it
  // came from; a bounded number, forgotten all at once when the bound is reached.
  const std::string* KnownSortKey(std::u16string_view text) const {
    const auto found = sortKeys_.find(text);
    return found == sortKeys_.end() ? nullptr : &found->second;
  }
  void KeepSortKey(std::u16string_view text, const std::string& key) {
    if (text.size() > kLongestKeptText) return;
    try {
      if (sortKeys_.size() >= kKeptSortKeys) sortKeys_.clear();
      sortKeys_.try_emplace(std::u16string(text), key);
    } catch (const std::bad_alloc&) {
      // Not kept, then: the key is made again next time.
    }
  }

 private:
  static constexpr std::size_t kKeptSortKeys = 4096;
  static constexpr std::size_t kLongestKeptText = 64;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
  };
  std::unordered_map<std::u16string, std::string, TextHash, std::equal_to<>> sortKeys_;
  UCollator* collator_ = nullptr;
  char locale_[kLocaleCapacity] = {};
  unsigned generation_ = 0;  // of the locale the collator was opened for; 0 before the first
};

cvplat::ThreadSlot<ThreadCollator> t_collator;

ThreadCollator* ThreadCollatorHolder() {
  ThreadCollator* held = t_collator.get();
  if (!held) {
    held = new (std::nothrow) ThreadCollator;
    if (!held) return nullptr;
    if (!t_collator.set(held)) {
      delete held;
      return nullptr;
    }
  }
  return held;
}

// The thread's collator; null when there is none and none can be made (code-unit order then).
UCollator* ThreadCollatorNow() {
  ThreadCollator* held = ThreadCollatorHolder();
  return held ? held->Get() : nullptr;
}

bool FitsIcuLength(std::u16string_view text) {
  return text.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

// ICU rejects a null pointer only with a non-zero length, but an empty view may carry one.
const UChar* IcuData(std::u16string_view text) {
  return text.empty() ? u"" : text.data();
}

int CompareCodeUnits(std::u16string_view left, std::u16string_view right) {
  const int order = left.compare(right);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::u16string_view View(BSTR text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text, SysStringLen(text));
}

}  // namespace

namespace cvplat {

void ReloadCollationLocale() {
  ProcessLocale& locale = Locale();
  const std::lock_guard<std::mutex> guard(locale.mutex);
  CollationLocaleName(locale.name);
  locale.read = true;
  g_localeGeneration.fetch_add(1, std::memory_order_acq_rel);
}

std::string CollationIdentity() {
  ThreadCollator* held = ThreadCollatorHolder();
  UCollator* collator = held ? held->Get() : nullptr;
  if (collator == nullptr) return "codeunits";
  UVersionInfo version{};
  ucol_getVersion(collator, version);
  char text[U_MAX_VERSION_STRING_LENGTH] = {};
  u_versionToString(version, text);
  std::string identity(*held->locale() ? held->locale() : "root");
  return identity.append(" icu-").append(text);
}

int CollateCompare(std::u16string_view left, std::u16string_view right) {
  UCollator* collator = ThreadCollatorNow();
  if (collator != nullptr && FitsIcuLength(left) && FitsIcuLength(right)) {
    const UCollationResult order =
        ucol_strcoll(collator, IcuData(left), static_cast<std::int32_t>(left.size()),
                     IcuData(right), static_cast<std::int32_t>(right.size()));
    if (order == UCOL_LESS) return -1;
    if (order == UCOL_GREATER) return 1;
  }
  return CompareCodeUnits(left, right);
}

// The key is ICU's sort key followed by the code units as big-endian byte pairs.
//
// Why plain byte comparison of two keys gives CollateCompare's order: ICU's sort key ends in a 0
// byte and contains no other 0 byte. So when two ICU keys differ, the first difference lies
// within both of them (a shorter key cannot be a prefix of a longer one: its final 0 meets a
// non-zero byte there), and the comparison is ICU's, which equals ucol_strcoll. When the ICU keys
// are equal the strings are collation-equal, and the comparison continues into the code units;
// big-endian pairs compare byte-wise exactly as the 16-bit units do. std::string compares bytes
// as unsigned char, which is the order ICU keys are made for.
std::string CollationSortKey(std::u16string_view text) {
  std::string key;
  ThreadCollator* held = ThreadCollatorHolder();
  UCollator* collator = held ? held->Get() : nullptr;
  if (const std::string* known = collator ? held->KnownSortKey(text) : nullptr) {
    key.reserve(known->size() + text.size() * 2);
    key = *known;
  } else if (collator != nullptr && FitsIcuLength(text)) {
    const auto length = static_cast<std::int32_t>(text.size());
    key.resize(text.size() * 4 + 16);
    auto fill = [&] {
      const std::int32_t capacity =
          static_cast<std::int32_t>(std::min<std::size_t>(key.size(), INT32_MAX));
      return ucol_getSortKey(collator, IcuData(text), length,
                             reinterpret_cast<std::uint8_t*>(key.data()), capacity);
    };
    std::int32_t needed = fill();
    if (needed > static_cast<std::int32_t>(key.size())) {
      key.resize(static_cast<std::size_t>(needed));
      needed = fill();
    }
    if (needed <= 0) throw std::bad_alloc();  // ICU fails here only when it runs out of memory
    key.resize(static_cast<std::size_t>(needed));
    held->KeepSortKey(text, key);
  }
  const std::size_t icuSize = key.size();
  key.resize(icuSize + text.size() * 2);
  char* pair = key.data() + icuSize;
  for (const char16_t unit : text) {
    *pair++ = static_cast<char>(unit >> 8);
    *pair++ = static_cast<char>(unit & 0xFF);
  }
  return key;
}

}  // namespace cvplat

HRESULT VarBstrCmp(BSTR left, BSTR right, LCID lcid, ULONG flags) {
  // The order is always the user's collation; callers pass LOCALE_USER_DEFAULT or 0 and no flags.
  static_cast<void>(lcid);
  static_cast<void>(flags);
  try {
    const int order = cvplat::CollateCompare(View(left), View(right));
    return order < 0 ? VARCMP_LT : (order > 0 ? VARCMP_GT : VARCMP_EQ);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
