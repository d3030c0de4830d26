// Saving a large store that was read from its file (so that the schema is attached and every
// save is read back against it), at three sizes ten times apart: the time a save takes (and that
// of a save of the built store, which has no schema to check against), its cost per object (the target is that the three stay within 1.2 times of each other), the extra
// memory a save takes at its peak, and a cold `xmllint --format FILE > /dev/null` on the same file.
//
//   store_save_bench [SCALE...]    scales of the default large store (about 100 k objects at 1);
//                                  0.1 1 10 when none are given
//
// The peak is taken in a fresh process (this program run again with --save-once), which reads
// the file, resets its peak resident size and saves once.
#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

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

namespace fs = std::filesystem;
using bench_support::Clock;
using bench_support::Median;
using bench_support::StatusKiB;
using bench_support::Seconds;
using cvplat::Bstr;
using cvplat::ComPtr;
using store_building::Make;

constexpr int kSaves = 5;
constexpr int kColdRuns = 3;
constexpr double kTargetSpread = 1.2;

// The child side of the peak measurement: the resident size before the save and the peak of the
// save alone, written to report.
int SaveOnce(const std::string& file, const std::string& out, const std::string& report) {
  auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
  if (store->Deserialize(Bstr::FromUtf8(file).get()) != S_OK) return 1;
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the current size
  const long before = StatusKiB("VmRSS:");
  const auto start = Clock::now();
  const HRESULT hr = store->Serialize(Bstr::FromUtf8(out).get());
  const double seconds = Seconds(Clock::now() - start);
  std::ofstream(report) << before << " " << StatusKiB("VmHWM:") << " " << seconds << "\n";
  std::_Exit(hr == S_OK ? 0 : 1);  // taking the store apart is not part of saving
}

struct Result {
  double scale = 0;
  long objects = 0;
  double mebibytes = 0;
  double save = 0;
  double unchecked = 0;  // a save of the built store, which no read gave a schema
  double xmllint = 0;
  long rssBeforeKiB = 0, peakKiB = 0;
  double coldSave = 0;
};

Result Measure(double scale, const std::string& self) {
  Result result;
  result.scale = scale;
  testing_support::ScratchRegistry registry;
  const fs::path data = registry.folder() / "data";
  fs::create_directories(data);
  fs::copy_file(CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd", data / "ZelConfigurationStore_1-6.xsd");
  registry.SetBoth("SOFTWARE\\ZEL", "ZelDataDir", data.string());
  const fs::path file = registry.folder() / "station.xml";
  {
    auto built = Make<IZelConfigStore>(CLSID_ZelConfigStore);
    result.objects = store_building::BuildLargeStore(built.get(), store_building::ScaledShape(scale));
    std::vector<double> saves;
    for (int i = 0; i < kSaves; ++i) {
      const auto start = Clock::now();
      if (built->Serialize(Bstr::FromUtf8(file.string()).get()) != S_OK) std::exit(1);
      saves.push_back(Seconds(Clock::now() - start));
    }
    result.unchecked = Median(saves);
  }
  result.mebibytes = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);

  auto store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
  if (store->Deserialize(Bstr::FromUtf8(file.string()).get()) != S_OK) std::exit(1);
  const Bstr out = Bstr::FromUtf8((registry.folder() / "written.xml").string());
  std::vector<double> saves;
  for (int i = 0; i < kSaves; ++i) {
    const auto start = Clock::now();
    if (store->Serialize(out.get()) != S_OK) std::exit(1);
    saves.push_back(Seconds(Clock::now() - start));
  }
  result.save = Median(saves);
  store.reset();

  std::vector<double> lint;
  for (int i = 0; i < kColdRuns; ++i) lint.push_back(bench_support::Spawn({"xmllint", "--format", file.string()}).seconds);
  result.xmllint = Median(lint);

  const fs::path report = registry.folder() / "peak.txt";
  const auto run = bench_support::Spawn({self, "--registry=" + (registry.folder() / "registry.txt").string(),
                                         "--save-once=" + file.string(), (registry.folder() / "once.xml").string(),
                                         report.string()});
  if (run.ok) std::ifstream(report) >> result.rssBeforeKiB >> result.peakKiB >> result.coldSave;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> scales;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--registry=", 11) == 0) {
      setenv("CORVANE_REGISTRY", argv[i] + 11, 1);
    } else if (std::strncmp(argv[i], "--save-once=", 12) == 0 && i + 2 < argc) {
      return SaveOnce(argv[i] + 12, argv[i + 1], argv[i + 2]);
    } else {
      scales.push_back(std::atof(argv[i]));
    }
  }
  if (scales.empty()) scales = {0.1, 1, 10};
  const std::string self = fs::read_symlink("/proc/self/exe").string();

  std::vector<Result> results;
  std::printf("%8s %9s %9s %9s %12s %12s %12s %14s %16s %13s\n", "scale", "objects", "MiB", "save s", "us/object",
              "unchecked s", "xmllint s", "save/xmllint", "peak extra MiB", "cold save s");
  for (const double scale : scales) {
    const Result r = Measure(scale, self);
    results.push_back(r);
    std::printf("%8.2f %9ld %9.1f %9.3f %12.2f %12.3f %12.3f %14.2f %16.1f %13.3f\n", r.scale, r.objects,
                r.mebibytes, r.save, 1e6 * r.save / static_cast<double>(r.objects), r.unchecked, r.xmllint,
                r.save / r.xmllint,
                static_cast<double>(r.peakKiB - r.rssBeforeKiB) / 1024.0, r.coldSave);
    std::fflush(stdout);
  }
  double lowest = 1e30, highest = 0;
  for (const Result& r : results) {
    const double perObject = r.save / static_cast<double>(r.objects);
    lowest = std::min(lowest, perObject);
    highest = std::max(highest, perObject);
  }
  const double spread = highest / lowest;
  std::printf("per-object cost, highest / lowest: %.2f (target <= %.1f: %s)\n", spread, kTargetSpread,
              spread <= kTargetSpread ? "met" : "MISSED");
  return 0;
}
