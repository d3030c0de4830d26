// Memory running out at any moment of a public operation: the operation fails with a status and
// a description, leaves the store as it was, leaks nothing (the sanitizer build checks) and never
// ends the process. Each operation is run again and again with the Nth allocation of our own code
// failing (operator new, and the platform's string and task-memory allocators), N = 0, 1, 2 ...,
// until a run meets no failure and succeeds. The parser's own allocations are left alone.
#include <platform/allocation_failure.h>

#include <atomic>
#include <execinfo.h>
#include <cstdlib>
#include <functional>
#include <new>
#include <regex>

#include "persistence/store_file_support.h"
#include "store/server_exports.h"

namespace {

// Allocations still to go before one fails; below zero, none fails.
std::atomic<long> g_countdown{-1};
std::atomic<bool> g_failed{false};

bool FailThisOne() {
  if (g_countdown.load(std::memory_order_relaxed) < 0) return false;
  if (g_countdown.fetch_sub(1) != 0) return false;
  g_failed = true;
  // OOM_TRACE=1 prints where each failing allocation was asked for, to find what mishandled it.
  static const bool trace = std::getenv("OOM_TRACE") != nullptr;
  if (trace) {
    void* frames[40];
    backtrace_symbols_fd(frames, backtrace(frames, 40), 2);
  }
  return true;
}

void* Allocate(std::size_t size) {
  if (FailThisOne()) throw std::bad_alloc();
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace persistence_testing {
namespace {

// A bind that fails keeps the settings it already removed from the session or copied into it, as
// binding is defined to; the rest of the store, the binding itself included, must stay. Ids are
// left out, as they count the settings.
std::string WithoutDriverSessionSettings(const std::string& text) {
  const auto start = text.find("<DriverSessions>");
  const auto end = text.find("</DriverSessions>");
  std::string sessions = text.substr(start, end - start);
  sessions = std::regex_replace(sessions, std::regex("<DataComponents>[^]*?</DataComponents>|<DataComponents/>"), "");
  return std::regex_replace(text.substr(0, start) + sessions + text.substr(end), std::regex("id(ref)?=\"p[0-9]+\""), "");
}

// Runs op with the allocation after `skip` others failing; whether one failed. The test's own
// code around the call (its strings, say) may be what fails: op then ends with bad_alloc, and
// *reached is false, as the operation under test never ran.
bool RunFailing(long skip, const std::function<void()>& op, bool* reached) {
  g_failed = false;
  cvplat::SetAllocationFailurePredicate(FailThisOne);
  g_countdown = skip;
  *reached = true;
  try {
    op();
  } catch (const std::bad_alloc&) {
    *reached = false;
  }
  g_countdown = -1;
  cvplat::SetAllocationFailurePredicate(nullptr);
  return g_failed;
}

// An out-of-memory status may come without a description (the boundary of every object turns
// the failure into E_OUTOFMEMORY alone); any other failure must say what went wrong.
void ExpectDescribed(HRESULT hr, long skip) {
  const std::string description = testing_support::TakeDescription();
  if (hr != E_OUTOFMEMORY) {
    EXPECT_FALSE(description.empty()) << "failure " << skip << ": status " << std::hex << hr;
  }
}

class OutOfMemoryTest : public StoreFileTest {
 protected:
  // A small station: an API, a module with settings and physical names, an asset, a driver
  // session bound to both, and a logical name.
  void BuildStation(const StoreHandle& store) {
    auto dmm = ApiIn(store, u"Dmm");
    auto module = ModuleIn(store, u"Mod");
    ComPtr<IZelPublishedAPICollection> apis;
    ASSERT_EQ(module->get_PublishedAPIs(apis.put()), S_OK);
    ASSERT_EQ(apis->Add(dmm.get()), S_OK);
    ComPtr<IZelDataComponentCollection> settings;
    ASSERT_EQ(module->get_DataComponents(settings.put()), S_OK);
    auto timeout = Create<IZelInteger>(CLSID_ZelInteger);
    ASSERT_EQ(timeout->put_Name(Bstr(u"Timeout").get()), S_OK);
    ASSERT_EQ(timeout->put_UsedInSession(Bstr(u"Required").get()), S_OK);
    ASSERT_EQ(settings->Add(timeout.get()), S_OK);
    auto box = AssetIn(store, u"Box");
    auto session = DriverSessionIn(store, u"DS");
    ASSERT_EQ(session->putref_HardwareAsset(box.get()), S_OK);
    ASSERT_EQ(session->putref_SoftwareModule(module.get()), S_OK);
    auto logical = Create<IZelLogicalName>(CLSID_ZelLogicalName);
    ASSERT_EQ(logical->put_Name(Bstr(u"DMM1").get()), S_OK);
    ASSERT_EQ(logical->putref_Session(session.As<IZelSession>().get()), S_OK);
    ASSERT_EQ(store.LogicalNames()->Add(logical.get()), S_OK);
  }

  // The store's content as the writer sees it.
  std::string Snapshot(IZelConfigStore* store) {
    const fs::path file = Work() / "snapshot.xml";
    EXPECT_EQ(SerializeTo(store, file), S_OK) << Description();
    return ReadAll(file);
  }

  // Runs change on a fresh station with every allocation failing in turn. A failed run must
  // leave a description and the store as it was; the loop ends with a run that met no failure.
  // `prepare` adds to the station what the change needs, before the store is compared; `kept`
  // is what of the store must stay (all of it unless told).
  using View = std::function<std::string(const std::string&)>;
  void EveryAllocationFails(const char* what, const std::function<HRESULT(const StoreHandle&)>& change,
                            const std::function<void(const StoreHandle&)>& prepare = {},
                            const View& kept = [](const std::string& text) { return text; }) {
    SCOPED_TRACE(what);
    for (long skip = 0;; ++skip) {
      auto store = OtherStore();
      BuildStation(store);
      if (prepare) prepare(store);
      const std::string before = kept(Snapshot(store.get()));
      HRESULT hr = S_OK;
      bool reached = false;
      const bool failed = RunFailing(skip, [&] { hr = change(store); }, &reached);
      if (!failed) {
        EXPECT_EQ(hr, S_OK) << Description();
        return;
      }
      if (!reached || SUCCEEDED(hr)) continue;  // the test's own code failed, or the operation got round it
      ExpectDescribed(hr, skip);
      EXPECT_EQ(kept(Snapshot(store.get())), before) << "failure " << skip << " changed the store";
      if (HasFailure()) return;
    }
  }
};

TEST_F(OutOfMemoryTest, ChangesFailCleanly) {
  EveryAllocationFails("Add", [](const StoreHandle& store) {
    ComPtr<IZelHardwareAsset> rack;
    HRESULT hr = CoCreateInstance(CLSID_ZelHardwareAsset, nullptr, CLSCTX_INPROC_SERVER, IID_IZelHardwareAsset,
                                  rack.put_void());
    if (SUCCEEDED(hr)) hr = rack->put_Name(Bstr(u"Rack").get());
    return SUCCEEDED(hr) ? store.Assets()->Add(rack.get()) : hr;
  });
  EveryAllocationFails("put_Name", [](const StoreHandle& store) {
    ComPtr<IZelHardwareAsset> box;
    if (HRESULT hr = store.Assets()->get_Item(Index(u"Box"), box.put()); FAILED(hr)) return hr;
    return box->put_Name(Bstr(u"Crate").get());
  });
  EveryAllocationFails("Remove", [](const StoreHandle& store) { return store.LogicalNames()->Remove(Index(u"DMM1")); });
  EveryAllocationFails("Add of a structure to a module", [](const StoreHandle& store) {
    ComPtr<IZelSoftwareModule> module;
    ComPtr<IZelDataComponentCollection> settings;
    ComPtr<IZelStructure> structure;
    ComPtr<IZelDataComponentCollection> members;
    ComPtr<IZelBoolean> member;
    HRESULT hr = store.Modules()->get_Item(Index(u"Mod"), module.put());
    if (SUCCEEDED(hr)) hr = module->get_DataComponents(settings.put());
    if (SUCCEEDED(hr))
      hr = CoCreateInstance(CLSID_ZelStructure, nullptr, CLSCTX_INPROC_SERVER, IID_IZelStructure, structure.put_void());
    if (SUCCEEDED(hr)) hr = structure->put_Name(Bstr(u"Limits").get());
    if (SUCCEEDED(hr)) hr = structure->get_DataComponents(members.put());
    if (SUCCEEDED(hr))
      hr = CoCreateInstance(CLSID_ZelBoolean, nullptr, CLSCTX_INPROC_SERVER, IID_IZelBoolean, member.put_void());
    if (SUCCEEDED(hr)) hr = member->put_Name(Bstr(u"Fast").get());
    if (SUCCEEDED(hr)) hr = members->Add(member.get());
    return SUCCEEDED(hr) ? settings->Add(structure.get()) : hr;
  });
  EveryAllocationFails(
      "putref_SoftwareModule to another module",
      [](const StoreHandle& store) {
        ComPtr<IZelDriverSession> session;
        ComPtr<IZelSoftwareModule> other;
        HRESULT hr = store.DriverSessions()->get_Item(Index(u"DS"), session.put());
        if (SUCCEEDED(hr)) hr = store.Modules()->get_Item(Index(u"Other"), other.put());
        return SUCCEEDED(hr) ? session->putref_SoftwareModule(other.get()) : hr;
      },
      [this](const StoreHandle& store) {
        auto other = ModuleIn(store, u"Other");
        ComPtr<IZelDataComponentCollection> settings;
        ASSERT_EQ(other->get_DataComponents(settings.put()), S_OK);
        auto range = Create<IZelReal>(CLSID_ZelReal);
        ASSERT_EQ(range->put_Name(Bstr(u"Range").get()), S_OK);
        ASSERT_EQ(range->put_UsedInSession(Bstr(u"Required").get()), S_OK);
        ASSERT_EQ(settings->Add(range.get()), S_OK);
      },
      WithoutDriverSessionSettings);
  EveryAllocationFails(
      "putref_SoftwareModule to none",
      [](const StoreHandle& store) {
        ComPtr<IZelDriverSession> session;
        HRESULT hr = store.DriverSessions()->get_Item(Index(u"DS"), session.put());
        return SUCCEEDED(hr) ? session->putref_SoftwareModule(nullptr) : hr;
      },
      {}, WithoutDriverSessionSettings);
  EveryAllocationFails("GetDriverSession", [](const StoreHandle& store) {
    ComPtr<IZelDriverSession> session;
    return store.get()->GetDriverSession(Bstr(u"DMM1").get(), session.put());
  });
}

TEST_F(OutOfMemoryTest, ReadsFailCleanlyAndLeaveAnEmptyStore) {
  auto source = OtherStore();
  BuildStation(source);
  const fs::path file = Work() / "station.xml";
  ASSERT_EQ(SerializeTo(source.get(), file), S_OK) << Description();
  for (long skip = 0;; ++skip) {
    auto store = OtherStore();
    HRESULT hr = S_OK;
    bool reached = false;
    const bool failed = RunFailing(skip, [&] { hr = DeserializeFrom(store.get(), file); }, &reached);
    if (!failed) {
      EXPECT_EQ(hr, S_OK) << Description();
      break;
    }
    if (!reached || SUCCEEDED(hr)) continue;
    ExpectDescribed(hr, skip);
    EXPECT_EQ(Count(store.Assets().get()) + Count(store.Modules().get()) + Count(store.LogicalNames().get()), 0)
        << "failure " << skip;
    if (HasFailure()) break;
  }
}

TEST_F(OutOfMemoryTest, SavesFailCleanlyAndLeaveTheOldFile) {
  auto store = OtherStore();
  BuildStation(store);
  const fs::path file = Work() / "station.xml";
  WriteAll(file, "old");
  for (long skip = 0;; ++skip) {
    HRESULT hr = S_OK;
    bool reached = false;
    const bool failed = RunFailing(skip, [&] { hr = SerializeTo(store.get(), file); }, &reached);
    if (!failed) {
      EXPECT_EQ(hr, S_OK) << Description();
      break;
    }
    if (!reached || SUCCEEDED(hr)) {
      WriteAll(file, "old");
      continue;
    }
    EXPECT_EQ(hr, E_ZELCONFIG_SERIALIZE_FAILED) << "failure " << skip;
    ExpectDescribed(hr, skip);
    EXPECT_EQ(ReadAll(file), "old") << "failure " << skip;
    EXPECT_EQ(FilesIn(Work()), std::vector<std::string>{"station.xml"}) << "failure " << skip;
    if (HasFailure()) break;
  }
}

// Registration writes the registry in one batch: memory running out anywhere in it leaves the
// registry file as it was, and a registration that got round a failure wrote everything. One
// registration makes tens of thousands of allocations, so every OOM_STRIDE-th fails (41 unless
// the environment says otherwise; 1 tries each).
TEST_F(OutOfMemoryTest, RegistrationFailsCleanly) {
  const char* configured = std::getenv("OOM_STRIDE");
  const long stride = configured ? std::max(1L, std::atol(configured)) : 41;
  const fs::path registry = registry_.folder() / "registry.txt";
  ASSERT_EQ(DllRegisterServer(), S_OK);
  const std::string registered = ReadAll(registry);
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  const std::string unregistered = ReadAll(registry);
  struct Step {
    HRESULT (*prepare)();
    HRESULT (*run)();
    const std::string& done;
  };
  for (const Step& step : {Step{DllUnregisterServer, DllRegisterServer, registered},
                           Step{DllRegisterServer, DllUnregisterServer, unregistered}}) {
    for (long skip = 0;; skip += stride) {
      ASSERT_EQ(step.prepare(), S_OK);
      const std::string before = ReadAll(registry);
      HRESULT hr = S_OK;
      bool reached = false;
      const bool failed = RunFailing(skip, [&] { hr = step.run(); }, &reached);
      if (!failed) {
        EXPECT_EQ(hr, S_OK);
        break;
      }
      if (!reached) continue;
      EXPECT_EQ(ReadAll(registry), SUCCEEDED(hr) ? step.done : before) << "failure " << skip << ", status " << hr;
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace persistence_testing
