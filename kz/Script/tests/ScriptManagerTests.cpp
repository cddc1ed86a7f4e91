// The script manager over its Lua state: compiling, running, the execution
// contexts and their stack trace, the refused precompiled chunks, the
// instruction budget and the memory cap.
#include <gtest/gtest.h>

#include <cmath>

#include <lua5.1/lua.h>

#include <cstring>
#include <string>

#include "base/Math/ERandom.h"
#include "base/Text/EStrings.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceScript.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

using testsupport::DebugCapture;

namespace {

// Gives each test a manager of its own, opened without a world, and two ways to run code: Run for
// script objects and RunText for plain text. Both return the result next to the flag, because the
// two entry points set the flag by different rules.
class ScriptManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterResourceScriptClasses();
    manager.Open();
  }
  // Runs a script of that source; the result and the out flag.
  std::pair<int32_t, uint8_t> Run(const char* source, const char* name = "test") {
    // A new script object each time, so nothing compiled in an earlier run is reused.
    // ExecuteScript compiles the source itself.
    TKZScriptData script;
    script.name = name;
    script.SetSource(source);
    // 9 is neither of the values a run writes, so a flag that was left alone can be told from one
    // set to 0.
    uint8_t flag = 9;
    const int32_t result = manager.ExecuteScript(nullptr, &script, &flag, nullptr, &origin);
    return {result, flag};
  }
  std::pair<int32_t, uint8_t> RunText(const char* text) {
    uint8_t flag = 9;
    const int32_t result = manager.ExecuteScriptText(nullptr, text, &flag, nullptr);
    return {result, flag};
  }

  TKZWorldScriptManager manager;
  // Supplies the "Origin: Map  Trigger: OnTest" part of the stack trace for scripts started by
  // Run.
  TKZScriptOrigin origin{TKZScriptOrigin::kMap, "OnTest", {0, 0}};
};

// A command that runs the script named in the manager's current test slot.
TKZScriptData* g_inner = nullptr;
int RunInner(lua_State* state) {
  // A Lua C function receives nothing but the state, so the manager is looked up from it.
  TKZScriptManager* manager = TKZScriptManager::FromState(state);
  const TKZScriptOrigin inner{TKZScriptOrigin::kAnotherScript, nullptr, {0, 0}};
  uint8_t flag = 0;
  // The inner run starts while the outer one is still active. Its failure arrives as the number -1
  // and does not spread as a Lua error, so the outer script can test it.
  lua_pushnumber(state, manager->ExecuteScript(nullptr, g_inner, &flag, nullptr, &inner));
  return 1;
}

}  // namespace

TEST_F(ScriptManagerTest, AScriptsValueSetsTheFlagByTheRunsOwnRule) {
  // ExecuteScript follows Lua's idea of truth, where anything but false and nil counts, while
  // ExecuteScriptText accepts just the boolean true. Of several results the last decides, as in
  // "return false, true".
  struct Case {
    const char* source;
    uint8_t script;  // ExecuteScript's flag
    uint8_t text;    // ExecuteScriptText's flag
  } cases[] = {
      {"return true", 1, 1}, {"return 1", 1, 0},   {"return 'x'", 1, 0}, {"return false", 0, 0},
      {"return nil", 0, 0},  {"local a = 1", 0, 0}, {"return false, true", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::make_pair(0, c.script), Run(c.source)) << c.source;
    EXPECT_EQ(std::make_pair(0, c.text), RunText(c.source)) << c.source;
  }
  EXPECT_EQ(0, lua_gettop(manager.GetState())) << "every run restores the stack";
}

TEST_F(ScriptManagerTest, ScriptsWithoutSourceOrWhileClosedRunNothingSilently) {
  DebugCapture capture;
  EXPECT_EQ(-1, Run("").first);
  EXPECT_TRUE(capture.Messages().empty());
  manager.Close();
  // A closed manager returns before it touches the flag, so the 9 remains.
  EXPECT_EQ(std::make_pair(-1, uint8_t{9}), Run("return true")) << "the caller's flag stays";
  EXPECT_EQ(-1, RunText("return true").first) << "the console's text needs an open manager too";
  EXPECT_EQ(nullptr, manager.GetState());
}

TEST_F(ScriptManagerTest, SyntaxErrorsAreReportedAtEveryRun) {
  // One object for both runs: the failed compilation stores nothing, so the second run compiles
  // and reports again.
  TKZScriptData script;
  script.name = "Broken";
  script.SetSource("if then");
  for (int i = 0; i < 2; ++i) {
    DebugCapture capture;
    EXPECT_EQ(-1, manager.ExecuteScript(nullptr, &script, nullptr, nullptr, &origin));
    const std::vector<std::string> lines = capture.Messages();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ("4:]#[ Script stack trace:", lines[0]);
    EXPECT_EQ("4:]#[ Origin: Map  Trigger: OnTest  Name: Broken  GetAlias(): <null>  GetTargetAlias(): <null>",
              lines[1]);
    EXPECT_EQ("4:Compilation errors: \n", lines[2]);
    // rfind with position 0 tests for a prefix. The text after it comes from the Lua compiler and
    // is left open.
    EXPECT_EQ(0u, lines[3].rfind("4:Script Syntax Error: (Broken) ", 0)) << lines[3];
    EXPECT_FALSE(script.HasScript());
  }
  // Called directly, the compiler puts the error into the list and the caller decides what to do
  // with it.
  TEStringList errors;
  EXPECT_EQ(-1, manager.CompileScript(&script, &errors));
  EXPECT_EQ(1, errors.GetCount());
}

TEST_F(ScriptManagerTest, CompilingStoresTheSourceTextJoinedByCrLf) {
  TKZScriptData script;
  script.SetSource("local a = 1\nreturn a == 1");
  EXPECT_EQ(0, manager.CompileScript(&script, nullptr));
  // Each line ends in CR LF, the last one too: 13 and 15 bytes make 28. The size counts no
  // terminating zero.
  EXPECT_EQ("local a = 1\r\nreturn a == 1\r\n",
            std::string(reinterpret_cast<const char*>(script.GetChunk()), script.GetChunkSize()));
  uint8_t flag = 0;
  EXPECT_EQ(0, manager.ExecuteScript(nullptr, &script, &flag, nullptr, nullptr));
  EXPECT_EQ(1, flag);
  // Without source lines the block empties, with a state or without one.
  TKZScriptData empty;
  for (bool open : {true, false}) {
    if (!open) manager.Close();
    // Filled again in both passes, so the size of 0 below shows that the compilation emptied it.
    empty.SetChunk("return 1", 8);
    EXPECT_EQ(0, manager.CompileScript(&empty, nullptr)) << open;
    EXPECT_EQ(0, empty.GetChunkSize()) << open;
  }
  // The loop has closed the manager by now. Source lines need a state to be checked, so this fails
  // where the empty script succeeded.
  EXPECT_EQ(-1, manager.CompileScript(&script, nullptr)) << "source without a state";
  EXPECT_EQ(-1, manager.CompileScript(nullptr, nullptr));
}

TEST_F(ScriptManagerTest, PrecompiledChunksAreRefusedBeforeLoading) {
  // A chunk as the compiler writes it: byte 27 and "Lua".
  TKZScriptData script;
  script.name = "Binary";
  // The length is given because the data contains zero bytes, at which a C string would end.
  ASSERT_TRUE(script.SetChunk("\x1bLuaQ\x00\x01\x04\x08\x04\x08\x00", 12));
  DebugCapture capture;
  EXPECT_EQ(-1, manager.ExecuteScript(nullptr, &script, nullptr, nullptr, &origin));
  EXPECT_TRUE(capture.Contains(4, "Script Syntax Error: compiled chunks are not accepted"));
  EXPECT_EQ(-1, RunText("\x1bLuaQ").first);
  // The marker is refused by each route: as a stored block, as plain text and, here, as a source
  // line.
  script.SetSource("\x1bLuaQ");
  TEStringList errors;
  EXPECT_EQ(-1, manager.CompileScript(&script, &errors));
  EXPECT_NE(nullptr, std::strstr(errors.GetItem(0)->CStr(), "compiled chunks are not accepted"));
}

TEST_F(ScriptManagerTest, RunTimeErrorsInAnInnerScriptLeaveTheOuterOneRunning) {
  TKZScriptData inner;
  inner.name = "Inner";
  // Calls a global that does not exist. The text compiles, so the error comes at run time, inside
  // the inner script.
  inner.SetSource("NoSuchCommand()");
  // The pointer refers to a local of this test and has to be set before the outer script calls
  // RunInner.
  g_inner = &inner;
  SetScriptFunction(manager.GetState(), "RunInner", RunInner);
  DebugCapture capture;
  EXPECT_EQ(std::make_pair(0, uint8_t{1}), Run("local r = RunInner() return r == -1", "Outer"));
  const std::vector<std::string> lines = capture.Messages();
  // Four lines: the heading, one entry for each of the two running scripts and a single error. The
  // outer script finishes normally and adds no report.
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("4:]#[ Origin: Another Script  Name: Inner  GetAlias(): <null>  GetTargetAlias(): <null>", lines[1])
      << "the inner script first";
  EXPECT_EQ(0u, lines[2].find("4:]#[ Origin: Map  Trigger: OnTest  Name: Outer"));
  EXPECT_EQ(0u, lines[3].rfind("4:Script Syntax Error: ", 0));
  EXPECT_NE(std::string::npos, lines[3].find("NoSuchCommand"));
  // Both contexts are removed again, also the one whose script failed.
  EXPECT_EQ(nullptr, manager.GetContext());
}

int ThrowTable(lua_State* state) {
  lua_newtable(state);
  // lua_error takes the table from the top of the stack and does not return; the return statement
  // just satisfies the signature.
  return lua_error(state);
}

TEST_F(ScriptManagerTest, AnErrorValueThatIsNoStringIsNamedNotRead) {
  SetScriptFunction(manager.GetState(), "ThrowTable", ThrowTable);
  DebugCapture capture;
  EXPECT_EQ(-1, Run("ThrowTable()").first);
  // A table has no string form for the C API, so the report uses a fixed text in place of the
  // error message.
  EXPECT_TRUE(capture.Contains(4, "Script Syntax Error: (error value is not a string)"));
}

TEST_F(ScriptManagerTest, OriginsPrintTheirKindAndName) {
  // The kinds are written as numbers so that 6 and -1, outside the known range, fit in the same
  // table. Kinds 1 and 2 show the name as a trigger, 3 shows it as a source, and the others leave
  // it out.
  struct Case {
    TKZScriptOrigin origin;
    const char* text;
  } cases[] = {
      {{0, "x", {0, 0}}, "<undefined>"},
      {{1, "OnKill", {0, 0}}, "Resource  Trigger: OnKill"},
      {{2, nullptr, {0, 0}}, "Map  Trigger: <unknown>"},
      {{3, "Frozen", {0, 0}}, "Game  Source: Frozen"},
      {{4, "x", {0, 0}}, "Console"},
      {{5, "x", {0, 0}}, "Another Script"},
      {{6, "x", {0, 0}}, "<internal error!>"},
      {{-1, "x", {0, 0}}, "<internal error!>"},
  };
  for (const Case& c : cases) {
    TEString text;
    DescribeScriptOrigin(&c.origin, text);
    EXPECT_STREQ(c.text, text.CStr());
  }
  DebugCapture capture;
  manager.PrintScriptStackTrace();
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // comma inside the braces.
  EXPECT_EQ((std::vector<std::string>{"4:]#[ Script stack trace:", "4:]#[ < stack empty! >"}), capture.Messages());
}

TEST_F(ScriptManagerTest, AnEndlessLoopEndsAtTheBudgetAndTheNextRunWorks) {
  DebugCapture capture;
  EXPECT_EQ(-1, Run("while true do end").first);
  EXPECT_TRUE(capture.Contains(4, "Script Syntax Error: "));
  EXPECT_TRUE(capture.Contains(4, "budget"));
  // A long but finite loop fits the budget, and the endless run before it has not used any of it
  // up: each run starts with a full one.
  EXPECT_EQ(std::make_pair(0, uint8_t{1}), Run("local n = 0 for i = 1, 100000 do n = n + i end return n > 0"));
}

TEST_F(ScriptManagerTest, AStateMayNotGrowPastItsCap) {
  DebugCapture capture;
  // Appending i makes 100 different strings of about 1 MiB. Lua keeps equal strings once, so
  // without the suffix the table would hold one string and the cap would not be reached.
  EXPECT_EQ(-1, Run("local s = string.rep('x', 1048576) local t = {} for i = 1, 100 do t[i] = s .. i end").first);
  EXPECT_TRUE(capture.Contains(4, "Script Memory Error: "));
  EXPECT_EQ(0, Run("return true").first) << "the state lives on";
}

TEST_F(ScriptManagerTest, TheStateHoldsOnlyTheFourLibrariesAndItsManager) {
  lua_State* state = manager.GetState();
  ASSERT_NE(nullptr, state);
  EXPECT_EQ(&manager, TKZScriptManager::FromState(state));
  lua_pushnumber(state, 0);
  // Replaces the pushed key with the value found in the registry, so one pop below is enough to
  // level the stack.
  lua_gettable(state, LUA_REGISTRYINDEX);
  EXPECT_EQ(&manager, lua_touserdata(state, -1)) << "registry[0]";
  lua_pop(state, 1);
  // Names with a dot also need their table: without debug, the lookup of debug.sethook would be an
  // error instead of nil. So debug is there, but with some of its functions taken out.
  struct Case {
    const char* expression;
    bool present;
  } cases[] = {
      {"_TRACEBACK", true},      {"debug.traceback", true},  {"string.format", true}, {"math.floor", true},
      {"table.insert", true},    {"print", false},           {"pairs", false},        {"loadstring", false},
      {"dofile", false},         {"io", false},              {"os", false},           {"require", false},
      {"debug.debug", false},    {"debug.sethook", false},   {"debug.getregistry", false},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("return ") + c.expression + " ~= nil";
    EXPECT_EQ(std::make_pair(0, uint8_t{c.present}), RunText(text.c_str())) << c.expression;
  }
  EXPECT_EQ(std::make_pair(0, uint8_t{1}), RunText("return _TRACEBACK == debug.traceback"));
  EXPECT_EQ(std::make_pair(0, uint8_t{1}), RunText("return USERDATA_TYPE_STRING == 1 and USERDATA_TYPE_BOOL == 2 "
                                                   "and USERDATA_TYPE_NUMBER == 3"));
}

TEST_F(ScriptManagerTest, MathRandomDrawsFromTheSimulationsGenerator) {
  // The random slot may already be in use by the caller, and the test frees it at the end just if
  // it was not there before.
  const bool hadSlot = GetRandomSlotIndex() >= 0;
  ASSERT_TRUE(AllocRandomSlot());
  SeedRandom(1234);
  // Globals, not locals, so that the later runs can read them. Each call takes one draw, in the
  // order X1, X2, X3.
  ASSERT_EQ(0, RunText("X1 = math.random(1, 1000) X2 = math.random() X3 = math.random(6)").first);
  // The same seed again, so the draws below repeat those of the script and have to be made in the
  // same order.
  SeedRandom(1234);
  // The draw is divided by 2^31, giving a fraction below 1, then stretched and shifted. A draw of
  // 1073741824 is 0.5, which makes 500 and with the lower bound 501.
  const int32_t expected = static_cast<int32_t>(static_cast<double>(RandomInt()) / 2147483648.0 * 1000) + 1;
  EXPECT_EQ(std::make_pair(0, uint8_t{1}), RunText(("return X1 == " + std::to_string(expected)).c_str()));
  // Passed as a number rather than inside the script's text, where digits of the fraction could be
  // lost.
  SetScriptNumber(manager.GetState(), "Expected2", static_cast<double>(RandomInt()) / 2147483648.0);
  EXPECT_EQ(std::make_pair(0, uint8_t{1}), RunText("return X2 == Expected2")) << "no argument: [0, 1)";
  SetScriptNumber(manager.GetState(), "Expected3", std::floor(static_cast<double>(RandomInt()) / 2147483648.0 * 6) + 1);
  EXPECT_EQ(std::make_pair(0, uint8_t{1}), RunText("return X3 == Expected3")) << "one argument m: 1 to m";
  EXPECT_EQ(-1, RunText("math.random(0)").first) << "an empty interval is an error";
  ASSERT_EQ(0, RunText("math.randomseed(77)").first);
  EXPECT_EQ(77u, GetRandomState());
  EXPECT_EQ(0, RunText("math.randomseed(1e300) math.randomseed(-1e300) math.randomseed(0/0)").first);
  // The state after the last of the three seeds: NaN counts as 0. The two huge values are accepted
  // without an error.
  EXPECT_EQ(0u, GetRandomState());
  if (!hadSlot) FreeRandomSlot();
}

TEST_F(ScriptManagerTest, EveryOpenMakesAFreshState) {
  ASSERT_EQ(0, RunText("Kept = true").first);
  manager.Close();
  manager.Open();
  // Kept is nil in the new state, so the comparison is false and the flag is 0, while the run
  // itself succeeds.
  EXPECT_EQ(std::make_pair(0, uint8_t{0}), RunText("return Kept == true"));
}

TEST(CoreScriptManager, KeepsAStateOfItsOwnAndStaysOpenAfterClose) {
  TKZCoreScriptManager core;
  core.Open();
  EXPECT_TRUE(core.HasState());
  // HasState and GetState differ here: the state exists but is not handed out, and so the run
  // below returns -1.
  EXPECT_EQ(nullptr, core.GetState()) << "its runs use no state";
  TKZScriptData script;
  script.SetSource("return true");
  uint8_t flag = 9;
  EXPECT_EQ(-1, core.ExecuteScript(nullptr, &script, &flag, nullptr, nullptr));
  // Cleared from 9 to 0, unlike in the closed manager of the fixture, which leaves the flag as it
  // was.
  EXPECT_EQ(0, flag);
  core.Close();
  EXPECT_FALSE(core.HasState());
  EXPECT_TRUE(core.IsOpen());
}

TEST_F(ScriptManagerTest, ScriptDataFromOutsideReadsOrFailsAndNeverRunsAChunk) {
  using testsupport::ArchiveChunk;
  using testsupport::ByteFixture;
  const std::string source = "return true\r\n";
  // Field 20 holds the name, 22 the byte count and 23 the bytes. The 13 has to match the source:
  // 11 characters and CR LF.
  const std::vector<uint8_t> good =
      ArchiveChunk().String(20, "Go").Int(22, 13).Raw(23, ByteFixture().Bytes(source.data(), source.size())).Bytes();
  TKZScriptData read;
  ASSERT_TRUE(testsupport::ReadArchive(read, good));
  EXPECT_EQ(good, testsupport::WriteArchive(read)) << "fields 20, 22, 23 byte for byte";
  uint8_t flag = 0;
  // A script read from an archive has a stored block but no source lines, and runs from that
  // block.
  EXPECT_EQ(0, manager.ExecuteScript(nullptr, &read, &flag, nullptr, nullptr));
  EXPECT_EQ(1, flag);
  // Blocks whose count and bytes do not agree: cut off by 5 bytes, a negative count, a huge one,
  // and 9 where 4 bytes follow.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 5)},
      {"negative count", ArchiveChunk().String(20, "Go").Int(22, -4).Raw(23, ByteFixture().Bytes("abcd", 4)).Bytes()},
      {"huge count", ArchiveChunk().String(20, "Go").Int(22, 0x7fffffff).Raw(23, ByteFixture().Bytes("abcd", 4)).Bytes()},
      {"count past the block", ArchiveChunk().String(20, "Go").Int(22, 9).Raw(23, ByteFixture().Bytes("abcd", 4)).Bytes()},
  };
  for (const Case& c : cases) {
    TKZScriptData data;
    // The return value is left unchecked on purpose of the rule tested here: whether or not
    // reading reports a failure, the object must end up without a script.
    testsupport::ReadArchive(data, c.bytes);
    EXPECT_FALSE(data.HasScript()) << c.what;
    EXPECT_EQ(-1, manager.ExecuteScript(nullptr, &data, nullptr, nullptr, nullptr)) << c.what;
  }
  TKZScriptData binary;
  // Count and bytes agree here, so reading succeeds and the refusal comes when the script is run.
  ASSERT_TRUE(testsupport::ReadArchive(
      binary, ArchiveChunk().String(20, "Bin").Int(22, 4).Raw(23, ByteFixture().Bytes("\x1bLua", 4)).Bytes()));
  DebugCapture capture;
  EXPECT_EQ(-1, manager.ExecuteScript(nullptr, &binary, nullptr, nullptr, nullptr));
  EXPECT_TRUE(capture.Contains(4, "compiled chunks are not accepted"));
}
