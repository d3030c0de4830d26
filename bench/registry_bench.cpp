// The file-backed registry at scale: opening a key in a file of 10 000 keys, writing a library's
// worth of class registrations (28 classes, about 300 values), and opening keys in deep and wide
// files (one key nested many levels, one key holding many values or many sub-keys).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <platform/registry.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/registry/registry_file.h"

namespace {

namespace fs = std::filesystem;

// A registry file of the benchmark's own, filled with `text` before the first iteration.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& text) {
    char pattern[] = "/tmp/corvane-bench-XXXXXX";
    folder_ = mkdtemp(pattern);
    file_ = folder_ / "registry.txt";
    setenv("CORVANE_REGISTRY", file_.c_str(), 1);
    std::ofstream(file_, std::ios::binary) << text;
  }
  ~ScratchFile() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  std::uintmax_t Size() const { return fs::file_size(file_); }

 private:
  fs::path folder_;
  fs::path file_;
};

std::string Numbered(const char* prefix, long i) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%06ld", prefix, i);
  return text;
}

// 10 000 keys below HKLM\SOFTWARE\Bench, each with two values.
std::string ManyKeysFile(long keys) {
  std::string text;
  for (long i = 0; i < keys; ++i) {
    text.append("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench\\").append(Numbered("Key", i)).append("]\n");
    text.append("@=sz:\"").append(Numbered("Default", i)).append("\"\n");
    text.append("\"Count\"=dword:0000002a\n");
  }
  return text;
}

std::string DeepPath(long depth) {
  std::string path = "SOFTWARE";
  for (long i = 2; i < depth; ++i) path.append("\\a");
  return path;
}

std::string DeepWithValuesFile(long depth) {
  std::string text;
  for (long level = 3; level <= depth; ++level) {
    text.append("[HKEY_LOCAL_MACHINE\\").append(DeepPath(level)).append("]\n\"V\"=dword:00000001\n");
  }
  return text;
}

std::string ManyValuesFile(long values) {
  std::string text = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide]\n";
  for (long i = 0; i < values; ++i) {
    text.append("\"").append(Numbered("Value", i)).append("\"=dword:00000001\n");
  }
  return text;
}

std::string ManySubKeysFile(long keys) {
  std::string text;
  for (long i = 0; i < keys; ++i) {
    text.append("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide\\").append(Numbered("Sub", i)).append("]\n");
  }
  return text;
}

void OpenAndClose(benchmark::State& state, const char* path) {
  for (auto _ : state) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
      state.SkipWithError("key not opened");
      break;
    }
    RegCloseKey(key);
  }
}

void OpenKeyAmong10000(benchmark::State& state) {
  const ScratchFile file(ManyKeysFile(10000));
  const std::string path = "SOFTWARE\\Bench\\" + Numbered("Key", 5000);
  OpenAndClose(state, path.c_str());
  state.counters["file_bytes"] = static_cast<double>(file.Size());
}
BENCHMARK(OpenKeyAmong10000)->Unit(benchmark::kMicrosecond);

// One key `depth` levels deep (counting the root).
void OpenDeepKey(benchmark::State& state) {
  const long depth = state.range(0);
  const std::string path = DeepPath(depth);
  const ScratchFile file("[HKEY_LOCAL_MACHINE\\" + path + "]\n");
  OpenAndClose(state, path.c_str());
}
BENCHMARK(OpenDeepKey)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

// The deep file after one unrelated write: the file must not grow with the depth's square.
void OpenDeepKeyAfterWrite(benchmark::State& state) {
  const long depth = state.range(0);
  const std::string path = DeepPath(depth);
  ScratchFile file("[HKEY_LOCAL_MACHINE\\" + path + "]\n");
  HKEY other = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &other, nullptr);
  RegCloseKey(other);
  OpenAndClose(state, path.c_str());
  state.counters["file_bytes"] = static_cast<double>(file.Size());
}
BENCHMARK(OpenDeepKeyAfterWrite)->Arg(512)->Unit(benchmark::kMicrosecond);

// One key holding many values; a value is read through a fresh open each time.
void QueryAmongManyValues(benchmark::State& state) {
  const long values = state.range(0);
  const ScratchFile file(ManyValuesFile(values));
  const std::string name = Numbered("Value", values / 2);
  for (auto _ : state) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wide", 0, KEY_READ, &key) != ERROR_SUCCESS) {
      state.SkipWithError("key not opened");
      break;
    }
    DWORD size = 0;
    RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &size);
    RegCloseKey(key);
  }
}
BENCHMARK(QueryAmongManyValues)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

// One key with many sub-keys, none of which holds a value.
void OpenAmongManySubKeys(benchmark::State& state) {
  const long keys = state.range(0);
  const ScratchFile file(ManySubKeysFile(keys));
  const std::string path = "SOFTWARE\\Wide\\" + Numbered("Sub", keys / 2);
  OpenAndClose(state, path.c_str());
}
BENCHMARK(OpenAmongManySubKeys)->Arg(40000)->Unit(benchmark::kMicrosecond);

// Reading a whole file from text, as a process does the first time and after every change by
// someone else: time and the heap the parsed registry takes, against the file's size.
void ParseFile(benchmark::State& state, const std::string& text) {
  std::size_t heap = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    std::optional<cvplat::registry_detail::RegistryTree> tree =
        cvplat::registry_detail::ParseRegistryText(text);
    heap = mallinfo2().uordblks - before;
    benchmark::DoNotOptimize(tree);
  }
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.counters["heap_bytes"] = static_cast<double>(heap);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(ParseFile, keys_10000, ManyKeysFile(10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseFile, deep_512_values_each_level, DeepWithValuesFile(512))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseFile, deep_16000_refused, "[HKEY_LOCAL_MACHINE\\" + DeepPath(16000) + "]\n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseFile, values_40000, ManyValuesFile(40000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseFile, sub_keys_40000, ManySubKeysFile(40000))->Unit(benchmark::kMillisecond);

void SetString(HKEY key, const char* name, const std::string& value) {
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
}

HKEY Create(HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  RegCreateKeyExA(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

// What registering 28 classes writes: per class a CLSID key with its name, server, threading
// model, ProgID, version-independent ProgID and type library, and both ProgID keys (about 300
// values in all), on top of a file of 1 000 other keys.
void RegisterClasses(benchmark::State& state) {
  const ScratchFile file(ManyKeysFile(1000));
  long written = 0;
  for (auto _ : state) {
    written = 0;
    cvplat::RegistryBatch batch;
    for (long c = 0; c < 28; ++c) {
      const std::string clsid = Numbered("{00000000-0000-0000-0000-000000", c) + "}";
      const std::string progId = Numbered("Corvane.Class", c);
      HKEY classKey = Create(HKEY_CLASSES_ROOT, "CLSID\\" + clsid);
      SetString(classKey, nullptr, progId + " Class");
      SetString(classKey, "AppID", clsid);
      written += 2;
      const char* subKeys[] = {"InprocServer32", "ProgID", "VersionIndependentProgID", "TypeLib",
                               "Version", "Implemented Categories"};
      for (const char* sub : subKeys) {
        HKEY subKey = Create(classKey, sub);
        SetString(subKey, nullptr, "/usr/lib/libcorvane.so.1");
        if (std::string(sub) == "InprocServer32") {
          SetString(subKey, "ThreadingModel", "Both");
          ++written;
        }
        ++written;
        RegCloseKey(subKey);
      }
      RegCloseKey(classKey);
      HKEY progKey = Create(HKEY_CLASSES_ROOT, progId);
      SetString(progKey, nullptr, progId + " Class");
      HKEY progClsid = Create(progKey, "CLSID");
      SetString(progClsid, nullptr, clsid);
      HKEY curVer = Create(progKey, "CurVer");
      SetString(curVer, nullptr, progId + ".1");
      written += 3;
      RegCloseKey(curVer);
      RegCloseKey(progClsid);
      RegCloseKey(progKey);
    }
    if (batch.Commit() != ERROR_SUCCESS) state.SkipWithError("batch not written");
  }
  state.counters["values"] = static_cast<double>(written);
  state.counters["file_bytes"] = static_cast<double>(file.Size());
}
BENCHMARK(RegisterClasses)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
