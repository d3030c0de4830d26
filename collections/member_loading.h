// How a collection reads its members from a store file: which class a member element makes, and
// how a member that failed to load is reported.
#pragma once

#include <platform/guid.h>

#include <string_view>

#include "persistence/object_loading.h"

namespace corvane {

// The class a member element creates, and the type name failures are reported with.
struct MemberClass {
  const CLSID* clsid;
  std::u16string_view typeName;
};

// How a collection reports a member whose element failed to load: a missing reference as such and
// anything else as E_ZELCONFIG_UNEXPECTED; every failure with its own status; or everything as
// E_ZELCONFIG_UNEXPECTED without a reference id.
enum class MemberLoadFailure { UnexpectedUnlessMissing, OwnStatus, AlwaysUnexpected };

inline LoadFailureReport MemberLoadReport(MemberLoadFailure failure, const CLSID& collectionClass,
                                          std::u16string_view typeName) {
  switch (failure) {
    case MemberLoadFailure::UnexpectedUnlessMissing:
      return {collectionClass, typeName, E_ZELCONFIG_UNEXPECTED};
    case MemberLoadFailure::OwnStatus:
      return {collectionClass, typeName, std::nullopt};
    case MemberLoadFailure::AlwaysUnexpected:
      break;
  }
  return {collectionClass, typeName, E_ZELCONFIG_UNEXPECTED, /*missingIsOther=*/true};
}

}  // namespace corvane
