// pelmora-run ACTION PACKAGE_FOLDER [--set NAME=VALUE]... [--log FILE]
//
// Runs one installer action of libpelmora for real: opens the package, sets the given
// properties, calls the action, then prints every property the action changed and every
// temporary row it added, and exits with the action's result.
#include <dlfcn.h>
#include <platform/msi.h>
#include <platform/installer_session_contents.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kUsageError = 2;
// The name has no slash, so the dynamic loader looks for it along its usual search path.
constexpr char kLibrary[] = "libpelmora.so";

struct Options {
  std::string action;
  std::string package;
  std::vector<std::pair<std::string, std::string>> properties;
  std::string log;
};

int Usage(const char* problem) {
  std::fprintf(stderr, "pelmora-run: %s\n", problem);
  std::fprintf(stderr,
               "usage: pelmora-run ACTION PACKAGE_FOLDER [--set NAME=VALUE]... [--log FILE]\n"
               "  ACTION is ZelPathsGetProperties, ZelDirPermissionsUnlock or "
               "ZelDirPermissionsLock\n");
  return kUsageError;
}

bool IsAction(const std::string& name) {
  // A new action must be added here and in the usage text. The check also keeps dlsym from being
  // asked for an export whose signature differs from the one main calls.
  return name == "ZelPathsGetProperties" || name == "ZelDirPermissionsUnlock" ||
         name == "ZelDirPermissionsLock";
}

bool ParseOptions(int argc, char** argv, Options* options, const char** problem) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Other words starting with dashes are not recognised as options; they count as positional
    // arguments and so fail the checks after the loop. Options may stand before, between or after
    // the two positional arguments.
    if (argument == "--set" || argument == "--log") {
      if (i + 1 >= argc) {
        *problem = "an option lacks its value";
        return false;
      }
      const std::string value = argv[++i];
      if (argument == "--log") {
        options->log = value;
        continue;
      }
      // The split is at the first equals sign, so A=b=c sets A to "b=c" and A= gives an empty
      // value, while =x is refused for lack of a name.
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos || equals == 0) {
        *problem = "--set takes NAME=VALUE";
        return false;
      }
      options->properties.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 2) {
    *problem = "ACTION and PACKAGE_FOLDER are required";
    return false;
  }
  options->action = positional[0];
  options->package = positional[1];
  if (!IsAction(options->action)) {
    *problem = "unknown action";
    return false;
  }
  return true;
}

void PrintChanges(const std::map<std::string, std::string>& before,
                  const std::map<std::string, std::string>& after) {
  // Two passes are needed: this one finds new and altered properties, and the second finds those
  // that exist only in the earlier snapshot.
  for (const auto& [name, value] : after) {
    const auto old = before.find(name);
    if (old == before.end() || old->second != value) {
      std::printf("property %s = %s\n", name.c_str(), value.c_str());
    }
  }
  for (const auto& [name, value] : before) {
    if (after.count(name) == 0) std::printf("property %s removed\n", name.c_str());
  }
}

void PrintRows(const std::vector<cvplat::MsiTemporaryRow>& rows) {
  for (const cvplat::MsiTemporaryRow& row : rows) {
    std::string line = "row ";
    line.append(row.table).append(":");
    // A null field prints as nothing between its tabs, so the later fields keep their column.
    for (const auto& field : row.fields) line.append("\t").append(field ? *field : "");
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const char* problem = nullptr;
  if (!ParseOptions(argc, argv, &options, &problem)) return Usage(problem);

  MSIHANDLE session = 0;
  if (const UINT status = MsiOpenPackageA(options.package.c_str(), &session);
      status != ERROR_SUCCESS) {
    std::fprintf(stderr, "pelmora-run: cannot open package %s (error %u)\n",
                 options.package.c_str(), status);
    return 1;
  }
  // Properties are set in command-line order, so a name given twice ends with its last value.
  for (const auto& [name, value] : options.properties) {
    if (MsiSetPropertyA(session, name.c_str(), value.c_str()) != ERROR_SUCCESS) {
      std::fprintf(stderr, "pelmora-run: cannot set %s\n", name.c_str());
      MsiCloseHandle(session);
      return 1;
    }
  }
  if (!options.log.empty() &&
      MsiEnableLogA(INSTALLLOGMODE_INFO, options.log.c_str(), 0) != ERROR_SUCCESS) {
    std::fprintf(stderr, "pelmora-run: cannot write the log %s\n", options.log.c_str());
    MsiCloseHandle(session);
    return 1;
  }

  // RTLD_NOW makes an unresolved symbol fail here with a message and not in the middle of the
  // action.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "pelmora-run: %s\n", dlerror());
    MsiCloseHandle(session);
    return 1;
  }
  using Action = UINT (*)(MSIHANDLE);
  const auto action = reinterpret_cast<Action>(dlsym(library, options.action.c_str()));
  if (action == nullptr) {
    std::fprintf(stderr, "pelmora-run: %s has no %s\n", kLibrary, options.action.c_str());
    dlclose(library);
    MsiCloseHandle(session);
    return 1;
  }

  // The snapshot is taken after the --set values are in place, so they are not reported unless the
  // action alters them.
  const std::map<std::string, std::string> before = cvplat::MsiSessionProperties(session);
  const UINT result = action(session);
  // Properties and temporary rows are read through the session, so both listings must come before
  // it is closed.
  PrintChanges(before, cvplat::MsiSessionProperties(session));
  PrintRows(cvplat::MsiSessionTemporaryRows(session));

  MsiEnableLogA(0, nullptr, 0);
  MsiCloseHandle(session);
  // The session's own handle is closed first, so the count covers only handles that the action
  // opened and did not close.
  const UINT leftOpen = MsiCloseAllHandles();
  if (leftOpen != 0) std::fprintf(stderr, "pelmora-run: the action left %u handles open\n", leftOpen);
  std::printf("result %u\n", result);
  // The library is unloaded last; after this the action pointer must not be used.
  dlclose(library);
  return static_cast<int>(result);
}
