// Classes in a real Lua state: method lookup through a parent registered
// before or after the child, class identity by exact name, collectors run
// once (own or inherited, also when the parent comes later), and no script
// reaching the collector or a foreign userdata passing as a class object.

#include <vector>

#include "tests/luahost/runtime/LuaRuntimeFixture.h"

namespace tessary::test {
namespace {

// Registers small class families in a live Lua state, pushes objects of them and lets scripts
// assert what they can see and do. A pushed object is mostly the address of a local int that
// serves purely as an identity, and the native functions reach it through a userdata block holding
// that one pointer. Failures are read back from reports_ and collector runs from g_collected,
// which the tests share and SetUp clears. Tests that loop over registration orders tear the
// environment down and set it up again between rounds.
constexpr char kParent[] = "Test.Parent.Class";
constexpr char kChild[] = "Test.Child.Class";
constexpr char kOther[] = "Test.Other.Class";

int ParentName(lua_State* L) {
  lua_pushstring(L, "parent");
  return 1;
}
int ChildName(lua_State* L) {
  lua_pushstring(L, "child");
  return 1;
}
// Answers whether argument 1 passes luaL_checkudata under the name in argument 2.
int PassesCheck(lua_State* L) {
  // luaL_checkudata raises an error on a mismatch and does not return null, so scripts get either
  // true or an error, never false.
  lua_pushboolean(L, luaL_checkudata(L, 1, luaL_checkstring(L, 2)) != nullptr);
  return 1;
}
int IsKindOf(lua_State* L) {
  lua_pushboolean(L, QZLRT_IsKindOf(L, 1, luaL_checkstring(L, 2)));
  return 1;
}

// Global because a Lua C function has no access to the fixture. It keeps one entry per collector
// run, so a second run on the same object would show.
std::vector<void*> g_collected;
int Collect(lua_State* L) {
  // The userdata block holds a pointer to the object, hence the extra dereference. The object is
  // only recorded and not freed, since it lives on the test's stack.
  g_collected.push_back(*static_cast<void**>(lua_touserdata(L, 1)));
  return 0;
}
int CollectAndRaise(lua_State* L) { return luaL_error(L, "collector failed"); }

// Both entries answer "parent". A child list that has its own Name hides the first and leaves the
// second, so one object shows both overriding and inheritance. The null entry ends the list.
const QZLRT_METHOD kParentMethods[] = {{"Name", ParentName, 0}, {"Inherited", ParentName, 0}, {nullptr, nullptr, 0}};
const QZLRT_METHOD kParentWithGc[] = {{"Name", ParentName, 0}, {"__gc", Collect, 0}, {nullptr, nullptr, 0}};
const QZLRT_METHOD kChildMethods[] = {{"Name", ChildName, 0}, {nullptr, nullptr, 0}};
const QZLRT_METHOD kChildWithGc[] = {{"Name", ChildName, 0}, {"__gc", Collect, 0}, {nullptr, nullptr, 0}};
const QZLRT_METHOD kRaisingGc[] = {{"__gc", CollectAndRaise, 0}, {nullptr, nullptr, 0}};
const QZLRT_METHOD kNoMethods[] = {{nullptr, nullptr, 0}};

class LunarisClassesTest : public LuaRuntimeFixture {
 protected:
  void SetUp() override {
    LuaRuntimeFixture::SetUp();
    // Objects still alive when an environment is torn down may be collected at that point, after
    // their test body has ended, so the record is emptied before the next test.
    g_collected.clear();
    lua_register(L_, "passes", PassesCheck);
    lua_register(L_, "kindof", IsKindOf);
  }
};

// A child registered before its parent must still find the parent's methods.
TEST_F(LunarisClassesTest, ChildAnswersOwnThenParentMethodsInEitherRegistrationOrder) {
  for (bool childFirst : {true, false}) {
    SCOPED_TRACE(childFirst ? "child first" : "parent first");
    QZLRT_ENV* env = env_;
    // At this point the parent's name belongs to no registered class, so the link has to be
    // completed when the parent arrives.
    if (childFirst) QZLRT_RegisterClass(env, kChild, kChildMethods, kParent, 0);
    QZLRT_RegisterClass(env, kParent, kParentMethods, nullptr, 0);
    if (!childFirst) QZLRT_RegisterClass(env, kChild, kChildMethods, kParent, 0);
    int object = 0;
    SetGlobalObject("c", kChild, &object);
    EXPECT_EQ(Run("assert(c:Name() == 'child') assert(c:Inherited() == 'parent')"
                  "assert(c.Missing == nil)"),
              0);
    // Both classes would still be registered in the next round, and the second order would then
    // prove nothing. The object is declared inside the loop and outlives this teardown.
    TearDown();
    SetUp();
  }
}

TEST_F(LunarisClassesTest, UserdataPassesTheCheckOnlyUnderItsOwnClassName) {
  QZLRT_RegisterClass(env_, kParent, kParentMethods, nullptr, 0);
  QZLRT_RegisterClass(env_, kChild, kChildMethods, kParent, 0);
  int object = 0;
  SetGlobalObject("c", kChild, &object);
  EXPECT_EQ(Run("assert(passes(c, '" + std::string(kChild) + "'))"), 0);
  reports_.clear();
  // The child descends from this class and still fails, because luaL_checkudata compares one exact
  // metatable. Code that must accept descendants has to ask QZLRT_IsKindOf.
  EXPECT_NE(Run("passes(c, '" + std::string(kParent) + "')"), 0);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find(kParent), std::string::npos) << reports_[0];
}

// The is-a check behind receiver checks: the class and its descendants, and
// nothing else, whatever userdata a script passes.
TEST_F(LunarisClassesTest, KindOfAcceptsTheClassAndItsDescendantsOnly) {
  QZLRT_RegisterClass(env_, kChild, kChildMethods, kParent, 0);
  QZLRT_RegisterClass(env_, kParent, kParentMethods, nullptr, 0);
  QZLRT_RegisterClass(env_, kOther, kNoMethods, nullptr, 0);
  int a = 0, b = 0, c = 0;
  SetGlobalObject("child", kChild, &a);
  SetGlobalObject("parent", kParent, &b);
  SetGlobalObject("other", kOther, &c);
  lua_pushstring(L_, kParent);
  lua_setglobal(L_, "P");
  lua_pushstring(L_, kChild);
  lua_setglobal(L_, "C");
  // The refusals cover a parent taken for its child, an unrelated class, a userdata of Lua's own
  // io library, a plain number and a proxy with a metatable of its own.
  EXPECT_EQ(Run("assert(kindof(child, P)) assert(kindof(child, C)) assert(kindof(parent, P))"
                "assert(not kindof(parent, C)) assert(not kindof(other, P))"
                "assert(not kindof(io.stdout, P)) assert(not kindof(42, P))"
                "assert(not kindof(newproxy(true), P))"),
            0);
}

// Lua reads __gc raw, so an inherited collector must be copied into the
// child, also for objects pushed before the parent existed.
TEST_F(LunarisClassesTest, CollectorRunsOnceOwnOrInheritedFromAParentRegisteredLater) {
  struct Case {
    const char* label;
    const QZLRT_METHOD* child;
    const QZLRT_METHOD* parent;
    bool pushBeforeParent;
  };
  // The third row is the hard one: the object is pushed while its class has no collector at all,
  // and must gain one when the parent is registered.
  const Case cases[] = {
      {"own collector", kChildWithGc, kParentMethods, false},
      {"inherited, parent first", kChildMethods, kParentWithGc, false},
      {"inherited, parent registered after the push", kChildMethods, kParentWithGc, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    g_collected.clear();
    int object = 0;
    if (!row.pushBeforeParent) QZLRT_RegisterClass(env_, kParent, row.parent, nullptr, 0);
    QZLRT_RegisterClass(env_, kChild, row.child, kParent, 0);
    SetGlobalObject("c", kChild, &object);
    if (row.pushBeforeParent) QZLRT_RegisterClass(env_, kParent, row.parent, nullptr, 0);
    // The global is the only reference to the object, so clearing it makes the object collectable.
    EXPECT_EQ(Run("c = nil"), 0);
    // In Lua 5.1 a full collection calls the finalizer and a later one frees the block. The second
    // pass also gives a repeated collector call the chance to show up as an extra entry.
    CollectAll();
    CollectAll();
    EXPECT_EQ(g_collected, std::vector<void*>{&object});
    TearDown();
    SetUp();
  }
}

TEST_F(LunarisClassesTest, ScriptsCannotReachTheCollector) {
  QZLRT_RegisterClass(env_, kChild, kChildWithGc, nullptr, 0);
  int object = 0;
  SetGlobalObject("c", kChild, &object);
  // getmetatable returns the class name instead of the table, which is what Lua does when a
  // metatable has a __metatable field. The base library's setmetatable takes only tables as its
  // first argument, so it raises for a userdata.
  EXPECT_EQ(Run("assert(c.__gc == nil) assert(getmetatable(c) == '" + std::string(kChild) + "')"
                "assert(not pcall(setmetatable, c, {}))"),
            0);
  EXPECT_TRUE(g_collected.empty());
}

// debug.getmetatable hands a script every metamethod; one that trusts its
// receiver dereferences whatever block it is given.
TEST_F(LunarisClassesTest, MetamethodsRefuseAReceiverOfAnotherClass) {
  QZLRT_RegisterClass(env_, kChild, kChildWithGc, nullptr, 0);
  QZLRT_RegisterClass(env_, kOther, kNoMethods, nullptr, 0);
  int object = 0, other = 0;
  SetGlobalObject("c", kChild, &object);
  SetGlobalObject("o", kOther, &other);
  // The forged proxy carries the genuine class metatable over a block of zero bytes, so comparing
  // metatables alone would accept it and read a pointer that is not there. A refused __tostring
  // raises an error, while a refused __gc returns quietly and must collect nothing.
  EXPECT_EQ(Run("local mt = debug.getmetatable(c) "
                "local forged = newproxy(false) debug.setmetatable(forged, mt) "
                "for _, receiver in ipairs({o, io.stdout, newproxy(false), forged, 42}) do "
                "  assert(not pcall(mt.__tostring, receiver)) "
                "  assert(pcall(mt.__gc, receiver)) "
                "end "
                "assert(tostring(c):find('" + std::string(kChild) + "', 1, true))"),
            0);
  // The real object is still held by the global c, so an entry here could only come from one of
  // the wrong receivers.
  EXPECT_TRUE(g_collected.empty()) << "the collector ran on a block of another class";
  EXPECT_FALSE(reports_.empty());
}

// An error inside a finalizer would otherwise escape into the allocation
// that started the collection.
TEST_F(LunarisClassesTest, CollectorErrorIsReportedAndContained) {
  QZLRT_RegisterClass(env_, kChild, kRaisingGc, nullptr, 0);
  int object = 0;
  SetGlobalObject("c", kChild, &object);
  // The collection runs in the middle of the chunk. A status of 0 shows that the collector's error
  // did not end the chunk around it.
  EXPECT_EQ(Run("c = nil collectgarbage() x = 1"), 0);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("collector failed"), std::string::npos) << reports_[0];
  EXPECT_EQ(QZLRT_ErrorCount(env_), 1u);
}

TEST_F(LunarisClassesTest, ReRegistrationReplacesMethodsAndKeepsPushedObjectsOfTheClass) {
  QZLRT_RegisterClass(env_, kChild, kParentMethods, nullptr, 0);
  int object = 0;
  SetGlobalObject("c", kChild, &object);
  // The first list had Inherited and this one does not, so a nil there shows that the methods were
  // replaced and not merged. The object was pushed earlier and must follow the change.
  QZLRT_RegisterClass(env_, kChild, kChildMethods, nullptr, 0);
  EXPECT_EQ(Run("assert(c:Name() == 'child') assert(c.Inherited == nil)"
                "assert(passes(c, '" + std::string(kChild) + "'))"),
            0);
}

TEST_F(LunarisClassesTest, PushOfAnUnregisteredClassGivesNilAndAReport) {
  int object = 0;
  // A failed push still leaves one value on the stack, a nil, so the caller pops it just as it
  // would an object.
  EXPECT_EQ(QZLRT_PushQZObject(L_, "Test.Missing.Class", &object), 0);
  EXPECT_TRUE(lua_isnil(L_, -1));
  lua_pop(L_, 1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("Test.Missing.Class"), std::string::npos);
}

int g_getterCalls = 0;
int g_globalNative = 0;
void* Getter(intptr_t) {
  ++g_getterCalls;
  return &g_globalNative;
}
int NativeIsTheGetters(lua_State* L) {
  // This checks two things: the global carries the registered class, and its block holds the very
  // pointer that Getter returned.
  lua_pushboolean(L, *static_cast<void**>(luaL_checkudata(L, 1, "Test.Global.Class")) == &g_globalNative);
  return 1;
}

TEST_F(LunarisClassesTest, GlobalObjectIsALiteralDottedKeyHoldingTheGettersPointer) {
  const QZLRT_METHOD methods[] = {{"IsNative", NativeIsTheGetters, 0}, {nullptr, nullptr, 0}};
  QZLRT_RegisterGlobalObj(env_, {Getter, 0, "Test.Global", "Test.Global.Class", methods, 0});
  // No script has run yet, so the getter is called during registration and not on first use.
  EXPECT_EQ(g_getterCalls, 1);
  // The dot is part of a single key in _G. That Test is nil shows that no nested table was made
  // for it.
  EXPECT_EQ(Run("local g = _G['Test.Global'] assert(g:IsNative()) assert(Test == nil)"), 0);
}

}  // namespace
}  // namespace tessary::test
