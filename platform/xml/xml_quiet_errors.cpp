#include "xml_quiet_errors.h"

#include <libxml/xmlerror.h>

namespace cvplat::xml {
namespace {

void IgnoreGeneric(void*, const char*, ...) {}
void IgnoreStructured(void*, xmlError*) {}

}  // namespace

// The handlers are kept per thread by libxml2, so the previous ones are put back on the way out.
QuietErrors::QuietErrors()
    : genericContext_(xmlGenericErrorContext),
      genericHandler_(xmlGenericError),
      structuredContext_(xmlStructuredErrorContext),
      structuredHandler_(xmlStructuredError) {
  xmlSetGenericErrorFunc(nullptr, IgnoreGeneric);
  xmlSetStructuredErrorFunc(nullptr, IgnoreStructured);
}

QuietErrors::~QuietErrors() {
  xmlSetGenericErrorFunc(genericContext_, genericHandler_);
  xmlSetStructuredErrorFunc(structuredContext_, structuredHandler_);
}

}  // namespace cvplat::xml
