/*
 * Turns the text of a path into live store objects, and names back into path segments. SplitPath
 * works on the text alone, undoing escapes and recognising positions; ResolvePath then walks its
 * segments, opening a collection and picking an entry of it by turns. EscapeSegment is the way
 * back: a non-empty name it has escaped comes out of SplitPath unchanged, as one segment.
 */
#include "tools/corvane/object_path.h"

#include "tools/corvane/failure.h"
#include "tools/corvane/suggestion.h"

#include <charconv>

namespace corvane_cli {
namespace {

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text.append(text.empty() ? "" : ", ").append(word);
  return text;
}

// The result of from_chars needs no check here, because SplitPath lets a position through only
// when its digits fit a long and are at least 1. Whether the collection reaches that far is known
// only here, so an empty position fails with the count beside it.
ComPtr<IUnknown> Entry(Collection& collection, const PathSegment& segment) {
  if (!segment.position) return collection.Find(segment.text);
  long position = 0;
  std::from_chars(segment.text.data(), segment.text.data() + segment.text.size(), position);
  ComPtr<IUnknown> entry = collection.At(position);
  if (!entry) {
    std::string message("no entry at position ");
    message.append(segment.text).append(" in ").append(collection.name()).append(" (it holds ");
    message.append(std::to_string(collection.Count())).append(")");
    throw CommandFailure(std::move(message));
  }
  return entry;
}

// The whole UTF-8 character that starts at text[i].
std::string_view CharacterAt(std::string_view text, size_t i) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so an "é" (C3 A9) is taken as two bytes and
  // the error message never quotes half a character.
  size_t end = i + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return text.substr(i, end - i);
}

}  // namespace

std::vector<PathSegment> SplitPath(std::string_view path) {
  std::vector<PathSegment> segments;
  PathSegment current;
  bool escapedStart = false;
  // Runs at each unescaped "/" and once at the end, so an empty path, a leading or trailing "/"
  // and "A//B" all fail here as an empty segment.
  auto finish = [&] {
    if (current.text.empty()) throw CommandFailure("the path \"" + std::string(path) + "\" has an empty segment", kUsage);
    if (!escapedStart && current.text[0] == '#') {
      const std::string digits = current.text.substr(1);
      long position = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
      // from_chars accepts a minus sign and stops quietly at the first non-digit, hence the
      // separate tests: "#-1" fails on the range, "#2x" on the end pointer, "#" on having no
      // digits.
      if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || position < 1)
        throw CommandFailure("\"" + current.text + "\" is not a position (#1, #2, ...); write \\# for a name", kUsage);
      current.text = digits;
      current.position = true;
    }
    segments.push_back(std::move(current));
    // A moved-from segment keeps its position flag, so without a fresh one the name after "#2/"
    // would be read as a position too.
    current = PathSegment();
    escapedStart = false;
  };
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\') {
      // Stepping onto the escaped character here keeps an escaped "/" from reaching the branch
      // that ends the segment.
      if (++i == path.size()) throw CommandFailure("the path \"" + std::string(path) + "\" ends in \\", kUsage);
      if (path[i] != '/' && path[i] != '\\' && path[i] != '#')
        throw CommandFailure("the path \"" + std::string(path) + "\" holds \\" + std::string(CharacterAt(path, i)) +
                                 ", which escapes nothing: write \\/ for a / in a name, \\\\ for a \\ and \\# for a "
                                 "leading #",
                             kUsage);
      if (current.text.empty() && path[i] == '#') escapedStart = true;
      current.text.push_back(path[i]);
    } else if (c == '/') {
      finish();
    } else {
      current.text.push_back(c);
    }
  }
  finish();
  return segments;
}

std::string EscapeSegment(std::string_view name) {
  std::string text;
  for (size_t i = 0; i < name.size(); ++i) {
    // A "#" means a position only at the start, so "#a/b#" becomes "\#a\/b#".
    if (name[i] == '/' || name[i] == '\\' || (i == 0 && name[i] == '#')) text.push_back('\\');
    text.push_back(name[i]);
  }
  return text;
}

PathTarget ResolvePath(IZelConfigStore* store, std::string_view path) {
  const std::vector<PathSegment> segments = SplitPath(path);
  PathTarget target;
  target.collection = OpenStoreCollection(store, segments[0].text);
  if (!target.collection || segments[0].position)
    throw CommandFailure("a path starts with one of the store's collections: " + Joined(StoreCollectionNames()) +
                             "; \"" + segments[0].text + "\" is none of them" +
                             DidYouMean(segments[0].text, StoreCollectionNames()),
                         kUsage);
  for (size_t i = 1; i < segments.size(); ++i) {
    // Segment 0 was the store's collection, so odd segments are entries and even ones are
    // collections inside the entry before them.
    if (i % 2 == 1) {
      target.object = Entry(*target.collection, segments[i]);
      continue;
    }
    const Kind* kind = KindOf(target.object.get());
    const ChildCollection* child = kind ? kind->FindChild(segments[i].text) : nullptr;
    if (!child || segments[i].position) {
      std::vector<std::string> names;
      if (kind)
        for (const ChildCollection& c : kind->children) names.push_back(c.name);
      std::string message = WithArticle(kind ? kind->typeName : "object");
      message.append(" holds ");
      message.append(names.empty() ? "no collections" : "the collections " + Joined(names));
      message.append("; \"").append(segments[i].text).append("\" is none of them");
      throw CommandFailure(message.append(DidYouMean(segments[i].text, names)), kUsage);
    }
    target.collection = child->open(target.object.get());
    // Dropped only after the child collection was opened from it; a path that ends here then has
    // no object, which marks it as naming a collection.
    target.object.reset();
  }
  return target;
}

}  // namespace corvane_cli
