// Reads the notes a library carries (its version and version strings, which CVPLAT_FILE_VERSION
// and CVPLAT_FILE_VERSION_STRING place there, and others of the same owner): the first note of a
// type, or all of them within a budget; and finds the file a loaded address belongs to.
//
// The files read here are untrusted: every offset, size and count taken from them is checked
// against the file size before use, with arithmetic that cannot wrap, and only exact-size reads
// through pread() touch the file, so a corrupt or truncated file yields "no version", never a
// read outside the file.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <platform/version.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace cvplat {
namespace {

constexpr char kNoteOwner[8] = "Corvane";  // with its terminator, as stored
constexpr std::uint32_t kVersionDescSize = 8;
constexpr std::uint64_t kNoteHeaderSize = 12;  // namesz, descsz, type

// Fields are decoded byte by byte so the result does not depend on host byte order or alignment.
std::uint16_t Load16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Load32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Load64(const unsigned char* p) {
  return static_cast<std::uint64_t>(Load32(p)) | (static_cast<std::uint64_t>(Load32(p + 4)) << 32);
}

// Callers keep values below 2^34, so rounding up cannot wrap.
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

class ElfFile {
 public:
  explicit ElfFile(const std::string& path) {
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat info {};
    // Only regular files: a FIFO or device would block or never end.
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0) {
      size_ = static_cast<std::uint64_t>(info.st_size);
      usable_ = true;
    }
  }
  ~ElfFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  bool usable() const { return usable_; }

  bool Contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  // Reads exactly `length` bytes at `offset`; false when any of them lies outside the file.
  bool Read(std::uint64_t offset, void* buffer, std::size_t length) const {
    if (!Contains(offset, length)) return false;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (length > 0) {
      const ssize_t got = ::pread(fd_, bytes, length, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // shrunk underneath us, or an I/O error
      bytes += got;
      offset += static_cast<std::uint64_t>(got);
      length -= static_cast<std::size_t>(got);
    }
    return true;
  }

  // True when `count` entries of `entrySize` bytes starting at `offset` all lie in the file.
  bool TableFits(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize) const {
    return entrySize > 0 && offset <= size_ && count <= (size_ - offset) / entrySize;
  }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool usable_ = false;
};

struct ElfLayout {
  bool is64 = false;
  std::uint64_t sectionTable = 0;
  std::uint64_t sectionEntrySize = 0;
  std::uint64_t sectionCount = 0;
  std::uint64_t segmentTable = 0;
  std::uint64_t segmentEntrySize = 0;
  std::uint64_t segmentCount = 0;
};

// Reads the ELF header. Only little-endian ELF32 and ELF64 files are accepted.
bool ReadLayout(const ElfFile& file, ElfLayout* layout) {
  unsigned char header[sizeof(Elf64_Ehdr)] = {};
  if (!file.Read(0, header, EI_NIDENT)) return false;
  if (std::memcmp(header, ELFMAG, SELFMAG) != 0) return false;
  if (header[EI_DATA] != ELFDATA2LSB || header[EI_VERSION] != EV_CURRENT) return false;
  if (header[EI_CLASS] == ELFCLASS64) {
    if (!file.Read(0, header, sizeof(Elf64_Ehdr))) return false;
    layout->is64 = true;
    layout->segmentTable = Load64(header + offsetof(Elf64_Ehdr, e_phoff));
    layout->sectionTable = Load64(header + offsetof(Elf64_Ehdr, e_shoff));
    layout->segmentEntrySize = Load16(header + offsetof(Elf64_Ehdr, e_phentsize));
    layout->segmentCount = Load16(header + offsetof(Elf64_Ehdr, e_phnum));
    layout->sectionEntrySize = Load16(header + offsetof(Elf64_Ehdr, e_shentsize));
    layout->sectionCount = Load16(header + offsetof(Elf64_Ehdr, e_shnum));
    return true;
  }
  if (header[EI_CLASS] == ELFCLASS32) {
    if (!file.Read(0, header, sizeof(Elf32_Ehdr))) return false;
    layout->is64 = false;
    layout->segmentTable = Load32(header + offsetof(Elf32_Ehdr, e_phoff));
    layout->sectionTable = Load32(header + offsetof(Elf32_Ehdr, e_shoff));
    layout->segmentEntrySize = Load16(header + offsetof(Elf32_Ehdr, e_phentsize));
    layout->segmentCount = Load16(header + offsetof(Elf32_Ehdr, e_phnum));
    layout->sectionEntrySize = Load16(header + offsetof(Elf32_Ehdr, e_shentsize));
    layout->sectionCount = Load16(header + offsetof(Elf32_Ehdr, e_shnum));
    return true;
  }
  return false;
}

// The fields of a section header this reader needs, whatever the class.
struct SectionInfo {
  std::uint32_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t alignment = 0;
  std::uint32_t info = 0;
};

bool ReadSection(const ElfFile& file, const ElfLayout& layout, std::uint64_t index,
                 SectionInfo* section) {
  const std::size_t entrySize = layout.is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
  if (layout.sectionEntrySize < entrySize) return false;
  unsigned char raw[sizeof(Elf64_Shdr)];
  // The caller checked the whole table fits, so this offset cannot wrap.
  if (!file.Read(layout.sectionTable + index * layout.sectionEntrySize, raw, entrySize)) {
    return false;
  }
  if (layout.is64) {
    section->type = Load32(raw + offsetof(Elf64_Shdr, sh_type));
    section->offset = Load64(raw + offsetof(Elf64_Shdr, sh_offset));
    section->size = Load64(raw + offsetof(Elf64_Shdr, sh_size));
    section->alignment = Load64(raw + offsetof(Elf64_Shdr, sh_addralign));
    section->info = Load32(raw + offsetof(Elf64_Shdr, sh_info));
  } else {
    section->type = Load32(raw + offsetof(Elf32_Shdr, sh_type));
    section->offset = Load32(raw + offsetof(Elf32_Shdr, sh_offset));
    section->size = Load32(raw + offsetof(Elf32_Shdr, sh_size));
    section->alignment = Load32(raw + offsetof(Elf32_Shdr, sh_addralign));
    section->info = Load32(raw + offsetof(Elf32_Shdr, sh_info));
  }
  return true;
}

// Files with more sections or segments than the 16-bit header fields hold keep the real counts
// in section 0.
void ApplyExtendedCounts(const ElfFile& file, ElfLayout* layout) {
  const bool sectionsEscaped = layout->sectionCount == 0;
  const bool segmentsEscaped = layout->segmentCount == PN_XNUM;
  if (!sectionsEscaped && !segmentsEscaped) return;
  SectionInfo first;
  if (layout->sectionTable == 0 ||
      !file.TableFits(layout->sectionTable, 1, layout->sectionEntrySize) ||
      !ReadSection(file, *layout, 0, &first)) {
    if (segmentsEscaped) layout->segmentCount = 0;
    return;
  }
  if (sectionsEscaped) layout->sectionCount = first.size;
  if (segmentsEscaped) layout->segmentCount = first.info;
}

// Every note of a type, gathered within a budget. The walker reads each note once, so none is
// gathered twice where sections and segments cover the same notes.
struct NoteCollection {
  std::uint64_t maxCount;
  std::uint64_t maxTotal;
  std::vector<std::string> descs;
  std::uint64_t total = 0;
  bool overflowed = false;
};

// The note being looked for: its type and the sizes its descriptor may have. With a collection,
// every such note is gathered there and the walk goes on; the walk then stops early only when the
// budget is spent.
struct NoteQuery {
  std::uint32_t type;
  std::uint64_t minSize;
  std::uint64_t maxSize;
  std::string* desc;  // receives the descriptor
  NoteCollection* collection = nullptr;
};

// Walks note areas looking for the wanted note, reading each note header at most once however
// many sections and segments point into the same notes. Notes form chains: from a given position
// and padding, the notes that follow are always the same, and only where a walk must stop differs
// (the end of its area). Every note a walk read whole is remembered with the chain it belongs
// to; a later walk that reaches one continues from where that chain stopped, and takes the chain
// over. So each note is read once, plus at most one note per walk: the one that ends it.
class NoteWalker {
 public:
  explicit NoteWalker(const ElfFile& file) : file_(file) {}

  bool Find(std::uint64_t offset, std::uint64_t size, std::uint64_t alignment, const NoteQuery& query) {
    if (!file_.Contains(offset, size)) return false;
    // Notes are padded to 4 bytes, or to 8 in sections or segments that say so.
    const std::uint64_t padding = alignment == 8 ? 8 : 4;
    const std::uint64_t end = offset + size;
    std::uint64_t position = offset;
    std::size_t chain = chains_.size();
    chains_.push_back(Chain{offset});
    while (end - position >= kNoteHeaderSize) {
      if (const auto seen = visited_.find(Key(position, padding)); seen != visited_.end()) {
        // Everything from here up to where that chain stopped held no wanted note.
        const std::size_t joined = Root(seen->second);
        if (joined == chain) return false;  // a loop cannot happen, but never spin on one
        chains_[joined].parent = chain;
        chains_[chain].stop = chains_[joined].stop;
        if (chains_[chain].stop > end || chains_[chain].stop <= position) return false;
        position = chains_[chain].stop;
        continue;
      }
      unsigned char header[kNoteHeaderSize];
      if (!file_.Read(position, header, sizeof header)) return false;
      const std::uint64_t nameSize = Load32(header);
      const std::uint64_t descSize = Load32(header + 4);
      const std::uint32_t type = Load32(header + 8);
      const std::uint64_t descStart = AlignUp(kNoteHeaderSize + nameSize, padding);
      const std::uint64_t noteSize = descStart + AlignUp(descSize, padding);
      if (noteSize > end - position) return false;
      if (IsWanted(position, nameSize, descSize, type, descStart, query)) return true;
      // Only a note that was read whole counts as visited: one that did not fit this area may
      // still fit a larger one.
      visited_.emplace(Key(position, padding), chain);
      position += noteSize;
      chains_[chain].stop = position;
    }
    return false;
  }

 private:
  struct Chain {
    std::uint64_t stop;  // the first position this chain has not looked at
    std::size_t parent = kNoParent;
  };
  static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

  static std::pair<std::uint64_t, std::uint64_t> Key(std::uint64_t position, std::uint64_t padding) {
    return {position, padding};
  }

  // The chain that has taken `chain` over, with the path shortened for the next lookup.
  std::size_t Root(std::size_t chain) {
    std::size_t root = chain;
    while (chains_[root].parent != kNoParent) root = chains_[root].parent;
    while (chains_[chain].parent != kNoParent) {
      const std::size_t next = chains_[chain].parent;
      chains_[chain].parent = root;
      chain = next;
    }
    return root;
  }

  bool IsWanted(std::uint64_t position, std::uint64_t nameSize, std::uint64_t descSize,
                std::uint32_t type, std::uint64_t descStart, const NoteQuery& query) const {
    if (nameSize != sizeof kNoteOwner || type != query.type || descSize < query.minSize ||
        descSize > query.maxSize) {
      return false;
    }
    unsigned char name[sizeof kNoteOwner];
    if (!file_.Read(position + kNoteHeaderSize, name, sizeof name)) return false;
    if (std::memcmp(name, kNoteOwner, sizeof name) != 0) return false;
    NoteCollection* const collection = query.collection;
    if (collection != nullptr) {
      // Checked before the descriptor is read, so the budget also bounds what is allocated.
      if (collection->descs.size() >= collection->maxCount ||
          descSize > collection->maxTotal - collection->total) {
        collection->overflowed = true;
        return true;
      }
    }
    std::string desc(static_cast<std::size_t>(descSize), '\0');
    if (!file_.Read(position + descStart, desc.data(), desc.size())) return false;
    if (collection == nullptr) {
      *query.desc = std::move(desc);
      return true;
    }
    collection->total += descSize;
    collection->descs.push_back(std::move(desc));
    return false;
  }

  const ElfFile& file_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> visited_;
  std::vector<Chain> chains_;
};

bool FindInSections(const ElfFile& file, const ElfLayout& layout, NoteWalker& notes,
                    const NoteQuery& query) {
  if (layout.sectionTable == 0 ||
      !file.TableFits(layout.sectionTable, layout.sectionCount, layout.sectionEntrySize)) {
    return false;
  }
  for (std::uint64_t i = 0; i < layout.sectionCount; ++i) {
    SectionInfo section;
    if (!ReadSection(file, layout, i, &section)) return false;
    if (section.type == SHT_NOTE &&
        notes.Find(section.offset, section.size, section.alignment, query)) {
      return true;
    }
  }
  return false;
}

// Stripped files may have lost their section table; the loader's note segments remain.
bool FindInSegments(const ElfFile& file, const ElfLayout& layout, NoteWalker& notes,
                    const NoteQuery& query) {
  const std::size_t entrySize = layout.is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
  if (layout.segmentTable == 0 || layout.segmentEntrySize < entrySize ||
      !file.TableFits(layout.segmentTable, layout.segmentCount, layout.segmentEntrySize)) {
    return false;
  }
  for (std::uint64_t i = 0; i < layout.segmentCount; ++i) {
    unsigned char raw[sizeof(Elf64_Phdr)];
    if (!file.Read(layout.segmentTable + i * layout.segmentEntrySize, raw, entrySize)) return false;
    std::uint32_t type;
    std::uint64_t offset, size, alignment;
    if (layout.is64) {
      type = Load32(raw + offsetof(Elf64_Phdr, p_type));
      offset = Load64(raw + offsetof(Elf64_Phdr, p_offset));
      size = Load64(raw + offsetof(Elf64_Phdr, p_filesz));
      alignment = Load64(raw + offsetof(Elf64_Phdr, p_align));
    } else {
      type = Load32(raw + offsetof(Elf32_Phdr, p_type));
      offset = Load32(raw + offsetof(Elf32_Phdr, p_offset));
      size = Load32(raw + offsetof(Elf32_Phdr, p_filesz));
      alignment = Load32(raw + offsetof(Elf32_Phdr, p_align));
    }
    if (type == PT_NOTE && notes.Find(offset, size, alignment, query)) return true;
  }
  return false;
}

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

std::string RealPath(const char* path) {
  std::unique_ptr<char, FreeDeleter> resolved(::realpath(path, nullptr));
  return resolved ? std::string(resolved.get()) : std::string();
}

// Opens the file and hands its note areas to walk, with one walker so that notes that several
// areas cover are read once. False when the file is no readable ELF file.
template <class Walk>
bool WithNotes(const std::string& path, Walk walk) {
  const ElfFile file(path);
  if (!file.usable()) return false;
  ElfLayout layout;
  if (!ReadLayout(file, &layout)) return false;
  ApplyExtendedCounts(file, &layout);
  NoteWalker notes(file);
  return walk(file, layout, notes);
}

bool FindNote(const std::string& path, const NoteQuery& query) {
  return WithNotes(path, [&](const ElfFile& file, const ElfLayout& layout, NoteWalker& notes) {
    return FindInSections(file, layout, notes, query) || FindInSegments(file, layout, notes, query);
  });
}

// Walks every note area, sections first, gathering the notes the collection asks for.
bool CollectNotes(const std::string& path, std::uint32_t type, NoteCollection* collection) {
  const NoteQuery query{type, 0, UINT64_MAX, nullptr, collection};
  return WithNotes(path, [&](const ElfFile& file, const ElfLayout& layout, NoteWalker& notes) {
    if (!FindInSections(file, layout, notes, query)) FindInSegments(file, layout, notes, query);
    return !collection->overflowed;
  });
}

bool ReadVersionOf(const std::string& path, FileVersion* out) {
  std::string desc;
  if (!FindNote(path, NoteQuery{kVersionNoteType, kVersionDescSize, kVersionDescSize, &desc})) {
    return false;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(desc.data());
  for (int i = 0; i < 4; ++i) out->parts[i] = Load16(bytes + 2 * i);
  return true;
}

}  // namespace

bool ReadFileVersion(const std::string& path, FileVersion* out) {
  if (out == nullptr) return false;
  try {
    return ReadVersionOf(path, out);
  } catch (const std::bad_alloc&) {
    return false;  // the notes walked are remembered; a file with too many of them has none
  }
}

bool ReadFileNote(const std::string& path, std::uint32_t type, std::size_t maxSize, std::string* desc) {
  if (desc == nullptr) return false;
  return FindNote(path, NoteQuery{type, 0, maxSize, desc});
}

bool ReadFileNotes(const std::string& path, std::uint32_t type, std::size_t maxCount,
                   std::size_t maxTotal, std::vector<std::string>* descs) {
  if (descs == nullptr) return false;
  try {
    NoteCollection collection{maxCount, maxTotal, {}};
    if (!CollectNotes(path, type, &collection)) return false;
    *descs = std::move(collection.descs);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::string ModulePathOf(const void* address) {
  if (address == nullptr) return {};
  Dl_info info{};
  link_map* module = nullptr;
  if (::dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0) {
    return {};
  }
  // The main program has no name of its own in the loader's list; the name dladdr reports for it
  // is argv[0], which may be relative to a directory we have since left or a bare PATH name.
  if (module != nullptr && module->l_name != nullptr && module->l_name[0] == '\0') {
    return RealPath("/proc/self/exe");
  }
  if (info.dli_fname == nullptr || info.dli_fname[0] == '\0') return {};
  return RealPath(info.dli_fname);
}

}  // namespace cvplat
