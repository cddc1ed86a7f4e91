/*
 * Checks the string list, whose items pair a text with an integer value, and the code that fills
 * and stores such lists: splitting, joining, a binary encoding, text files, key-value files and a
 * line reader. Most tests fill a list, run one operation and compare snapshots of all texts and
 * values. The file tests write raw bytes through the host path and read them back through a mapped
 * drive, or the other way round. Several functions treat old contents, blank lines and failures
 * differently, and the tests fix these differences.
 */
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "base/Text/ETextFile.h"
#include "platform/Path.h"
#include "testsupport/ByteFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ByteFixture;

// Texts of a list, in order.
std::vector<std::string> Texts(const TEStrings& list) {
  std::vector<std::string> texts;
  // The texts are copied, so the snapshot stays valid when the list changes later. CStr() gives ""
  // for an item without a buffer.
  for (int32_t i = 0; i < list.GetCount(); ++i) texts.emplace_back(list.GetItem(i)->CStr());
  return texts;
}

std::vector<int32_t> Values(const TEStrings& list) {
  std::vector<int32_t> values;
  for (int32_t i = 0; i < list.GetCount(); ++i) values.push_back(list.GetValue(i));
  return values;
}

void Fill(TEStringList& list, std::initializer_list<const char*> texts) {
  // Old items go first, then each text gets its position as its value: "a" 0, "b" 1 and so on.
  // Tests rely on these values to see which item moved where.
  list.SetCount(0);
  int32_t value = 0;
  for (const char* text : texts) list.Add(text, value++);
}

Bytes Content(TEMemoryStream& stream) {
  const uint8_t* data = stream.GetBuffer();
  // A stream without a buffer gives empty content; no pointer arithmetic is done on null.
  return data ? Bytes(data, data + stream.GetSize()) : Bytes();
}

// ---------------------------------------------------------------------------
// TEStringList

TEST(StringListTest, AddGrowsByTheListRuleAndAccessorsStayInRange) {
  TEStringList list;
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 14; ++i) {
    EXPECT_EQ(list.Add(std::to_string(i).c_str(), i * 10), i);
    // Records the capacity just when it changes, so the vector shows the growth steps and not one
    // entry per Add().
    if (capacities.empty() || capacities.back() != list.GetCapacity())
      capacities.push_back(list.GetCapacity());
  }
  // The changes come with items 1, 5, 9 and 13: the list grows by 4 up to 12 and then by 16 to 28.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28}));
  EXPECT_EQ(list.GetCount(), 14);
  EXPECT_STREQ(list.GetItem(13)->CStr(), "13");
  EXPECT_EQ(list.GetValue(13), 130);

  // Index 14 equals the count but lies inside the capacity of 28. The accessors must therefore
  // check against the count, as the slot itself is allocated.
  for (int32_t bad : {-1, 14}) {
    EXPECT_EQ(list.GetItem(bad), nullptr);
    EXPECT_EQ(list.GetValue(bad), 0);
    list.Set(bad, "x", 1);
    list.SetText(bad, "x");
    list.SetValue(bad, 1);
    list.Delete(bad);
    list.Swap(bad, 0);
  }
  EXPECT_EQ(list.GetCount(), 14);
  EXPECT_EQ(list.IndexOf("x"), -1);

  // A null text is stored as an empty item, not refused.
  list.Add(nullptr, 7);
  EXPECT_STREQ(list.GetItem(14)->CStr(), "");
  EXPECT_EQ(list.GetValue(14), 7);
}

TEST(StringListTest, InsertAppendsAtCountAndRefusesPastIt) {
  TEStringList list;
  Fill(list, {"a", "b"});
  // An index equal to the count appends. The count is then 3, so index 4 is one too far and is
  // ignored, like the negative one.
  list.Insert(2, "end", 9);
  list.Insert(4, "past", 1);
  list.Insert(-1, "neg", 1);
  list.Insert(0, "front", 5);
  list.Insert(2, "mid", 6);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"front", "a", "mid", "b", "end"}));
  EXPECT_EQ(Values(list), (std::vector<int32_t>{5, 0, 6, 1, 9}));
  // The inserted text may be an item's own text.
  list.Insert(0, list.GetItem(4)->CStr(), 0);
  EXPECT_STREQ(list.GetItem(0)->CStr(), "end");
}

TEST(StringListTest, DeleteAndSetCountLeaveEmptySlotsBehind) {
  TEStringList list;
  Fill(list, {"a", "b", "c", "d"});
  list.Delete(1);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0, 2, 3}));

  // Growing over freed slots exposes empty items with value 0.
  list.SetCount(1);
  // Add() would have gone from capacity 4 to 8; SetCount() allocates just the 6 that are asked
  // for.
  list.SetCount(6);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "", "", "", "", ""}));
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(list.GetCapacity(), 6) << "SetCount raises the capacity to exactly n";
  // Exposed slots have no buffer at all. This differs from an item assigned "", and IndexOf("")
  // tells the two apart.
  for (int32_t i = 1; i < 6; ++i) EXPECT_EQ(list.GetItem(i)->GetCharacters(), nullptr);

  // A negative count is ignored instead of being taken as zero.
  list.SetCount(-1);
  EXPECT_EQ(list.GetCount(), 6);

  // A capacity below the count drops the items that no longer fit, here four of six. Capacity 0
  // empties the list, which can still be used afterwards.
  list.SetCapacity(2);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetCapacity(), 2);
  list.SetCapacity(0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetItem(0), nullptr);
  EXPECT_EQ(list.Add("again", 1), 0);
}

TEST(StringListTest, IndexOfSearchesFromTheBackByExactText) {
  TEStringList list;
  Fill(list, {"x", "Key", "y", "Key", ""});
  // "Key" is at 1 and 3, and the search from the back finds 3. The comparison is case-sensitive.
  EXPECT_EQ(list.IndexOf("Key"), 3);
  EXPECT_EQ(list.IndexOf("KEY"), -1);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  // An item added with an empty text has no buffer and never matches.
  EXPECT_EQ(list.IndexOf(""), -1);
  list.GetItem(0)->Assign("");  // empty, but with a buffer
  EXPECT_EQ(list.IndexOf(""), 0);

  // Items 0 and 3 now both have the value 3, and the higher index wins here too.
  list.SetValue(0, 3);
  EXPECT_EQ(list.IndexOfValue(3), 3);
  EXPECT_EQ(list.IndexOfValue(42), -1);
}

TEST(StringListTest, SwapExchangesWholeItems) {
  TEStringList list;
  Fill(list, {"a", "b", "c"});
  list.Swap(0, 2);
  // Swapping an item with itself has to leave it intact.
  list.Swap(1, 1);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(Values(list), (std::vector<int32_t>{2, 1, 0}));
}

// A comparer gets two indices, not items, and reads the list as it stands at that moment. A
// negative result puts a before b. The subtraction cannot overflow here because the values lie
// between 0 and 199.
int32_t ByValueDescending(TEStrings* list, int32_t a, int32_t b) {
  return list->GetValue(b) - list->GetValue(a);
}

TEST(StringListTest, SortOrdersEveryItemLikeAReferenceSort) {
  // The fixed seed gives the same lists in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int32_t n : {0, 1, 2, 3, 5, 17, 64, 200}) {
    TEStringList list;
    std::vector<std::pair<std::string, int32_t>> expected;
    for (int32_t i = 0; i < n; ++i) {
      // Few distinct texts, so equal keys are common.
      std::string text(1 + random() % 3, static_cast<char>('a' + random() % 4));
      list.Add(text.c_str(), i);
      expected.emplace_back(text, i);
    }
    list.SortByText();
    std::vector<std::string> texts = Texts(list);
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end())) << "n = " << n;
    // Every item keeps its own value through the exchanges.
    std::vector<std::pair<std::string, int32_t>> got;
    for (int32_t i = 0; i < n; ++i) got.emplace_back(texts[i], list.GetValue(i));
    // Items with equal texts may end up in any order, so both sides are sorted by text and value
    // before comparing. What counts is that no pair was lost, doubled or mixed with another.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << "n = " << n;

    list.Sort(ByValueDescending);
    std::vector<int32_t> values = Values(list);
    // Ascending when read from the back means descending from the front.
    EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend())) << "n = " << n;
  }
}

TEST(StringListTest, SortByTextPutsEmptyTextsFirstWithOrWithoutBuffer) {
  TEStringList list;
  Fill(list, {"b", "", "a", "c", "", "a"});
  // Assigning "x" first gives the item a buffer, which stays when the text is emptied. Item 1 has
  // none, yet the sort has to treat both as the same text.
  list.GetItem(4)->Assign("x");
  list.GetItem(4)->Assign("");  // empty with a buffer
  list.SortByText();
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"", "", "a", "a", "b", "c"}));
}

// ---------------------------------------------------------------------------
// Free list functions

TEST(StringListFunctionsTest, AddStringsAssignFromAddIfAbsentAndUpperCase) {
  TEStringList list;
  Fill(list, {"a", "b"});
  list.SetValue(1, 8);
  // The number of items to add must be fixed before the first one is added, or the loop would
  // chase its own growing count. Just the texts are taken over: the copy of "b" gets 0, not 8.
  EXPECT_EQ(list.AddStrings(list), 2) << "adding a list to itself doubles it once";
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "a", "b"}));
  EXPECT_EQ(Values(list), (std::vector<int32_t>{0, 8, 0, 0}));

  TEStringList copy;
  copy.Add("old", 1);
  // The source comes first and the destination second. Old items of the destination are replaced
  // and, unlike with AddStrings(), the values are copied.
  AssignFrom(list, copy);
  EXPECT_EQ(Texts(copy), Texts(list));
  EXPECT_EQ(Values(copy), Values(list));

  // The result is 0 when the text is already there, not its index, and the new index when it was
  // added. "B" is added because case counts.
  EXPECT_EQ(AddIfAbsent(copy, "b"), 0);
  EXPECT_EQ(AddIfAbsent(copy, "B"), 4);
  EXPECT_EQ(copy.GetCount(), 5);
  copy.Add("", 0);
  EXPECT_EQ(AddIfAbsent(copy, ""), 0) << "an empty item already has the empty text";

  TEStringList mixed;
  // Just the ASCII letters change. The byte 0xE9 stays as it is, while the "t" between two of them
  // becomes "T".
  Fill(mixed, {"abc-xyz_09", "\xe9t\xe9", ""});
  UpperCaseAll(mixed);
  EXPECT_EQ(Texts(mixed), (std::vector<std::string>{"ABC-XYZ_09", "\xe9T\xe9", ""}));
}

TEST(StringListFunctionsTest, SplitKeepsInnerAndLeadingEmptyPieces) {
  struct Case {
    const char* text;
    char separator;
    std::vector<std::string> pieces;
  };
  // A separator ends a piece, so nothing is added after a final one: "a,,b," gives "a", "", "b"
  // and "," gives a single empty piece. An empty text gives none.
  const Case cases[] = {
      {"a,,b,", ',', {"a", "", "b"}}, {",a", ',', {"", "a"}}, {"abc", ',', {"abc"}},    {",", ',', {""}},
      {",,", ',', {"", ""}},          {"", ',', {}},          {"a b", ' ', {"a", "b"}},
  };
  for (const Case& c : cases) {
    TEStringList list;
    // Split() appends, so the item already in the list has to stay in front of the pieces.
    list.Add("kept", 5);
    TEString(c.text).Split(c.separator, list);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(Texts(list), expected) << '"' << c.text << '"';
    for (int32_t i = 1; i < list.GetCount(); ++i) EXPECT_EQ(list.GetValue(i), 0);
  }
  TEStringList list;
  TEString().Split(',', list);
  EXPECT_EQ(list.GetCount(), 0);

  // An item may be split into its own list while the list grows under it.
  Fill(list, {"p,q,r,s,t,u,v,w,x"});
  // The nine pieces take the list from one item to ten and its capacity from 4 through 8 to 12.
  // The text being split belongs to an item that moves with each growth, so it must not be read
  // through a stale pointer.
  list.GetItem(0)->Split(',', list);
  EXPECT_EQ(list.GetCount(), 10);
  EXPECT_STREQ(list.GetItem(9)->CStr(), "x");
}

TEST(StringListFunctionsTest, SplitLinesSkipsOneLineFeedThenOneCarriageReturn) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // Both characters end a line and empty lines are dropped, so "\n\r\n" yields nothing. Spaces
  // inside a line are kept.
  const Case cases[] = {
      {"a\r\n\r\nb\n", {"a", "b"}},
      {"\n\r\n", {}},
      {"", {}},
      {"one", {"one"}},
      {"a\n\rb\r\rc", {"a", "b", "c"}},
      {"  x  \ny", {"  x  ", "y"}},
  };
  for (const Case& c : cases) {
    TEStringList list;
    // Unlike Split(), SplitLines() replaces the contents, and a null text leaves the list empty.
    list.Add("old", 1);
    SplitLines(c.text, list);
    EXPECT_EQ(Texts(list), c.lines) << '"' << c.text << '"';
  }
  TEStringList list;
  list.Add("old", 1);
  SplitLines(nullptr, list);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(StringListFunctionsTest, JoinLinesEndsEveryItemWithCrLf) {
  TEStringList list;
  // The old text of the output must be gone even when the list is empty.
  TEString out("stale");
  JoinLines(list, out);
  EXPECT_STREQ(out.CStr(), "");
  list.Add("x", 0);
  JoinLines(list, out);
  EXPECT_STREQ(out.CStr(), "x\r\n");
  list.Add("", 0);
  list.Add("yz", 0);
  JoinLines(list, out);
  // An empty item becomes a bare line end. SplitLines() drops empty lines, so joining and
  // splitting again would give back just "x" and "yz".
  EXPECT_STREQ(out.CStr(), "x\r\n\r\nyz\r\n");
}

// ---------------------------------------------------------------------------
// String-list encoding

TEST(StringListEncodingTest, WritesCountThenLengthPrefixedTexts) {
  TEStringList list;
  Fill(list, {"ab", ""});
  for (bool swap : {false, true}) {
    TEMemoryStream stream;
    // With swap set, the count and the lengths are written high byte first; the text bytes are the
    // same either way.
    ASSERT_EQ(WriteStringList(list, &stream, swap), S_OK);
    ByteFixture expected;
    if (swap)
      expected.BE32(2).BE32(2).Tag("ab").BE32(0);
    else
      expected.LE32(2).LE32(2).Tag("ab").LE32(0);
    EXPECT_EQ(Content(stream), expected.Vector()) << "swap " << swap;
  }
  TEMemoryStream stream;
  ASSERT_EQ(WriteStringList(list, &stream, false), S_OK);
  // Spells out the 14 bytes without the fixture: the count, then each length and its text. No
  // terminator is stored, so the empty text is just a zero length.
  EXPECT_EQ(Content(stream), (Bytes{2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0}));
}

TEST(StringListEncodingTest, ReadGivesBackTheTextsWithValuesZero) {
  TEStringList list;
  Fill(list, {"first", "", "third line", "\xff\x01"});
  for (bool swap : {false, true}) {
    TEMemoryStream stream;
    ASSERT_EQ(WriteStringList(list, &stream, swap), S_OK);
    // Foreign bytes after the list show whether the reader takes more than its own data. Writing
    // leaves the position at the end, so it is set back before reading.
    stream.Write("tail", 4);
    stream.SetPosition(0);
    TEStringList read;
    read.Add("old", 3);
    ASSERT_EQ(ReadStringList(read, &stream, swap), S_OK);
    EXPECT_EQ(Texts(read), Texts(list));
    // Values are not part of the encoding and read back as 0, and the old item is gone.
    EXPECT_EQ(Values(read), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(stream.GetPosition(), stream.GetSize() - 4) << "the reader stops right after the list";
  }
  // An empty list is a bare count.
  TEStringList empty;
  TEMemoryStream stream;
  ASSERT_EQ(WriteStringList(empty, &stream, false), S_OK);
  EXPECT_EQ(Content(stream), (Bytes{0, 0, 0, 0}));
}

TEST(StringListEncodingTest, RefusesEveryTruncationOfAValidList) {
  TEStringList list;
  Fill(list, {"ab", "", "cde"});
  TEMemoryStream full;
  ASSERT_EQ(WriteStringList(list, &full, false), S_OK);
  const Bytes bytes = Content(full);
  // The list takes 21 bytes, and each shorter length from 0 to 20 must fail. A cut at 10 still
  // holds all of "ab", but that item must not be left behind because the count promises three.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TEDataReadStream stream(bytes.data(), static_cast<int32_t>(cut));
    TEStringList read;
    // The old item shows that a failed read also empties a list that was in use.
    read.Add("old", 1);
    EXPECT_EQ(ReadStringList(read, &stream, false), E_FAIL) << "cut at " << cut;
    EXPECT_EQ(read.GetCount(), 0) << "cut at " << cut;
  }
}

TEST(StringListEncodingTest, RefusesCountsAndLengthsThatRunPastTheData) {
  struct Case {
    const char* name;
    ByteFixture bytes;
    bool swap = false;
  };
  const Case cases[] = {
      {"huge count", ByteFixture().LE32(0x7FFFFFFF).LE32(0)},
      {"huge count, swapped", ByteFixture().BE32(0x7FFFFFFF).BE32(0), true},
      {"negative count", ByteFixture().LE32(0xFFFFFFFF)},
      {"count one past", ByteFixture().LE32(2).LE32(1).Tag("a")},
      {"huge length", ByteFixture().LE32(1).LE32(0x7FFFFFFF).Tag("abc")},
      {"negative length", ByteFixture().LE32(1).LE32(0x80000000).Tag("abc")},
      {"length one past", ByteFixture().LE32(1).LE32(4).Tag("abc")},
      {"second length cut", ByteFixture().LE32(2).LE32(1).Tag("a").U8(1)},
  };
  for (const Case& c : cases) {
    TEDataReadStream stream(c.bytes.data(), c.bytes.Size32());
    TEStringList read;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadStringList(read, &stream, c.swap), E_FAIL) << c.name;
    // A count of 0x7FFFFFFF must be refused by comparing it with the data that is left. Looping or
    // allocating for that many items would run into the time limit or the capacity check.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
    EXPECT_EQ(read.GetCount(), 0) << c.name;
    // The first Add() already brings the capacity to 4, so a case may read one good item before it
    // fails.
    EXPECT_LE(read.GetCapacity(), 4) << c.name << ": nothing allocated for missing data";
  }
  TEStringList read;
  EXPECT_EQ(ReadStringList(read, nullptr, false), E_FAIL);
}

TEST(StringListEncodingTest, ATextStopsAtAnEmbeddedZero) {
  const ByteFixture bytes = ByteFixture().LE32(1).LE32(3).Bytes({'a', 0, 'b'});
  TEDataReadStream stream(bytes.data(), bytes.Size32());
  TEStringList read;
  ASSERT_EQ(ReadStringList(read, &stream, false), S_OK);
  EXPECT_STREQ(read.GetItem(0)->CStr(), "a");
  // The position is 4 + 4 + 3 = 11: all three text bytes are consumed although the item ends at
  // the zero. Otherwise a following item would be read from the wrong place.
  EXPECT_EQ(stream.GetPosition(), 11);
}

TEST(StringListEncodingTest, WriteReportsAStreamThatIsFull) {
  TEStringList list;
  Fill(list, {"abcdef"});
  // The list needs 4 + 4 + 6 = 14 bytes. Nine hold the count, the length and one character, so the
  // failure comes while the text is written.
  uint8_t block[9] = {};
  TEDataReadStream stream(static_cast<void*>(block), static_cast<int32_t>(sizeof block));
  EXPECT_EQ(WriteStringList(list, &stream, false), E_FAIL);
  EXPECT_EQ(WriteStringList(list, nullptr, false), E_FAIL);
}

// ---------------------------------------------------------------------------
// Files: a temporary host folder mapped as drive T:

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the final name into this array, so it cannot be a pointer to a literal.
    char pattern[] = "/tmp/vt-textfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // An existing mapping of T is remembered here and put back in TearDown(), so that other tests
    // in the process find it unchanged.
    hadDrive_ = plat::GetDriveMapping('T', &savedDrive_);
    ASSERT_TRUE(plat::SetDriveMapping('T', root_.c_str()));
  }
  void TearDown() override {
    plat::SetDriveMapping('T', hadDrive_ ? savedDrive_.c_str() : nullptr);
    // FTW_DEPTH visits the contents before their folder, as remove() deletes just empty folders.
    // FTW_PHYS keeps the walk from following symbolic links out of the folder.
    nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  // Writes through the host path and not through T:, so the bytes on disk do not depend on the
  // code being tested. FileText() reads in the same way.
  void MakeFile(const std::string& name, const std::string& text) {
    std::ofstream(root_ + "/" + name, std::ios::binary) << text;
  }
  std::string FileText(const std::string& name) {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string root_;
  std::string savedDrive_;
  bool hadDrive_ = false;
};

TEST_F(TextFileTest, LinesSurviveASaveAndLoad) {
  TEStringList list;
  Fill(list, {"first", "second line", "3"});
  ASSERT_EQ(SaveTextFileLines(list, "T:\\lines.txt"), S_OK);
  EXPECT_EQ(FileText("lines.txt"), "first\r\nsecond line\r\n3\r\n");

  // Plain line feeds load as well, the blank line is dropped and the last line needs no line end.
  MakeFile("unix.txt", "a\n\nb\nlast");
  TEStringList read;
  ASSERT_EQ(LoadTextFileLines("T:\\unix.txt", read), S_OK);
  EXPECT_EQ(Texts(read), (std::vector<std::string>{"a", "b", "last"}));
  // The name differs from the saved one in case, so the drive mapping has to find host files
  // regardless of case.
  ASSERT_EQ(LoadTextFileLines("T:\\LINES.TXT", read), S_OK);
  EXPECT_EQ(Texts(read), Texts(list));
  EXPECT_EQ(Values(read), (std::vector<int32_t>{0, 0, 0}));

  MakeFile("empty.txt", "");
  // An empty file is a success that clears the list, unlike an absent file, which leaves the list
  // alone.
  ASSERT_EQ(LoadTextFileLines("T:\\empty.txt", read), S_OK);
  EXPECT_EQ(read.GetCount(), 0);
}

TEST_F(TextFileTest, AMissingFileFailsAndLeavesTheListAsItWas) {
  TEStringList list;
  Fill(list, {"keep"});
  // Failures are negative HRESULT values, and the exact code is left open. Saving into a folder
  // that does not exist fails too, as the folder is not created.
  EXPECT_LT(LoadTextFileLines("T:\\missing.txt", list), 0);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"keep"}));
  EXPECT_LT(SaveTextFileLines(list, "T:\\no\\such\\folder.txt"), 0);
}

TEST_F(TextFileTest, KeyValueFileTrimsSkipsCommentsAndLetsLaterKeysWin) {
  // A "#" in the first column makes a comment, but after a space it is part of the key "# spaced".
  // The first "=" divides the line, so "path=a=b" has the value "a=b". Lines without one are
  // skipped.
  MakeFile("settings.cfg",
           "# comment = ignored\n"
           "  Language  =  English  \n"
           "\t\n"
           "no equals sign\n"
           " # spaced = kept\n"
           "path=a=b\n"
           "empty =\n"
           "LANGUAGE=German\n");
  TEKeyValueFile file;
  // Puts an entry in before loading; it must be gone afterwards because Load() starts from an
  // empty map.
  file.ParseLine("stale = 1");
  ASSERT_EQ(file.Load("T:\\settings.cfg"), S_OK);

  struct Case {
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"language", "German"}, {"Language", "German"}, {"# spaced", "kept"}, {"path", "a=b"}, {"empty", ""},
  };
  for (const Case& c : cases) {
    TEString value("unset");
    EXPECT_EQ(file.GetValue(c.key, value), S_OK) << c.key;
    EXPECT_STREQ(value.CStr(), c.value) << c.key;
  }
  TEString untouched("unset");
  // A failed lookup leaves the output as it was. "Languag" shows that a shorter key does not match
  // a longer one.
  for (const char* absent : {"stale", "# comment", "no equals sign", "Languag", ""}) {
    EXPECT_EQ(file.GetValue(absent, untouched), E_FAIL) << absent;
    EXPECT_STREQ(untouched.CStr(), "unset");
  }
  EXPECT_EQ(file.GetValue(nullptr, untouched), E_FAIL);
  // Four keys remain from five stored lines, since "LANGUAGE" replaced the value of "Language" and
  // added no entry.
  EXPECT_EQ(file.GetCount(), 4);

  // A line beginning with "=" stores under the empty key.
  file.ParseLine(" = anonymous");
  ASSERT_EQ(file.GetValue("", untouched), S_OK);
  EXPECT_STREQ(untouched.CStr(), "anonymous");

  // A failed load still empties the map.
  EXPECT_LT(file.Load("T:\\missing.cfg"), 0);
  EXPECT_EQ(file.GetCount(), 0);
}

TEST(KeyValueFileTest, ManyKeysStayFindableInAnyOrder) {
  TEKeyValueFile file;
  std::vector<int> order(300);
  for (int i = 0; i < 300; ++i) order[i] = i;
  // Adding in shuffled order, with a fixed seed, checks that lookup does not depend on sorted
  // input. Names such as Key1, Key10 and Key100 share a beginning, and the upper-case lookup must
  // still tell them apart.
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (int i : order) file.ParseLine(("Key" + std::to_string(i) + "=" + std::to_string(i * 2)).c_str());
  EXPECT_EQ(file.GetCount(), 300);
  for (int i = 0; i < 300; ++i) {
    TEString value;
    ASSERT_EQ(file.GetValue(("KEY" + std::to_string(i)).c_str(), value), S_OK) << i;
    EXPECT_EQ(value.CStr(), std::to_string(i * 2));
  }
}

// ---------------------------------------------------------------------------
// TETextLineReader

std::vector<std::string> ReadAllLines(TETextLineReader& reader) {
  std::vector<std::string> lines;
  // Starts with a text so that the check after the loop can see the last, failing ReadLine() clear
  // it.
  TEString line("stale");
  while (reader.ReadLine(line)) lines.emplace_back(line.CStr());
  EXPECT_STREQ(line.CStr(), "") << "the out string is emptied even when nothing is left";
  return lines;
}

TEST(TextLineReaderTest, ReturnsEveryLineWithoutLineEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // Just a line feed ends a line, and carriage returns are removed wherever they stand, so
  // "in\rner" reads as "inner". Blank lines are kept, unlike with SplitLines(). A final line feed
  // adds no further line, but a lone "\r" still counts as one empty line.
  const Case cases[] = {
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\n\nx\n", {"", "", "x"}},
      {"in\rner\r\r\n", {"inner"}},
      {"\r", {""}},
      {"", {}},
      {std::string(10000, 'q') + "\nz", {std::string(10000, 'q'), "z"}},
  };
  for (const Case& c : cases) {
    TEMemoryStream stream;
    stream.Write(c.text.data(), static_cast<int32_t>(c.text.size()));
    TETextLineReader reader;
    ASSERT_EQ(reader.Load(&stream), S_OK);
    // The message shows at most 20 characters, as one case holds a line of 10000.
    EXPECT_EQ(ReadAllLines(reader), c.lines) << c.text.substr(0, 20);
  }
}

TEST(TextLineReaderTest, LoadReadsFromTheStartAndReplacesTheText) {
  TEMemoryStream first;
  first.Write("old\nlines", 9);  // position left at the end
  TEMemoryStream second;
  second.Write("new", 3);
  TETextLineReader reader;
  ASSERT_EQ(reader.Load(&first), S_OK);
  TEString line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_STREQ(line.CStr(), "old");
  // "lines" is still unread at this point. Loading again has to drop it and start at the beginning
  // of the new text.
  ASSERT_EQ(reader.Load(&second), S_OK);
  EXPECT_EQ(ReadAllLines(reader), (std::vector<std::string>{"new"}));

  EXPECT_EQ(reader.Load(nullptr), E_FAIL);
  EXPECT_FALSE(reader.ReadLine(line));
  // A reader that was never loaded reports the end at once.
  TETextLineReader unloaded;
  EXPECT_FALSE(unloaded.ReadLine(line));
}

}  // namespace

namespace {

TEST(KeyValueFileTest, AssignFromCopiesEveryKey) {
  TEKeyValueFile from;
  from.ParseLine("PackAlias = First");
  from.ParseLine("Other=2");
  TEKeyValueFile to;
  to.ParseLine("stale=1");
  // The destination is emptied first, so "stale" does not survive next to the two copied keys.
  to.AssignFrom(from);
  EXPECT_EQ(to.GetCount(), 2);
  TEString value;
  ASSERT_EQ(to.GetValue("packalias", value), S_OK);
  EXPECT_STREQ(value.CStr(), "First");
  EXPECT_EQ(to.GetValue("stale", value), E_FAIL);
  // Assigning a map to itself must keep its keys; clearing the destination first would also empty
  // the source.
  to.AssignFrom(to);
  EXPECT_EQ(to.GetCount(), 2);
}

}  // namespace
