// Inputs built to cost a reader more than their size: one element with a flood of attributes, a
// flood of sibling objects, and a flood of sessions that all refer to one hardware asset. Each is
// read at two sizes, ten times apart, by a fresh process that reads the file and releases the
// store, as a client would; the ratio of the CPU times shows whether the cost grows linearly.
// The target is at most 15 times the time for 10 times the input.
#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "support/scratch_registry.h"

namespace {

namespace fs = std::filesystem;
using bench_support::Median;

constexpr int kRuns = 3;
constexpr double kTargetRatio = 15.0;

std::string Root(const std::string& attributes, const std::string& inside) {
  return "<ZelConfigStore xmlns:dt=\"urn:schemas-microsoft-com:datatypes\"" + attributes + ">" + inside +
         "</ZelConfigStore>";
}

std::string AttributeFlood(long n) {
  std::string attributes;
  for (long i = 0; i < n; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
  return Root(attributes, "");
}

std::string SiblingFlood(long n) {
  std::string assets = "<HardwareAssets>";
  for (long i = 1; i <= n; ++i)
    assets += "<ZelHardwareAsset id=\"p" + std::to_string(i) + "\"><Name>A" + std::to_string(i) +
              "</Name></ZelHardwareAsset>";
  return Root("", assets + "</HardwareAssets>");
}

std::string ReferenceFlood(long n) {
  std::string text = "<HardwareAssets><ZelHardwareAsset id=\"p1\"><Name>Box</Name></ZelHardwareAsset></HardwareAssets>"
                     "<DriverSessions/><Sessions>";
  for (long i = 2; i <= n + 1; ++i)
    text += "<ZelSession id=\"p" + std::to_string(i) + "\"><Name>S" + std::to_string(i) +
            "</Name><ZelHardwareAsset idref=\"p1\"/></ZelSession>";
  return Root("", text + "</Sessions>");
}

// Reads the file into a new store and releases it; the status of the read does not matter here.
int ReadOnce(const char* file) {
  cvplat::ComPtr<IZelConfigStore> store;
  if (CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                       store.put_void()) != S_OK)
    return 1;
  store->Deserialize(cvplat::Bstr::FromUtf8(file).get());
  cvplat::ComPtr<IErrorInfo> record;
  GetErrorInfo(0, record.put());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--read-once=", 12) == 0) return ReadOnce(argv[i] + 12);
  }
  testing_support::ScratchRegistry registry;
  const fs::path data = registry.folder() / "data";
  fs::create_directories(data);
  fs::copy_file(CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd", data / "ZelConfigurationStore_1-6.xsd");
  registry.SetBoth("SOFTWARE\\ZEL", "ZelDataDir", data.string());
  const std::string self = fs::read_symlink("/proc/self/exe").string();

  struct Flood {
    const char* name;
    std::function<std::string(long)> make;
    long small;
  } const floods[] = {
      {"attributes on one element", AttributeFlood, 10'000},
      {"sibling hardware assets", SiblingFlood, 20'000},
      {"sessions referring to one asset", ReferenceFlood, 20'000},
  };
  bool met = true;
  std::printf("%-34s %10s %10s %10s %10s %7s\n", "flood", "n", "bytes", "cpu s", "10n cpu s", "ratio");
  for (const Flood& flood : floods) {
    double cpu[2] = {0, 0};
    std::size_t bytes = 0;
    for (int size = 0; size < 2; ++size) {
      const long n = flood.small * (size == 0 ? 1 : 10);
      const fs::path file = registry.folder() / "flood.xml";
      {
        const std::string text = flood.make(n);
        if (size == 0) bytes = text.size();
        std::ofstream(file, std::ios::binary) << text;
      }
      std::vector<double> samples;
      for (int run = 0; run < kRuns; ++run) samples.push_back(bench_support::Spawn({self, "--read-once=" + file.string()}).cpuSeconds);
      cpu[size] = Median(samples);
    }
    const double ratio = cpu[0] > 0 ? cpu[1] / cpu[0] : 0;
    const bool fine = ratio <= kTargetRatio;
    met = met && fine;
    std::printf("%-34s %10ld %10zu %10.3f %10.3f %7.2f %s\n", flood.name, flood.small, bytes, cpu[0], cpu[1], ratio,
                fine ? "" : "MISSED");
  }
  std::printf("target: 10 times the input costs at most %.0f times the CPU time: %s\n", kTargetRatio,
              met ? "met" : "MISSED");
  return 0;
}
