// The resolve index at the size of a busy station (bench/large_store.h, about 100 000 objects):
// a plain read of the store file set against building the index from a read (read, digest,
// resolve every name, write the database, take the store apart), whose target is at most 1.2
// times the read, and one look-up through a fresh index. The ratios are printed after the
// benchmarks, against the read alone and against the read with the store taken apart after it.
//
// With --station=FOLDER the program only writes a station there (a registry file, the data
// folder and the saved store with its index, --scale=N times the usual size) and exits, for
// timing the corvane tool on it as whole processes.
#include <benchmark/benchmark.h>

#include <corvane/resolve.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/large_store.h"
#include "support/scratch_registry.h"

namespace {

namespace fs = std::filesystem;
using bench_support::Clock;
using bench_support::Median;
using bench_support::Seconds;
using cvplat::Bstr;
using cvplat::ComPtr;
using store_building::Make;

constexpr const char* kSchemaName = "ZelConfigurationStore_1-6.xsd";

// Writes a station into folder (whose registry the process uses from then on); returns the store file.
fs::path WriteStation(const fs::path& folder, int scale, long* objects) {
  const fs::path data = folder / "data";
  fs::create_directories(data);
  fs::copy_file(CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd", data / kSchemaName,
                fs::copy_options::overwrite_existing);
  setenv("CORVANE_REGISTRY", (folder / "registry.txt").c_str(), 1);
  const fs::path file = data / "ZelConfigurationStore.xml";
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    for (const auto& [key, name, value] :
         {std::tuple{"SOFTWARE\\ZEL", "ZelDataDir", data.string()},
          std::tuple{"SOFTWARE\\ZEL\\CONFIGURATIONSERVER", "MasterStore", file.string()}}) {
      HKEY handle = nullptr;
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle, nullptr);
      RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
      RegCloseKey(handle);
    }
  }
  auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
  *objects = store_building::BuildLargeStore(store.get(), store_building::ScaledShape(scale));
  if (store->Serialize(Bstr::FromUtf8(file.string()).get()) != S_OK) {
    std::fprintf(stderr, "writing the station failed\n");
    std::exit(1);
  }
  return file;
}

// Appended piece by piece: GCC 12's optimizer warns falsely about "." + std::string&&.
fs::path IndexBeside(const fs::path& file) {
  std::string name(1, '.');
  name += file.filename().string();
  name += ".resolve-index";
  return file.parent_path() / name;
}

struct Fixture {
  testing_support::ScratchRegistry registry;
  fs::path file;
  long objects = 0;
  Fixture() {
    file = WriteStation(registry.folder(), 1, &objects);
    std::printf("station: %ld objects, file %.1f MiB, index %.1f MiB\n", objects,
                static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0),
                static_cast<double>(fs::file_size(IndexBeside(file))) /
                    (1024.0 * 1024.0));
  }
  fs::path Index() const { return IndexBeside(file); }
};

Fixture* fixture = nullptr;
std::vector<double> readSeconds, readAndReleaseSeconds, buildSeconds;

void PlainRead(benchmark::State& state) {
  const Bstr in = Bstr::FromUtf8(fixture->file.string());
  for (auto _ : state) {
    state.PauseTiming();
    auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
    state.ResumeTiming();
    const auto start = Clock::now();
    if (store->Deserialize(in.get()) != S_OK) state.SkipWithError("Deserialize failed");
    readSeconds.push_back(Seconds(Clock::now() - start));
    state.PauseTiming();
    store.reset();  // taking the store apart is not part of reading
    state.ResumeTiming();
  }
}

// The read as a look-up without an index makes it: the store is taken apart at its end too.
void PlainReadAndRelease(benchmark::State& state) {
  const Bstr in = Bstr::FromUtf8(fixture->file.string());
  for (auto _ : state) {
    const auto start = Clock::now();
    auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
    if (store->Deserialize(in.get()) != S_OK) state.SkipWithError("Deserialize failed");
    store.reset();
    readAndReleaseSeconds.push_back(Seconds(Clock::now() - start));
  }
}

// A look-up that finds no index: the file is read, digested and indexed, then the name resolved.
void IndexBuildFromRead(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(fixture->Index());
    state.ResumeTiming();
    const auto start = Clock::now();
    corvane::Resolution answer;
    if (corvane::ResolveInFile(fixture->file.string(), "Station000001", &answer) != S_OK)
      state.SkipWithError("ResolveInFile failed");
    buildSeconds.push_back(Seconds(Clock::now() - start));
    if (!fs::exists(fixture->Index())) state.SkipWithError("no index was written");
  }
}

void LookUpThroughFreshIndex(benchmark::State& state) {
  corvane::Resolution answer;
  corvane::ResolveInFile(fixture->file.string(), "Station000001", &answer);  // settles the stamp
  int n = 0;
  for (auto _ : state) {
    char name[32];
    std::snprintf(name, sizeof name, "Station%06d", n++ % 5000);
    if (corvane::ResolveInFile(fixture->file.string(), name, &answer) != S_OK)
      state.SkipWithError("ResolveInFile failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 1;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--scale=", 8) == 0) scale = std::atoi(argv[i] + 8);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--station=", 10) == 0) {
      long objects = 0;
      const fs::path file = WriteStation(argv[i] + 10, scale, &objects);
      std::printf("%s: %ld objects\n", file.c_str(), objects);
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  fixture = new Fixture;
  benchmark::RegisterBenchmark("PlainRead", PlainRead)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("PlainReadAndRelease", PlainReadAndRelease)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("IndexBuildFromRead", IndexBuildFromRead)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("LookUpThroughFreshIndex", LookUpThroughFreshIndex)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  if (!readSeconds.empty() && !buildSeconds.empty())
    std::printf("index build / read: %.3f (median %.3f s / %.3f s; target <= 1.2)\n",
                Median(buildSeconds) / Median(readSeconds), Median(buildSeconds), Median(readSeconds));
  if (!readAndReleaseSeconds.empty() && !buildSeconds.empty())
    std::printf("index build / (read + release of the store): %.3f (median %.3f s / %.3f s)\n",
                Median(buildSeconds) / Median(readAndReleaseSeconds), Median(buildSeconds),
                Median(readAndReleaseSeconds));
  delete fixture;
  return 0;
}
