#include "tools/corvane/served_store.h"

#include "tools/corvane/store_access.h"

#include <sys/stat.h>

namespace corvane_cli {

std::string FileVersion(const std::string& file) {
  struct stat facts {};
  if (stat(file.c_str(), &facts) != 0) return "none";
  auto nanoseconds = [](const timespec& time) {
    return std::to_string(static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec);
  };
  return std::to_string(facts.st_dev) + ":" + std::to_string(facts.st_ino) + ":" + std::to_string(facts.st_size) +
         ":" + nanoseconds(facts.st_mtim) + ":" + nanoseconds(facts.st_ctim);
}

IZelConfigStore* ServedStore::Current() {
  std::string before = FileVersion(file_);
  if (store_ && before == version_) return store_.get();
  store_ = nullptr;
  // A writer may replace the file while it is read; the store is kept only with a version the
  // file had both before and after the read.
  for (int attempt = 0;; ++attempt) {
    ComPtr<IZelConfigStore> store = ReadStore(file_);
    std::string after = FileVersion(file_);
    if (after == before || attempt == 8) {
      store_ = std::move(store);
      version_ = std::move(after);
      return store_.get();
    }
    before = std::move(after);
  }
}

std::string ServedStore::Edit(const std::string& version, const StoreChange& change) {
  std::string done = EditStore(file_, [&](IZelConfigStore* store) {
    const std::string now = FileVersion(file_);
    if (now != version) throw StaleVersion{now};
    return change(store);
  });
  store_ = nullptr;
  return done;
}

}  // namespace corvane_cli
