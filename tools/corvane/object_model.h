// What the tool knows of the store's object model, read through the public interfaces only: the
// kinds of object, their properties (to show and to set) and the collections they hold.
#pragma once

#include <corvane/corvane.h>
#include <platform/com_ptr.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_cli {

using Json = nlohmann::ordered_json;
using cvplat::ComPtr;

// A collection of any element type, seen through one shape.
class Collection {
 public:
  virtual ~Collection() = default;
  virtual long Count() = 0;
  // The element at a 1-based position; none when the position holds nothing.
  virtual ComPtr<IUnknown> At(long position) = 0;
  // The element a path segment names: its name (an API's composite key, or a name only one API
  // carries). Throws a refusal with the store's description when there is none.
  virtual ComPtr<IUnknown> Find(std::string_view segment) = 0;
  virtual HRESULT Add(IUnknown* element) = 0;
  // Removes the element at this collection's key for it.
  virtual HRESULT Remove(IUnknown* element) = 0;
  // The collection's name as the object model calls it ("SoftwareModules").
  const std::string& name() const { return name_; }

 protected:
  explicit Collection(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
};

struct Property {
  std::string name;
  std::function<Json(IUnknown*)> read;  // null when it cannot be read
  // Null when it cannot be set; value is the text the user typed. Throws CommandFailure.
  std::function<void(IUnknown*, const std::string& value, IZelConfigStore* store)> write;
  // What its values are, in the words the help uses ("text", "whole number").
  std::string type;
  // The only words write takes, when it takes only some; empty when any value of its type will do.
  std::vector<std::string> words;
};

struct ChildCollection {
  std::string name;
  std::function<std::unique_ptr<Collection>(IUnknown*)> open;
};

struct Kind {
  std::string word;      // what `add` calls it ("driver-session")
  std::string typeName;  // the class without its prefix ("DriverSession")
  const CLSID* clsid;
  std::vector<Property> properties;
  std::vector<ChildCollection> children;
  // The kind of collection a new object of this kind joins inside a parent, or empty for the
  // store's own collection of it.
  std::string parentCollection;
  // One line for `kinds` and the help: what such an object is.
  std::string description;

  const Property* FindProperty(std::string_view name) const;
  const ChildCollection* FindChild(std::string_view name) const;
};

// Every kind, in the order `add --help` lists them.
const std::vector<Kind>& Kinds();
const Kind* FindKind(std::string_view word);
// The kind of a live object; never null for an object of the store.
const Kind* KindOf(IUnknown* object);

// A new object of that kind, in no store yet, with the defaults the store gives it.
ComPtr<IUnknown> CreateObject(const Kind& kind);

// The store's six collections, by name.
std::vector<std::string> StoreCollectionNames();
std::unique_ptr<Collection> OpenStoreCollection(IZelConfigStore* store, std::string_view name);

// How a path names each entry of the collection, in order; for "did you mean".
std::vector<std::string> EntrySegments(Collection& collection);

// A noun with its indefinite article ("a Session", "an Integer"), for messages.
std::string WithArticle(std::string_view noun);

// Sets an object's name as the store takes it, past the tool's rules for new names: for import,
// which puts back the names a store already held. Throws the store's refusal.
void SetStoredName(IUnknown* object, const std::string& name, IZelConfigStore* store);

// An object's name, and how a path names it inside its collection.
std::string NameOf(IUnknown* object);
std::string SegmentOf(IUnknown* object);

}  // namespace corvane_cli
