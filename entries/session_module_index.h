// Sessions findable by the software module they are bound to, by name and by object.
//
// When a module joins the store every session whose SoftwareModuleName equals the module's name is
// bound to it, and when a module leaves, every session bound to it is released. Without an index
// each module would walk every session; with it, M modules over S sessions cost about
// (M + S) log S. The store's Sessions collection keeps one; each session it holds points back at
// it and reports its own changes, so the index stays exact without rescans.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

class ZelSessionBase;
class ZelSoftwareModule;

class SessionModuleIndex {
 public:
  // A session's binding: the name it was last bound to and the module it holds, if any.
  struct Binding {
    std::u16string_view moduleName;
    const ZelSoftwareModule* module;
  };

  void Insert(ZelSessionBase* session, Binding binding) {
    if (!binding.moduleName.empty()) byName_.emplace(std::u16string(binding.moduleName), session);
    if (binding.module) byModule_.emplace(binding.module, session);
  }
  // Moves a session from one binding to another: all of it or, when memory runs out (the one
  // exception), none of it.
  void Replace(ZelSessionBase* session, Binding from, Binding to) {
    const bool newName = !to.moduleName.empty() && to.moduleName != from.moduleName;
    const bool newModule = to.module && to.module != from.module;
    if (newName) byName_.emplace(std::u16string(to.moduleName), session);
    if (newModule) {
      try {
        byModule_.emplace(to.module, session);
      } catch (...) {
        if (newName) Erase(session, {to.moduleName, nullptr});
        throw;
      }
    }
    Erase(session, {to.moduleName != from.moduleName ? from.moduleName : std::u16string_view(),
                    to.module != from.module ? from.module : nullptr});
  }
  void Erase(ZelSessionBase* session, Binding binding) noexcept {
    if (!binding.moduleName.empty()) {
      auto it = byName_.find(NameKey(binding.moduleName, session));
      if (it != byName_.end()) byName_.erase(it);
    }
    if (binding.module) byModule_.erase({binding.module, session});
  }

  // Sessions whose SoftwareModuleName is exactly name.
  std::vector<ZelSessionBase*> NamedAfter(std::u16string_view name) const {
    std::vector<ZelSessionBase*> found;
    for (auto it = byName_.lower_bound(NameKey(name, nullptr));
         it != byName_.end() && it->first == name; ++it)
      found.push_back(it->second);
    return found;
  }
  // Sessions that hold module.
  std::vector<ZelSessionBase*> BoundTo(const ZelSoftwareModule* module) const {
    std::vector<ZelSessionBase*> found;
    for (auto it = byModule_.lower_bound({module, nullptr}); it != byModule_.end() && it->first == module;
         ++it)
      found.push_back(it->second);
    return found;
  }

 private:
  // Names are compared by code unit: binding asks for exact equality, not collation.
  struct NameOrder {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const int c = std::u16string_view(a.first).compare(std::u16string_view(b.first));
      return c < 0 || (c == 0 && std::less<const ZelSessionBase*>()(a.second, b.second));
    }
  };
  using NameEntry = std::pair<std::u16string, ZelSessionBase*>;
  using NameProbe = std::pair<std::u16string_view, ZelSessionBase*>;
  static NameProbe NameKey(std::u16string_view name, ZelSessionBase* session) { return {name, session}; }

  std::set<NameEntry, NameOrder> byName_;
  std::set<std::pair<const ZelSoftwareModule*, ZelSessionBase*>> byModule_;
};

}  // namespace corvane
