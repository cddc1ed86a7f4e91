/*
 * Pins down the behaviour of TEString and its free C-string helpers through gtest cases that need
 * no shared fixture. The tests watch the text, the capacity and the buffer pointer, because a
 * string with no buffer and an empty string that owns one give different results in several
 * operations. NoBuffer() and EmptyWithBuffer() build those two states for the rest of the cases.
 * Larger input sets sit in small case structs that a loop feeds through the method under test.
 * Within a test the steps often build on the string left by the step before, so reordering them
 * changes what is expected.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/Memory/EHeap.h"
#include "base/Text/EString.h"

// Readable failure messages for TEString values.
void PrintTo(const TEString& s, std::ostream* os) {
  // Streaming a null char pointer is undefined, so a string without a buffer needs its own branch.
  if (s.GetCharacters())
    *os << '"' << s.GetCharacters() << "\" (capacity " << s.GetCapacity() << ")";
  else
    *os << "<no buffer>";
}

namespace {

// A default-constructed string has a null GetCharacters() and capacity 0.
TEString NoBuffer() { return TEString(); }

// An empty string that does own a buffer.
TEString EmptyWithBuffer() {
  // The one-character text forces an allocation. Assigning "" then clears the text but keeps the
  // block, which leaves capacity 1 and length 0.
  TEString s("x");
  s.Assign("");
  return s;
}

// ---------------------------------------------------------------------------
// Storage and value semantics

TEST(StringStorageTest, SetCapacityKeepsCutsAndFrees) {
  // Capacity counts characters without the terminator, so capacity 3 still holds "abc".
  TEString s;
  s.SetCapacity(8);
  ASSERT_NE(s.GetCharacters(), nullptr);
  EXPECT_STREQ(s.CStr(), "") << "a fresh buffer must not expose uninitialised bytes";
  EXPECT_EQ(s.GetCapacity(), 8);

  s.Assign("abcdef");
  s.SetCapacity(10);
  EXPECT_STREQ(s.CStr(), "abcdef");
  // Shrinking below the length cuts the text: six characters at capacity 3 leave "abc".
  s.SetCapacity(3);
  EXPECT_STREQ(s.CStr(), "abc");
  EXPECT_EQ(s.GetCapacity(), 3);
  // A negative capacity is ignored, while zero below gives the buffer back and leaves a null
  // pointer.
  s.SetCapacity(-1);
  EXPECT_STREQ(s.CStr(), "abc");
  s.SetCapacity(0);
  EXPECT_EQ(s.GetCharacters(), nullptr);
  EXPECT_EQ(s.GetCapacity(), 0);
}

TEST(StringStorageTest, BufferComesFromTheThreadHeap) {
  TEString s("abc");
  // Blocks of the thread heap carry an owner header; a plain malloc block
  // would make this read overflow under AddressSanitizer.
  EXPECT_EQ(ThreadHeapOwner(s.GetCharacters()), GetThreadHeap());
}

// Copies get their own block, while moves hand the block over and leave the source without one.
TEST(StringStorageTest, CopyMoveAndConstruction) {
  TEString a("hello");
  TEString b(a);
  // Changing the copy must not show through in a, which would happen if both shared a block.
  b.AppendChar('!');
  EXPECT_STREQ(a.CStr(), "hello");
  EXPECT_STREQ(b.CStr(), "hello!");
  EXPECT_EQ(TEString(NoBuffer()).GetCharacters(), nullptr);

  // The address is noted before the moves, so the later checks can tell a handed-over block from a
  // fresh copy with equal text.
  const char* buffer = b.GetCharacters();
  TEString c(std::move(b));
  EXPECT_EQ(c.GetCharacters(), buffer);
  EXPECT_EQ(b.GetCharacters(), nullptr);  // NOLINT(bugprone-use-after-move)
  // The block that began in b has now passed through c into a, and the old block of a is replaced.
  a = std::move(c);
  EXPECT_EQ(a.GetCharacters(), buffer);
  EXPECT_EQ(c.GetCharacters(), nullptr);  // NOLINT(bugprone-use-after-move)

  // The reference makes this a copy assignment from the object to itself. Releasing the old text
  // before reading the source would lose "hello!".
  TEString& self = a;
  a = self;
  EXPECT_STREQ(a.CStr(), "hello!");

  EXPECT_STREQ(TEString(-42).CStr(), "-42");
  TEString n;
  // INT32_MIN has no positive counterpart in 32 bits, so a conversion that simply negates the
  // value would overflow here.
  n = INT32_MIN;
  EXPECT_STREQ(n.CStr(), "-2147483648");
  n = "text";
  EXPECT_STREQ(n.CStr(), "text");
}

// ---------------------------------------------------------------------------
// Assigning

TEST(StringAssignTest, EmptySourceKeepsBufferButAssignNZeroFrees) {
  // Assign with an empty or null source clears the text and keeps the block, while AssignN with
  // count 0 drops the block. Callers that test GetCharacters() for null see the difference.
  TEString s("abc");
  s.Assign("");
  ASSERT_NE(s.GetCharacters(), nullptr);
  EXPECT_EQ(s.GetCapacity(), 3);
  EXPECT_TRUE(s.IsEmpty());
  s.Assign("ab");
  s.Assign(nullptr);
  EXPECT_EQ(s.GetCapacity(), 3);
  EXPECT_TRUE(s.IsEmpty());

  s.Assign("abc");
  s.AssignN("xyz", 0);
  EXPECT_EQ(s.GetCharacters(), nullptr);
  EXPECT_EQ(s.GetCapacity(), 0);

  TEString none;
  // With no block to keep, an empty source does not allocate one.
  none.Assign("");
  EXPECT_EQ(none.GetCharacters(), nullptr);
}

// A block grows to exactly the length needed and is not shrunk by shorter text. "longer text" has
// 11 characters, so the capacity becomes 11 with nothing spare.
TEST(StringAssignTest, NoGrowthFactorAndBufferReuse) {
  TEString s("abcdef");
  EXPECT_EQ(s.GetCapacity(), 6);
  const char* buffer = s.GetCharacters();
  // Two characters fit in the capacity of 6, so the same block must be reused.
  s.Assign("xy");
  EXPECT_EQ(s.GetCharacters(), buffer);
  EXPECT_EQ(s.GetCapacity(), 6);
  s.Assign("longer text");
  EXPECT_EQ(s.GetCapacity(), 11);
  // AssignN stops after the count and ends the text there, even though the source goes on.
  s.AssignN("0123456789", 4);
  EXPECT_STREQ(s.CStr(), "0123");
}

TEST(StringAssignTest, AssignUpperOnlyChangesLetters) {
  TEString s("abcdef");
  s.AssignUpper("xy");
  EXPECT_STREQ(s.CStr(), "XY");
  EXPECT_EQ(s.GetCapacity(), 6);
  // '{' is the byte right after 'z', so it catches a range check that is one too wide. The byte
  // 0xE9 must pass through unchanged, as it lies outside a to z.
  s.AssignUpper("a1_z\xe9{");
  EXPECT_STREQ(s.CStr(), "A1_Z\xe9{");
}

// Here the source lies inside the block being overwritten, and the result fits without a new
// allocation. Source and target overlap, so the bytes must be moved in an order that reads them
// before they are replaced.
TEST(StringAssignTest, SourcesInsideTheOwnBuffer) {
  TEString s("hello world");
  s.Assign(s.CStr() + 6);
  EXPECT_STREQ(s.CStr(), "world");
  s.AssignUpper(s.CStr() + 1);
  EXPECT_STREQ(s.CStr(), "ORLD");
  // Starting from "ORLD", offset 1 and count 2 select "RL".
  s.AssignN(s.CStr() + 1, 2);
  EXPECT_STREQ(s.CStr(), "RL");
}

// ---------------------------------------------------------------------------
// Appending and building

TEST(StringAppendTest, AppendsGrowExactly) {
  TEString s;
  // Appending nothing must not allocate, whether the source lacks a buffer, is empty, is null or
  // has count 0. The calls chain because they return the string itself.
  s.Append(NoBuffer()).Append(EmptyWithBuffer()).AppendCString("").AppendCString(nullptr).AppendN("abc", 0);
  EXPECT_EQ(s.GetCharacters(), nullptr);

  // The pieces add 2 + 1 + 2 + 1 + 2 characters, so the capacity ends at exactly 8.
  s.AppendCString("ab").AppendChar('c').AppendN("defgh", 2).Append(TEString("!")).AppendInt(-7);
  EXPECT_STREQ(s.CStr(), "abcde!-7");
  EXPECT_EQ(s.GetCapacity(), 8);
}

// The capacity is exact, so each append here has to grow the block that its source points into.
// The old block must stay readable until the source has been copied.
TEST(StringAppendTest, AppendingItselfSurvivesReallocation) {
  TEString s("abc");
  s.Append(s);
  EXPECT_STREQ(s.CStr(), "abcabc");
  // Offset 3 of "abcabc" is the second "abc", which takes the text from 6 to 9 characters.
  s.AppendCString(s.CStr() + 3);
  EXPECT_STREQ(s.CStr(), "abcabcabc");
}

// Prepending moves the existing text to the right, so a source inside the own buffer would shift
// along with it unless it is dealt with first.
TEST(StringAppendTest, PrependPlacesTextInFront) {
  TEString s;
  s.Prepend("abc");
  EXPECT_STREQ(s.CStr(), "abc");
  EXPECT_EQ(s.GetCapacity(), 3);
  s.Prepend("").Prepend(nullptr);
  EXPECT_STREQ(s.CStr(), "abc");
  s.Prepend("12");
  EXPECT_STREQ(s.CStr(), "12abc");
  // Offset 2 of "12abc" is "abc", and the result must be "abc12abc" although the source is part of
  // the text being moved.
  s.Prepend(s.CStr() + 2);
  EXPECT_STREQ(s.CStr(), "abc12abc");

  // The owned block has room for one character, so this prepends into a buffer that exists but
  // holds no text.
  TEString empty = EmptyWithBuffer();
  empty.Prepend("x");
  EXPECT_STREQ(empty.CStr(), "x");
}

// One conversion: the value, the number of significant digits asked for, and the text expected
// after the "v=" prefix.
struct FloatCase {
  double value;
  int32_t digits;
  const char* text;
};

// The notation is chosen from the value before rounding. 99999.9 has 5 integer digits, which fit
// in 5, so it stays in fixed form and rounds to "100000". 999999 has 6, so it takes the exponent
// form and rounds to "1.e+006". Trailing zeros are dropped, exponents have three digits, and a
// request for 20 digits yields at most 17.
TEST(StringAppendTest, AppendFloatUsesTheGcvtForm) {
  const double inf = std::numeric_limits<double>::infinity();
  const FloatCase cases[] = {
      {1.0, 5, "1."},  // integral values keep the point
      {-314150.0, 12, "-314150."},
      {0.5, 5, "0.5"},
      {0.0, 5, "0."},
      {123.456, 5, "123.46"},
      {12345.0, 5, "12345"},  // no decimals left: no point
      {123456.0, 5, "1.2346e+005"},
      {123456.0, 1, "1e+005"},
      {0.05, 5, "5.e-002"},  // exponent form below 0.1
      {-3.1415e-5, 7, "-3.1415e-005"},
      {1e300, 3, "1.e+300"},
      {2.5e-300, 2, "2.5e-300"},
      {2.5, 1, "3"},  // half-up on the decimal digits
      {0.125, 2, "0.13"},
      {9.99, 2, "10."},  // rounding carries into a new digit
      {99999.9, 5, "100000"},
      {999999.0, 5, "1.e+006"},
      {0.1, 20, "0.10000000000000001"},
      {7.0, 0, "7"},  // digits below 1 count as 1
      {inf, 5, "1.#INF"},
      {-inf, 5, "-1.#INF"},
  };
  for (const FloatCase& c : cases) {
    // Starting with some text shows that the number is added behind it and does not replace it.
    TEString s("v=");
    s.AppendFloat(c.value, c.digits);
    EXPECT_EQ(std::string(s.CStr()), std::string("v=") + c.text)
        << c.value << " with " << c.digits << " digits";
  }
  // NaN is appended to a string without a buffer, so this also covers the first allocation.
  TEString nan;
  nan.AppendFloat(std::numeric_limits<double>::quiet_NaN(), 5);
  EXPECT_STREQ(nan.CStr(), "1.#QNAN");
}

TEST(StringFormatTest, FormatsAndBoundsTheOutput) {
  TEString s;
  // 1.25 is an exact tie in binary, and the C library rounds it to the even digit, giving "1.2".
  // AppendFloat rounds such ties up, as its 0.125 case shows.
  s.Format("%s-%d-%.1f", "a", 12, 1.25);
  EXPECT_STREQ(s.CStr(), "a-12-1.2");

  // Text of exactly kFormatLimit characters is kept whole at 4096. Anything longer is cut to 4095,
  // one less, so the 5000 characters below lose 905.
  const std::string exact(TEString::kFormatLimit, 'x');
  s.Format("%s", exact.c_str());
  EXPECT_EQ(s.Length(), 4096);

  const std::string large(5000, 'y');
  s.Format("%s", large.c_str());
  EXPECT_EQ(s.Length(), 4095);
  EXPECT_EQ(std::string(s.CStr()), large.substr(0, 4095));

  // 4095 characters lie under the limit and must come through uncut.
  s.Format("%s", (large.substr(0, 4095)).c_str());
  EXPECT_EQ(s.Length(), 4095);

  // An empty result leaves no buffer, unlike Assign(""), which keeps it.
  s.Format("%s", "");
  EXPECT_EQ(s.GetCharacters(), nullptr);
}

// ---------------------------------------------------------------------------
// New strings

TEST(StringConcatTest, ConcatenatesWithoutTouchingOperands) {
  const TEString ab("ab");
  TEString joined = ab.Concat("cd");
  EXPECT_STREQ(joined.CStr(), "abcd");
  EXPECT_EQ(joined.GetCapacity(), 4);
  EXPECT_STREQ(ab.CStr(), "ab");

  EXPECT_STREQ(ab.Concat(nullptr).CStr(), "ab");
  EXPECT_STREQ(ab.ConcatString(TEString("!")).CStr(), "ab!");
  // The same object serves as both operands, and 2 + 2 characters give capacity 4.
  EXPECT_EQ(ab.ConcatString(ab).GetCapacity(), 4);
  EXPECT_STREQ(ConcatCString("x", ab).CStr(), "xab");
  EXPECT_STREQ(ConcatCString(nullptr, ab).CStr(), "ab");
  EXPECT_STREQ(ConcatInt(ab, -5).CStr(), "ab-5");
  EXPECT_STREQ(ConcatInt(NoBuffer(), 0).CStr(), "0");
  // Joining nothing to nothing does not allocate.
  EXPECT_EQ(NoBuffer().Concat("").GetCharacters(), nullptr);
}

// One call of Mid(start, count) on the source text.
struct MidCase {
  const char* source;
  int32_t start;
  int32_t count;
  const char* expected;  // null: empty without a buffer
};

// A count that runs past the end is clipped, so start 3 with count 10 yields "lo". A negative
// start or count is refused rather than clamped, and a start at the terminator yields a string
// without a buffer.
TEST(StringConcatTest, MidAndFrom) {
  const MidCase cases[] = {
      {"hello", 1, 3, "ell"},    {"hello", 3, 10, "lo"},   {"hello", 0, 5, "hello"},
      {"hello", 9, 1, nullptr},  {"hello", 5, 1, nullptr}, {"hello", -1, 2, nullptr},
      {"hello", 1, -1, nullptr}, {"hello", 2, 0, nullptr}, {"", 0, 1, nullptr},
  };
  for (const MidCase& c : cases) {
    TEString mid = TEString(c.source).Mid(c.start, c.count);
    if (c.expected)
      EXPECT_STREQ(mid.CStr(), c.expected) << c.source << " " << c.start << " " << c.count;
    else
      EXPECT_EQ(mid.GetCharacters(), nullptr) << c.source << " " << c.start << " " << c.count;
  }
  const TEString hello("hello");
  // From(2) takes the rest of the text, and From(5) already stands on the terminator of "hello".
  EXPECT_STREQ(hello.From(2).CStr(), "llo");
  EXPECT_EQ(hello.From(5).GetCharacters(), nullptr);
  EXPECT_EQ(hello.From(-1).GetCharacters(), nullptr);
}

// ---------------------------------------------------------------------------
// Searching

TEST(StringSearchTest, FindLastFindsOverlappingOccurrences) {
  // In four characters "aa" can start no later than 4 - 2 = 2. A needle longer than the text has
  // no valid start and must give -1 rather than a negative offset.
  const TEString s("aaaa");
  EXPECT_EQ(s.FindLast("aa"), 2);
  EXPECT_EQ(s.FindLast("aaaa"), 0);
  EXPECT_EQ(s.FindLast("aaaaa"), -1);
  EXPECT_EQ(TEString("abcabc").FindLast("bc"), 4);
  EXPECT_EQ(s.FindLast("b"), -1);
  // Null and empty needles count as not found, so callers need no check of their own before the
  // search.
  EXPECT_EQ(s.FindLast(nullptr), -1);
  EXPECT_EQ(s.FindLast(""), -1);
  EXPECT_EQ(NoBuffer().FindLast("a"), -1);
}

TEST(StringSearchTest, FindNoCaseAndFindChar) {
  // "Data" fills 0 to 3 and the separator 4, which puts "Packs" at 5 and ".RPK" at 15.
  const TEString s("Data\\Packs\\Main.RPK");
  EXPECT_EQ(s.FindNoCase("packs"), 5);
  EXPECT_EQ(s.FindNoCase(".rpk"), 15);
  // The first three characters match up to the end of the text, and the search must stop at the
  // terminator.
  EXPECT_EQ(s.FindNoCase("rpkx"), -1);
  EXPECT_EQ(s.FindNoCase(""), -1);
  EXPECT_EQ(s.FindNoCase(nullptr), -1);
  EXPECT_EQ(EmptyWithBuffer().FindNoCase("a"), -1);

  // The first argument is the start index, and it is included in the search: '.' stands at 1 and
  // 3, so starting at 2 finds 3.
  const TEString t("a.b.c");
  EXPECT_EQ(t.FindChar(0, '.'), 1);
  EXPECT_EQ(t.FindChar(2, '.'), 3);
  EXPECT_EQ(t.FindChar(4, '.'), -1);
  EXPECT_EQ(t.FindChar(0, 0), 5);  // the terminator
  // Index 5 is the terminator, a valid start, but the 'c' at 4 already lies behind it.
  EXPECT_EQ(t.FindChar(5, 'c'), -1);
  EXPECT_EQ(t.FindChar(-1, 'a'), -1);
  EXPECT_EQ(NoBuffer().FindChar(0, 0), -1);
}

// One text and affix pair, checked at both ends. The two flags also serve as the expected return
// values of RemoveSuffix and RemovePrefix.
struct SuffixCase {
  const char* text;
  const char* affix;
  bool endsWith;
  const char* afterRemoveSuffix;
  bool startsWith;
  const char* afterRemovePrefix;
};

// Matching is case-sensitive and one occurrence is removed per call, so "abab" keeps one "ab". An
// empty affix matches and changes nothing.
TEST(StringSearchTest, SuffixesAndPrefixes) {
  const SuffixCase cases[] = {
      {"file.txt", ".txt", true, "file", false, "file.txt"},
      {"file.txt", "", true, "file.txt", true, "file.txt"},
      {"abab", "ab", true, "ab", true, "ab"},
      {"ab", "abc", false, "ab", false, "ab"},
      {"ab", "AB", false, "ab", false, "ab"},
      {"xab", "x", false, "xab", true, "ab"},
  };
  for (const SuffixCase& c : cases) {
    TEString s(c.text);
    EXPECT_EQ(s.EndsWith(c.affix), c.endsWith) << c.text << " / " << c.affix;
    EXPECT_EQ(s.RemoveSuffix(c.affix), c.endsWith) << c.text << " / " << c.affix;
    EXPECT_STREQ(s.CStr(), c.afterRemoveSuffix);
    // The prefix half needs a fresh string, because s may have lost its suffix by now.
    TEString t(c.text);
    EXPECT_EQ(t.RemovePrefix(c.affix), c.startsWith) << c.text << " / " << c.affix;
    EXPECT_STREQ(t.CStr(), c.afterRemovePrefix);
  }
  // Without a buffer the two ends differ: the empty suffix matches, while the empty prefix is
  // refused.
  TEString none;
  EXPECT_TRUE(none.EndsWith(""));
  EXPECT_TRUE(none.RemoveSuffix(""));
  EXPECT_FALSE(none.EndsWith("a"));
  EXPECT_FALSE(none.RemovePrefix(""));
  EXPECT_FALSE(TEString("a").EndsWith(nullptr));
  EXPECT_FALSE(TEString("a").RemovePrefix(nullptr));
}

struct ShapeCase {
  const char* text;  // null: a string without a buffer
  char last;
  bool blank;
  int32_t words;
};

// IsBlank accepts the usual whitespace, but WordCount splits at ' ' alone. In " \t\r\n\v\f" the
// five characters after the space therefore form one word, although the string counts as blank.
TEST(StringSearchTest, LastCharBlanksAndWords) {
  const ShapeCase cases[] = {
      {nullptr, 0, true, 0},          {"", 0, true, 0},
      {" \t\r\n\v\f", '\f', true, 1},  // only ' ' separates words
      {"a", 'a', false, 1},           {"   two    words  ", ' ', false, 2},
      {"tab\tjoined", 'd', false, 1}, {"x y z", 'z', false, 3},
  };
  for (const ShapeCase& c : cases) {
    // The null row is turned into a string without a buffer, so the C-string constructor is not
    // given a null.
    TEString s = c.text ? TEString(c.text) : NoBuffer();
    EXPECT_EQ(s.LastChar(), c.last) << (c.text ? c.text : "<none>");
    EXPECT_EQ(s.IsBlank(), c.blank) << (c.text ? c.text : "<none>");
    EXPECT_EQ(s.WordCount(), c.words) << (c.text ? c.text : "<none>");
  }
}

// ---------------------------------------------------------------------------
// Editing

TEST(StringEditTest, ReplaceFirstOrLast) {
  // The third argument picks the last match instead of the first. At most one occurrence is
  // replaced per call, and the replacement may be longer or shorter than what it replaces.
  TEString s("a-b-c");
  EXPECT_TRUE(s.ReplaceFirst("-", "+"));
  EXPECT_STREQ(s.CStr(), "a+b-c");
  s = "a-b-c";
  EXPECT_TRUE(s.ReplaceFirst("-", "=>", true));
  EXPECT_STREQ(s.CStr(), "a-b=>c");
  s = "aaa";
  EXPECT_TRUE(s.ReplaceFirst("aa", "b", true));  // the last, overlapping occurrence
  EXPECT_STREQ(s.CStr(), "ab");
  s = "abc";
  // A null replacement acts like an empty one, so the match is deleted.
  EXPECT_TRUE(s.ReplaceFirst("b", nullptr));
  EXPECT_STREQ(s.CStr(), "ac");
  EXPECT_TRUE(s.ReplaceFirst("ac", ""));
  EXPECT_TRUE(s.IsEmpty());

  // A failed call returns false and leaves the text as it was, which the check after this group
  // confirms.
  s = "abc";
  EXPECT_FALSE(s.ReplaceFirst("x", "y"));
  EXPECT_FALSE(s.ReplaceFirst("", "y"));
  EXPECT_FALSE(s.ReplaceFirst(nullptr, "y"));
  EXPECT_FALSE(NoBuffer().ReplaceFirst("a", "b"));
  EXPECT_STREQ(s.CStr(), "abc");
  // The replacement "abc" is read from the string being edited, so it must survive the rebuild:
  // "a" + "abc" + "c" gives "aabcc".
  EXPECT_TRUE(s.ReplaceFirst("b", s.CStr()));  // replacement from the own buffer
  EXPECT_STREQ(s.CStr(), "aabcc");
}

TEST(StringEditTest, EraseAndTruncateStayInside) {
  TEString s("abcdef");
  s.Erase(1, 2);
  EXPECT_STREQ(s.CStr(), "adef");
  // Offset 2 plus count 2 reaches exactly the end of "adef", the largest range still accepted.
  s.Erase(2, 2);
  EXPECT_STREQ(s.CStr(), "ad");
  // A range that does not fit is refused as a whole and not clipped, so {0, 3} removes nothing
  // from two characters. {1, INT32_MAX} would wrap to a negative number if offset and count were
  // simply added.
  for (auto [offset, count] : {std::pair{-1, 1}, {0, 3}, {3, 0}, {1, -1}, {2, 1}, {1, INT32_MAX}}) {
    s.Erase(offset, count);
    EXPECT_STREQ(s.CStr(), "ad") << offset << "," << count;
  }
  NoBuffer().Erase(0, 1);

  s = "abcdef";
  // The return value is the length after the call. A limit above the length or below zero leaves
  // the six characters alone.
  EXPECT_EQ(s.Truncate(10), 6);
  EXPECT_EQ(s.Truncate(-1), 6);
  EXPECT_STREQ(s.CStr(), "abcdef");
  EXPECT_EQ(s.Truncate(2), 2);
  EXPECT_STREQ(s.CStr(), "ab");
  EXPECT_EQ(NoBuffer().Truncate(0), 0);
}

TEST(StringEditTest, Trim) {
  // Spaces, tabs and line ends are removed at the outside, and the space between x and y stays.
  TEString s(" \t x y \r\n");
  s.TrimLeft();
  EXPECT_STREQ(s.CStr(), "x y \r\n");
  s.TrimRight();
  EXPECT_STREQ(s.CStr(), "x y");
  // With nothing but blanks, the walk from the right must stop at the start of the buffer.
  s = "  ";
  s.TrimRight();
  EXPECT_TRUE(s.IsEmpty());
  s = "  ";
  s.TrimLeft();
  EXPECT_TRUE(s.IsEmpty());
  TEString none;
  none.TrimLeft();
  none.TrimRight();
  EXPECT_EQ(none.GetCharacters(), nullptr);
}

// ---------------------------------------------------------------------------
// Comparing and converting

TEST(StringCompareTest, CompareTreatsMissingBuffersSpecially) {
  // Compare gives -1 in both orders when just one side lacks a buffer and the other has text, so
  // its result cannot drive a sort. A missing buffer and an empty text still compare equal.
  const TEString none;
  const TEString empty = EmptyWithBuffer();
  const TEString a("a");
  EXPECT_EQ(TEString::Compare(none, empty), 0);
  EXPECT_EQ(TEString::Compare(none, none), 0);
  EXPECT_EQ(TEString::Compare(none, a), -1);
  EXPECT_EQ(TEString::Compare(a, none), -1);
  EXPECT_EQ(TEString::Compare(a, empty), 1);
  EXPECT_EQ(TEString::Compare(a, TEString("b")), -1);
  EXPECT_EQ(TEString::Compare(TEString("\xe9"), a), 1);  // bytes compare unsigned
  EXPECT_EQ(TEString::Compare(a, TEString("a")), 0);

  // CompareCString is stricter than Compare: a missing buffer differs even from "".
  EXPECT_EQ(TEString::CompareCString(none, ""), -1);
  EXPECT_EQ(TEString::CompareCString(a, nullptr), -1);
  EXPECT_EQ(TEString::CompareCString(a, "a"), 0);
  // 'a' is 0x61 and compares below 0x80. With signed bytes 0x80 would be -128 and the order would
  // flip.
  EXPECT_EQ(TEString::CompareCString(a, "\x80"), -1);
  EXPECT_EQ(TEString::CompareCString(TEString("b"), "a"), 1);

  EXPECT_TRUE(a.IsEqual("a"));
  EXPECT_FALSE(a.IsEqual("A"));
  EXPECT_FALSE(a.IsEqual(nullptr));
  EXPECT_FALSE(none.IsEqual(""));
  EXPECT_TRUE(empty.IsEqual(""));

  // The operators order by text alone.
  EXPECT_TRUE(none == empty);
  EXPECT_TRUE(a == "a");
  // The operators give opposite answers when the sides are swapped, which ordered containers and
  // sorting rely on and Compare does not offer for missing buffers.
  EXPECT_TRUE(none < a);
  EXPECT_FALSE(a < none);
}

// One text with the expected result code. The value matters just for S_OK, since a failure leaves
// the output alone.
struct IntCase {
  const char* text;
  HRESULT result;
  int32_t value;
};

// Leading whitespace and a sign are accepted, while a single trailing character fails the whole
// text. Out-of-range numbers still succeed and are clamped: 2147483648 gives INT32_MAX, where
// plain narrowing from 64 bits would give INT32_MIN.
TEST(StringConvertTest, ToIntAndParseInt) {
  const IntCase cases[] = {
      {" 42", S_OK, 42},
      {"-17", S_OK, -17},
      {"+5", S_OK, 5},
      {"\t\n7", S_OK, 7},
      {"0", S_OK, 0},
      {"42x", E_FAIL, 0},
      {"42 ", E_FAIL, 0},
      {"", E_FAIL, 0},
      {" ", E_FAIL, 0},
      {"-", E_FAIL, 0},
      {"0x10", E_FAIL, 0},
      {"1.5", E_FAIL, 0},
      {"2147483647", S_OK, INT32_MAX},
      {"2147483648", S_OK, INT32_MAX},  // clamped as the 32-bit C library does
      {"-99999999999999999999", S_OK, INT32_MIN},
  };
  for (const IntCase& c : cases) {
    // 1234 is a marker that no row expects as a value, so a failed call that writes its output
    // shows up.
    int32_t value = 1234;
    EXPECT_EQ(TEString(c.text).ToInt(&value), c.result) << '"' << c.text << '"';
    EXPECT_EQ(value, c.result == S_OK ? c.value : 1234) << '"' << c.text << '"';
    int32_t parsed = 1234;
    EXPECT_EQ(ParseInt(c.text, &parsed), c.result) << '"' << c.text << '"';
    EXPECT_EQ(parsed, value);
  }
  int32_t value = 9;
  EXPECT_EQ(ParseInt(nullptr, &value), E_FAIL);
  EXPECT_EQ(NoBuffer().ToInt(&value), E_FAIL);
  EXPECT_EQ(value, 9);
}

// The C library's own float parsing would also take "inf", "nan" and hexadecimal numbers, so these
// rows show that they are turned down. The accepted values are exact in binary, which allows a
// plain equality check.
TEST(StringConvertTest, ToFloatReadsWholeDecimalNumbers) {
  struct {
    const char* text;
    HRESULT result;
    float value;
  } const cases[] = {
      {"1.5", S_OK, 1.5f}, {" -2.25", S_OK, -2.25f}, {"1e3", S_OK, 1000.0f}, {".5", S_OK, 0.5f},
      {"1.5 ", E_FAIL, 0}, {"1.5f", E_FAIL, 0},      {"", E_FAIL, 0},        {"inf", E_FAIL, 0},
      {"nan", E_FAIL, 0},  {"0x1p3", E_FAIL, 0},     {"e", E_FAIL, 0},
  };
  for (const auto& c : cases) {
    // The preset 7 must still be there after a failure.
    float value = 7.0f;
    EXPECT_EQ(TEString(c.text).ToFloat(&value), c.result) << '"' << c.text << '"';
    EXPECT_EQ(value, c.result == S_OK ? c.value : 7.0f) << '"' << c.text << '"';
  }
}

// ---------------------------------------------------------------------------
// Free C-string functions

TEST(CStringFunctionsTest, CompareCStrings) {
  // Two nulls are equal, but a single null gives 1 on either side, so the sign says nothing about
  // order in that case.
  EXPECT_EQ(CompareCStrings(nullptr, nullptr), 0);
  EXPECT_EQ(CompareCStrings(nullptr, "a"), 1);
  EXPECT_EQ(CompareCStrings("a", nullptr), 1);
  EXPECT_EQ(CompareCStrings("a", "b"), -1);
  EXPECT_EQ(CompareCStrings("b", "a"), 1);
  EXPECT_EQ(CompareCStrings("ab", "ab"), 0);
  EXPECT_EQ(CompareCStrings("\xff", "a"), 1);
}

TEST(CStringFunctionsTest, HashStringDjb2TakesSignedBytes) {
  // Null and empty text both return the start value 5381. After that each byte does h = h * 33 +
  // byte, so "a" gives 177573 + 97 = 177670.
  EXPECT_EQ(HashStringDjb2(nullptr), 5381u);
  EXPECT_EQ(HashStringDjb2(""), 5381u);
  EXPECT_EQ(HashStringDjb2("a"), 5381u * 33u + 97u);
  // 0xE9 counts as the signed value -23, not as 233, which gives 177573 - 23 = 177550.
  EXPECT_EQ(HashStringDjb2("\xe9"), 5381u * 33u - 23u);
  EXPECT_EQ(HashStringDjb2("ab"), (5381u * 33u + 97u) * 33u + 98u);
  // Long texts wrap in 32 bits.
  uint32_t h = 5381;
  const std::string text(100, 'z');
  for (char c : text) h = h * 33u + static_cast<uint32_t>(c);
  EXPECT_EQ(HashStringDjb2(text.c_str()), h);
  // Every length, so each byte position of the four-byte steps and the tail
  // meets high (negative) bytes.
  const std::string mixed = "\x80\xffz\x01\xe9" "A\x7f\xc3\x90q\xfe";
  for (size_t n = 0; n <= mixed.size(); ++n) {
    uint32_t expected = 5381;
    // The cast to int8_t fixes the sign of high bytes, since plain char is unsigned on some
    // platforms.
    for (size_t i = 0; i < n; ++i) expected = expected * 33u + static_cast<uint32_t>(static_cast<int8_t>(mixed[i]));
    EXPECT_EQ(HashStringDjb2(mixed.substr(0, n).c_str()), expected) << n;
  }
}

// The result is the index of the dot of the first match, ignoring case, so "a.RzX.rzx" gives 1 and
// not 5.
TEST(CStringFunctionsTest, FindRZXExtension) {
  EXPECT_EQ(FindRZXExtension("pack.rzx"), 4);
  EXPECT_EQ(FindRZXExtension("a.RzX.rzx"), 1);
  EXPECT_EQ(FindRZXExtension("pack.rzf"), -1);
  EXPECT_EQ(FindRZXExtension(".rz"), -1);
  EXPECT_EQ(FindRZXExtension(nullptr), -1);
}

TEST(CStringFunctionsTest, ParseBracketName) {
  // The name runs from an opening bracket in the very first position to the first closing one, and
  // whatever follows is ignored.
  TEString name("old");
  EXPECT_EQ(ParseBracketName(name, "[LIB]TX\\1"), S_OK);
  EXPECT_STREQ(name.CStr(), "LIB");
  EXPECT_EQ(ParseBracketName(name, "[A]]"), S_OK);
  EXPECT_STREQ(name.CStr(), "A");
  // A failed parse must leave the earlier name in place, which is why "A" is expected after each
  // of these.
  for (const char* bad : {"LIB]", "", "[LIB", " [LIB]"}) {
    EXPECT_EQ(ParseBracketName(name, bad), E_FAIL) << bad;
    EXPECT_STREQ(name.CStr(), "A");
  }
  EXPECT_EQ(ParseBracketName(name, nullptr), E_FAIL);
  // Empty brackets are a success, and the old name is replaced by a string without a buffer.
  EXPECT_EQ(ParseBracketName(name, "[]TX\\5"), S_OK);
  EXPECT_EQ(name.GetCharacters(), nullptr);
}

}  // namespace
