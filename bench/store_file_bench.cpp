// Store files as users meet them: every figure is a whole process started cold, side by side with
// xmllint doing the comparable work on the same file, run in turn (A B A B ...) and compared pair
// by pair on CPU time, the steadier figure on a shared machine (wall time is printed too).
//
//   read    a process that Deserializes the file     against  xmllint --noout --schema   <= 1.0
//   memory  the read's peak resident growth          against  the model's own heap      <= 1.5
//   edit    corvane set (read, one change, save)     against  xmllint --format          <= 1.5
//   save    Serialize of a store that was read, per object, largest size against the smallest
//                                                                                        <= 1.2
//   resolve corvane resolve NAME with a fresh index  against  corvane --version         <= 1.5
//   index   a process that builds the resolve index  against  a process that reads     <= 1.2
//           (both take the store apart before they end: the index build must, being a library
//           call that returns)
//
// Stores come from bench/large_store.h, each built and saved by a child process of its own so
// that this process stays small. STORE_BENCH_SIZES chooses the sizes (default "10k,100k,1m"; the
// resolve figure is also taken on a store of about ten objects), STORE_BENCH_RUNS the pairs per
// figure (default 5, 3 from a million objects on). The program exits 1 when a target is missed.
#include <corvane/corvane.h>
#include <corvane/resolve.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/large_store.h"
#include "support/scratch_registry.h"

namespace {

namespace fs = std::filesystem;
using bench_support::ChildRun;
using bench_support::Clock;
using bench_support::Median;
using bench_support::StatusKiB;
using bench_support::Seconds;
using bench_support::Spawn;
using cvplat::Bstr;
using store_building::LargeStoreShape;
using store_building::Make;

constexpr const char* kSchemaName = "ZelConfigurationStore_1-6.xsd";

// --- child side ---------------------------------------------------------------------------------

// Bytes handed out by malloc and not yet freed, small chunks and mapped ones alike.
long long HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks + info.hblkhd);
}

// A store shape of about `objects` objects: the default shape (about 100 000) scaled, or a
// station of about ten objects.
LargeStoreShape ShapeOf(long objects) {
  if (objects < 1000) return LargeStoreShape{1, 1, 2, 1, 1, 1, 1, 1, 1, 1};
  return store_building::ScaledShape(static_cast<double>(objects) / 100000.0);
}

int MakeStore(long objects, const std::string& file) {
  auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
  const long made = store_building::BuildLargeStore(store.get(), ShapeOf(objects));
  if (store->Serialize(Bstr::FromUtf8(file).get()) != S_OK) return 1;
  std::printf("%ld\n", made);
  std::fflush(stdout);
  std::_Exit(0);  // taking the store apart is no part of making the file
}

// Reads the file and leaves: the process a read costs. The store is not taken apart, which is no
// part of reading.
int ReadOnce(const std::string& file) {
  auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
  if (store->Deserialize(Bstr::FromUtf8(file).get()) != S_OK) return 1;
  std::_Exit(0);
}

// The same read, then the store taken apart, as the index build does before it returns: the
// yardstick of the index build.
int ReadRelease(const std::string& file) {
  auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
  if (store->Deserialize(Bstr::FromUtf8(file).get()) != S_OK) return 1;
  store.reset();
  std::_Exit(0);
}

// The same read, printing the model's heap and the read's peak growth, both in KiB, and the
// process's peak. Asking malloc for its figures costs time, so this run is not timed.
int ReadHeap(const std::string& file) {
  const long residentBefore = StatusKiB("VmRSS:");
  const long long heapBefore = HeapInUse();
  auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
  if (store->Deserialize(Bstr::FromUtf8(file).get()) != S_OK) return 1;
  std::printf("%lld %ld %ld\n", (HeapInUse() - heapBefore) / 1024, StatusKiB("VmHWM:") - residentBefore,
              StatusKiB("VmHWM:"));
  std::fflush(stdout);
  std::_Exit(0);
}

// Reads the file, then times one Serialize of what was read (the schema check every real save
// pays included) and prints its seconds.
int SaveOnce(const std::string& file, const std::string& out) {
  auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
  if (store->Deserialize(Bstr::FromUtf8(file).get()) != S_OK) return 1;
  const Bstr target = Bstr::FromUtf8(out);
  const auto start = Clock::now();
  if (store->Serialize(target.get()) != S_OK) return 1;
  std::printf("%.6f\n", Seconds(Clock::now() - start));
  std::fflush(stdout);
  std::_Exit(0);
}

// Builds the resolve index of the file from scratch, as the first resolve after a foreign change
// would: the read, and the index written from what was read.
int IndexOnce(const std::string& file) {
  const fs::path path(file);
  std::error_code ignored;
  fs::remove(path.parent_path() / ("." + path.filename().string() + ".resolve-index"), ignored);
  corvane::Resolution answer;
  const HRESULT hr = corvane::ResolveInFile(file, "Station000000", &answer);
  std::_Exit(SUCCEEDED(hr) ? 0 : 1);
}

// --- parent side --------------------------------------------------------------------------------

std::string self;
int failures = 0;

// Runs a child and returns what it printed.
std::string Output(const std::vector<std::string>& arguments, ChildRun* run = nullptr) {
  const fs::path out = fs::temp_directory_path() / ("corvane-bench-out-" + std::to_string(getpid()));
  const ChildRun done = bench_support::SpawnInto(arguments, out.string());
  if (run) *run = done;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(out);
  if (!done.ok) {
    std::fprintf(stderr, "failed: %s\n", arguments.back().c_str());
    std::exit(1);
  }
  return text.str();
}

struct Pairs {
  std::vector<double> cpuA, cpuB, wallA, wallB, ratios;
};

// A and B in turn, `runs` times each after one warm-up of each (the file in the page cache for
// both), compared pair by pair.
Pairs RunPairs(const std::vector<std::string>& a, const std::vector<std::string>& b, int runs) {
  Pairs pairs;
  Output(a);
  Output(b);
  for (int i = 0; i < runs; ++i) {
    ChildRun runA, runB;
    Output(a, &runA);
    Output(b, &runB);
    pairs.cpuA.push_back(runA.cpuSeconds);
    pairs.cpuB.push_back(runB.cpuSeconds);
    pairs.wallA.push_back(runA.seconds);
    pairs.wallB.push_back(runB.seconds);
    pairs.ratios.push_back(runB.cpuSeconds > 0 ? runA.cpuSeconds / runB.cpuSeconds : 0);
  }
  return pairs;
}

void Verdict(const std::string& what, double value, double target) {
  const bool met = value <= target;
  if (!met) ++failures;
  std::printf("  %-58s %6.2f  (target <= %.1f: %s)\n", what.c_str(), value, target, met ? "met" : "MISSED");
  std::fflush(stdout);
}

void Compare(const std::string& what, const std::string& a, const std::string& b, const Pairs& pairs,
             double target) {
  std::printf("  %-24s cpu %8.3f s  wall %8.3f s\n  %-24s cpu %8.3f s  wall %8.3f s\n", a.c_str(),
              Median(pairs.cpuA), Median(pairs.wallA), b.c_str(), Median(pairs.cpuB), Median(pairs.wallB));
  Verdict(what + " (cpu, median of pairs)", Median(pairs.ratios), target);
}

struct Sized {
  std::string label;
  long objects;
};

std::vector<Sized> Sizes() {
  const char* chosen = std::getenv("STORE_BENCH_SIZES");
  std::stringstream list(chosen && *chosen ? chosen : "10k,100k,1m");
  std::vector<Sized> sizes;
  for (std::string item; std::getline(list, item, ',');) {
    long n = std::atol(item.c_str());
    if (item.back() == 'k') n *= 1000;
    if (item.back() == 'm') n *= 1000000;
    if (n > 0) sizes.push_back({item, n});
  }
  return sizes;
}

int Runs(long objects) {
  const char* chosen = std::getenv("STORE_BENCH_RUNS");
  if (chosen && std::atoi(chosen) > 0) return std::atoi(chosen);
  return objects >= 1000000 ? 3 : 5;
}

struct Store {
  fs::path file;
  long objects = 0;
};

Store MakeFile(const fs::path& folder, long objects, const std::string& label) {
  Store store;
  store.file = folder / ("store-" + label + ".xml");
  store.objects = std::atol(Output({self, "--make=" + std::to_string(objects), store.file.string()}).c_str());
  std::printf("\n%s: %ld objects, file %.1f MiB\n", label.c_str(), store.objects,
              static_cast<double>(fs::file_size(store.file)) / (1024.0 * 1024.0));
  return store;
}

std::vector<std::string> Tool(const Store& store, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), CORVANE_CLI);
  arguments.push_back("--store=" + store.file.string());
  return arguments;
}

void ResolveFigures(const Store& store, int runs) {
  const std::vector<std::string> resolve = Tool(store, {"resolve", "Station000000"});
  Output(resolve);  // the index is fresh from here on
  Compare("resolve / --version", "corvane resolve", "corvane --version",
          RunPairs(resolve, {CORVANE_CLI, "--version"}, runs), 1.5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], "--make=", 7) == 0) return MakeStore(std::atol(argv[1] + 7), argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--read-once") == 0) return ReadOnce(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--read-heap") == 0) return ReadHeap(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--read-release") == 0) return ReadRelease(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--save-once") == 0) return SaveOnce(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--index-once") == 0) return IndexOnce(argv[2]);
  if (argc != 1) {
    std::fprintf(stderr, "usage: %s (sizes from STORE_BENCH_SIZES, runs from STORE_BENCH_RUNS)\n", argv[0]);
    return 2;
  }
  self = fs::read_symlink("/proc/self/exe").string();

  // Children inherit the scratch registry and the data folder with the schema.
  testing_support::ScratchRegistry registry;
  const fs::path dataFolder = registry.folder() / "data";
  fs::create_directories(dataFolder);
  const fs::path schema = dataFolder / kSchemaName;
  fs::copy_file(CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd", schema);
  registry.SetBoth("SOFTWARE\\ZEL", "ZelDataDir", dataFolder.string());

  std::printf("cold processes, medians of %s pairs; CPU = user + system\n",
              std::getenv("STORE_BENCH_RUNS") ? std::getenv("STORE_BENCH_RUNS") : "5 (3 from 1 M on)");
  ChildRun start;
  for (int i = 0; i < 5; ++i) Output({CORVANE_CLI, "--version"}, &start);
  std::printf("a tool start (corvane --version): cpu %.4f s, wall %.4f s, peak %ld KiB\n", start.cpuSeconds,
              start.seconds, start.maxRssKiB);

  const Store tiny = MakeFile(registry.folder(), 10, "tiny");
  ResolveFigures(tiny, 10);

  std::vector<std::pair<long, double>> savePerObject;
  // Whether a read grows with the store faster than the yardstick does: the first size against the
  // last, both sides. Shown, not judged; the ratio to xmllint at each size is the target.
  struct PerObject {
    double ours, yardstick;
  };
  std::vector<PerObject> readPerObject;
  for (const Sized& size : Sizes()) {
    const Store store = MakeFile(registry.folder(), size.objects, size.label);
    const int runs = Runs(store.objects);
    const std::string file = store.file.string();

    const Pairs reads =
        RunPairs({self, "--read-once", file}, {"xmllint", "--noout", "--schema", schema.string(), file}, runs);
    Compare("read / xmllint --noout --schema", "Deserialize", "xmllint --noout --schema", reads, 1.0);
    const double objects = static_cast<double>(store.objects);
    readPerObject.push_back({Median(reads.cpuA) / objects, Median(reads.cpuB) / objects});
    std::printf("  a read, an object: cpu %.2f us (xmllint %.2f us)\n", readPerObject.back().ours * 1e6,
                readPerObject.back().yardstick * 1e6);

    long long heap = 0, peak = 0, resident = 0;
    std::istringstream(Output({self, "--read-heap", file})) >> heap >> peak >> resident;
    std::printf("  model heap after the read %.1f MiB; the read's peak growth %.1f MiB (process peak %.1f MiB)\n",
                heap / 1024.0, peak / 1024.0, resident / 1024.0);
    Verdict("read peak / model heap", heap > 0 ? static_cast<double>(peak) / static_cast<double>(heap) : 99, 1.5);

    const fs::path edited = registry.folder() / ("edited-" + size.label + ".xml");
    fs::copy_file(store.file, edited, fs::copy_options::overwrite_existing);
    Compare("edit / xmllint --format", "corvane set", "xmllint --format",
            RunPairs(Tool({edited, store.objects}, {"set", "DriverSessions/Session000000", "Description", "edited"}),
                     {"xmllint", "--format", "--output", "/dev/null", file}, runs),
            1.5);

    std::vector<double> saves;
    for (int i = 0; i < runs; ++i)
      saves.push_back(std::atof(Output({self, "--save-once", file, (registry.folder() / "saved.xml").string()}).c_str()));
    const double perObject = Median(saves) / static_cast<double>(store.objects);
    savePerObject.emplace_back(store.objects, perObject);
    std::printf("  Serialize after a read, in the process: %.3f s, %.2f us an object\n", Median(saves),
                perObject * 1e6);

    Compare("index build / read", "index build", "Deserialize + release",
            RunPairs({self, "--index-once", file}, {self, "--read-release", file}, runs), 1.2);
    ResolveFigures(store, 15);
  }
  if (savePerObject.size() >= 2) {
    double low = savePerObject.front().second, high = low;
    for (const auto& [objects, cost] : savePerObject) {
      low = std::min(low, cost);
      high = std::max(high, cost);
    }
    std::printf("\n");
    Verdict("save cost an object, highest / lowest across sizes", high / low, 1.2);
  }
  if (readPerObject.size() >= 2) {
    const PerObject& first = readPerObject.front();
    const PerObject& last = readPerObject.back();
    std::printf("  read cost an object, last size / first: %.2f (xmllint %.2f)\n", last.ours / first.ours,
                last.yardstick / first.yardstick);
  }
  std::printf("\n%s\n", failures ? "TARGETS MISSED" : "all targets met");
  return failures ? 1 : 0;
}
