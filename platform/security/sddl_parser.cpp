// The SDDL subset described in security.h. Descriptors are tracked so that every query and
// LocalFree can tell one of ours from any other pointer without touching it.
#include <platform/last_error.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "security_descriptor.h"

namespace cvplat::security_detail {
namespace {

// Turns descriptor text into a heap object by splitting it ever finer: ParseDescriptor cuts
// sections, ParseDacl cuts the parenthesised entries, and ParseAce cuts six fields that go to
// ParseAceFlags, ParseRights and ParseSid. One false from any of them rejects the whole text. A
// finished object is stored in a process-wide map under its own address, and that address is the
// handle callers get. FindDescriptor and LocalFree search the map by that address. The mutex
// guards the map, not the contents of a descriptor.
struct Live {
  std::mutex lock;
  std::unordered_map<void*, std::unique_ptr<SecurityDescriptor>> descriptors;
};

// Allocated on first use and never deleted, so the map and its mutex still work for code that runs
// while the process shuts down.
Live& Descriptors() {
  static Live* live = new Live;
  return *live;
}

struct Alias {
  const char* name;
  const char* sid;
};
// ParseSid stores the numeric form, so "AU" and "S-1-5-11" end up as the same text. Code that
// compares SIDs as strings, as SetNamedSecurityInfoA does, relies on that.
constexpr Alias kAccounts[] = {
    {"AU", "S-1-5-11"},     {"WD", "S-1-1-0"},      {"SY", "S-1-5-18"}, {"BA", "S-1-5-32-544"},
    {"BU", "S-1-5-32-545"}, {"CO", "S-1-3-0"},      {"CG", "S-1-3-1"},
};

struct Right {
  const char* name;
  DWORD mask;
};
// Names here must be two characters long, because ParseRights compares them with two-character
// slices.
constexpr Right kRights[] = {
    {"FA", FILE_ALL_ACCESS},   {"FR", FILE_GENERIC_READ}, {"FW", FILE_GENERIC_WRITE},
    {"FX", FILE_GENERIC_EXECUTE}, {"GA", GENERIC_ALL},    {"GR", GENERIC_READ},
    {"GW", GENERIC_WRITE},     {"GX", GENERIC_EXECUTE},
};

bool ParseSid(std::string_view text, Sid* sid) {
  for (const Alias& alias : kAccounts) {
    if (text == alias.name) {
      sid->text = alias.sid;
      return true;
    }
  }
  // S-1-authority-subauthority...: digits between dashes, at least one sub-authority.
  if (text.substr(0, 4) != "S-1-" || text.size() > 184) return false;
  // Counts the dashes that follow a number. "S-1-5-11" gives one group and ends in digits, so it
  // passes; "S-1-5" has no group, "S-1-5-" ends without digits and "S-1--5" has a dash with no
  // number before it, so these fail.
  std::size_t groups = 0;
  bool digits = false;
  for (std::size_t i = 4; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      digits = true;
    } else if (text[i] == '-' && digits) {
      ++groups;
      digits = false;
    } else {
      return false;
    }
  }
  if (!digits || groups == 0) return false;
  sid->text = std::string(text);
  return true;
}

bool ParseRights(std::string_view text, DWORD* mask) {
  *mask = 0;
  // A bare "0x" does not enter this branch; it is looked up as a two-letter code below and fails.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint64_t value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      if (!std::isxdigit(static_cast<unsigned char>(text[i])) || value > 0xFFFFFFFu) return false;
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      // After tolower a hex letter sorts above '9', so one comparison picks the right offset: "1f"
      // becomes 1 * 16 + 15 = 31.
      value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    *mask = static_cast<DWORD>(value);
    return true;
  }
  // Codes are written without separators: "FRFW" is read as "FR" then "FW" and their masks are
  // combined. An odd last character forms a one-character slice that matches nothing and fails.
  // Empty text succeeds with a mask of 0.
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::string_view code = text.substr(i, 2);
    bool known = false;
    for (const Right& right : kRights) {
      if (code == right.name) {
        *mask |= right.mask;
        known = true;
      }
    }
    if (!known) return false;
  }
  return true;
}

bool ParseAceFlags(std::string_view text, BYTE* flags) {
  *flags = 0;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::string_view code = text.substr(i, 2);
    if (code == "CI") {
      *flags |= CONTAINER_INHERIT_ACE;
    } else if (code == "OI") {
      *flags |= OBJECT_INHERIT_ACE;
    } else {
      return false;
    }
  }
  // POSIX default ACLs serve new files and folders alike, so one without the other has no form.
  return *flags == 0 || *flags == (CONTAINER_INHERIT_ACE | OBJECT_INHERIT_ACE);
}

// "type;flags;rights;object;inherited object;account"
bool ParseAce(std::string_view text, Ace* ace) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Empty fields are kept so that positions stay fixed: "A;OICI;FA;;;AU" gives "A", "OICI", "FA",
  // "", "", "AU". The loop stores the pieces that end in a semicolon, and the push after it adds
  // the last one.
  for (std::size_t semicolon; (semicolon = text.find(';', start)) != std::string_view::npos;) {
    parts.push_back(text.substr(start, semicolon - start));
    start = semicolon + 1;
  }
  parts.push_back(text.substr(start));
  if (parts.size() != 6 || !parts[3].empty() || !parts[4].empty()) return false;
  if (parts[0] == "A") {
    ace->type = ACCESS_ALLOWED_ACE_TYPE;
  } else if (parts[0] == "D") {
    // Deny entries parse and can be queried, but SetNamedSecurityInfoA answers ERROR_NOT_SUPPORTED
    // for a list that holds one.
    ace->type = ACCESS_DENIED_ACE_TYPE;
  } else {
    return false;
  }
  return ParseAceFlags(parts[1], &ace->flags) && ParseRights(parts[2], &ace->mask) &&
         ParseSid(parts[5], &ace->sid);
}

bool ParseDacl(std::string_view text, SecurityDescriptor* descriptor) {
  std::size_t at = 0;
  // Control flags come before the first entry, also without separators: "PAI(...)" sets
  // SE_DACL_PROTECTED and then SE_DACL_AUTO_INHERITED.
  while (at < text.size() && text[at] != '(') {
    if (text.substr(at, 1) == "P") {
      descriptor->control |= SE_DACL_PROTECTED;
      at += 1;
    } else if (text.substr(at, 2) == "AI") {
      descriptor->control |= SE_DACL_AUTO_INHERITED;
      at += 2;
    } else if (text.substr(at, 2) == "AR") {
      descriptor->control |= SE_DACL_AUTO_INHERIT_REQ;
      at += 2;
    } else {
      return false;
    }
  }
  while (at < text.size()) {
    if (text[at] != '(') return false;
    const std::size_t close = text.find(')', at);
    if (close == std::string_view::npos) return false;
    Ace ace;
    if (!ParseAce(text.substr(at + 1, close - at - 1), &ace)) return false;
    descriptor->dacl.aces.push_back(ace);
    at = close + 1;
  }
  // Set even when there are no entries, so "D:" gives a present but empty list, which differs from
  // text with no "D:" section.
  descriptor->control |= SE_DACL_PRESENT;
  return true;
}

// Sections start with "O:", "G:", "D:" or "S:" and run to the next section; parentheses hide
// colons inside entries.
bool ParseDescriptor(std::string_view text, SecurityDescriptor* descriptor) {
  std::size_t at = 0;
  bool seen[4] = {};
  while (at < text.size()) {
    // Also guarantees that at + 2 is within the text, which the substr for the body needs.
    if (at + 1 >= text.size() || text[at + 1] != ':') return false;
    const char kind = text[at];
    std::size_t end = at + 2;
    int depth = 0;
    while (end < text.size()) {
      if (text[end] == '(') ++depth;
      if (text[end] == ')') --depth;
      // Stops on the letter before a colon, not on the colon. In "O:SYD:(A;;FA;;;AU)" the scan
      // halts at index 4, the "D", so the body is "SY" and the next pass starts at "D:".
      if (depth == 0 && end + 1 < text.size() && text[end + 1] == ':' &&
          std::string_view("OGDS").find(text[end]) != std::string_view::npos) {
        break;
      }
      ++end;
    }
    const std::string_view body = text.substr(at + 2, end - at - 2);
    const std::size_t which = std::string_view("OGDS").find(kind);
    // The npos test must come first, since which is then used as an index into seen. A repeated
    // section is rejected rather than overwriting or extending the earlier one.
    if (which == std::string_view::npos || seen[which]) return false;
    seen[which] = true;
    if (kind == 'O') {
      if (!ParseSid(body, &descriptor->owner)) return false;
      descriptor->hasOwner = true;
    } else if (kind == 'G') {
      if (!ParseSid(body, &descriptor->group)) return false;
      descriptor->hasGroup = true;
    } else if (kind == 'D') {
      if (!ParseDacl(body, descriptor)) return false;
    } else {
      return false;  // system access lists are not carried by this platform
    }
    at = end;
  }
  return true;
}

}  // namespace

// The pointer serves only as a map key and is not dereferenced. The lock is released on return, so
// the result stays valid only until the same pointer is given to LocalFree.
SecurityDescriptor* FindDescriptor(PSECURITY_DESCRIPTOR pointer) {
  Live& live = Descriptors();
  std::lock_guard<std::mutex> guard(live.lock);
  const auto found = live.descriptors.find(pointer);
  return found == live.descriptors.end() ? nullptr : found->second.get();
}

}  // namespace cvplat::security_detail

using namespace cvplat::security_detail;

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR StringSecurityDescriptor,
                                                          DWORD StringSDRevision,
                                                          PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                          ULONG* SecurityDescriptorSize) {
  if (StringSecurityDescriptor == nullptr || SecurityDescriptor == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *SecurityDescriptor = nullptr;
  if (StringSDRevision != SDDL_REVISION_1) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // The parameter named SecurityDescriptor hides the type of that name in this function, hence the
  // full qualification.
  auto descriptor = std::make_unique<cvplat::security_detail::SecurityDescriptor>();
  if (!ParseDescriptor(StringSecurityDescriptor, descriptor.get())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Taken before the move, which leaves descriptor empty. Moving the unique_ptr does not move the
  // object, so the address stays good as both key and handle.
  void* handle = descriptor.get();
  {
    Live& live = Descriptors();
    std::lock_guard<std::mutex> guard(live.lock);
    live.descriptors.emplace(handle, std::move(descriptor));
  }
  *SecurityDescriptor = handle;
  if (SecurityDescriptorSize != nullptr) {
    *SecurityDescriptorSize = static_cast<ULONG>(sizeof(cvplat::security_detail::SecurityDescriptor));
  }
  return TRUE;
}

HLOCAL LocalFree(HLOCAL hMem) {
  if (hMem == nullptr) return nullptr;
  // Declared before the guard so that it is destroyed after it: the descriptor's strings and
  // entries are freed once the mutex is already unlocked.
  std::unique_ptr<cvplat::security_detail::SecurityDescriptor> released;
  Live& live = Descriptors();
  std::lock_guard<std::mutex> guard(live.lock);
  const auto found = live.descriptors.find(hMem);
  // An unknown pointer comes back unchanged, which is how the caller sees the failure; null means
  // success.
  if (found == live.descriptors.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  released = std::move(found->second);
  live.descriptors.erase(found);
  return nullptr;
}
