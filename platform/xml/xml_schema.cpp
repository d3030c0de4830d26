#include <platform/xml.h>

#include <libxml/xmlschemas.h>

#include <string>

#include "xml_error_text.h"
#include "xml_quiet_errors.h"

namespace cvplat::xml {
namespace {

// Keeps the first error a validation or schema parse reports.
void KeepFirstError(void* sink, xmlError* error) noexcept {
  try {
    auto* reason = static_cast<std::string*>(sink);
    if (reason->empty() && error) *reason = ValidityErrorText(error);
  } catch (...) {
  }
}

// The errors of one validation: a document can hold an error an element, so only the first are
// kept, and the others counted.
struct Errors {
  std::vector<std::string>* kept;
  std::size_t more = 0;
};

// Called from inside libxml2, so nothing may be thrown through it: an error that cannot be kept
// for want of memory is dropped (the validation still fails).
void KeepEveryError(void* sink, xmlError* error) noexcept {
  try {
    auto* errors = static_cast<Errors*>(sink);
    if (!error) return;
    if (errors->kept->size() < Schema::kMaxReasons) {
      errors->kept->push_back(ValidityErrorText(error));
    } else {
      ++errors->more;
    }
  } catch (...) {
  }
}

}  // namespace

struct Schema::Parts {
  Document source{nullptr};  // the schema document, which the compiled schema points into
  xmlSchema* schema = nullptr;
  ~Parts() {
    if (schema) xmlSchemaFree(schema);
  }
};

Schema::Schema(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Schema::~Schema() = default;

_xmlSchema* Schema::Compiled() const { return parts_->schema; }

std::unique_ptr<Schema> Schema::Load(const std::string& path, std::string* reason) {
  Initialize();
  const QuietErrors quiet;
  reason->clear();
  // The schema file is read as safely as any other document, and with the same reasons.
  auto parts = std::make_unique<Parts>();
  std::string loadReason;
  parts->source = xml::Load(path, &loadReason);
  if (!parts->source) {
    *reason = loadReason;
    return nullptr;
  }
  xmlSchemaParserCtxt* parser = xmlSchemaNewDocParserCtxt(parts->source.get());
  if (!parser) {
    *reason = "out of memory";
    return nullptr;
  }
  xmlSchemaSetParserStructuredErrors(parser, KeepFirstError, reason);
  parts->schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  if (!parts->schema) {
    if (reason->empty()) *reason = "the schema " + path + " is not a valid XML Schema";
    return nullptr;
  }
  return std::unique_ptr<Schema>(new Schema(std::move(parts)));
}

bool Schema::Validate(const Document& document, std::string* reason) const {
  std::vector<std::string> reasons;
  const bool valid = ValidateAll(document, &reasons);
  *reason = valid ? std::string() : reasons.front();
  return valid;
}

bool Schema::ValidateAll(const Document& document, std::vector<std::string>* reasons) const {
  reasons->clear();
  const QuietErrors quiet;
  xmlSchemaValidCtxt* validator = xmlSchemaNewValidCtxt(parts_->schema);
  if (!validator) {
    reasons->push_back("out of memory");
    return false;
  }
  Errors errors{reasons};
  xmlSchemaSetValidStructuredErrors(validator, KeepEveryError, &errors);
  const int result = xmlSchemaValidateDoc(validator, document.get());
  xmlSchemaFreeValidCtxt(validator);
  if (result == 0) return true;
  if (errors.more > 0) reasons->push_back("and " + std::to_string(errors.more) + " more errors");
  if (reasons->empty()) reasons->push_back("the document is not valid against the schema");
  return false;
}

}  // namespace cvplat::xml
