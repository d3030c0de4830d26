// How deep structures (in structures) and physical names (in physical names) may nest in a store.
// Copying, writing and releasing such a tree recurse once a level, so an unbounded nesting would
// overflow the machine stack; Add refuses a placement that would nest deeper than this. A store
// file holds less (its element nesting is limited; a save says so), which leaves room to build.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::size_t kMaxNestingLevels = 256;

// The levels of a tree of collections and elements. Tree names the two classes and gives
// Nested(element), the nested collection of an element (or null), and Enclosing(collection), the
// element whose nested collection it is (or null). An element sits in one collection at most.
template <class Tree>
struct Nesting {
  using Collection = typename Tree::Collection;
  using Element = typename Tree::Element;

  static const Collection* Holder(const Element* element) {
    return dynamic_cast<const Collection*>(element->FirstOwner());
  }

  // Calls visit for every element enclosing the collection, innermost first, until it returns
  // true; returns how many it visited. The walk follows exact links, and it stops past the limit,
  // so even a tree that somehow closed on itself cannot hold it.
  template <class Visit>
  static std::size_t WalkUp(const typename Tree::Collection* collection, Visit visit) {
    std::size_t levels = 0;
    for (auto* element = Tree::Enclosing(collection); element && levels <= kMaxNestingLevels;) {
      ++levels;
      if (visit(element)) break;
      const auto* holder = Holder(element);
      element = holder ? Tree::Enclosing(holder) : nullptr;
    }
    return levels;
  }

  // Elements enclosing the collection, outermost included.
  static std::size_t LevelsAbove(const typename Tree::Collection* collection) {
    return WalkUp(collection, [](const typename Tree::Element*) { return false; });
  }

  // Whether element encloses the collection at any depth: adding it there would close a circle.
  static bool Encloses(const typename Tree::Element* element, const typename Tree::Collection* collection) {
    bool found = false;
    WalkUp(collection, [&](const typename Tree::Element* up) { return found = up == element; });
    return found;
  }

  // Levels of the tree under element, element's own included. Recursion is bounded: every tree
  // in the store keeps within the limit.
  static std::size_t Height(const typename Tree::Element* element) {
    std::size_t below = 0;
    if (const auto* nested = Tree::Nested(element)) {
      for (const auto& element : nested->Elements()) below = std::max(below, Height(element.impl));
    }
    return below + 1;
  }

  // The refusal's detail when element would sit too deep in collection, else empty; what names
  // the kind in the plural ("physical names").
  static std::u16string CheckPlacement(const typename Tree::Collection* collection,
                                       const typename Tree::Element* element, std::u16string_view what) {
    const std::size_t levels = LevelsAbove(collection) + Height(element);
    if (levels <= kMaxNestingLevels) return {};
    const auto number = [](std::size_t n) {
      const std::string text = std::to_string(n);
      return std::u16string(text.begin(), text.end());
    };
    return u"It would nest " + number(levels) + u" levels deep; " + std::u16string(what) + u" nest at most " +
           number(kMaxNestingLevels) + u" levels deep in a store.";
  }
};

}  // namespace corvane
