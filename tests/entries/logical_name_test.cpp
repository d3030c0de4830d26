// Logical names: defaults and the Session reference as far as it goes without session objects
// (none, and an object that is not a session of this library).
#include <gtest/gtest.h>

#include <platform/automation.h>

#include "entries/component_test_support.h"

namespace entries_testing {
namespace {

// Checks a logical name's defaults, its session reference and its passage through the store, using
// this identifier as the expected error source. The session cases pass null or an object that
// merely implements the interface, then read the reference back to see that it is still empty. The
// store case follows the owner link from joining to removal.
const std::u16string kSource = u"Corvane.ZelLogicalName.1";

// An IZelSession that this library did not create.
class ForeignSession final : public cvplat::AutomationObject<ForeignSession, IZelSession> {
 public:
  static constexpr IID kFacetId = {0x35E8431D, 0xBFC7, 0x4423, {0xA4, 0x92, 0xC4, 0x9B, 0x4C, 0x9C, 0x8F, 0x03}};
  // The members only complete the interface. Their E_NOTIMPL differs from the error expected of
  // putref_Session, so an answer passed through from here would be noticed.
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Description(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Description(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DataComponents(IZelDataComponentCollection**) override { return E_NOTIMPL; }
  HRESULT get_HardwareAsset(IZelHardwareAsset**) override { return E_NOTIMPL; }
  HRESULT putref_HardwareAsset(IZelHardwareAsset*) override { return E_NOTIMPL; }
  HRESULT get_VirtualNames(IZelVirtualNameCollection**) override { return E_NOTIMPL; }
  HRESULT get_SoftwareModule(IZelSoftwareModule**) override { return E_NOTIMPL; }
  HRESULT putref_SoftwareModule(IZelSoftwareModule*) override { return E_NOTIMPL; }
  HRESULT get_SoftwareModuleName(BSTR*) override { return E_NOTIMPL; }
};

using LogicalNameTest = StoreTest;

// Having no session is not a failure: the getter must still return S_OK, and the result is then a
// null pointer.
ComPtr<IZelSession> SessionOf(IZelLogicalName* name) {
  ComPtr<IZelSession> session;
  EXPECT_EQ(name->get_Session(session.put()), S_OK);
  return session;
}

TEST_F(LogicalNameTest, NewLogicalNameIsEmpty) {
  auto name = Create<IZelLogicalName>(CLSID_ZelLogicalName);
  EXPECT_EQ(Read(name.get(), &IZelLogicalName::get_Name), u"");
  EXPECT_EQ(Read(name.get(), &IZelLogicalName::get_Description), u"");
  EXPECT_FALSE(SessionOf(name.get()));
  EXPECT_EQ(name->get_Session(nullptr), E_ZELCONFIG_INVALID_POINTER);
  ExpectRecord(kSource, kSource + u": get_Session failed.  Invalid pointer. ");
}

TEST_F(LogicalNameTest, SessionTakesNoneAndRefusesForeignObjects) {
  auto name = Create<IZelLogicalName>(CLSID_ZelLogicalName);
  // Null is a valid argument here and means no session, unlike the null result location that
  // get_Session refuses.
  EXPECT_EQ(name->putref_Session(nullptr), S_OK);
  EXPECT_FALSE(SessionOf(name.get()));

  ComPtr<ForeignSession> foreign;
  ASSERT_EQ(cvplat::CreateObject<ForeignSession>(&foreign), S_OK);
  EXPECT_EQ(name->putref_Session(foreign.get()), E_ZELCONFIG_UNEXPECTED);
  ExpectRecord(kSource, kSource + u": putref_Session failed.  Unexpected error.");
  // A refused object must not remain behind as the session.
  EXPECT_FALSE(SessionOf(name.get()));
}

// Without a session a logical name joins and leaves the store freely.
TEST_F(LogicalNameTest, StoreTakesAndReleasesALogicalNameWithoutSession) {
  auto names = LogicalNames();
  auto name = Create<IZelLogicalName>(CLSID_ZelLogicalName);
  // The name is set before Add because Remove finds the element by this key.
  ASSERT_EQ(name->put_Name(Bstr(u"Bench").get()), S_OK);
  ASSERT_EQ(names->Add(name.get()), S_OK);
  EXPECT_EQ(StoreOf(name.get()), Store());
  EXPECT_EQ(names->Remove(Index(u"Bench")), S_OK);
  // The test's own reference keeps the object alive after removal, so its store link can still be
  // inspected.
  EXPECT_EQ(StoreOf(name.get()), nullptr);
}

}  // namespace
}  // namespace entries_testing
