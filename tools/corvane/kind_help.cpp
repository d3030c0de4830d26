/*
 * Describes the object kinds as aligned text or as JSON, straight from the Kinds() table.
 * KindsText needs the table alone, while KindsJson and PropertiesHelp go through FactsOf, which
 * creates an object of the kind to read its defaults, so both depend on such an object being
 * creatable. PlaceOf gives both the same wording for where an object goes.
 */
#include "tools/corvane/kind_help.h"

#include <algorithm>

namespace corvane_cli {
namespace {

struct PropertyFacts {
  // Points into kind.properties, so the Kind must outlive the facts.
  const Property* property;
  Json defaultValue;
};

// Read from a new object rather than written down, so that the help cannot tell another default
// than the store gives.
std::vector<PropertyFacts> FactsOf(const Kind& kind) {
  // One object serves for all the kind's properties and is released on return; a property without
  // a reader gets null, shown as "none".
  ComPtr<IUnknown> fresh = CreateObject(kind);
  std::vector<PropertyFacts> facts;
  for (const Property& property : kind.properties)
    facts.push_back({&property, property.read ? property.read(fresh.get()) : Json(nullptr)});
  return facts;
}

// last replaces the comma before the final word: with " or ", three words give "A, B or C", two
// give "A or B", and one stands alone.
std::string Joined(const std::vector<std::string>& words, const char* last) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i)
    text.append(i == 0 ? "" : i + 1 == words.size() ? last : ", ").append(words[i]);
  return text;
}

// dump() keeps the quotes of a string, so an empty string shows as "" and stays distinct from
// none.
std::string ShownDefault(const Json& value) {
  return value.is_null() ? "none" : value.dump();
}

}  // namespace

std::string PlaceOf(const Kind& kind) {
  if (kind.parentCollection.empty()) return "the store's " + kind.typeName + "s";
  if (kind.word == "api") return "the store's PublishedAPIs, or with --in a module's PublishedAPIs";
  return "the " + kind.parentCollection + " of the object --in names";
}

std::string KindsText() {
  // The longest word sets the column, so width + 2 - size() below cannot wrap and leaves at least
  // two blanks.
  size_t width = 0;
  for (const Kind& kind : Kinds()) width = std::max(width, kind.word.size());
  std::string text;
  for (const Kind& kind : Kinds())
    text.append(kind.word)
        .append(width + 2 - kind.word.size(), ' ')
        .append(kind.description)
        .append("\n");
  return text;
}

Json KindsJson() {
  Json kinds = Json::array();
  for (const Kind& kind : Kinds()) {
    Json properties = Json::array();
    for (const PropertyFacts& facts : FactsOf(kind))
      properties.push_back({{"name", facts.property->name},
                            {"type", facts.property->type},
                            {"words", facts.property->words},
                            {"default", facts.defaultValue},
                            {"settable", static_cast<bool>(facts.property->write)}});
    kinds.push_back({{"kind", kind.word},
                     {"type", kind.typeName},
                     {"description", kind.description},
                     {"goesInto", PlaceOf(kind)},
                     {"properties", std::move(properties)}});
  }
  return kinds;
}

std::string PropertiesHelp(const Kind& kind) {
  std::string text = WithArticle(kind.typeName) + ": " + kind.description + ".\nIt goes into " +
                     PlaceOf(kind) + ".\nProperties (PROPERTY=VALUE; NAME gives Name):\n";
  const std::vector<PropertyFacts> all = FactsOf(kind);
  size_t width = 0;
  for (const PropertyFacts& facts : all) width = std::max(width, facts.property->name.size());
  for (const PropertyFacts& facts : all) {
    const Property& property = *facts.property;
    text.append("  ")
        .append(property.name)
        .append(width + 2 - property.name.size(), ' ')
        .append(property.type);
    if (!property.words.empty()) text.append(": ").append(Joined(property.words, " or "));
    if (!property.write) text.append("; read-only");
    text.append("; default ").append(ShownDefault(facts.defaultValue)).append("\n");
  }
  return text;
}

}  // namespace corvane_cli
