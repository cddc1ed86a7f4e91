/*
 * These tests load small texts of bracketed headers and value lines into a TKZPresenceContexts and
 * check the presence text built from them. The first context supplies the template, and each
 * further context replaces its token, the name in angle brackets, with its current value. Loading
 * marks the set as changed, and the text is rebuilt only while that mark stands, so the tests
 * load, set values by index and then update. The fixture keeps one set of contexts per test, and
 * many tests load it repeatedly to show that a load, even a failed one, drops the earlier
 * contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZPresence.h"
#include "testsupport/TempGameFolder.h"

using testsupport::TempGameFolder;

namespace {

// Collects debug messages while it is in scope. The object's own address is registered as the user
// data and the destructor removes the same pair, so the log must stay at one address for its whole
// life.
struct PresenceLog {
  std::vector<std::pair<int32_t, std::string>> messages;
  PresenceLog() {
    DrainDebugMessages();  // nothing from earlier tests
    AddDebugHandler(this, &Handler);
  }
  ~PresenceLog() { RemoveDebugHandler(this, &Handler); }
  static void Handler(const TEDebugMessage* message, void* userData) {
    static_cast<PresenceLog*>(userData)->messages.emplace_back(message->level, message->text);
  }
  // Draining first delivers messages that are still queued to Handler; without it the result could
  // miss them. The collected messages are moved out, so a test takes them once per group of calls.
  std::vector<std::pair<int32_t, std::string>> Take() {
    DrainDebugMessages();
    return std::move(messages);
  }
};

// GoogleTest constructs contexts_ before SetUp and destroys it after TearDown, so the member
// exists slightly longer at both ends than the started base library.
class Presence : public ::testing::Test {
 protected:
  void SetUp() override { StartupBaseLibrary(); }
  void TearDown() override { ShutdownBaseLibrary(); }

  // The size is passed explicitly, so a zero byte inside the text reaches the loader instead of
  // ending the input here. The stream reads from the caller's string and lives only for this call.
  HRESULT Load(const std::string& text) {
    TEDataReadStream stream(text.data(), static_cast<int32_t>(text.size()));
    return contexts_.LoadPresenceStream(&stream);
  }
  // Returns a std::string copy, so a result can be kept and compared after a later update has
  // rebuilt the text.
  std::string Update() {
    contexts_.UpdatePresence();
    return contexts_.GetPresenceText().CStr();
  }

  TKZPresenceContexts contexts_;
};

const char kLevelFile[] =
    "[MAIN]\r\n"
    "Playing <LEVEL>\r\n"
    "In the menus\r\n"
    "\r\n"
    "[LEVEL]\r\n"
    "Forest\r\n"
    "Castle\r\n";

TEST_F(Presence, ChosenValueReplacesTheTokenOfTheTemplate) {
  TempGameFolder folder;
  folder.MakeFile("richPresence.txt", kLevelFile);
  // The file was made as "richPresence.txt" and is opened in capitals, so the lookup must ignore
  // case and map the C: path into the temporary folder.
  ASSERT_EQ(contexts_.LoadPresenceFile("C:\\RICHPRESENCE.TXT"), S_OK);
  EXPECT_TRUE(contexts_.IsChanged());
  ASSERT_NE(contexts_.GetMainContext(), nullptr);
  EXPECT_STREQ(contexts_.GetMainContext()->GetName().CStr(), "MAIN");
  ASSERT_EQ(contexts_.GetFurtherCount(), 1);
  EXPECT_STREQ(contexts_.GetFurtherContext(0)->GetToken().CStr(), "<LEVEL>");

  EXPECT_EQ(Update(), "Playing Forest");
  EXPECT_FALSE(contexts_.IsChanged());
  // Indexes start at 0, so 1 picks "Castle", the second line. The name is given without angle
  // brackets, and naming the first context, as done below with "MAIN", switches the template
  // itself.
  ASSERT_EQ(contexts_.SetContextValue(1, "LEVEL"), S_OK);
  EXPECT_EQ(Update(), "Playing Castle");
  ASSERT_EQ(contexts_.SetContextValue(1, "MAIN"), S_OK);
  EXPECT_EQ(Update(), "In the menus");
}

TEST_F(Presence, UpdateDoesNothingUntilSomethingChanged) {
  ASSERT_EQ(Load(kLevelFile), S_OK);
  EXPECT_EQ(Update(), "Playing Forest");
  contexts_.GetFurtherContext(0)->SetCurrentValue(1);  // bypasses the changed flag
  EXPECT_EQ(Update(), "Playing Forest");
}

TEST_F(Presence, TokensAreReplacedEverywhereButInsertedTextIsNotScannedAgain) {
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"[M]\n<A> and <A>\n[A]\nx\n", "x and x"},
      {"[M]\n<A><A><A>\n[A]\n-\n", "---"},
      // A value holding its own token: one pass, no endless loop.
      {"[M]\nPlaying <A>\n[A]\n<A><A>!\n", "Playing <A><A>!"},
      // A later context's token brought in by an earlier one is replaced in its turn.
      {"[M]\n<A>\n[A]\n<B> <B>\n[B]\nb\n", "b b"},
      // An earlier context's token brought in by a later one stays.
      {"[M]\n<B>\n[A]\na\n[B]\n<A>\n", "<A>"},
      // No token: the template as it stands; unknown tokens stay.
      {"[M]\n<C> stays\n[A]\na\n", "<C> stays"},
      // Names are case-sensitive.
      {"[M]\n<a>\n[A]\nx\n", "<a>"},
      // Overlapping candidates: "<<A>>" has the token once.
      {"[M]\n<<A>>\n[A]\nx\n", "<x>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(Load(c.file), S_OK);
    EXPECT_EQ(Update(), c.expected);
  }
}

TEST_F(Presence, RepeatedTokensCannotBlowUpThePresenceText) {
  // Every level multiplies the text by 16: unbounded it would reach 16^8 bytes.
  std::string file = "[M]\n<L0><L0><L0><L0><L0><L0><L0><L0><L0><L0><L0><L0><L0><L0><L0><L0>\n";
  // Levels 0 to 6 each hold sixteen tokens of the next level and level 7 holds sixteen "x".
  // Contexts are replaced in file order, so every pass expands what the pass before it inserted.
  for (int level = 0; level < 8; ++level) {
    file += "[L" + std::to_string(level) + "]\n";
    for (int k = 0; k < 16; ++k) file += level == 7 ? "x" : "<L" + std::to_string(level + 1) + ">";
    file += "\n";
  }
  ASSERT_EQ(Load(file), S_OK);
  const std::string text = Update();
  // The text must reach exactly the limit and hold nothing but "x": no piece of a token may be
  // left where growth was stopped.
  EXPECT_EQ(text, std::string(TKZPresenceContexts::kMaxPresenceLength, 'x'));
}

TEST_F(Presence, HeaderNamesNeedOneToFortyNineCharacters) {
  const std::string name49(49, 'N');
  const std::string name50(50, 'N');
  struct Case {
    std::string header;
    bool startsContext;
  } cases[] = {
      {"[" + name49 + "]", true},
      {"[" + name50 + "]", false},
      {"[]", false},
      {"[", false},
      {"[" + name49, true},  // no "]": the name runs to the line's end
      {"[" + name50, false},
      {"[A]trailing text", true},
      {"[A]]", true},
      {" [A]", false},  // "[" must come first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // The tested line sits between two values. If it starts a context, the main one keeps only
    // "first" and "value" goes to the new context, giving 1 value; otherwise "first", the line
    // itself and "value" all belong to the main context, giving 3.
    ASSERT_EQ(Load("[M]\nfirst\n" + c.header + "\nvalue\n"), S_OK);
    EXPECT_EQ(contexts_.GetFurtherCount(), c.startsContext ? 1 : 0);
    EXPECT_EQ(contexts_.GetMainContext()->GetValueCount(), c.startsContext ? 1 : 3);
    if (!c.startsContext) {
      EXPECT_STREQ(contexts_.GetMainContext()->GetValues().GetItem(1)->CStr(), c.header.c_str());
    }
  }
  ASSERT_EQ(Load("[" + name49 + "]x\nv\n"), S_OK);
  EXPECT_EQ(contexts_.GetMainContext()->GetName().CStr(), name49);
}

TEST_F(Presence, ValueLinesAreKeptUnchangedAndBlankLinesSkipped) {
  // Blank lines are skipped both before the first header and between values, and "blank" includes
  // lines of spaces, tabs and a carriage return. Spaces around real text stay, since they may be
  // wanted in the output.
  ASSERT_EQ(Load("\n  \t\n[M]\n  padded  \r\n\n \r\n\tx\ny\rz\n[A]\nlast"), S_OK);  // no final line feed
  const TEStringList& values = contexts_.GetMainContext()->GetValues();
  ASSERT_EQ(values.GetCount(), 3);
  EXPECT_STREQ(values.GetItem(0)->CStr(), "  padded  ");
  EXPECT_STREQ(values.GetItem(1)->CStr(), "\tx");
  EXPECT_STREQ(values.GetItem(2)->CStr(), "yz");  // carriage returns are dropped
  ASSERT_EQ(contexts_.GetFurtherCount(), 1);
  EXPECT_STREQ(contexts_.GetFurtherContext(0)->GetCurrentText(), "last");
}

TEST_F(Presence, MalformedAndTruncatedFilesLeaveTheSetEmpty) {
  const std::string cases[] = {
      "",
      "\n \n\t\n",
      "value before any header\n[M]\nx\n",
      "[M]\n",                  // header without values
      "[M]\nx\n[A]\n",          // last header without values
      "[M]\nx\n[A]\n[B]\ny\n",  // middle header without values
      "[M]\nPlaying <LEVEL>\n[LEV",  // cut in a header
      std::string("[M]\0\nx\n", 7),  // a zero byte ends the text
  };
  // A good file is loaded before each bad one, so an empty set afterwards proves that the failed
  // load cleared it, including the changed flag that the good load had set.
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Load(kLevelFile), S_OK);
    EXPECT_EQ(Load(text), E_FAIL);
    EXPECT_EQ(contexts_.GetMainContext(), nullptr);
    EXPECT_EQ(contexts_.GetFurtherCount(), 0);
    EXPECT_FALSE(contexts_.IsChanged());
  }
}

TEST_F(Presence, EveryTruncationOfAFileLoadsOrFailsCleanly) {
  const std::string file = kLevelFile;
  // The range includes n == file.size(), so the uncut file is tried as well. A cut may still load,
  // for example within the last value, and then the text must also be buildable.
  for (size_t n = 0; n <= file.size(); ++n) {
    const HRESULT result = Load(file.substr(0, n));
    if (Succeeded(result)) {
      ASSERT_NE(contexts_.GetMainContext(), nullptr);
      Update();
    } else {
      EXPECT_EQ(contexts_.GetMainContext(), nullptr);
    }
  }
}

TEST_F(Presence, FilesThatCannotBeOpenedOrAreTooLargeAreRefused) {
  TempGameFolder folder;
  ASSERT_EQ(Load(kLevelFile), S_OK);
  EXPECT_EQ(contexts_.LoadPresenceFile("C:\\missing.txt"), -1);
  EXPECT_EQ(contexts_.GetMainContext(), nullptr);
  EXPECT_EQ(contexts_.LoadPresenceFile(nullptr), -1);

  std::string large = "[M]\n";
  // resize sets the total length, so the four header bytes count towards the limit: this file is
  // exactly one byte too long, and the later one exactly fits.
  large.resize(TKZPresenceContexts::kMaxFileSize + 1, 'x');
  folder.MakeFile("large.txt", large);
  EXPECT_EQ(contexts_.LoadPresenceFile("C:\\large.txt"), E_FAIL);
  EXPECT_EQ(contexts_.GetMainContext(), nullptr);
  large.resize(TKZPresenceContexts::kMaxFileSize);
  folder.MakeFile("limit.txt", large);
  EXPECT_EQ(contexts_.LoadPresenceFile("C:\\limit.txt"), S_OK);
}

TEST_F(Presence, BadContextValuesAreLoggedAndChangeNothing) {
  ASSERT_EQ(Load(kLevelFile), S_OK);
  // This clears the changed flag set by loading; otherwise the check below could not show that
  // refused calls leave it alone.
  Update();
  PresenceLog log;
  EXPECT_EQ(contexts_.SetContextValue(2, "LEVEL"), E_FAIL);
  EXPECT_EQ(contexts_.SetContextValue(-1, "LEVEL"), E_FAIL);
  EXPECT_EQ(contexts_.SetContextValue(0, "level"), E_FAIL);
  EXPECT_EQ(contexts_.SetContextValue(0, nullptr), E_FAIL);
  EXPECT_FALSE(contexts_.IsChanged());
  EXPECT_EQ(contexts_.GetFurtherContext(0)->GetCurrentValue(), 0);
  using Message = std::pair<int32_t, std::string>;
  // The comparison is exact in order, level and text, down to the line feed that ends only the two
  // messages about unknown names. A null name is logged as an empty one.
  EXPECT_EQ(log.Take(), (std::vector<Message>{
                            {kDebugWarning, "Can't set value of context LEVEL to 2, valid values are 1 - 2"},
                            {kDebugWarning, "Can't set value of context LEVEL to -1, valid values are 1 - 2"},
                            {kDebugWarning, "Can't find a context to change called level!\n"},
                            {kDebugWarning, "Can't find a context to change called !\n"},
                        }));
}

TEST_F(Presence, PrintFlagLogsEachRebuiltText) {
  ASSERT_EQ(Load(kLevelFile), S_OK);
  PresenceLog log;
  Update();
  // Printing is off by default. Taking the log here also empties it, so the final check sees just
  // the messages sent after SetPrint.
  EXPECT_TRUE(log.Take().empty());
  contexts_.SetPrint(true);
  ASSERT_EQ(contexts_.SetContextValue(1, "LEVEL"), S_OK);
  Update();
  Update();  // unchanged: nothing rebuilt, nothing logged
  using Message = std::pair<int32_t, std::string>;
  EXPECT_EQ(log.Take(), (std::vector<Message>{{kDebugProgress, "Presence: Playing Castle"}}));
}

TEST_F(Presence, ClearAndUpdateWithoutAMainContext) {
  ASSERT_EQ(Load(kLevelFile), S_OK);
  EXPECT_EQ(Update(), "Playing Forest");
  contexts_.Clear();
  EXPECT_EQ(contexts_.GetMainContext(), nullptr);
  EXPECT_EQ(contexts_.FindContext("LEVEL"), nullptr);
  EXPECT_FALSE(contexts_.IsChanged());
  // After Clear even the first context's name is unknown, so the call fails without setting the
  // changed flag, and the update that follows has no template to look for.
  EXPECT_EQ(contexts_.SetContextValue(0, "MAIN"), E_FAIL);
  Update();  // nothing changed: nothing happens, and nothing to crash on
  // Reloading keeps working after a clear.
  ASSERT_EQ(Load("[M]\nsolo\n"), S_OK);
  EXPECT_EQ(Update(), "solo");
}

}  // namespace
