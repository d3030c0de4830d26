// The object templates on small test-only classes: interface lookup along Base chains,
// aggregation, identity, facets, error-support answers, the marshaler and counts returning to zero.
#include <gtest/gtest.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>

#include <array>
#include <thread>
#include <vector>

namespace {

using cvplat::ComPtr;

// The destructors of these interfaces are protected and not virtual: a virtual one would add
// vtable entries and shift the slots counted below, and a protected one keeps callers from
// deleting through an interface pointer instead of calling Release.
struct ITestBase : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Value(LONG* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Value(LONG value) = 0;

 protected:
  ~ITestBase() = default;
};
struct ITestDerived : ITestBase {
  virtual HRESULT STDMETHODCALLTYPE Describe(BSTR prefix, BSTR* text) = 0;

 protected:
  ~ITestDerived() = default;
};
// TestObject does not derive from this interface, so asking for it must end in E_NOINTERFACE.
struct IUnrelated : IUnknown {
 protected:
  ~IUnrelated() = default;
};

constexpr IID IID_ITestBase = {0xA1, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID IID_ITestDerived = {0xA2, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID IID_IUnrelated = {0xA3, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}};

}  // namespace

// The last argument names the interface one step up, so a lookup that starts at ITestDerived can
// go on to ITestBase and then IDispatch.
CVPLAT_INTERFACE_TRAITS(ITestBase, IID_ITestBase, IDispatch);
CVPLAT_INTERFACE_TRAITS(ITestDerived, IID_ITestDerived, ITestBase);

namespace {

struct CountingPart {
  static constexpr IID kFacetId = {0xB1, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  int marker = 42;
};

class TestObject final : public cvplat::AutomationObject<TestObject, ITestDerived>,
                         public CountingPart {
 public:
  // Hides the kFacetId inherited from CountingPart; without it TestObject::kFacetId would name the
  // part's id, and the two facets could not be told apart.
  static constexpr IID kFacetId = {0xB2, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  using FacetsOfBases = cvplat::FacetList<CountingPart>;
  // Read by FinalConstruct while the object is being made, so a test has to set it before
  // CreateObject; SetUp turns it off again for the next test.
  static bool withMarshaler;

  HRESULT FinalConstruct() override {
    return withMarshaler ? AggregateFreeThreadedMarshaler() : S_OK;
  }
  HRESULT get_Value(LONG* value) override {
    if (!value) return E_POINTER;
    *value = value_;
    return S_OK;
  }
  HRESULT put_Value(LONG value) override {
    value_ = value;
    return S_OK;
  }
  // Appends a colon and the last decimal digit of value_ to the prefix: with prefix "v", a value
  // of 4 gives "v:4", and 31 would give "v:1". The string work can throw, which a COM method must
  // not let out, so it runs inside Guarded. The detached BSTR belongs to the caller.
  HRESULT Describe(BSTR prefix, BSTR* text) override {
    return cvplat::Guarded([&] {
      std::u16string result(cvplat::Bstr::CopyOf(prefix).view());
      result += u":" + std::u16string(1, static_cast<char16_t>(u'0' + value_ % 10));
      *text = cvplat::Bstr(result).detach();
      return S_OK;
    });
  }
  // The getter and setter share id 1 and are told apart by the invoke flags. The table is a static
  // local, so the returned span stays valid after the call.
  // TableEntriesNameTheirMethodsAndVtableSlots relies on the order of the entries.
  static std::span<const cvplat::DispMember> DispatchTable() {
    static const std::array<cvplat::DispMember, 3> table{
        CVPLAT_DISP_GET(ITestDerived, "Value", 1, get_Value),
        CVPLAT_DISP_PUT(ITestDerived, "Value", 1, put_Value),
        CVPLAT_DISP_METHOD(ITestDerived, "Describe", 2, Describe, "prefix"),
    };
    return table;
  }

 private:
  LONG value_ = 7;
};
bool TestObject::withMarshaler = false;

// A minimal outer object that aggregates a TestObject and forwards unknown interfaces to it.
class Outer final : public IUnknown {
 public:
  // Asks for IUnknown because that is the one interface an aggregated object may be created with.
  // The pointer received is the inner object's own IUnknown, whose count is separate from the
  // outer's; otherwise inner_ would hold its own owner alive. Init must succeed before
  // QueryInterface is asked for anything but IUnknown.
  HRESULT Init() {
    return cvplat::CreateObject<TestObject>(this, IID_IUnknown, inner_.put_void());
  }
  // IUnknown is answered here and not forwarded, so that the pair shows a single identity, that of
  // the outer.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return inner_->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ++refs_; }
  // The count is copied first because refs_ is gone once the object has deleted itself.
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  ULONG refs() const { return refs_; }

 private:
  // Private, so an Outer has to live on the heap and can end only through Release.
  ~Outer() = default;
  // The first reference belongs to whoever called new.
  ULONG refs_ = 1;
  ComPtr<IUnknown> inner_;
};

class ObjectTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestObject::withMarshaler = false;
    baseline_ = cvplat::LiveObjectCount();
  }
  // Runs after the test body's locals are destroyed, so their ComPtrs have already released and
  // any object still counted is a leak.
  void TearDown() override { EXPECT_EQ(cvplat::LiveObjectCount(), baseline_); }
  long baseline_ = 0;
};

TEST_F(ObjectTemplateTest, AnswersPrimaryChainAndRefusesOthers) {
  ComPtr<ITestDerived> derived;
  ASSERT_EQ(cvplat::CreateObject<TestObject>(nullptr, IID_ITestDerived, derived.put_void()), S_OK);
  struct Case {
    const IID* iid;
    HRESULT expected;
  };
  // ISupportErrorInfo is answered although it is not in the ITestDerived chain. IMarshal is
  // refused here only because withMarshaler is false.
  const Case cases[] = {{&IID_IUnknown, S_OK},           {&IID_IDispatch, S_OK},
                        {&IID_ITestBase, S_OK},          {&IID_ITestDerived, S_OK},
                        {&IID_ISupportErrorInfo, S_OK},  {&IID_IUnrelated, E_NOINTERFACE},
                        {&IID_IMarshal, E_NOINTERFACE},  {&IID_IClassFactory, E_NOINTERFACE}};
  for (const Case& c : cases) {
    ComPtr<IUnknown> out;
    EXPECT_EQ(derived->QueryInterface(*c.iid, out.put_void()), c.expected);
    // A refused lookup must also leave the output pointer empty.
    EXPECT_EQ(static_cast<bool>(out), c.expected == S_OK);
  }
  // One identity whichever interface asks.
  ComPtr<ITestBase> base = derived.As<ITestBase>();
  EXPECT_EQ(cvplat::IdentityOf(base.get()), cvplat::IdentityOf(derived.get()));
}

// Being reachable through QueryInterface is not enough: ITestBase and IDispatch are both answered
// there, yet give S_FALSE here.
TEST_F(ObjectTemplateTest, ErrorSupportAnswersOnlyThePrimaryInterface) {
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(cvplat::CreateObject<TestObject>(nullptr, IID_ISupportErrorInfo, support.put_void()), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITestDerived), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITestBase), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_F(ObjectTemplateTest, FacetsYieldImplementationParts) {
  ComPtr<ITestDerived> object;
  ASSERT_EQ(cvplat::CreateObject<TestObject>(nullptr, IID_ITestDerived, object.put_void()), S_OK);
  TestObject* self = cvplat::FacetOf<TestObject>(object.get());
  ASSERT_NE(self, nullptr);
  CountingPart* part = cvplat::FacetOf<CountingPart>(object.get());
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->marker, 42);
  // CountingPart is a second base class, so its address can differ from the object's; the cast
  // checks that the facet lookup made the same adjustment.
  EXPECT_EQ(static_cast<CountingPart*>(self), part);
}

TEST_F(ObjectTemplateTest, ReferenceCountsReturnToZero) {
  ComPtr<ITestDerived> object;
  ASSERT_EQ(cvplat::CreateObject<TestObject>(nullptr, IID_ITestDerived, object.put_void()), S_OK);
  EXPECT_EQ(cvplat::LiveObjectCount(), baseline_ + 1);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  object.reset();
  EXPECT_EQ(cvplat::LiveObjectCount(), baseline_);
}

TEST_F(ObjectTemplateTest, AggregatedObjectDelegatesToItsOuter) {
  auto* outer = new Outer();
  ASSERT_EQ(outer->Init(), S_OK);
  ComPtr<ITestDerived> viaOuter;
  ASSERT_EQ(outer->QueryInterface(IID_ITestDerived, viaOuter.put_void()), S_OK);
  EXPECT_EQ(outer->refs(), 2u);  // the inner object's interfaces count on the outer
  ComPtr<IUnknown> identity;
  ASSERT_EQ(viaOuter->QueryInterface(IID_IUnknown, identity.put_void()), S_OK);
  EXPECT_EQ(identity.get(), static_cast<IUnknown*>(outer));
  // The outer's count stands at 3 here: the creator, viaOuter and identity. Both pointers must go
  // before the final Release can return 0, which deletes the outer and, through inner_, the
  // TestObject.
  identity.reset();
  viaOuter.reset();
  EXPECT_EQ(outer->Release(), 0u);
}

TEST_F(ObjectTemplateTest, AggregationMayOnlyAskForIUnknown) {
  auto* outer = new Outer();
  // Starts as a non-null value so that the check below proves the failed call cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(cvplat::CreateObject<TestObject>(outer, IID_ITestDerived, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  outer->Release();
}

TEST_F(ObjectTemplateTest, FreeThreadedMarshalerAnswersIMarshal) {
  TestObject::withMarshaler = true;
  ComPtr<ITestDerived> object;
  ASSERT_EQ(cvplat::CreateObject<TestObject>(nullptr, IID_ITestDerived, object.put_void()), S_OK);
  ComPtr<IMarshal> marshal;
  ASSERT_EQ(object->QueryInterface(IID_IMarshal, marshal.put_void()), S_OK);
  // The marshaler is part of the object: same identity, and it keeps the object alive.
  EXPECT_EQ(cvplat::IdentityOf(marshal.get()), cvplat::IdentityOf(object.get()));
  // From here on the marshaler's reference alone keeps the object alive.
  object.reset();
  CLSID cls{};
  EXPECT_EQ(marshal->GetUnmarshalClass(IID_ITestDerived, nullptr, 0, nullptr, 0, &cls), S_OK);
  marshal.reset();
}

// The marshaler is made when it is first asked for; threads asking at once all get the one that
// stays with the object.
TEST_F(ObjectTemplateTest, EveryAskForIMarshalGetsTheSameMarshaler) {
  TestObject::withMarshaler = true;
  ComPtr<ITestDerived> object;
  ASSERT_EQ(cvplat::CreateObject<TestObject>(nullptr, IID_ITestDerived, object.put_void()), S_OK);
  constexpr int kThreads = 8;
  // Sized up front so that each thread writes its own element and the vector never reallocates
  // under them.
  std::vector<ComPtr<IMarshal>> answers(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] { object->QueryInterface(IID_IMarshal, answers[i].put_void()); });
  for (std::thread& thread : threads) thread.join();
  for (const ComPtr<IMarshal>& answer : answers) {
    ASSERT_TRUE(answer);
    // All answers are still held, so equal pointers mean one marshaler and not an address used
    // again after a release.
    EXPECT_EQ(answer.get(), answers[0].get());
  }
  ComPtr<IMarshal> later;
  ASSERT_EQ(object->QueryInterface(IID_IMarshal, later.put_void()), S_OK);
  EXPECT_EQ(later.get(), answers[0].get());
}

TEST_F(ObjectTemplateTest, DispatchTableDrivesLateBoundCalls) {
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(cvplat::CreateObject<TestObject>(nullptr, IID_IDispatch, dispatch.put_void()), S_OK);
  // Lower case on purpose: the table says "Describe", and names are matched without regard to
  // case.
  OLECHAR name[] = u"describe";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, 2);

  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_R8;
  arg.dblVal = 4.5;  // converted to LONG 4 (ties to even)
  // A property put passes its new value as an argument named DISPID_PROPERTYPUT, hence one
  // argument and one named id in the DISPPARAMS.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS put{&arg, &putId, 1, 1};
  ASSERT_EQ(dispatch->Invoke(1, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);

  VARIANT prefix;
  VariantInit(&prefix);
  prefix.vt = VT_BSTR;
  // The caller keeps ownership of its arguments, so this string is freed by VariantClear below and
  // not by Invoke.
  prefix.bstrVal = SysAllocString(u"v");
  DISPPARAMS call{&prefix, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(dispatch->Invoke(2, GUID_NULL, 0, DISPATCH_METHOD, &call, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(std::u16string_view(result.bstrVal), u"v:4");
  VariantClear(&result);
  VariantClear(&prefix);

  DISPPARAMS empty{nullptr, nullptr, 0, 0};
  EXPECT_EQ(dispatch->Invoke(99, GUID_NULL, 0, DISPATCH_METHOD, &empty, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Describe needs its prefix; the BSTR it returns is not counted as an argument, which is why the
  // call above passed just one.
  EXPECT_EQ(dispatch->Invoke(2, GUID_NULL, 0, DISPATCH_METHOD, &empty, &result, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
}

// The slot a table entry names is where a C caller finds the method: calling through that entry
// of the object's vtable, with the object as the first argument, reaches it.
TEST_F(ObjectTemplateTest, TableEntriesNameTheirMethodsAndVtableSlots) {
  const auto table = TestObject::DispatchTable();
  struct Case {
    const char* method;
    std::ptrdiff_t slot;
  };
  // IUnknown fills slots 0 to 2 and IDispatch 3 to 6, so the first method of ITestBase is at 7 and
  // Describe, added by ITestDerived, comes last at 9.
  const Case cases[] = {{"get_Value", 7}, {"put_Value", 8}, {"Describe", 9}};
  ASSERT_EQ(table.size(), std::size(cases));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_STREQ(table[i].method, cases[i].method);
    EXPECT_EQ(table[i].signature->vtableSlot(), cases[i].slot) << cases[i].method;
  }

  ComPtr<ITestDerived> object;
  ASSERT_EQ(cvplat::CreateObject<TestObject>(nullptr, IID_ITestDerived, object.put_void()), S_OK);
  // The object's first word is its vtable pointer, as the interfaces form a single inheritance
  // chain.
  void* const* vtable = *reinterpret_cast<void* const* const*>(object.get());
  using Put = HRESULT (*)(ITestDerived*, LONG);
  using Get = HRESULT (*)(ITestDerived*, LONG*);
  // Writes 31, which differs from the initial 7, so reading it back shows that both slots reached
  // the right methods.
  ASSERT_EQ(reinterpret_cast<Put>(vtable[table[1].signature->vtableSlot()])(object.get(), 31), S_OK);
  LONG value = 0;
  ASSERT_EQ(reinterpret_cast<Get>(vtable[table[0].signature->vtableSlot()])(object.get(), &value), S_OK);
  EXPECT_EQ(value, 31);
}

}  // namespace
