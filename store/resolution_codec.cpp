// Little-endian fixed-width numbers, texts as a 32-bit length and their UTF-8 bytes, lists as a
// 32-bit count and their entries, optional parts behind a byte that says whether they are there.
#include "store/resolution_codec.h"

#include <bit>
#include <cstring>

namespace corvane::resolution {
namespace {

// Far beyond the nesting a store holds (structures nest at most 256 deep): a damaged blob must
// not recurse the stack away.
constexpr int kMaxDepth = 1024;

// Appends each value to one growing buffer in the order of the calls, with no tags or field names
// between them. Reader can tell the values apart only by asking for them in the same order and
// widths, so a call added or moved on the writing side needs its twin on the reading side.
class Writer {
 public:
  void Byte(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
  void U32(std::uint32_t value) {
    // Shifting takes the lowest byte first whatever the machine's own byte order: 258 (0x0102)
    // becomes 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<std::uint8_t>(value >> shift));
  }
  void U64(std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) Byte(static_cast<std::uint8_t>(value >> shift));
  }
  // The cast keeps the bit pattern, so -1 goes out as FF FF FF FF and Reader::I32 casts it back to
  // -1.
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  void Text(const std::string& text) {
    U32(static_cast<std::uint32_t>(text.size()));
    out_.append(text);
  }
  // Moves the buffer out, so it is the last call made on a writer.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Eats a view of the blob from the front. Each read checks that enough bytes are left before it
// takes them and returns false otherwise; callers stop at the first false, as what follows would
// be read out of step. The view owns nothing, so the blob must outlive the reader, while texts are
// copied out.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool Byte(std::uint8_t* value) {
    if (in_.empty()) return false;
    *value = static_cast<std::uint8_t>(in_.front());
    in_.remove_prefix(1);
    return true;
  }
  bool Flag(bool* value) {
    std::uint8_t byte = 0;
    // Bytes 2 to 255 are refused rather than taken as true, so damage in a flag shows at once.
    if (!Byte(&byte) || byte > 1) return false;
    *value = byte == 1;
    return true;
  }
  bool U32(std::uint32_t* value) {
    if (in_.size() < 4) return false;
    *value = 0;
    // The inner cast to an unsigned byte matters where char is signed: 0x80 would otherwise widen
    // to 0xFFFFFF80 and set every higher bit of the result.
    for (int i = 0; i < 4; ++i) *value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(in_[i])) << (8 * i);
    in_.remove_prefix(4);
    return true;
  }
  bool U64(std::uint64_t* value) {
    if (in_.size() < 8) return false;
    *value = 0;
    for (int i = 0; i < 8; ++i) *value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(in_[i])) << (8 * i);
    in_.remove_prefix(8);
    return true;
  }
  bool I32(std::int32_t* value) {
    std::uint32_t raw = 0;
    if (!U32(&raw)) return false;
    *value = static_cast<std::int32_t>(raw);
    return true;
  }
  bool Text(std::string* text) {
    std::uint32_t size = 0;
    // The length itself is already consumed here, so size is held against the bytes after it: a
    // length of 5 with 3 bytes left is refused, a length of 0 gives an empty text.
    if (!U32(&size) || in_.size() < size) return false;
    text->assign(in_.data(), size);
    in_.remove_prefix(size);
    return true;
  }
  // A count of entries, each of which takes at least one byte: a damaged count cannot make the
  // reader reserve more than the blob could hold.
  bool Count(std::uint32_t* count) { return U32(count) && *count <= in_.size(); }
  bool AtEnd() const { return in_.empty(); }

 private:
  std::string_view in_;
};

// Name, kind and usedInSession come first for every setting, then what the kind calls for, in the
// order GetSetting reads it. The value must hold the alternative that belongs to the kind, or
// std::get throws.
void PutSetting(Writer& w, const ResolvedSetting& setting) {
  using Kind = ResolvedSetting::Kind;
  w.Text(setting.name);
  w.Byte(static_cast<std::uint8_t>(setting.kind));
  w.Text(setting.usedInSession);
  switch (setting.kind) {
    case Kind::Boolean: w.Byte(std::get<bool>(setting.value) ? 1 : 0); break;
    case Kind::Integer:
      w.I32(std::get<std::int32_t>(setting.value));
      w.Text(setting.units);
      break;
    case Kind::Real:
      // The bits are stored, not a printed number, so every double comes back exactly, negative
      // zero included. 1.0 is 0x3FF0000000000000 and ends in the bytes F0 3F.
      w.U64(std::bit_cast<std::uint64_t>(std::get<double>(setting.value)));
      w.Text(setting.units);
      break;
    case Kind::String: w.Text(std::get<std::string>(setting.value)); break;
    case Kind::APIReference:
      w.Text(std::get<std::string>(setting.value));
      // The flag keeps a missing publishedApi apart from one that is there but empty.
      w.Byte(setting.publishedApi ? 1 : 0);
      if (setting.publishedApi) w.Text(*setting.publishedApi);
      break;
    case Kind::Structure:
      w.U32(static_cast<std::uint32_t>(setting.members.size()));
      // Members are whole settings again, so nested structures are written depth first, right
      // after the count of their parent.
      for (const ResolvedSetting& member : setting.members) PutSetting(w, member);
      break;
  }
}

bool GetSettings(Reader& r, std::vector<ResolvedSetting>* settings, int depth);

// Reads one setting into a freshly made one, kind by kind. depth is the number of structures
// around it. On false the setting may be half filled.
bool GetSetting(Reader& r, ResolvedSetting* setting, int depth) {
  using Kind = ResolvedSetting::Kind;
  std::uint8_t kind = 0;
  // The kind is checked before it is cast to the enumeration. Structure is taken as the highest
  // value, so a kind added after it needs this bound moved, along with a case in both switches.
  if (!r.Text(&setting->name) || !r.Byte(&kind) || kind > static_cast<std::uint8_t>(Kind::Structure) ||
      !r.Text(&setting->usedInSession))
    return false;
  setting->kind = static_cast<Kind>(kind);
  switch (setting->kind) {
    case Kind::Boolean: {
      bool value = false;
      if (!r.Flag(&value)) return false;
      setting->value = value;
      return true;
    }
    case Kind::Integer: {
      std::int32_t value = 0;
      if (!r.I32(&value)) return false;
      setting->value = value;
      return r.Text(&setting->units);
    }
    case Kind::Real: {
      std::uint64_t bits = 0;
      if (!r.U64(&bits)) return false;
      setting->value = std::bit_cast<double>(bits);
      return r.Text(&setting->units);
    }
    case Kind::String: {
      std::string text;
      if (!r.Text(&text)) return false;
      setting->value = std::move(text);
      return true;
    }
    case Kind::APIReference: {
      std::string text;
      bool named = false;
      if (!r.Text(&text) || !r.Flag(&named)) return false;
      setting->value = std::move(text);
      if (named && !r.Text(&setting->publishedApi.emplace())) return false;
      return true;
    }
    // Settings of the session itself have depth 0, members of a structure one more than the
    // structure. A structure at depth 1023 may still have members; one at depth 1024 fails, even
    // with none.
    case Kind::Structure: return depth < kMaxDepth && GetSettings(r, &setting->members, depth + 1);
  }
  return false;
}

bool GetSettings(Reader& r, std::vector<ResolvedSetting>* settings, int depth) {
  std::uint32_t count = 0;
  if (!r.Count(&count)) return false;
  // Entries are made first and filled in place. With 4 bytes left, a count of 5 has already been
  // refused by Count; a count of 0 leaves the list empty.
  settings->resize(count);
  for (ResolvedSetting& setting : *settings)
    if (!GetSetting(r, &setting, depth)) return false;
  return true;
}

}  // namespace

// The blob carries no version of its own. A change in order, width or fields here must be matched
// in DecodeSession, and kLayoutVersion in resolve_index.cpp raised, or blobs in existing indexes
// would be read by the wrong layout.
std::string EncodeSession(const Resolution& answer) {
  Writer w;
  w.Text(answer.session);
  w.Byte(static_cast<std::uint8_t>(answer.kind));
  w.Byte(answer.softwareModule ? 1 : 0);
  if (const auto& m = answer.softwareModule) {
    // Seven texts without a count: DecodeSession lists the same members in the same order, and two
    // swapped on one side would decode without an error into the wrong members.
    for (const std::string* text : {&m->name, &m->modulePath, &m->modulePath32, &m->modulePath64, &m->progId,
                                    &m->prefix, &m->assemblyQualifiedClassName})
      w.Text(*text);
  }
  w.Byte(answer.hardwareAsset ? 1 : 0);
  if (const auto& a = answer.hardwareAsset) {
    w.Text(a->name);
    w.Text(a->ioResourceDescriptor);
  }
  w.U32(static_cast<std::uint32_t>(answer.settings.size()));
  for (const ResolvedSetting& setting : answer.settings) PutSetting(w, setting);
  w.U32(static_cast<std::uint32_t>(answer.virtualNames.size()));
  for (const ResolvedVirtualName& name : answer.virtualNames) {
    w.Text(name.name);
    w.Text(name.mapTo);
    w.Byte(name.mapsToPhysicalName ? 1 : 0);
    w.U32(static_cast<std::uint32_t>(name.ranges.size()));
    for (const ResolvedVirtualRange& range : name.ranges) {
      w.Text(range.name);
      w.I32(range.min);
      w.I32(range.max);
      w.I32(range.startingPhysicalIndex);
    }
  }
  w.Byte(answer.driverOptions ? 1 : 0);
  if (const auto& d = answer.driverOptions) {
    w.Text(d->driverSetup);
    for (bool flag : {d->cache, d->interchangeCheck, d->queryInstrStatus, d->rangeCheck, d->recordCoercions,
                      d->simulate})
      w.Byte(flag ? 1 : 0);
  }
  return w.Take();
}

// Fills answer as it reads. It must come in fresh, because a part marked absent is left as it was,
// not cleared. On false it may hold some of the parts, so callers use it on success alone.
bool DecodeSession(std::string_view blob, Resolution* answer) {
  Reader r(blob);
  std::uint8_t kind = 0;
  bool present = false;
  // The session kind is 0 or 1; a larger byte is refused before the cast.
  if (!r.Text(&answer->session) || !r.Byte(&kind) || kind > 1 || !r.Flag(&present)) return false;
  answer->kind = static_cast<Resolution::SessionKind>(kind);
  if (present) {
    auto& m = answer->softwareModule.emplace();
    for (std::string* text : {&m.name, &m.modulePath, &m.modulePath32, &m.modulePath64, &m.progId, &m.prefix,
                              &m.assemblyQualifiedClassName})
      if (!r.Text(text)) return false;
  }
  if (!r.Flag(&present)) return false;
  if (present) {
    auto& a = answer->hardwareAsset.emplace();
    if (!r.Text(&a.name) || !r.Text(&a.ioResourceDescriptor)) return false;
  }
  if (!GetSettings(r, &answer->settings, 0)) return false;
  std::uint32_t names = 0;
  if (!r.Count(&names)) return false;
  answer->virtualNames.resize(names);
  for (ResolvedVirtualName& name : answer->virtualNames) {
    std::uint32_t ranges = 0;
    if (!r.Text(&name.name) || !r.Text(&name.mapTo) || !r.Flag(&name.mapsToPhysicalName) || !r.Count(&ranges)) return false;
    name.ranges.resize(ranges);
    for (ResolvedVirtualRange& range : name.ranges)
      if (!r.Text(&range.name) || !r.I32(&range.min) || !r.I32(&range.max) || !r.I32(&range.startingPhysicalIndex))
        return false;
  }
  if (!r.Flag(&present)) return false;
  if (present) {
    auto& d = answer->driverOptions.emplace();
    if (!r.Text(&d.driverSetup)) return false;
    for (bool* flag : {&d.cache, &d.interchangeCheck, &d.queryInstrStatus, &d.rangeCheck, &d.recordCoercions,
                       &d.simulate})
      if (!r.Flag(flag)) return false;
  }
  // A driver session carries its options and a plain session none.
  if (answer->driverOptions.has_value() != (answer->kind == Resolution::SessionKind::DriverSession)) return false;
  // Bytes left over mean that the blob and this layout disagree, even if every read before went
  // well.
  return r.AtEnd();
}

}  // namespace corvane::resolution
