/*
 * Drives keyed texts from lookup through caching, editing and formatting, and checks the wide
 * formatter on its own. A keyed string asks its dictionary manager on first use and keeps the
 * answer until the manager's generation moves, so the tests set an override, read the text, then
 * call RefreshTexts() to see what is looked up again. The fixture gives each such test a fresh
 * manager, while tests of plain text, words, character references and lists need none. Table tests
 * run many inputs through one call and compare the whole result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/Text/EDictionary.h"
#include "base/Text/ELocalizedString.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "platform/Text.h"

namespace {

// A null buffer reads as an empty text here, so tests that must tell the two apart compare
// GetWideText() with nullptr instead.
std::u16string LocalizedStringText(const TELocalizedString& s) { return s.GetWideText() ? s.GetWideText() : u""; }

std::u16string Format(const char16_t* format, std::initializer_list<TEFormatArg> args, int32_t size = 4096,
                      bool* truncated = nullptr) {
  // The buffer needs at least one element, because the terminator is read back below even when no
  // text was written.
  std::vector<char16_t> out(static_cast<size_t>(size));
  const std::vector<TEFormatArg> list(args);
  const int32_t n = FormatWideText(out.data(), size, format, list.data(), static_cast<int32_t>(list.size()), truncated);
  // The returned count leaves out the terminator, so the element at that index must be zero. This
  // also requires a cut text to return at most size - 1.
  EXPECT_EQ(out[static_cast<size_t>(n)], 0);
  return std::u16string(out.data(), static_cast<size_t>(n));
}

// Each test resolves through its own manager, not the process-wide one.
class LocalizedString : public ::testing::Test {
 protected:
  // The manager is reference-counted: it is given back with Release(), not delete. Strings local
  // to a test body are destroyed before TearDown() runs, so none of them outlives it.
  void SetUp() override { manager_ = new TEDictionaryManager; }
  void TearDown() override { manager_->Release(); }

  // Returns a string that has a key but has not been looked up yet. The manager has to be set
  // before the first GetText() or Translate(), since that call does the lookup and caches its
  // answer.
  TELocalizedString Keyed(const char* key) {
    TELocalizedString s = TELocalizedString::FromKey(key);
    s.SetManager(manager_);
    return s;
  }

  TEDictionaryManager* manager_ = nullptr;
};

// ---------------------------------------------------------------------------
// Resolution

TEST_F(LocalizedString, MissingKeyShowsTheKeyAndIsLookedUpAgainAfterALanguageChange) {
  // A failed lookup still counts as resolved: the key becomes the text and IsFound() alone tells
  // the difference. Without that cached state every read would search the dictionary again.
  TELocalizedString s = Keyed("AREA@SCENE@HELLO");
  EXPECT_STREQ(s.GetText().CStr(), "AREA@SCENE@HELLO");
  EXPECT_TRUE(s.IsResolved());
  EXPECT_FALSE(s.IsFound());

  // The override is stored in lower case while the string's key is in upper case, so the lookup
  // has to ignore case.
  manager_->SetOverride("area@scene@hello", u"Hallo");
  EXPECT_STREQ(s.GetText().CStr(), "AREA@SCENE@HELLO") << "cached until the generation moves";
  manager_->SetLanguage("GERMAN");
  manager_->RefreshTexts();
  EXPECT_STREQ(s.GetText().CStr(), "Hallo");
  EXPECT_TRUE(s.IsFound());
  // The string records the generation it was resolved against. Equal numbers mean that the cached
  // text is current.
  EXPECT_EQ(s.GetGeneration(), manager_->GetGeneration());
}

TEST_F(LocalizedString, KeylessStringKeepsItsTextAndNeverAsks) {
  TELocalizedString s = TELocalizedString::FromUtf8("plain");
  // Without a key there is nothing to look up, so Translate() neither changes the text nor marks
  // the string as resolved.
  s.Translate();
  EXPECT_FALSE(s.IsResolved());
  EXPECT_EQ(LocalizedStringText(s), u"plain");
}

TEST_F(LocalizedString, FormattedTextSurvivesLanguageChanges) {
  manager_->SetOverride("ui@hud@count", u"Count %d of %s");
  TELocalizedString s = Keyed("UI@HUD@COUNT");
  // Format() takes the text already in the buffer as its pattern, so the key is translated first.
  // The result then replaces the pattern, with 3 and "ten" filling "Count %d of %s".
  s.Translate();
  s.Format(3, u"ten");
  EXPECT_EQ(LocalizedStringText(s), u"Count 3 of ten");
  EXPECT_TRUE(s.IsFormatted());

  // A new lookup would lose the arguments, which are not kept in the pattern. A formatted string
  // therefore holds its result even though its key now has another translation.
  manager_->SetOverride("ui@hud@count", u"Zahl %d");
  manager_->RefreshTexts();
  EXPECT_STREQ(s.GetText().CStr(), "Count 3 of ten");
}

TEST_F(LocalizedString, FormatWithoutBufferDoesNothingAndLongOutputIsCut) {
  TELocalizedString none;
  none.Format(1);
  EXPECT_EQ(none.GetWideText(), nullptr);
  EXPECT_FALSE(none.IsFormatted());

  TELocalizedString longText = TELocalizedString::FromWideText(u"%s%s");
  // Two halves make 3000 characters, more than the format buffer takes. The result stops one short
  // of the buffer size to leave room for the terminator.
  const std::u16string half(1500, u'x');
  longText.Format(half.c_str(), half.c_str());
  EXPECT_EQ(longText.Length(), TELocalizedString::kFormatBufferSize - 1);
}

TEST_F(LocalizedString, AssignFromAnUnusedStringCopiesItsTranslation) {
  manager_->SetOverride("a@b@c", u"Translated");
  // The source is const and not looked up yet, so Assign() has to put the translation into the
  // copy without caching it in the source.
  const TELocalizedString source = Keyed("A@B@C");
  TELocalizedString copy;
  copy.Assign(source);
  EXPECT_EQ(LocalizedStringText(copy), u"Translated");
  EXPECT_STREQ(copy.GetKey().CStr(), "A@B@C");
  EXPECT_FALSE(source.IsResolved()) << "the source itself stays untouched";

  TELocalizedString empty;
  TELocalizedString target = TELocalizedString::FromUtf8("old");
  // Assigning a string without text clears the old text instead of leaving it in place.
  target = empty;
  EXPECT_TRUE(target.IsEmpty());
}

TEST_F(LocalizedString, EqualsAndAppendResolveAnUnusedString) {
  manager_->SetOverride("a@b@c", u"Word");
  const TELocalizedString keyed = Keyed("a@b@c");
  TELocalizedString unused = Keyed("a@b@c");
  // Equals() looks the key up itself; no earlier GetText() is needed. The comparison is
  // case-sensitive, and a string without a buffer equals one with an empty text.
  EXPECT_TRUE(unused.Equals(TELocalizedString::FromWideText(u"Word")));
  EXPECT_FALSE(TELocalizedString::FromWideText(u"word").Equals(TELocalizedString::FromWideText(u"Word")));
  EXPECT_TRUE(TELocalizedString().Equals(TELocalizedString::FromWideText(u"")));

  TELocalizedString sentence = TELocalizedString::FromWideText(u"A ");
  TELocalizedString::Append(sentence, keyed);
  EXPECT_EQ(LocalizedStringText(sentence), u"A Word");
}

TEST_F(LocalizedString, ArchiveReadTurnsABracketKeyIntoTheKey) {
  manager_->SetOverride("menu@main@start", u"Start");
  TELocalizedString written;
  // SetKey() stores the bracket form as it is. Splitting it is left to the archive read or to
  // ApplyBracketKey().
  written.SetKey("[MENU@MAIN@START]Start game");
  TEMemoryStream out;
  {
    TEWriteStorageStream writer(&out);
    written.Serialize(&writer);
  }
  TELocalizedString read;
  // Reading the archive also resolves the key at once, so the manager must be in place before
  // Serialize(). The key is the part between the brackets, and the translation "Start" wins over
  // the trailing "Start game".
  read.SetManager(manager_);
  TEDataReadStream in(out.GetBuffer(), out.GetSize());
  TEReadStorageStream reader(&in);
  read.Serialize(&reader);
  EXPECT_EQ(reader.GetError(), S_OK);
  EXPECT_STREQ(read.GetKey().CStr(), "MENU@MAIN@START");
  EXPECT_TRUE(read.IsResolved());
  EXPECT_EQ(LocalizedStringText(read), u"Start");

  TELocalizedString plain;
  // A closing bracket without an opening one at the front is no bracket key, so the key stays
  // whole.
  plain.SetKey("NO@BRACKET@KEY]");
  plain.ApplyBracketKey();
  EXPECT_STREQ(plain.GetKey().CStr(), "NO@BRACKET@KEY]");
}

TEST_F(LocalizedString, ClassInfoAndTagProperty) {
  TELocalizedString s;
  EXPECT_EQ(s.GetClassId(), 0x40003Cu);
  EXPECT_EQ(s.GetBaseClassId(), 0x400009u);
  EXPECT_TRUE(s.IsKindOfName("telocalizedstring"));
  EXPECT_TRUE(s.IsKindOfName("TEObject"));
  EXPECT_TRUE(s.IsKindOf(0x400009));

  uintptr_t value = 0;
  EXPECT_TRUE(GetObjectProperty(&s, "Tag", &value));
  // The property yields the address of the object itself as an integer. It can be read but not
  // set, hence the refused write below.
  EXPECT_EQ(value, reinterpret_cast<uintptr_t>(&s));
  EXPECT_FALSE(SetObjectProperty(&s, "Tag", 0));
  TEPropertyInfoList list;
  EnumerateObjectProperties(&s, &list);
  ASSERT_EQ(list.count, 1);
  EXPECT_STREQ(list.items[0].name, "Tag");
  EXPECT_EQ(list.items[0].type, 0x400215u);
}

// ---------------------------------------------------------------------------
// Text editing

TEST(LocalizedStringText, CapacityRules) {
  TELocalizedString s;
  // Capacity counts characters without the terminator: 5 reads back as 5, and a capacity of 2
  // later keeps exactly "ab" of "abcdef". Capacity 0 gives the buffer up altogether.
  s.SetCapacity(5);
  EXPECT_EQ(s.GetCapacity(), 5);
  EXPECT_TRUE(s.IsEmpty());
  s.SetWideText(u"abc");
  s.SetCapacity(10);
  EXPECT_EQ(LocalizedStringText(s), u"abc");
  s.SetWideText(u"x");
  EXPECT_EQ(s.GetCapacity(), 10) << "SetWideText never lowers the capacity";
  s.SetWideText(u"abcdef");
  s.SetCapacity(2);
  EXPECT_EQ(LocalizedStringText(s), u"ab");
  s.SetCapacity(0);
  EXPECT_EQ(s.GetWideText(), nullptr);
  s.SetWideText(nullptr);
  EXPECT_EQ(s.GetWideText(), nullptr) << "an empty text allocates nothing";
}

TEST(LocalizedStringText, EditingKeepsRangesInsideTheText) {
  TELocalizedString s = TELocalizedString::FromWideText(u"world");
  s.InsertWide(0, u"hello ");
  // A position past the end is pulled back to the end, so 99 appends. Erase() differs: it cuts an
  // overlong count but ignores a start outside the text, as with -1 and with 7 in a text of five
  // characters.
  s.InsertWide(99, u"!");
  EXPECT_EQ(LocalizedStringText(s), u"hello world!");
  s.Erase(5, 1000);
  EXPECT_EQ(LocalizedStringText(s), u"hello");
  s.Erase(-1, 2);
  s.Erase(7, 2);
  EXPECT_EQ(LocalizedStringText(s), u"hello");
  // The position counts wide characters, and the two UTF-8 bytes become a single one.
  s.InsertMultiByte(1, "\xC3\xA9");
  EXPECT_EQ(LocalizedStringText(s), u"h\u00e9ello");

  // Sources inside the string's own buffer survive its growth.
  TELocalizedString twice = TELocalizedString::FromWideText(u"ab");
  // Appending its own text turns "ab" into "abab". The next call inserts the tail from index 2,
  // "ab", at position 1, giving "a" + "ab" + "bab". Copying from the old buffer after it was freed
  // or shifted would garble both.
  twice.AppendWide(twice.GetWideText());
  twice.InsertWide(1, twice.GetWideText() + 2);
  EXPECT_EQ(LocalizedStringText(twice), u"aabbab");

  TELocalizedString range;
  // The count is an upper limit, and copying also ends at the terminator, so 10 is fine for a
  // source of three characters. A count of 0 leaves no buffer.
  range.SetWideRange(10, u"abc");
  EXPECT_EQ(LocalizedStringText(range), u"abc");
  range.SetWideRange(2, u"xyz");
  EXPECT_EQ(LocalizedStringText(range), u"xy");
  range.SetWideRange(0, u"xyz");
  EXPECT_EQ(range.GetWideText(), nullptr);

  TELocalizedString number = TELocalizedString::FromInteger(-42);
  number.AppendChar(u'/');
  number.AppendInteger(7);
  number.AppendMultiByte("x");
  number.AppendString(TEString("y"));
  EXPECT_EQ(LocalizedStringText(number), u"-42/7xy");
}

TEST_F(LocalizedString, ReplaceFirstLeavesPlainText) {
  manager_->SetOverride("a@b@c", u"one two two");
  TELocalizedString s = Keyed("A@B@C");
  // The replacement comes first and the searched text second. An empty search text matches
  // nothing, and a failed call leaves the translation usable for the next one.
  EXPECT_FALSE(s.ReplaceFirst(u"x", u""));
  EXPECT_FALSE(s.ReplaceFirst(u"x", u"three"));
  EXPECT_TRUE(s.ReplaceFirst(u"2", u"two"));
  EXPECT_EQ(LocalizedStringText(s), u"one 2 two");
  // The edited text no longer matches its key, so the key is dropped. Otherwise the refresh below
  // would bring "one two two" back.
  EXPECT_TRUE(s.GetKey().IsEmpty());
  manager_->RefreshTexts();
  EXPECT_STREQ(s.GetText().CStr(), "one 2 two");
}

TEST(LocalizedStringText, MultiByteConversions) {
  TELocalizedString s = TELocalizedString::FromMultiByte(TEString("\xE9t\xE9"), plat::kCodePageWindows1252);
  EXPECT_EQ(LocalizedStringText(s), u"\u00e9t\u00e9");
  // A null source leaves the text alone, whereas the empty source further down clears it.
  s.SetFromMultiByte(nullptr, plat::kCodePageUtf8);
  EXPECT_EQ(LocalizedStringText(s), u"\u00e9t\u00e9");
  // An unsupported code page falls back to UTF-8.
  s.SetFromMultiByte("\xC3\xA9", 12345);
  EXPECT_EQ(LocalizedStringText(s), u"\u00e9");
  s.SetFromMultiByte("", plat::kCodePageUtf8);
  EXPECT_TRUE(s.IsEmpty());

  TELocalizedString wide = TELocalizedString::FromUtf8("a\xF0\x9F\x98\x80z");
  // The character outside the basic plane takes two UTF-16 units, so the length is 1 + 2 + 1. In
  // UTF-8 it takes four bytes, which makes six bytes and a terminator.
  EXPECT_EQ(wide.Length(), 4);
  EXPECT_STREQ(wide.GetText().CStr(), "a\xF0\x9F\x98\x80z");

  char small[4];
  EXPECT_FALSE(wide.ToUtf8(small, sizeof small));
  // On failure the output is an empty string and not a cut one, which could end in the middle of a
  // character.
  EXPECT_EQ(small[0], 0);
  char fits[8];
  EXPECT_TRUE(wide.ToUtf8(fits, sizeof fits));
  EXPECT_STREQ(fits, "a\xF0\x9F\x98\x80z");
  EXPECT_EQ(wide.CopyUtf8To(3, fits), E_FAIL);
  EXPECT_EQ(wide.CopyUtf8To(5, fits), E_FAIL) << "the bytes and the terminator do not fit";
  // Seven bytes are an exact fit: six of text and the terminator.
  EXPECT_EQ(wide.CopyUtf8To(7, fits), S_OK);
  EXPECT_STREQ(TELocalizedString().GetText().CStr(), "");
}

TEST(LocalizedStringText, ParseWideInteger) {
  int32_t value = 5;
  EXPECT_EQ(ParseWideInteger(u"-123", &value), S_OK);
  EXPECT_EQ(value, -123);
  // The whole text must be a number in range: no lone sign, trailing letters or leading space, and
  // 2147483648 is one above INT32_MAX. The output keeps its earlier value on each failure.
  for (const char16_t* bad : {u"", u"-", u"12a", u" 1", u"2147483648"}) {
    EXPECT_EQ(ParseWideInteger(bad, &value), E_FAIL);
    EXPECT_EQ(value, -123);
  }
  EXPECT_EQ(ParseWideInteger(nullptr, &value), E_FAIL);
  // The digits alone exceed INT32_MAX, so the sign has to be taken into account before the range
  // is judged.
  EXPECT_EQ(ParseWideInteger(u"-2147483648", &value), S_OK);
  EXPECT_EQ(value, INT32_MIN);
}

// ---------------------------------------------------------------------------
// Words

TEST(LocalizedStringWords, CountAndSplit) {
  TELocalizedString emptyBuffer;
  emptyBuffer.SetCapacity(3);
  // No buffer means no words, but an allocated empty text counts as one.
  EXPECT_EQ(TELocalizedString().CountWords(), 0);
  EXPECT_EQ(emptyBuffer.CountWords(), 1);
  EXPECT_EQ(TELocalizedString::FromWideText(u"a  b").CountWords(), 2);
  EXPECT_EQ(TELocalizedString::FromWideText(u" b").CountWords(), 2);

  const TELocalizedString s = TELocalizedString::FromWideText(u"ab  cd");
  EXPECT_EQ(LocalizedStringText(s.GetWord(0)), u"ab");
  // A run of spaces belongs to the word after it, so word 1 is "  cd". Because no space is
  // dropped, joining the words in order gives the text back, as the loop below checks.
  EXPECT_EQ(LocalizedStringText(s.GetWord(1)), u"  cd");
  EXPECT_EQ(s.GetWord(2).GetWideText(), nullptr);

  const TELocalizedString ragged = TELocalizedString::FromWideText(u"  one two   three ");
  TELocalizedString rebuilt;
  for (int32_t i = 0; i < ragged.CountWords(); ++i) rebuilt.AppendWide(ragged.GetWord(i).GetWideText());
  EXPECT_EQ(LocalizedStringText(rebuilt), LocalizedStringText(ragged));
}

// ---------------------------------------------------------------------------
// Character references

TEST(LocalizedStringReferences, DecodeTable) {
  struct Case {
    const char16_t* input;
    const char16_t* output;
    // True when an ellipsis or curly quote was rewritten in plain characters; decoding a reference
    // alone returns false.
    bool result;
  };
  // 70000 does not fit into 16 bits and is held at 0xFFFF. Plain truncation would give 70000 -
  // 65536 = 4464, an unrelated character.
  const char16_t ffff[] = {0xFFFF, 0};
  // Just the first ellipsis and the first quote of each direction are rewritten, which is why
  // later ones stay in the expected texts. This step follows decoding: "&#8230;" first becomes the
  // ellipsis and then three dots.
  const Case cases[] = {
      {u"&#65;", u"A", false},
      {u"&#65;&#66;", u"AB", false},
      {u"x&#66;", u"xB", false},
      {u"&#70000;", ffff, false},
      {u"a&#12b;c", u"a&#12b;c", false},  // dropped candidate: ordinary text
      {u"&#;", u"&#;", false},             // malformed: stops
      {u"&;", u"&;", false},
      {u"&#65;x&#;y&#66;", u"Ax&#;y&#66;", false},  // decoded references stay decoded
      {u"&#38;#65;", u"A", false},                  // a decoded "&" opens the next reference
      {u"&65;", u"&65;", false},                    // no number sign: malformed, not U+0005
      {u"&#0;tail", u"&#0;tail", false},            // would cut the text: malformed
      {u"&#99999999999;", u"&#99999999999;", false},
      {u"Wait\u2026 and\u2026", u"Wait... and\u2026", true},
      {u"It\u2019s \u2018x\u2019", u"It's 'x\u2019", true},
      {u"&#8230;", u"...", true},
      {u"no references", u"no references", false},
  };
  for (const Case& c : cases) {
    TELocalizedString s = TELocalizedString::FromWideText(c.input);
    EXPECT_EQ(s.DecodeCharacterReferences(), c.result) << std::string(s.GetText().CStr());
    EXPECT_EQ(LocalizedStringText(s), c.output);
  }
  TELocalizedString none;
  EXPECT_FALSE(none.DecodeCharacterReferences());
}

TEST(LocalizedStringReferences, CapacityShrinksByTheRemovedCharacters) {
  TELocalizedString s = TELocalizedString::FromWideText(u"&#65;&#66;!");
  // Two references of five characters and the "!" make 11. Decoding removes four characters from
  // each reference, and 11 - 8 = 3.
  ASSERT_EQ(s.GetCapacity(), 11);
  s.DecodeCharacterReferences();
  EXPECT_EQ(LocalizedStringText(s), u"AB!");
  EXPECT_EQ(s.GetCapacity(), 3);
}

// ---------------------------------------------------------------------------
// List

TEST(LocalizedStringList, SetItemStoresACopy) {
  TELocalizedStrings list;
  TELocalizedString mine = TELocalizedString::FromWideText(u"first");
  // Setting index 2 of an empty list raises the count to 3. A localized string is stored as a
  // copy, so the caller's object gains no reference and later changes to it do not reach the list.
  list.SetItem(2, &mine);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_NE(list.GetItem(2), &mine);
  EXPECT_EQ(mine.GetRefCount(), 1);
  mine.SetWideText(u"changed");
  EXPECT_EQ(LocalizedStringText(*list.GetString(2)), u"first");

  EXPECT_EQ(list.AddCopy(mine), 3);
  EXPECT_EQ(LocalizedStringText(*list.GetString(3)), u"changed");

  auto* other = new TEObject;
  // Any other object is stored as the same pointer, and GetString() returns null for it because it
  // is no localized string.
  list.SetItem(0, other);
  EXPECT_EQ(list.GetItem(0), other);
  EXPECT_EQ(list.GetString(0), nullptr);
  other->Release();
  EXPECT_EQ(list.GetClassId(), 0x40003Eu);
  EXPECT_TRUE(list.IsKindOf(0x40000A));
}

// ---------------------------------------------------------------------------
// Positional formatter

TEST(WideFormat, ConversionsAndPositions) {
  const TEString t("t");
  struct Case {
    const char16_t* format;
    std::vector<TEFormatArg> args;
    std::u16string expected;
  };
  // The argument's type decides how it is read: "%s" and "%S" both take wide, UTF-8 and TEString
  // texts. In "%2$*1$d" argument 1 is the width and argument 2 the value, so {3, 5} gives "  5".
  // "%n" is copied as text and writes through no argument.
  const Case cases[] = {
      {u"%d-%s", {7, u"x"}, u"7-x"},
      {u"%2$s %1$d %2$s", {7, u"x"}, u"x 7 x"},
      {u"%s|%S", {"caf\xC3\xA9", t}, u"caf\u00e9|t"},
      {u"%5d|%-5d|%05d|%+d", {1, 2, 3, 4}, u"    1|2    |00003|+4"},
      {u"%x %X %o %u %#x", {255, 255, 8, -1, 16}, u"ff FF 10 4294967295 0x10"},
      {u"%lld %I64d %hd %ld", {int64_t{-5000000000}, uint64_t{1}, 2, 3L}, u"-5000000000 1 2 3"},
      {u"%.3s|%-4s|%4s", {u"abcdef", u"ab", u"ab"}, u"abc|ab  |  ab"},
      {u"%*d|%-*d|%.*f", {4, 7, 3, 8, 2, 1.0}, u"   7|8  |1.00"},
      {u"%2$*1$d", {3, 5}, u"  5"},
      {u"%.2f %e %g %E", {2.5, 1.5, 0.25, 100.0}, u"2.50 1.500000e+00 0.25 1.000000E+02"},
      {u"%c%C", {static_cast<int>(u'\u03a9'), 'b'}, u"\u03a9b"},
      {u"100%%", {}, u"100%"},
      {u"%p", {nullptr}, u"0000000000000000"},
      {u"%s", {static_cast<const char16_t*>(nullptr)}, u"(null)"},
      // Conversions without a fitting argument are copied as written.
      {u"%d and %d", {1}, u"1 and %d"},
      {u"%3$d", {1, 2}, u"%3$d"},
      {u"%s", {5}, u"%s"},
      {u"%d", {u"text"}, u"%d"},
      {u"%f", {5}, u"%f"},
      {u"%*d", {u"w", 5}, u"%*d"},
      {u"%n%hn", {1, 2}, u"%n%hn"},
      {u"%k%y", {1, 2}, u"%k%y"},
      {u"end %", {}, u"end %"},
      {u"end %-5", {}, u"end %-5"},
  };
  for (const Case& c : cases) {
    const int32_t size = 4096;
    std::vector<char16_t> out(size);
    const int32_t n =
        FormatWideText(out.data(), size, c.format, c.args.data(), static_cast<int32_t>(c.args.size()));
    EXPECT_EQ(std::u16string(out.data(), static_cast<size_t>(n)), c.expected)
        << "format #" << (&c - cases);
  }
}

TEST(WideFormat, OutputAndFieldsAreBounded) {
  bool truncated = false;
  // A size of 8 holds seven characters and the terminator. With size 4 "abc" fits exactly, and the
  // flag has to be set back to false.
  EXPECT_EQ(Format(u"abcdefghij", {}, 8, &truncated), u"abcdefg");
  EXPECT_TRUE(truncated);
  EXPECT_EQ(Format(u"abc", {}, 4, &truncated), u"abc");
  EXPECT_FALSE(truncated);
  // Huge widths and precisions are cut to the field limit.
  EXPECT_EQ(Format(u"%999999999d", {1}).size(), static_cast<size_t>(kFormatFieldLimit));
  // A negative "*" width means left alignment with its magnitude. The magnitude of INT32_MIN does
  // not fit into int32_t, so a plain negation would overflow.
  EXPECT_EQ(Format(u"%*d", {INT32_MIN, 1}).size(), static_cast<size_t>(kFormatFieldLimit));
  // The limit applies to the digits after the point; "1." in front adds the two.
  EXPECT_EQ(Format(u"%.999999999f", {1.0}).size(), static_cast<size_t>(kFormatFieldLimit) + 2);
  EXPECT_EQ(Format(u"%.*s", {-1, u"abc"}), u"abc") << "a negative precision counts as none";
  EXPECT_EQ(Format(nullptr, {1}), u"");
  char16_t one[1] = {u'x'};
  // One element has room for just the terminator. With size 0 even that must not be written.
  EXPECT_EQ(FormatWideText(one, 1, u"abc", nullptr, 0), 0);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(FormatWideText(one, 0, u"abc", nullptr, 0), 0);
}

}  // namespace
