/*
 * Maps status codes to message patterns in a constant table that is searched by MessageText. In a
 * pattern, %1 stands for the reporting class, %2 for the operation or type and %3 for a detail,
 * and the error reporting code fills them in.
 */
#include "reporting/message_table.h"

#include <corvane/errors.h>

#include <array>
#include <utility>

namespace corvane {
namespace {

// Every text ends in CR LF; formatting turns that final break into one blank.
constexpr std::array<std::pair<HRESULT, std::string_view>, 14> kMessages{{
    {E_ZELCONFIG_REFERENCE_NOT_FOUND, "%1: Referenced %2 does not exist.  Reference ID: p%3.\r\n"},
    {E_ZELCONFIG_REFERENCE_INVALID, "%1: Referenced object is not a valid %2.  Reference ID: p%3.\r\n"},
    {E_ZELCONFIG_DESERIALIZE_FAILED, "%1: %2 failed.  %3\r\n"},
    {E_ZELCONFIG_ALREADY_DESERIALIZED, "%1: %2 failed.  A previous deserialize has already succeeded.\r\n"},
    {E_ZELCONFIG_SERIALIZE_FAILED, "%1: %2 failed.  %3\r\n"},
    {E_ZELCONFIG_SESSION_NOT_FOUND,
     "%1: Get%2 failed.  The specified name or logical name %3 can not be resolved to a %2.\r\n"},
    {E_ZELCONFIG_NOT_IN_GLOBAL,
     "%1: %2 failed.  %3 does not exist in the global collection or the object is not the same as "
     "in the global collection.\r\n"},
    {E_ZELCONFIG_ALREADY_EXIST,
     "%1: %2 failed.  %3 already exists in the collection or it has already been owned by another "
     "collection.\r\n"},
    {E_ZELCONFIG_MASTER_NOT_FOUND,
     "%1: %2 failed.  The registry key for the master configuration store does not exist or the "
     "file can not be found.  \r\n"},
    {E_ZELCONFIG_NOT_EXIST, "%1: %2 failed.  %3 does not exist in the collection.\r\n"},
    {E_ZELCONFIG_INVALID_DATA_COMPONENT,
     "%1: %2 failed.  The data component is not a valid data component. %3\r\n"},
    {E_ZELCONFIG_LOCAL_REFERENCE_EXIST,
     "%1: %2 failed.  The element can not be removed from the global collection when it is "
     "referenced in the local collections.\r\n"},
    {E_ZELCONFIG_INVALID_ARGUMENT, "%1: %2 failed.  Invalid argument. %3\r\n"},
    {E_ZELCONFIG_INVALID_POINTER, "%1: %2 failed.  Invalid pointer.\r\n"},
}};

}  // namespace

// The view points into a string literal, so it stays valid for as long as the library is loaded
// and needs no copy.
std::string_view MessageText(HRESULT code) {
  // The search is linear and the first match wins, so a second row with the same code would never
  // be reached.
  for (const auto& [id, text] : kMessages) {
    if (id == code) return text;
  }
  // An empty view is the agreed sign for "no entry"; callers test for it before formatting, so a
  // table text must not be empty.
  return {};
}

}  // namespace corvane
