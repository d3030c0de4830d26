// Sessions, keyed by name. The store's collection also holds every driver session, and it keeps
// its sessions findable by the software module they are bound to, so that a module joining or
// leaving the store reaches its sessions without walking all of them.
#pragma once

#include <vector>

#include "entries/session_base.h"
#include "entries/session_module_index.h"
#include "entries/session_pair_collection.h"

namespace corvane {

class ZelSessionCollection final
    : public SessionPairCollection<ZelSessionCollection, IZelSessionCollection, IZelSession,
                                   &ZelStoreCollections::sessions> {
  using Base = SessionPairCollection<ZelSessionCollection, IZelSessionCollection, IZelSession,
                                     &ZelStoreCollections::sessions>;

 public:
  static constexpr CLSID kClassId = CLSID_ZelSessionCollection;
  static constexpr IID kFacetId = kClassId;
  static constexpr std::string_view kXmlElement = "Sessions";
  static constexpr std::u16string_view kMemberElement = u"ZelSession";
  static constexpr CLSID kMemberClassId = CLSID_ZelSession;
  static constexpr MemberLoadFailure kMemberLoadFailure = MemberLoadFailure::OwnStatus;
  // A refused session is left out of a store being read; the read goes on.
  static constexpr bool kLeavesRefusedMembersOut = true;

  // Sessions a client still holds must not point at the index once it is gone.
  ~ZelSessionCollection() override;

  // Sessions whose SoftwareModuleName is exactly name; sessions that hold module.
  std::vector<ZelSessionBase*> SessionsNamedAfter(std::u16string_view name) const {
    return index_.NamedAfter(name);
  }
  std::vector<ZelSessionBase*> SessionsBoundTo(const ZelSoftwareModule* module) const {
    return index_.BoundTo(module);
  }

 protected:
  // In a store, a driver session's name must be free in DriverSessions too.
  HRESULT CheckAdd(ZelSessionBase* impl, IZelSession* element, const SortedKey& key) override;
  // In a store, a driver session is handed to the store's DriverSessions collection, which puts
  // it into both collections.
  HRESULT Place(IZelSession* element, ZelSessionBase* impl, const SortedKey& key) override;
  HRESULT BeforeRemove(ZelSessionBase* impl, const std::u16string& key) override;
  void ClearedEntry(ZelSessionBase* impl, const std::u16string& key) override;
  void JoinedSession(ZelSessionBase* impl) override { impl->JoinIndex(&index_); }
  void LeftSession(ZelSessionBase* impl) override { impl->LeaveIndex(); }
  // Driver sessions are written under DriverSessions only.
  bool WritesMember(ZelSessionBase* impl) const override { return !IsDriverSession(impl); }

 private:
  SessionModuleIndex index_;
};

}  // namespace corvane
