// Writing and reading a large store file, set against xmllint doing the comparable work on the
// same file: reading (parse, validate against the schema, build the model) against
// `xmllint --noout --schema`, writing (build the tree, lay it out, save) against
// `xmllint --format`, and the peak memory of a process that reads the file against that of
// xmllint validating it. The ratios are printed after the benchmarks; the targets are
// read / validate <= 1.5, write / format <= 1.5 and read memory / xmllint memory <= 3.
//
// The corvane tool's show and resolve, each a whole process run on the same file, are set against
// a process that does nothing but Deserialize the file (this program with --read-once), timed the
// same way; the target is at most twice its time. Both wall and CPU time are compared: on a
// machine shared with other work the CPU time is the steadier figure.
//
// The peak memory of a read is taken in a fresh process (this program run again with
// --read-once=<file>), so that nothing the benchmark process built counts.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/large_store.h"
#include "support/scratch_registry.h"

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;
using store_building::Make;
using bench_support::ChildRun;
using bench_support::Clock;
using bench_support::Seconds;
using bench_support::Spawn;

constexpr const char* kSchemaName = "ZelConfigurationStore_1-6.xsd";

using bench_support::Median;

// A forked child starts with the resident pages of its parent, and Linux counts them in the
// child's peak even after exec. Children are therefore started by a launcher process forked
// before the large store is built, while this program is still small.
struct Launcher {
  int toLauncher = -1;
  int fromLauncher = -1;

  void Start() {
    int request[2], reply[2];
    if (pipe(request) != 0 || pipe(reply) != 0) std::exit(1);
    if (fork() == 0) {
      close(request[1]);
      close(reply[0]);
      Serve(request[0], reply[1]);
      _exit(0);
    }
    close(request[0]);
    close(reply[1]);
    toLauncher = request[1];
    fromLauncher = reply[0];
  }

  static bool ReadAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t n = read(fd, bytes, size);
      if (n <= 0) return false;
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  static bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = write(fd, bytes, size);
      if (n <= 0) return false;
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Requests are the arguments joined by NUL characters, preceded by their length.
  static void Serve(int in, int out) {
    std::size_t length = 0;
    while (ReadAll(in, &length, sizeof length)) {
      std::string joined(length, '\0');
      if (!ReadAll(in, joined.data(), length)) return;
      std::vector<std::string> arguments;
      std::size_t start = 0;
      while (start < joined.size()) {
        const std::size_t end = joined.find('\0', start);
        arguments.push_back(joined.substr(start, end - start));
        start = end + 1;
      }
      const ChildRun run = Spawn(arguments);
      if (!WriteAll(out, &run, sizeof run)) return;
    }
  }

  ChildRun Run(const std::vector<std::string>& arguments) const {
    std::string joined;
    for (const std::string& a : arguments) joined += a + '\0';
    const std::size_t length = joined.size();
    ChildRun run;
    if (!WriteAll(toLauncher, &length, sizeof length) || !WriteAll(toLauncher, joined.data(), length) ||
        !ReadAll(fromLauncher, &run, sizeof run))
      return ChildRun{};
    return run;
  }
};

Launcher launcher;

ChildRun RunChild(const std::vector<std::string>& arguments) { return launcher.Run(arguments); }

std::string keepCopy;  // --keep-store=<file>: a copy of the large store file, for profiling by hand

// One large store, its file, and a data folder with the schema, shared by every benchmark.
struct Fixture {
  testing_support::ScratchRegistry registry;
  std::filesystem::path dataFolder;
  std::filesystem::path schema;
  std::filesystem::path file;
  ComPtr<IZelConfigStore> store;
  long objects = 0;

  Fixture() {
    dataFolder = registry.folder() / "data";
    std::filesystem::create_directories(dataFolder);
    schema = dataFolder / kSchemaName;
    std::filesystem::copy_file(CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd", schema);
    registry.SetBoth("SOFTWARE\\ZEL", "ZelDataDir", dataFolder.string());
    store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
    objects = store_building::BuildLargeStore(store.get(), store_building::LargeStoreShape{});
    file = registry.folder() / "station.xml";
    if (store->Serialize(Bstr::FromUtf8(file.string()).get()) != S_OK) {
      std::fprintf(stderr, "writing the large store failed\n");
      std::exit(1);
    }
    if (!keepCopy.empty())
      std::filesystem::copy_file(file, keepCopy, std::filesystem::copy_options::overwrite_existing);
    std::printf("large store: %ld objects, file %.1f MiB\n", objects,
                static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0));
  }
};

Fixture* fixture = nullptr;
std::string selfPath;

// Per-iteration times of each measured operation, for the ratios printed at the end.
std::vector<double> serializeSeconds, deserializeSeconds, validateSeconds, formatSeconds;
struct ProcessTimes {
  std::vector<double> wall, cpu;
};
ProcessTimes readProcess, showProcess, showJsonProcess, resolveProcess;
long deserializePeakKiB = 0, validatePeakKiB = 0, formatPeakKiB = 0;

void Serialize(benchmark::State& state) {
  const Bstr out = Bstr::FromUtf8((fixture->registry.folder() / "written.xml").string());
  for (auto _ : state) {
    const auto start = Clock::now();
    const HRESULT hr = fixture->store->Serialize(out.get());
    serializeSeconds.push_back(Seconds(Clock::now() - start));
    if (hr != S_OK) state.SkipWithError("Serialize failed");
  }
  state.counters["objects"] = static_cast<double>(fixture->objects);
}

void Deserialize(benchmark::State& state) {
  const Bstr in = Bstr::FromUtf8(fixture->file.string());
  for (auto _ : state) {
    state.PauseTiming();
    auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
    state.ResumeTiming();
    const auto start = Clock::now();
    const HRESULT hr = store->Deserialize(in.get());
    deserializeSeconds.push_back(Seconds(Clock::now() - start));
    state.PauseTiming();
    if (hr != S_OK) state.SkipWithError("Deserialize failed");
    store.reset();  // taking the store apart is not part of reading
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(fixture->objects);
}

// Reads the file in a fresh process; the peak is that process's whole resident size.
void DeserializePeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    const ChildRun run = RunChild({selfPath, "--registry=" + std::string(std::getenv("CORVANE_REGISTRY")),
                                   "--read-once=" + fixture->file.string()});
    if (!run.ok) state.SkipWithError("the reading process failed");
    if (run.ok) deserializePeakKiB = std::max(deserializePeakKiB, run.maxRssKiB);
  }
  state.counters["peak_MiB"] = static_cast<double>(deserializePeakKiB) / 1024.0;
}

void XmllintValidate(benchmark::State& state) {
  for (auto _ : state) {
    const ChildRun run = RunChild({"xmllint", "--noout", "--schema", fixture->schema.string(), fixture->file.string()});
    if (!run.ok) state.SkipWithError("xmllint --schema failed (is libxml2-utils installed, is the file valid?)");
    state.SetIterationTime(run.seconds);
    validateSeconds.push_back(run.seconds);
    validatePeakKiB = std::max(validatePeakKiB, run.maxRssKiB);
  }
  state.counters["peak_MiB"] = static_cast<double>(validatePeakKiB) / 1024.0;
}

void XmllintFormat(benchmark::State& state) {
  for (auto _ : state) {
    const ChildRun run = RunChild({"xmllint", "--format", fixture->file.string()});
    if (!run.ok) state.SkipWithError("xmllint --format failed");
    state.SetIterationTime(run.seconds);
    formatSeconds.push_back(run.seconds);
    formatPeakKiB = std::max(formatPeakKiB, run.maxRssKiB);
  }
  state.counters["peak_MiB"] = static_cast<double>(formatPeakKiB) / 1024.0;
}

// One run of the corvane tool on the large store; its output goes nowhere.
void RunProcess(benchmark::State& state, ProcessTimes& times, const std::vector<std::string>& arguments) {
  for (auto _ : state) {
    const ChildRun run = RunChild(arguments);
    if (!run.ok) state.SkipWithError("the process failed");
    state.SetIterationTime(run.seconds);
    times.wall.push_back(run.seconds);
    times.cpu.push_back(run.cpuSeconds);
  }
  state.counters["cpu_s"] = Median(times.cpu);
}
void RunTool(benchmark::State& state, ProcessTimes& times, std::vector<std::string> arguments) {
  // The launcher started before the scratch registry existed, so the tool is told where it is.
  arguments.insert(arguments.begin(), {"env", "CORVANE_REGISTRY=" + std::string(std::getenv("CORVANE_REGISTRY")),
                                       CORVANE_CLI});
  arguments.push_back("--store=" + fixture->file.string());
  RunProcess(state, times, arguments);
}
void DeserializeProcess(benchmark::State& state) {
  RunProcess(state, readProcess,
             {selfPath, "--registry=" + std::string(std::getenv("CORVANE_REGISTRY")),
              "--read-once=" + fixture->file.string()});
}
void CorvaneShow(benchmark::State& state) { RunTool(state, showProcess, {"show"}); }
void CorvaneShowJson(benchmark::State& state) { RunTool(state, showJsonProcess, {"show", "--json"}); }
void CorvaneResolve(benchmark::State& state) { RunTool(state, resolveProcess, {"resolve", "Station002500"}); }

// --make-store=<folder>[,<scale>]: a registry, a data folder with the schema and station.xml in
// folder, the large store with every count of its shape times scale (1 by default), for reading
// with --registry=<folder>/registry.txt --read-once=<folder>/station.xml or by hand.
int MakeStore(const std::string& argument) {
  const std::size_t comma = argument.find(',');
  const std::filesystem::path folder = argument.substr(0, comma);
  const int scale = comma == std::string::npos ? 1 : std::atoi(argument.c_str() + comma + 1);
  std::filesystem::create_directories(folder / "data");
  setenv("CORVANE_REGISTRY", (folder / "registry.txt").c_str(), 1);
  std::filesystem::copy_file(CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd", folder / "data" / kSchemaName,
                             std::filesystem::copy_options::overwrite_existing);
  for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY key = nullptr;
    const std::string data = (folder / "data").string();
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                        nullptr) != ERROR_SUCCESS ||
        RegSetValueExA(key, "ZelDataDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>(data.size() + 1)) != ERROR_SUCCESS)
      return 1;
    RegCloseKey(key);
  }
  store_building::LargeStoreShape shape;
  for (int* count : {&shape.publishedApis, &shape.modules, &shape.hardwareAssets, &shape.driverSessions,
                     &shape.logicalNames})
    *count *= scale;
  auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
  const long objects = store_building::BuildLargeStore(store.get(), shape);
  const std::filesystem::path file = folder / "station.xml";
  if (store->Serialize(Bstr::FromUtf8(file.string()).get()) != S_OK) return 1;
  std::printf("%s: %ld objects, %.1f MiB\n", file.c_str(), objects,
              static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0));
  std::fflush(stdout);
  std::_Exit(0);  // the store is not taken apart
}

void Ratio(const char* what, double value, double target);

void ToolRatios(const char* what, const ProcessTimes& tool) {
  if (readProcess.wall.empty() || tool.wall.empty()) return;
  std::printf("%-28s wall %.3f s, cpu %.3f s\n", what, Median(tool.wall), Median(tool.cpu));
  Ratio((std::string(what) + " / Deserialize process, wall").c_str(), Median(tool.wall) / Median(readProcess.wall), 2.0);
  Ratio((std::string(what) + " / Deserialize process, cpu").c_str(), Median(tool.cpu) / Median(readProcess.cpu), 2.0);
}

BENCHMARK(Serialize)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Deserialize)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DeserializePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(XmllintValidate)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(XmllintFormat)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(DeserializeProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(CorvaneShow)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(CorvaneShowJson)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(CorvaneResolve)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length + 1);
  }
  return 0;
}

// The child side of DeserializePeakMemory: the registry and data folder come from the
// environment the benchmark process set up. With --read-heap instead of --read-once it also tells
// the heap the model holds after the read, which the peak is set against (whatever the reader
// needs beyond it is the reader's cost); asking the allocator costs time, so only then.
int ReadOnce(const std::string& file, bool tellHeap) {
  auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
  const std::size_t heapBefore = tellHeap ? mallinfo2().uordblks : 0;
  const HRESULT hr = store->Deserialize(Bstr::FromUtf8(file).get());
  const std::size_t heapAfter = tellHeap ? mallinfo2().uordblks : 0;
  std::fprintf(stderr, "read-once: %ld KiB resident after the read, peak %ld KiB", StatusKiB("VmRSS:"),
               StatusKiB("VmHWM:"));
  if (tellHeap) std::fprintf(stderr, ", model heap %zu KiB", (heapAfter - heapBefore) / 1024);
  std::fprintf(stderr, "\n");
  std::_Exit(hr == S_OK ? 0 : 1);  // the store is not taken apart: that is not part of reading
}

void Ratio(const char* what, double value, double target) {
  std::printf("%-52s %6.2f  (target <= %.1f: %s)\n", what, value, target, value <= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // The launcher was started before the registry was made, so the reader is told where it is.
    if (std::strncmp(argv[i], "--registry=", 11) == 0) setenv("CORVANE_REGISTRY", argv[i] + 11, 1);
    if (std::strncmp(argv[i], "--read-once=", 12) == 0) return ReadOnce(argv[i] + 12, false);
    if (std::strncmp(argv[i], "--read-heap=", 12) == 0) return ReadOnce(argv[i] + 12, true);
    if (std::strncmp(argv[i], "--make-store=", 13) == 0) return MakeStore(argv[i] + 13);
    if (std::strncmp(argv[i], "--keep-store=", 13) == 0) {
      keepCopy = argv[i] + 13;
      std::copy(argv + i + 1, argv + argc, argv + i);  // not one of the benchmark library's
      --argc;
      --i;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  selfPath = std::filesystem::read_symlink("/proc/self/exe").string();
  launcher.Start();
  fixture = new Fixture();
  benchmark::RunSpecifiedBenchmarks();

  const double serialize = Median(serializeSeconds), deserialize = Median(deserializeSeconds);
  const double validate = Median(validateSeconds), format = Median(formatSeconds);
  std::printf("\nmedian seconds: Serialize %.3f, Deserialize %.3f, xmllint --schema %.3f, xmllint --format %.3f\n",
              serialize, deserialize, validate, format);
  std::printf("peak resident: Deserialize process %.1f MiB, xmllint --schema %.1f MiB, xmllint --format %.1f MiB\n",
              deserializePeakKiB / 1024.0, validatePeakKiB / 1024.0, formatPeakKiB / 1024.0);
  if (validate > 0) Ratio("Deserialize / xmllint --schema time", deserialize / validate, 1.5);
  if (format > 0) Ratio("Serialize / xmllint --format time", serialize / format, 1.5);
  if (validatePeakKiB > 0 && deserializePeakKiB > 0)
    Ratio("Deserialize / xmllint --schema peak memory", static_cast<double>(deserializePeakKiB) / validatePeakKiB, 3.0);
  if (!readProcess.wall.empty())
    std::printf("Deserialize alone in a process: wall %.3f s, cpu %.3f s\n", Median(readProcess.wall),
                Median(readProcess.cpu));
  ToolRatios("corvane show", showProcess);
  ToolRatios("corvane show --json", showJsonProcess);
  ToolRatios("corvane resolve", resolveProcess);
  delete fixture;
  benchmark::Shutdown();
  return 0;
}
