// The rules every table-built method shares, over a fake target: wrong
// receivers and out-of-range integers are Lua errors that call nothing;
// accepted values reach the call converted as their kind says; the result
// code comes first with the sign scripts compare with; a C++ exception
// becomes a Lua error.

#include <cmath>
#include <stdexcept>
#include <string>

#include "luahost/method/LuaMethodTable.h"
#include "tests/luahost/runtime/LuaRuntimeFixture.h"
#include "utf8/Utf8Codec.h"

namespace tessary::test {
namespace {

using luahost::Arg;
using luahost::LuaArgs;
using luahost::LuaOuts;
using luahost::MethodRow;
using luahost::Out;
using luahost::When;

// Drives a class built from MethodRow entries with Lua chunks and looks at what arrives on the
// native side. A call that is accepted runs the row's lambda, which in most rows counts the call
// and stores the converted argument in a FakeTarget, and the answer field goes back as the first
// Lua result. A call that is refused leaves the count alone and adds an error text to reports_.
// The fixture therefore offers a matching object, a descendant, an unrelated class and a null
// holder as receivers.
struct FakeTarget {
  int calls = 0;
  // It is 64 bits wide so that sign and width stay visible: UInt32(-1) arrives as 4294967295,
  // while Lenient(2^32 - 1) arrives as -1.
  int64_t integer = 0;
  bool textWasNull = true;
  std::u16string text;
  HRESULT answer = S_OK;
};

FakeTarget* TargetOf(void* block) { return static_cast<FakeTarget*>(block); }

// One lambda serves the kinds that are delivered in the integer slot. Text needs its own row
// because it arrives as a pointer and a length.
template <Arg Kind>
constexpr MethodRow<FakeTarget> Take(const char* name) {
  return {name, {Kind}, 1,
          [](FakeTarget* t, const LuaArgs& a, LuaOuts&) {
            ++t->calls;
            t->integer = a[0].integer;
            return t->answer;
          },
          {}, 0, When::Always};
}

constexpr auto kRows = std::to_array<MethodRow<FakeTarget>>({
    Take<Arg::Int32>("Int32"),
    Take<Arg::UInt32>("UInt32"),
    Take<Arg::U16>("U16"),
    Take<Arg::I64>("I64"),
    Take<Arg::Bool>("Bool"),
    Take<Arg::LenientInt>("Lenient"),
    Take<Arg::OptSize>("OptSize"),
    {"Text", {Arg::Text}, 1,
     [](FakeTarget* t, const LuaArgs& a, LuaOuts&) {
       ++t->calls;
       // The UTF-16 string is a temporary that ends with this statement, so the view into it is
       // valid only while the holder is being constructed.
       platform::BstrHolder bstr(std::u16string_view(utf8::Utf8ToUtf16({a[0].text, a[0].length})));
       t->textWasNull = bstr.IsNull();
       t->text = bstr.ToU16String();
       return t->answer;
     },
     {}, 0, When::Always},
    {"Outs", {}, 0,
     [](FakeTarget* t, const LuaArgs&, LuaOuts& o) {
       ++t->calls;
       // The first two slots get the same bits, and the declared kinds alone make them -1 and
       // 4294967295 in Lua. The slots are filled even when answer is a failure, so it is
       // When::OnSuccess that must hold them back.
       o[0].integer = 0xFFFFFFFFu;
       o[1].integer = 0xFFFFFFFFu;
       o[2].integer = 0xFFFFFFFFFFFFFFFFull;
       o[3].text.Attach(SysAllocString(u"t\u00e9xt"));
       return t->answer;
     },
     {Out::Int32, Out::UInt32, Out::U64, Out::Text}, 4, When::OnSuccess},
    {"Throw", {}, 0,
     [](FakeTarget*, const LuaArgs&, LuaOuts&) -> HRESULT { throw std::runtime_error("native failure"); }, {}, 0,
     When::Always},
});

// This name must equal the one registered in SetUp, and the receiver test also looks for it in the
// error text.
constexpr luahost::ClassTable<FakeTarget, kRows.size()> kTable{"Test.Target.Class", TargetOf, kRows};
constexpr auto kMethods = luahost::MethodsOf<kTable>();
const QZLRT_METHOD kNoMethods[] = {{nullptr, nullptr, 0}};

class LuaMethodTableTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    QZLRT_RegisterClass(env_, "Test.Target.Child.Class", kNoMethods, "Test.Target.Class", 0);
    QZLRT_RegisterClass(env_, "Test.Target.Class", kMethods.table.data(), nullptr, 0);
    QZLRT_RegisterClass(env_, "Test.Other.Class", kNoMethods, nullptr, 0);
    SetGlobalObject("t", "Test.Target.Class", &target_);
    SetGlobalObject("child", "Test.Target.Child.Class", &childTarget_);
    // The block behind this object is a real FakeTarget, so a method that skipped the class check
    // would appear to work. Only the class name sets it apart.
    SetGlobalObject("other", "Test.Other.Class", &target_);
    SetGlobalObject("empty", "Test.Target.Class", nullptr);
  }
  FakeTarget target_;
  FakeTarget childTarget_;
};

// No script may make a method read another object's block as its own.
TEST_F(LuaMethodTableTest, WrongReceiversAreRefusedWithALuaErrorAndCallNothing) {
  // The method is taken from t with a dot and the receiver is passed by hand, so the same native
  // function meets every one of these values.
  for (const char* receiver : {"nil", "42", "'text'", "{}", "io.stdout", "other", "newproxy(true)"}) {
    SCOPED_TRACE(receiver);
    reports_.clear();
    EXPECT_NE(Run(std::string("t.Int32(") + receiver + ", 1)"), 0);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("Test.Target.Class expected"), std::string::npos) << reports_[0];
  }
  EXPECT_EQ(target_.calls, 0);
}

TEST_F(LuaMethodTableTest, DescendantReceiverIsAcceptedAndANullHolderGivesNoValues) {
  // select('#', ...) counts results, which tells no values at all from a single nil.
  EXPECT_EQ(Run("assert(child:Int32(5) == 0) assert(select('#', empty:Int32(5)) == 0)"), 0);
  EXPECT_EQ(childTarget_.calls, 1);
  EXPECT_EQ(childTarget_.integer, 5);
}

// lua_Integer is 64 bits: a value that does not fit is an error, never a
// silent truncation, and a double that no cast can hold never reaches one.
TEST_F(LuaMethodTableTest, OutOfRangeAndWrongTypeArgumentsAreRefusedNamingTheArgument) {
  // Several values sit one step outside a limit: 2^31 is one above INT32_MAX and 65536 one above
  // the largest 16-bit value. The unsigned kinds take negatives down to the signed minimum, so -1
  // passes for U16 but -32769 does not. Lenient forgives a wrong type but not a number that is too
  // large.
  for (const char* call : {"t:Int32(2^31)", "t:Int32(-2^31 - 1)", "t:Int32(0/0)", "t:Int32(1/0)", "t:Int32(2^63)",
                           "t:Int32('x')", "t:Int32()", "t:UInt32(2^32)", "t:UInt32(-2^31 - 1)", "t:U16(65536)",
                           "t:U16(-32769)", "t:I64(2^63)", "t:I64(-1/0)", "t:I64(0/0)", "t:Lenient(2^40)",
                           "t:Lenient(2^32)", "t:OptSize('x')", "t:OptSize(2^64)", "t:Text(42 == 1)", "t:Text()"}) {
    SCOPED_TRACE(call);
    reports_.clear();
    EXPECT_NE(Run(call), 0);
    ASSERT_EQ(reports_.size(), 1u);
    // Lua counts a method call's arguments after the receiver.
    EXPECT_NE(reports_[0].find("bad argument #1 to '"), std::string::npos) << reports_[0];
  }
  EXPECT_EQ(target_.calls, 0);
}

TEST_F(LuaMethodTableTest, AcceptedIntegersReachTheCallAsTheirKindSays) {
  struct Case {
    const char* call;
    int64_t expected;
  };
  // Fractions are cut toward zero, so -3.7 gives -3. Bool follows Lua truth, where 0 and the empty
  // string are true. A missing or nil OptSize becomes -1.
  const Case cases[] = {
      {"t:Int32(-2^31)", INT32_MIN},      {"t:Int32(2^31 - 1)", INT32_MAX}, {"t:Int32(3.7)", 3},
      {"t:Int32(-3.7)", -3},              {"t:Int32('12')", 12},            {"t:UInt32(-1)", 0xFFFFFFFF},
      {"t:UInt32(2^32 - 1)", 0xFFFFFFFF}, {"t:U16(-1)", 0xFFFF},            {"t:U16(65535)", 0xFFFF},
      {"t:I64(-2^63)", INT64_MIN},        {"t:I64(-5.9)", -5},              {"t:Lenient('x')", 0},
      {"t:Lenient({})", 0},               {"t:Lenient(-7)", -7},            {"t:Lenient(2^32 - 1)", -1},
      {"t:Bool(0)", 1},                   {"t:Bool(nil)", 0},               {"t:Bool(false)", 0},
      {"t:Bool('')", 1},                  {"t:OptSize()", -1},              {"t:OptSize(nil)", -1},
      {"t:OptSize(2^40 + 0.5)", 1LL << 40},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.call);
    // No case expects 12345, so a call that stored nothing fails the comparison.
    target_.integer = 12345;
    EXPECT_EQ(Run(std::string("assert(") + row.call + " == 0)"), 0);
    EXPECT_EQ(target_.integer, row.expected);
  }
}

TEST_F(LuaMethodTableTest, TextIsCutAtTheFirstNulAndAnEmptyTextIsANonNullBstr) {
  // The doubled backslash leaves the escape for Lua to read. A real zero byte in this literal
  // would end the chunk text before it reached Lua.
  EXPECT_EQ(Run("t:Text('ab\\0cd')"), 0);
  EXPECT_EQ(target_.text, u"ab");
  target_.textWasNull = true;
  EXPECT_EQ(Run("t:Text('')"), 0);
  EXPECT_FALSE(target_.textWasNull);
  EXPECT_EQ(target_.text, u"");
}

TEST_F(LuaMethodTableTest, ResultCodeFirstAndOutValuesWithTheirSignsOnlyOnSuccess) {
  // A Lua number is a double, so the largest 64-bit value rounds up to 2^64. The escapes 195 and
  // 169 are the UTF-8 bytes of the accented letter.
  EXPECT_EQ(Run("local hr, i, u, big, text = t:Outs()"
                "assert(hr == 0 and i == -1 and u == 4294967295 and big == 2^64 and text == 't\\195\\169xt')"),
            0);
  target_.answer = E_INVALIDARG;
  // E_INVALIDARG is 0x80070057, which read as a signed 32-bit number is -2147024809. Scripts see
  // the negative form, not 2147942487.
  EXPECT_EQ(Run("assert(select('#', t:Outs()) == 1) assert(t:Outs() == -2147024809)"), 0);
  EXPECT_EQ(Run("assert(t:Int32(1) == -2147024809)"), 0);
}

// An exception must not unwind through Lua's C frames.
TEST_F(LuaMethodTableTest, NativeExceptionBecomesALuaErrorAndTheStateStaysUsable) {
  // The inner pcall catches the error, so the chunk goes on and calls Int32 on the same state.
  EXPECT_EQ(Run("local ok, message = pcall(t.Throw, t) assert(not ok) assert(message:find('native failure'))"
                "assert(t:Int32(4) == 0)"),
            0);
  EXPECT_EQ(target_.integer, 4);
}

}  // namespace
}  // namespace tessary::test
