// Modules joining a store full of sessions. Every session names its module (it was bound before
// and the module left); adding the module back binds its sessions again through the refresh path.
// The sessions are found by module name, so the cost per module stays flat as the store grows:
// compare the time per module across store sizes.
#include <benchmark/benchmark.h>

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <cstdio>
#include <vector>

#include "large_store.h"
#include "support/scratch_registry.h"

namespace {

using namespace store_building;

// A module with one required setting, so that binding has settings to copy and refresh.
ComPtr<IZelSoftwareModule> NewModule(const Bstr& name) {
  auto module = Make<IZelSoftwareModule>(CLSID_ZelSoftwareModule);
  module->put_Name(name.get());
  auto timeout = Make<IZelInteger>(CLSID_ZelInteger);
  timeout->put_Name(Bstr(u"Timeout").get());
  timeout->put_UsedInSession(Bstr(u"Required").get());
  timeout->put_Value(2000);
  ComPtr<IZelDataComponentCollection> settings;
  module->get_DataComponents(settings.put());
  settings->Add(timeout.As<IZelDataComponent>().get());
  return module;
}

struct Store {
  testing_support::ScratchRegistry registry;
  ComPtr<IZelConfigStore> store;
  ComPtr<IZelSoftwareModuleCollection> modules;
  ComPtr<IZelSession> firstSession;
  std::vector<ComPtr<IZelSoftwareModule>> detached;

  // sessions sessions spread evenly over moduleCount modules, which then leave the store.
  Store(int sessionCount, int moduleCount) {
    store = Make<IZelConfigStore>(CLSID_ZelConfigStore);
    store->get_SoftwareModules(modules.put());
    ComPtr<IZelSessionCollection> sessions;
    store->get_Sessions(sessions.put());
    for (int m = 0; m < moduleCount; ++m) {
      detached.push_back(NewModule(Numbered("Driver", m)));
      modules->Add(detached.back().get());
    }
    for (int s = 0; s < sessionCount; ++s) {
      auto session = Make<IZelSession>(CLSID_ZelSession);
      session->put_Name(Numbered("Session", s).get());
      sessions->Add(session.get());
      session->putref_SoftwareModule(detached[s % moduleCount].get());
      if (s == 0) firstSession = session;
    }
    RemoveModules();
  }
  void AddModules() {
    for (auto& module : detached) modules->Add(module.get());
  }
  // Whether adding the modules really bound the sessions again.
  bool FirstSessionBound() const {
    ComPtr<IZelSoftwareModule> module;
    return SUCCEEDED(firstSession->get_SoftwareModule(module.put())) && module;
  }
  void RemoveModules() {
    for (int m = 0; m < static_cast<int>(detached.size()); ++m) modules->Remove(NameIndex(Numbered("Driver", m)));
  }
};

// One iteration adds every module back (timed) and takes them out again (not timed).
void ModulesJoinStore(benchmark::State& state) {
  Store fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    fixture.AddModules();
    state.PauseTiming();
    if (!fixture.FirstSessionBound()) state.SkipWithError("adding the modules bound no session");
    fixture.RemoveModules();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
  state.counters["sessions"] = static_cast<double>(state.range(0));
}

}  // namespace

// Ten sessions a module throughout; the store grows a hundredfold.
BENCHMARK(ModulesJoinStore)->Args({100, 10})->Args({1000, 100})->Args({10000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
