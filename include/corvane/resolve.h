// What a driver loader gets for a logical name or a session name: the session it leads to, that
// session's driver and instrument, its initial settings, its virtual-name mapping and, for a
// driver session, the driver options. Plain data, read once, with no objects of the store held.
//
// Two ways to get one:
// - ResolveInStore, from a store in memory, through the store's own lookups: GetDriverSession
//   first, then GetSession (so a logical name leads to its session, a driver session of the name
//   comes before a plain session a logical name leads to, and names match as collection keys do).
// - ResolveInFile, from a store file, through the resolve index kept beside it (a dot-file
//   ".NAME.resolve-index" in the same folder): one indexed look-up instead of a read of the whole
//   file. The index is a cache. It is written by every successful save through the library and
//   built on first use when it is missing or no longer matches the file (another writer, another
//   collation locale); a folder it cannot be written in is answered from a full read.
// Both give the answer the other would. A failure returns a status and leaves an error record on
// the calling thread, as the store's own calls do; a name that resolves to nothing fails with
// E_ZELCONFIG_SESSION_NOT_FOUND and the description GetSession gives.
#pragma once

#include <corvane/corvane.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

struct ResolvedModule {
  std::string name, modulePath, modulePath32, modulePath64, progId, prefix, assemblyQualifiedClassName;
  bool operator==(const ResolvedModule&) const = default;
};

struct ResolvedAsset {
  std::string name, ioResourceDescriptor;
  bool operator==(const ResolvedAsset&) const = default;
};

// One of the session's data components.
struct ResolvedSetting {
  enum class Kind : std::uint8_t { Boolean, Integer, Real, String, APIReference, Structure };
  std::string name;
  Kind kind = Kind::String;
  std::string usedInSession;
  // Boolean: bool; Integer: int32; Real: double; String and APIReference: text; Structure: none.
  std::variant<std::monostate, bool, std::int32_t, double, std::string> value;
  std::string units;  // Integer and Real only
  // An APIReference's published API as Name.Major.Minor.Type; none when it names none.
  std::optional<std::string> publishedApi;
  std::vector<ResolvedSetting> members;  // a Structure's, in key order
  bool operator==(const ResolvedSetting&) const = default;
};

struct ResolvedVirtualRange {
  std::string name;
  std::int32_t min = 0, max = 0, startingPhysicalIndex = 0;
  bool operator==(const ResolvedVirtualRange&) const = default;
};

struct ResolvedVirtualName {
  std::string name, mapTo;
  // Whether mapTo is the name of a physical name (at any depth) of the session's software
  // module; never without a module. A store takes any MapTo, so a loader must not assume one.
  bool mapsToPhysicalName = false;
  std::vector<ResolvedVirtualRange> ranges;
  bool operator==(const ResolvedVirtualName&) const = default;
};

struct ResolvedDriverOptions {
  std::string driverSetup;
  bool cache = true, interchangeCheck = false, queryInstrStatus = false, rangeCheck = true,
       recordCoercions = false, simulate = false;
  bool operator==(const ResolvedDriverOptions&) const = default;
};

struct Resolution {
  enum class Route : std::uint8_t { LogicalName, SessionName };
  enum class SessionKind : std::uint8_t { Session, DriverSession };

  std::string name;  // as asked
  Route route = Route::SessionName;
  std::string session;
  SessionKind kind = SessionKind::Session;
  std::optional<ResolvedModule> softwareModule;
  std::optional<ResolvedAsset> hardwareAsset;
  std::vector<ResolvedSetting> settings;  // in key order, as the session's collection holds them
  std::vector<ResolvedVirtualName> virtualNames;
  std::optional<ResolvedDriverOptions> driverOptions;  // a driver session's only
  bool operator==(const Resolution&) const = default;
};

// "logical name" / "session name", "Session" / "DriverSession", "Boolean" ... "Structure".
const char* RouteText(Resolution::Route route);
const char* SessionKindText(Resolution::SessionKind kind);
const char* SettingKindText(ResolvedSetting::Kind kind);

// Names are UTF-8.
HRESULT ResolveInStore(IZelConfigStore* store, std::string_view name, Resolution* answer);
HRESULT ResolveInFile(const std::string& file, std::string_view name, Resolution* answer);

}  // namespace corvane
