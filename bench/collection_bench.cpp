// Collection access at scale: keyed lookup, sequential positional access and enumeration over
// a collection of 100 000 elements.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "collections/test_items.h"

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;
using testing_support::TestItem;
using testing_support::TestItems;

// A collection with the names to look its items up by; the names are kept beside the items so that
// a lookup never has to ask an item for its key.
struct Fixture {
  ComPtr<ITestItems> items;
  std::vector<Bstr> names;

  explicit Fixture(int n) {
    cvplat::CreateObject<TestItems>(nullptr, IID_ITestItems, items.put_void());
    // The fixed seed gives the same names in the same order on every run, so timings stay
    // comparable.
    std::mt19937 random(42);
    for (int i = 0; i < n; ++i) {
      char text[32];
      std::snprintf(text, sizeof text, "Instrument%08u", static_cast<unsigned>(random()));
      Bstr name = Bstr::FromUtf8(text);
      ComPtr<ITestItem> item;
      cvplat::CreateObject<TestItem>(nullptr, IID_ITestItem, item.put_void());
      item->put_Name(name.get());
      // A name is kept only once its item was accepted, so every key that KeyedLookup draws
      // belongs to an item that was added.
      if (SUCCEEDED(items->Add(item.get()))) names.push_back(std::move(name));
    }
  }
};

// Keeps one fixture and rebuilds it when n changes, which ends the life of any reference returned
// before. The three runs at 100000 elements follow each other and share one build.
Fixture& Shared(int n) {
  static Fixture* fixture = nullptr;
  static int size = 0;
  if (!fixture || size != n) {
    delete fixture;
    fixture = new Fixture(n);
    size = n;
  }
  return *fixture;
}

void KeyedLookup(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    // The variant borrows the string from the fixture. It must not be cleared here, because
    // VariantClear would free a string that names still owns.
    index.bstrVal = f.names[i++ % f.names.size()].get();
    ComPtr<ITestItem> item;
    f.items->get_Item(index, item.put());
    benchmark::DoNotOptimize(item.get());
  }
  state.SetItemsProcessed(state.iterations());
}

// One iteration is a full walk Item(1) .. Item(Count).
void SequentialPositions(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  LONG count = 0;
  f.items->get_Count(&count);
  for (auto _ : state) {
    for (LONG position = 1; position <= count; ++position) {
      VARIANT index;
      VariantInit(&index);
      index.vt = VT_I4;
      index.lVal = position;
      ComPtr<ITestItem> item;
      f.items->get_Item(index, item.put());
      benchmark::DoNotOptimize(item.get());
    }
  }
  // Counts elements rather than walks, so the rate compares with KeyedLookup.
  state.SetItemsProcessed(state.iterations() * count);
}

// One iteration is a full walk through _NewEnum.
void Enumeration(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  LONG count = 0;
  f.items->get_Count(&count);
  for (auto _ : state) {
    // An enumerator is used up by one walk, so each iteration asks for a new one.
    ComPtr<IUnknown> unknown;
    f.items->get__NewEnum(unknown.put());
    ComPtr<IEnumVARIANT> enumerator = unknown.As<IEnumVARIANT>();
    VARIANT v;
    while (enumerator->Next(1, &v, nullptr) == S_OK) VariantClear(&v);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(KeyedLookup)->Arg(1000)->Arg(100000);
BENCHMARK(SequentialPositions)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Enumeration)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
