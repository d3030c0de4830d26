// Resolving names in tests: both ways of the library side by side, with what a failure left on
// the thread, so that two answers can be compared whole.
#pragma once

#include <corvane/resolve.h>
#include <sqlite3.h>

#include <string>

#include "persistence/store_file_support.h"
#include "store/resolve_index.h"

namespace persistence_testing {

struct Answer {
  HRESULT status = E_FAIL;
  std::string description;  // of the record a failure left
  corvane::Resolution resolution;
  bool operator==(const Answer&) const = default;
};

inline Answer InStore(IZelConfigStore* store, const std::string& name) {
  Answer answer;
  answer.status = corvane::ResolveInStore(store, name, &answer.resolution);
  if (FAILED(answer.status)) answer.description = testing_support::TakeDescription();
  return answer;
}

inline Answer InFile(const fs::path& file, const std::string& name) {
  Answer answer;
  answer.status = corvane::ResolveInFile(file.string(), name, &answer.resolution);
  if (FAILED(answer.status)) answer.description = testing_support::TakeDescription();
  return answer;
}

inline fs::path IndexOf(const fs::path& file) { return corvane::resolve_index::IndexPathFor(file.string()); }

// What the index beside file says it was made from; none when it is no usable index.
inline std::optional<corvane::resolve_index::Source> IndexedSource(const fs::path& file) {
  corvane::resolve_index::IndexReader reader;
  if (!reader.Open(IndexOf(file).string(), cvplat::CollationIdentity())) return std::nullopt;
  return reader.source();
}

}  // namespace persistence_testing
