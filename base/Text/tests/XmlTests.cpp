/*
 * Checks the XML reader from in-memory text up to files on a mapped drive. The XmlTest fixture
 * puts the process-wide parser switches into a known state and restores them afterwards, and
 * XmlFileTest adds a temporary folder that stands in for drive C:. Most tests parse a short text,
 * look at the code, line and column in XmlReadResult, and then walk the tree through XmlTreeNode
 * handles. Warnings still deliver a tree while errors deliver an empty node, a split that many
 * expectations rest on. Further tests cover very deep and very wide input, the lifetime of handles
 * and the guessing of the encoding.
 */
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/Text/EXml.h"
#include "platform/Path.h"

namespace {

// Keeps the process-wide character table and UTF-16 switch as they were.
class XmlTest : public ::testing::Test {
 protected:
  // The old settings are read before they are changed. Both switches start on, so a test that
  // needs another mode sets it itself.
  void SetUp() override {
    savedUtf8_ = IsXmlUtf8();
    savedUtf16_ = IsXmlUtf16Detection();
    SetXmlUtf8(true);
    SetXmlUtf16Detection(true);
  }
  // The switches outlive the test, so leaving them changed would alter the results of tests that
  // run later in the process.
  void TearDown() override {
    SetXmlUtf8(savedUtf8_);
    SetXmlUtf16Detection(savedUtf16_);
  }

  // Parses from a heap copy of exactly the text and its terminator, so that a
  // read past the end shows under AddressSanitizer.
  XmlTreeNode Parse(const std::string& text, XmlReadResult* result, const char* firstTag = kXmlFirstTag) {
    // The copy is destroyed when this method returns, so the tree must hold its own text and not
    // point into the input.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    return ParseXmlText(copy.data(), result, firstTag);
  }

 private:
  bool savedUtf8_ = true;
  bool savedUtf16_ = true;
};

// A small sheet that mixes what the reader has to cope with: two declarations before the root,
// names with and without the "ss:" prefix, a lower-case row, a comment and an entity.
const char kSpreadsheet[] =
    "<?xml version=\"1.0\"?>\n"
    "<?mso-application progid=\"Excel.Sheet\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    " <!-- exported -->\n"
    " <ss:Worksheet ss:Name=\"Sheet1\">\n"
    "  <Table ss:ExpandedColumnCount=\"4\">\n"
    "   <Row><Cell><Data ss:Type=\"String\">CONFIG</Data></Cell></Row>\n"
    "   <Row><Cell ss:Index=\"2\"><Data ss:Type=\"String\">SCENE ID</Data></Cell>"
    "<Cell><ss:Data>TEXT ID</ss:Data></Cell></Row>\n"
    "   <row><Cell><Data>Fish &amp; chips</Data></Cell></row>\n"
    "  </Table>\n"
    " </ss:Worksheet>\n"
    "</Workbook>\n";

TEST(XmlErrorText, GivesTheTextOfEveryCode) {
  EXPECT_STREQ(XmlErrorText(kXmlErrorNone), "No error");
  EXPECT_STREQ(XmlErrorText(kXmlWarningMissingEndTag), "Warning: Unmatched end tag");
  EXPECT_STREQ(XmlErrorText(kXmlErrorUnmatchedEndTag), "Error: Unmatched end tag");
  EXPECT_STREQ(XmlErrorText(kXmlErrorFileNotFound), "Error: File not found");
  EXPECT_STREQ(XmlErrorText(kXmlErrorFirstTagNotFound), "Error: First Tag not found");
  EXPECT_STREQ(XmlErrorText(kXmlErrorCharacterConversion),
               "Error: unable to convert between UNICODE and MultiByte chars");
  EXPECT_STREQ(XmlErrorText(kXmlErrorBase64BufferTooSmall), "Error: Base64 decode output buffer is too small");
  // The set drops duplicates, so 22 entries prove that codes 0 to 21 have 22 different texts.
  std::set<std::string> texts;
  for (int32_t code = 0; code <= 21; ++code) texts.insert(XmlErrorText(code));
  EXPECT_EQ(texts.size(), 22u);
  EXPECT_EQ(texts.count("Unknown"), 0u);
  // The first code past the end and a negative one must both fall back to "Unknown" and not index
  // outside the table.
  EXPECT_STREQ(XmlErrorText(22), "Unknown");
  EXPECT_STREQ(XmlErrorText(-1), "Unknown");
}

// The two declarations enclose the Workbook element, so the search for the first tag has to go
// through them to reach it.
TEST_F(XmlTest, FindsTheWorkbookInsideTheDeclarations) {
  XmlReadResult result;
  XmlTreeNode book = Parse(kSpreadsheet, &result);
  ASSERT_EQ(result.error, kXmlErrorNone) << XmlErrorText(result.error);
  // On success the line stays 0, as the position is meaningful just for a warning or an error.
  EXPECT_EQ(result.line, 0);
  ASSERT_STREQ(book.Name(), "Workbook");
  // Only the returned handle keeps it: the declarations around it are gone.
  EXPECT_EQ(book.ReferenceCount(), 1);
  ASSERT_EQ(book.AttributeCount(), 2);
  EXPECT_STREQ(book.AttributeAt(1).name, "xmlns:ss");
  // A comment is stored as a verbatim section and does not count as a child or a text.
  EXPECT_EQ(book.VerbatimCount(), 1);
  EXPECT_STREQ(book.VerbatimAt(0).value, " exported ");

  // The prefix is part of the name: the search ignores case but would not find this element as
  // "Worksheet" alone.
  XmlTreeNode sheet = book.NthChildByName("SS:WORKSHEET", 0);
  XmlTreeNode table = sheet.NextChildByName("table");
  EXPECT_EQ(table.CountChildrenNamed("Row"), 3);  // names compare ignoring case
  XmlTreeNode header = table.NthChildByName("Row", 1);
  ASSERT_EQ(header.ChildCount(), 2);
  XmlTreeNode cell = header.ChildAt(0);
  EXPECT_STREQ(cell.AttributeAt(0).name, "ss:Index");
  EXPECT_STREQ(cell.AttributeAt(0).value, "2");
  EXPECT_STREQ(cell.NextChildByName("Data").FirstText(), "SCENE ID");
  EXPECT_STREQ(header.ChildAt(1).NextChildByName("ss:Data").FirstText(), "TEXT ID");
  EXPECT_STREQ(table.NthChildByName("row", 2).ChildAt(0).ChildAt(0).FirstText(), "Fish & chips");
  // An index past the last match or below zero gives an empty node, so lookups can be chained
  // without a check at every step.
  EXPECT_TRUE(table.NthChildByName("Row", 3).IsEmpty());
  EXPECT_TRUE(table.NthChildByName("Row", -1).IsEmpty());

  // The position is both input and output. A hit moves it just past the child found, and the
  // failing fourth call leaves it at 3.
  int32_t position = 0;
  int32_t found = 0;
  while (!table.NextChildByName("ROW", &position).IsEmpty()) ++found;
  EXPECT_EQ(found, 3);
  EXPECT_EQ(position, 3);  // left after the last one found
}

TEST_F(XmlTest, DeclarationsEncloseWhatFollowsThem) {
  XmlReadResult result;
  // A null first tag asks for the root itself and not for a named element.
  XmlTreeNode root = Parse("<?xml version=\"1.0\" encoding='UTF-8'?><a/><b/>", &result, nullptr);
  ASSERT_EQ(result.error, kXmlErrorNone);
  // The declaration replaced the nameless root; its closing "?" adds nothing.
  EXPECT_STREQ(root.Name(), "xml");
  EXPECT_TRUE(root.IsDeclaration());
  ASSERT_EQ(root.AttributeCount(), 2);
  EXPECT_STREQ(root.AttributeAt(0).value, "1.0");
  EXPECT_STREQ(root.AttributeAt(1).value, "UTF-8");
  EXPECT_EQ(root.ChildCount(), 2);
  // Unquoted values lose a final "?" too.
  XmlTreeNode bare = Parse("<?pi v=1.0?>", &result, nullptr);
  EXPECT_STREQ(bare.AttributeAt(0).value, "1.0");
  EXPECT_EQ(bare.AttributeCount(), 1);
}

// Text that ends with open elements is a warning, so the tree stays usable. The last line has 12
// characters, which puts the reported column at 13.
TEST_F(XmlTest, UnclosedElementWarnsAndKeepsTheTree) {
  XmlReadResult result;
  XmlTreeNode book = Parse("<Workbook>\n <Row>first\n <Row>second", &result);
  EXPECT_EQ(result.error, kXmlWarningMissingEndTag);
  EXPECT_EQ(result.line, 3);
  EXPECT_EQ(result.column, 13);  // at the end of the text
  ASSERT_STREQ(book.Name(), "Workbook");
  // The first Row was not closed, so the second one is its child and not its sibling.
  XmlTreeNode first = book.ChildAt(0);
  EXPECT_STREQ(first.FirstText(), "first");
  EXPECT_STREQ(first.ChildAt(0).FirstText(), "second");  // the text at the end is kept
  // An open element under a declaration is still open.
  Parse("<?xml?><Workbook><?pi?>", &result);
  EXPECT_EQ(result.error, kXmlWarningMissingEndTag);
}

// "</table>" matches no Cell or Row, but it does match the Table further up, so those three are
// closed together with one warning.
TEST_F(XmlTest, EndTagOfAnAncestorClosesEverythingBetween) {
  XmlReadResult result;
  XmlTreeNode book = Parse("<Workbook><Table><Row><Cell>x\n</table><Next/></Workbook>", &result);
  EXPECT_EQ(result.error, kXmlWarningMissingEndTag);
  EXPECT_EQ(result.line, 2);
  // The end tag takes columns 1 to 8 of the second line.
  EXPECT_EQ(result.column, 9);  // right after the mismatched end tag
  ASSERT_EQ(book.ChildCount(), 2);
  EXPECT_STREQ(book.ChildAt(1).Name(), "Next");  // parsing went on in Workbook
  EXPECT_STREQ(book.ChildAt(0).ChildAt(0).ChildAt(0).FirstText(), "x");
}

// When no open element has the name, there is nothing sensible to close. This is an error and not
// a warning, and the whole tree is dropped.
TEST_F(XmlTest, EndTagMatchingNoOpenElementIsAnError) {
  XmlReadResult result;
  XmlTreeNode node = Parse("<Workbook>\n<a></b></Workbook>", &result);
  EXPECT_EQ(result.error, kXmlErrorUnmatchedEndTag);
  EXPECT_TRUE(node.IsEmpty());
  EXPECT_EQ(result.line, 2);
  // "<a></b>" takes seven columns, so the position is again right after the tag.
  EXPECT_EQ(result.column, 8);
  // An end tag at document level closes nothing either.
  EXPECT_TRUE(Parse("<Workbook/></Workbook>", &result).IsEmpty());
  EXPECT_EQ(result.error, kXmlErrorUnmatchedEndTag);
}

// A space may follow the name in the end tag. The name must end there, though, so a longer name
// that merely begins with the open one does not match.
TEST_F(XmlTest, EndTagsMatchIgnoringCaseAndUpToADelimiter) {
  XmlReadResult result;
  EXPECT_FALSE(Parse("<Workbook>x</workbook >", &result).IsEmpty());
  EXPECT_EQ(result.error, kXmlErrorNone);
  // "</Workbook2>" does not close "Workbook".
  Parse("<Workbook>x</Workbook2>", &result);
  EXPECT_EQ(result.error, kXmlErrorUnmatchedEndTag);
}

// Five kinds of section are stored with their text untouched: markup inside is not parsed,
// entities are not decoded and outer blanks stay. An opener matches in any case and is reported in
// the spelling of the table.
TEST_F(XmlTest, VerbatimSectionsKeepTheirTextAsWritten) {
  XmlReadResult result;
  XmlTreeNode book = Parse(
      "<Workbook><![CDATA[a<b&amp;]]><pre> x </PRE><!--c--><!DOCTYPE d><SCRIPT>if (a<b)</Script></Workbook>", &result);
  ASSERT_EQ(result.error, kXmlErrorNone);
  ASSERT_EQ(book.VerbatimCount(), 5);
  const char* values[] = {"a<b&amp;", " x ", "c", " d", "if (a<b)"};
  const char* openers[] = {"<![CDATA[", "<PRE>", "<!--", "<!DOCTYPE", "<Script>"};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_STREQ(book.VerbatimAt(i).value, values[i]);
    EXPECT_STREQ(book.VerbatimAt(i).opener, openers[i]);  // the table's spelling
  }
  EXPECT_STREQ(book.VerbatimAt(1).closer, "</PRE>");
  // Closers compare case-sensitively.
  EXPECT_TRUE(Parse("<Workbook><pre>a</pre></Workbook>", &result).IsEmpty());
  EXPECT_EQ(result.error, kXmlErrorUnmatchedClearTagEnd);
}

// An attribute without "=" has a null value, while g="" has an empty one. Named entities are
// decoded in any case, and numeric or unknown ones stay as written.
TEST_F(XmlTest, AttributesTakeAnyValueForm) {
  XmlReadResult result;
  XmlTreeNode book =
      Parse("<Workbook flag a=b c = 'd e' f=\"&lt;&Amp;&#65;&unknown;\" g=\"\" last/>", &result);
  ASSERT_EQ(result.error, kXmlErrorNone);
  ASSERT_EQ(book.AttributeCount(), 6);
  const char* names[] = {"flag", "a", "c", "f", "g", "last"};
  const char* values[] = {nullptr, "b", "d e", "<&&#65;&unknown;", "", nullptr};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_STREQ(book.AttributeAt(i).name, names[i]);
    // EXPECT_STREQ treats null as equal to null alone, so it keeps a missing value and an empty
    // one apart.
    EXPECT_STREQ(book.AttributeAt(i).value, values[i]) << names[i];
  }
  // An index past the end gives a record with null fields.
  EXPECT_EQ(book.AttributeAt(6).name, nullptr);
}

// Blanks at both ends of a text are trimmed, and those inside are kept. Characters such as '=',
// '"' and "/>" have no meaning outside a tag. The child and the comment split the content into
// three texts.
TEST_F(XmlTest, TextKeepsInnerSpacingAndDecodesEntities) {
  XmlReadResult result;
  XmlTreeNode book = Parse(
      "<Workbook>\n  a  b = \"c\" > /> &quot;&APOS;&gt; &#8230; &bad  \t\r\n<x/>"
      "keep &amp; <!--s--> tail </Workbook>",
      &result);
  ASSERT_EQ(result.error, kXmlErrorNone);
  ASSERT_EQ(book.TextCount(), 3);
  EXPECT_STREQ(book.TextAt(0), "a  b = \"c\" > /> \"'> &#8230; &bad");
  EXPECT_STREQ(book.TextAt(1), "keep &amp;");  // before a section: not decoded
  EXPECT_STREQ(book.TextAt(2), "tail");
  EXPECT_STREQ(book.FirstText(), book.TextAt(0));
  EXPECT_EQ(book.TextAt(3), nullptr);
}

// ElementAt merges attributes, texts, children and sections into one sequence, so index 4 is the
// second text and index 5 the second child.
TEST_F(XmlTest, ElementsComeInDocumentOrder) {
  XmlReadResult result;
  XmlTreeNode book = Parse("<Workbook id=1>t1<a/><!--v-->t2<b/></Workbook>", &result);
  ASSERT_EQ(book.ElementCount(), 6);
  const int32_t kinds[] = {kXmlElementAttribute, kXmlElementText,  kXmlElementChild,
                           kXmlElementVerbatim,  kXmlElementText,  kXmlElementChild};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(book.ElementAt(i).kind, kinds[i]) << i;
  EXPECT_STREQ(book.ElementAt(0).attributeName, "id");
  EXPECT_STREQ(book.ElementAt(0).attributeValue, "1");
  EXPECT_STREQ(book.ElementAt(4).text, "t2");
  EXPECT_STREQ(book.ElementAt(5).child.Name(), "b");
  EXPECT_STREQ(book.ElementAt(3).sectionValue, "v");
  EXPECT_STREQ(book.ElementAt(3).closer, "-->");
  // Both ends out of range are reported through the kind, so a loop may stop on kXmlElementNone.
  EXPECT_EQ(book.ElementAt(6).kind, kXmlElementNone);
  EXPECT_EQ(book.ElementAt(-1).kind, kXmlElementNone);

  // A default handle refers to no record, and the queries answer with zero, null or an empty node
  // instead of failing.
  XmlTreeNode empty;
  EXPECT_EQ(empty.ElementAt(0).kind, kXmlElementNone);
  EXPECT_EQ(empty.ChildCount(), 0);
  EXPECT_EQ(empty.ElementCount(), 0);
  EXPECT_EQ(empty.CountChildrenNamed("a"), 0);
  EXPECT_TRUE(empty.ChildAt(0).IsEmpty());
  EXPECT_TRUE(empty.NextChildByName("a").IsEmpty());
  EXPECT_EQ(empty.FirstText(), nullptr);
  EXPECT_EQ(empty.Name(), nullptr);
}

TEST_F(XmlTest, DocumentWithoutWorkbookFails) {
  // The last text does contain a Workbook, but below an ordinary element. The search goes down
  // through declarations and not through elements, so it counts as missing.
  const char* texts[] = {"", "   ", "<!-- only a comment -->", "<Book><Sheet/></Book>", "<a/><b><Workbook/></b>"};
  for (const char* text : texts) {
    XmlReadResult result;
    // The preset 99 shows that the position is reset and not merely left untouched.
    result.line = result.column = 99;
    EXPECT_TRUE(Parse(text, &result).IsEmpty()) << text;
    EXPECT_EQ(result.error, kXmlErrorFirstTagNotFound) << text;
    EXPECT_EQ(result.line, 0);
    EXPECT_EQ(result.column, 0);
  }
  XmlReadResult result;
  // A null text is told apart from an empty one by its own code.
  EXPECT_TRUE(ParseXmlText(nullptr, &result).IsEmpty());
  EXPECT_EQ(result.error, kXmlErrorNoElements);
  // Without a first tag the nameless root comes back.
  XmlTreeNode root = Parse("<a/><b/>", &result, nullptr);
  EXPECT_EQ(root.Name(), nullptr);
  EXPECT_EQ(root.ChildCount(), 2);
}

TEST_F(XmlTest, MalformedInputGivesCodeLineAndColumn) {
  struct Case {
    const char* text;
    int32_t error, line, column;
  };
  const Case cases[] = {
      {"<Workbook>\n<a>\n  <>", kXmlErrorMissingTagName, 3, 5},
      {"<Workbook><", kXmlErrorMissingTagName, 1, 12},
      {"<Workbook>< =", kXmlErrorMissingTagName, 1, 14},
      {"<Workbook></>", kXmlErrorMissingEndTagName, 1, 14},
      {"<Workbook></Workbook", kXmlErrorMissingEndTagName, 1, 21},
      {"<Workbook></Workbook/>", kXmlErrorMissingEndTagName, 1, 23},
      {"<Workbook a=>", kXmlErrorUnexpectedToken, 1, 14},
      {"<Workbook a=/>", kXmlErrorUnexpectedToken, 1, 15},
      {"<Workbook \"a\">", kXmlErrorUnexpectedToken, 1, 14},
      {"<Workbook a \"b\">", kXmlErrorUnexpectedToken, 1, 16},
      {"<Workbook a <b>", kXmlErrorUnexpectedToken, 1, 14},
      {"<Workbook =a>", kXmlErrorUnexpectedToken, 1, 12},
      {"<Workbook a", kXmlErrorUnexpectedToken, 1, 12},  // the text ended inside the tag
      {"<Workbook\n<!-- x -->", kXmlErrorUnexpectedToken, 2, 5},
      {"<Workbook><!-- x", kXmlErrorUnmatchedClearTagEnd, 1, 15},
      {"<Workbook><![CDATA[x]]", kXmlErrorUnmatchedClearTagEnd, 1, 20},
  };
  for (const Case& c : cases) {
    XmlReadResult result;
    EXPECT_TRUE(Parse(c.text, &result).IsEmpty()) << c.text;
    EXPECT_EQ(result.error, c.error) << c.text;
    EXPECT_EQ(result.line, c.line) << c.text;
    EXPECT_EQ(result.column, c.column) << c.text;
  }
}

// Cutting the text at each length drives the parser into the end of input from many of its states.
// The element added at the end has characters of two, three and four bytes, so some cuts fall
// inside a character.
TEST_F(XmlTest, EveryTruncationEndsCleanly) {
  const std::string text = std::string(kSpreadsheet) + "<x a='\xC3\xA9\xE2\x82\xAC'>\xF0\x9F\x98\x80</x>";
  for (bool utf8 : {true, false}) {
    SetXmlUtf8(utf8);
    for (size_t n = 0; n <= text.size(); ++n) {
      XmlReadResult result;
      XmlTreeNode node = Parse(text.substr(0, n), &result);
      const int32_t e = result.error;
      EXPECT_TRUE(e == 0 || e == 1 || e == 4 || e == 5 || e == 8 || e == 9 || e == 13) << n;
      // Codes 0 and 1 come with a tree, and any other code must come without one.
      EXPECT_EQ(node.IsEmpty(), e != 0 && e != 1) << n;
    }
  }
}

TEST_F(XmlTest, CharacterTableDecidesCharacterLengths) {
  XmlReadResult result;
  // "\xE9" starts a three-byte character in UTF-8 and swallows "</".
  SetXmlUtf8(false);
  EXPECT_STREQ(Parse("<Workbook>\xE9</Workbook>", &result).FirstText(), "\xE9");
  EXPECT_EQ(result.error, kXmlErrorNone);
  SetXmlUtf8(true);
  EXPECT_STREQ(Parse("<Workbook>\xE9</Workbook>", &result).FirstText(), "\xE9</Workbook>");
  EXPECT_EQ(result.error, kXmlWarningMissingEndTag);
  // Columns count characters.
  Parse("<a>\xC3\xA9\xC3\xA9<>", &result, nullptr);
  EXPECT_EQ(result.column, 8);
  SetXmlUtf8(false);
  Parse("<a>\xC3\xA9\xC3\xA9<>", &result, nullptr);
  EXPECT_EQ(result.column, 10);
  // A character cut short by the end of the text is kept as far as it goes.
  SetXmlUtf8(true);
  EXPECT_STREQ(Parse("<Workbook>a\xE2\x82", &result).FirstText(), "a\xE2\x82");
  EXPECT_EQ(result.error, kXmlWarningMissingEndTag);
}

// With 100000 levels, a recursive parse, release or tree walk could exhaust the stack. The test
// covers normal release, FreeXmlTree and clean-up after an error.
TEST_F(XmlTest, DeepNestingNeedsNoStack) {
  constexpr int32_t kDepth = 100000;
  std::string open;
  for (int32_t i = 0; i < kDepth; ++i) open += "<a>";
  std::string closed = open;
  for (int32_t i = 0; i < kDepth; ++i) closed += "</a>";
  XmlReadResult result;
  XmlTreeNode top = Parse(closed, &result, "a");
  ASSERT_EQ(result.error, kXmlErrorNone);
  XmlTreeNode node = top;
  // The count starts at 1 for the top element, so the loop has to add kDepth - 1.
  int32_t depth = 1;
  while (node.ChildCount() == 1) {
    node = node.ChildAt(0);
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  // This handle still holds the deepest node. Dropping it first makes top the last owner, so the
  // next line releases the complete chain.
  node = XmlTreeNode();
  top = XmlTreeNode();  // frees the whole chain without recursion

  top = Parse(open, &result, nullptr);
  EXPECT_EQ(result.error, kXmlWarningMissingEndTag);
  FreeXmlTree(top);
  // One bad token deep down frees everything built.
  EXPECT_TRUE(Parse(open + "<>", &result, nullptr).IsEmpty());
  EXPECT_EQ(result.error, kXmlErrorMissingTagName);
}

// Work that grows with the square of the number of entries would show here as a very long run, not
// as a failed expectation.
TEST_F(XmlTest, WideElementsGrowLinearly) {
  constexpr int32_t kCount = 100000;
  std::string text = "<Workbook";
  for (int32_t i = 0; i < kCount; ++i) text += " f";
  text += ">";
  // Children and texts alternate, so kCount attributes, kCount children and kCount texts make 3 *
  // kCount elements, with a text last.
  for (int32_t i = 0; i < kCount; ++i) text += "<c/>t";
  text += "</Workbook>";
  XmlReadResult result;
  XmlTreeNode book = Parse(text, &result);
  ASSERT_EQ(result.error, kXmlErrorNone);
  EXPECT_EQ(book.AttributeCount(), kCount);
  EXPECT_EQ(book.ChildCount(), kCount);
  EXPECT_EQ(book.TextCount(), kCount);
  EXPECT_EQ(book.ElementCount(), 3 * kCount);
  EXPECT_EQ(book.ElementAt(3 * kCount - 1).kind, kXmlElementText);
}

// A record lives as long as a handle or its parent's link refers to it.
TEST_F(XmlTest, HandlesCountReferences) {
  XmlReadResult result;
  XmlTreeNode book = Parse("<Workbook><a><b>x</b></a></Workbook>", &result);
  XmlTreeNode a = book.ChildAt(0);
  EXPECT_EQ(a.ReferenceCount(), 2);  // the parent's link and this handle
  {
    XmlTreeNode copy = a;
    EXPECT_EQ(a.ReferenceCount(), 3);
    // Releasing the old record before taking the new reference could drop the count too early when
    // both are the same.
    copy = copy;  // self-assignment keeps the count
    EXPECT_EQ(a.ReferenceCount(), 3);
  }
  EXPECT_EQ(a.ReferenceCount(), 2);
  XmlTreeNode b = a.ChildAt(0);
  // The root goes away with its last handle and gives up its link to a, which leaves the handle as
  // the one owner.
  book = XmlTreeNode();  // the children live on without their parent
  EXPECT_EQ(a.ReferenceCount(), 1);
  // The same happens one level down: b loses its parent's link and keeps its text.
  a = XmlTreeNode();
  EXPECT_EQ(b.ReferenceCount(), 1);
  EXPECT_STREQ(b.FirstText(), "x");
}

// Unlike dropping a handle, FreeXmlTree empties the records of the complete tree even while other
// handles refer to them.
TEST_F(XmlTest, FreeingTheTreeLeavesHeldRecordsEmpty) {
  XmlReadResult result;
  XmlTreeNode book = Parse(kSpreadsheet, &result);
  XmlTreeNode table = book.ChildAt(0).ChildAt(0);
  XmlTreeNode row = table.ChildAt(0);
  FreeXmlTree(row);  // any node of the tree frees all of it
  // The handle passed in is itself reset, so the caller is left with an empty node.
  EXPECT_TRUE(row.IsEmpty());
  // Handles still held see an empty record, never freed memory.
  EXPECT_EQ(book.ChildCount(), 0);
  EXPECT_EQ(book.Name(), nullptr);
  EXPECT_EQ(table.ElementCount(), 0);
  // The parent's link is gone, and this handle alone still holds the emptied record.
  EXPECT_EQ(table.ReferenceCount(), 1);
  FreeXmlTree(book);
  FreeXmlTree(book);  // an empty node is left alone
}

TEST(XmlGuessUtf8, DecidesFromBomBytesAndDeclaration) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  // At 25 bytes this is the shortest sample the guess accepts, since one byte less gives false.
  // The other cases add to it so that their length is not what decides.
  const std::string pad = "<Workbook><Row>text</Row>";  // 25 bytes
  // Samples with zero bytes give their length explicitly, as a plain literal would end at the
  // first zero.
  const Case cases[] = {
      {"<Workbook><Row>text</Row", false},  // 24 bytes: too short to tell
      {pad, true},
      {"\xEF\xBB\xBF" + pad + "\xE9", true},  // the mark wins
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + pad, true},
      {"<?xml version=\"1.0\" encoding = ' utf8'?>" + pad, true},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + pad, false},
      {"<?xml version=\"1.0\" encoding=ISO-8859-1?>" + pad, true},  // no quote
      {"<?xml version=\"1.0\" encoding?>" + pad, true},            // no "="
      {pad + "caf\xC3\xA9 \xE2\x82\xAC", true},
      {pad + "caf\xE9 au lait", false},                             // a Latin-1 byte
      {pad + "\xE2\x82", true},                                     // cut by the end of the sample
      {pad + std::string("\0\xE9", 2), true},                       // a zero ends the walk
      {std::string(210, ' ') + "encoding=\"latin1\"", true},        // beyond the first 200 bytes
      {std::string("<\0W\0o\0r\0k\0b\0o\0o\0k\0>\0<\0R\0o\0w\0>\0", 30), false},  // UTF-16
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuessUtf8(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.utf8)
        << testing::PrintToString(c.bytes);
  }
  // A null pointer must be refused before the stated length of 100 is used.
  EXPECT_FALSE(GuessUtf8(nullptr, 100));
}

// Callback for nftw, which stops the walk when it gets a nonzero result, so a failed removal ends
// the clean-up.
int XmlRemoveEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

// A temporary host folder mapped as drive C:, the current directory at its root.
class XmlFileTest : public XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vt-xml-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The old mapping and current directory must be saved before the next two calls replace them.
    // hadDrive_ remembers whether there was a mapping at all.
    hadDrive_ = plat::GetDriveMapping('C', &savedDrive_);
    savedCurrent_ = plat::GetCurrentDirectory();
    ASSERT_TRUE(plat::SetDriveMapping('C', root_.c_str()));
    // This path is on the drive mapped just above, so the order of the two calls matters.
    ASSERT_TRUE(plat::SetCurrentDirectory("C:\\"));
  }
  // The drive and directory are put back before the folder is deleted, so neither refers to a
  // folder that is gone. A null path stands for a drive that had no mapping.
  void TearDown() override {
    plat::SetDriveMapping('C', hadDrive_ ? savedDrive_.c_str() : nullptr);
    plat::SetCurrentDirectory(savedCurrent_);
    // FTW_DEPTH visits the contents before their folder, which must be empty to be removed.
    // FTW_PHYS does not follow symbolic links, so the walk stays inside the temporary folder.
    nftw(root_.c_str(), XmlRemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    XmlTest::TearDown();
  }

  void MakeFile(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // caller opens it.
    std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
  }

  // Little-endian UTF-16 of a Windows-1252 text that uses no byte of
  // 0x81-0x9F (0x80 is the euro sign).
  static std::string Utf16(const std::string& narrow, bool mark) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (unsigned char c : narrow) {
      // The euro sign 0x80 becomes 0x20AC and is written as AC 20, low byte first. Other bytes
      // keep their value, so 0xE9 becomes E9 00.
      const char16_t u = c == 0x80 ? 0x20AC : c;
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    }
    return out;
  }

  std::string root_;
  std::string savedDrive_;
  std::string savedCurrent_;
  bool hadDrive_ = false;
};

TEST_F(XmlFileTest, MissingAndEmptyFilesAreErrors) {
  // The preset values show that the call overwrites the result even when no text was read.
  XmlReadResult result{5, 5, 5};
  EXPECT_TRUE(ParseXmlFile("C:\\missing.xml", &result).IsEmpty());
  EXPECT_EQ(result.error, kXmlErrorFileNotFound);
  EXPECT_EQ(result.line, 0);
  MakeFile("empty.xml", "");
  EXPECT_TRUE(ParseXmlFile("C:\\empty.xml", &result).IsEmpty());
  EXPECT_EQ(result.error, kXmlErrorNoData);
  // LoadXmlFile signals failure with an empty optional and still fills in the code.
  EXPECT_FALSE(LoadXmlFile("C:\\missing.xml", &result).has_value());
  EXPECT_EQ(result.error, kXmlErrorFileNotFound);
}

TEST_F(XmlFileTest, ReadsFilesWithAndWithoutMarks) {
  // The three-byte mark at the start must be skipped, otherwise it would become text in front of
  // the declaration.
  MakeFile("Sheet.xml", "\xEF\xBB\xBF" + std::string(kSpreadsheet));
  XmlReadResult result;
  XmlTreeNode book = ParseXmlFile("C:\\SHEET.XML", &result);  // file names ignore case
  ASSERT_EQ(result.error, kXmlErrorNone);
  EXPECT_STREQ(book.Name(), "Workbook");
  // A UTF-8 mark outside the start is text, not a mark.
  MakeFile("late.xml", " \xEF\xBB\xBF<Workbook/>");
  EXPECT_STREQ(ParseXmlFile("C:\\late.xml", &result).Name(), "Workbook");
  EXPECT_EQ(result.error, kXmlErrorNone);
}

// The same text is read once as Windows-1252 and twice as UTF-16, with and without a mark. The
// trees must agree, which shows that the conversion produces the same bytes.
TEST_F(XmlFileTest, Utf16FileReadsLikeItsAnsiConversion) {
  const std::string narrow = "<Workbook a=\"\x80\"><Row>caf\xE9 \x80</Row></Workbook>";
  MakeFile("narrow.xml", narrow);
  std::string wide = Utf16(narrow, true);
  // The character that cannot be converted stands after the end tag, so whatever replaces it does
  // not reach the Workbook element.
  wide += std::string("\x3A\x26", 2);  // U+263A, outside Windows-1252, after the end tag
  MakeFile("wide.xml", wide);
  MakeFile("unmarked.xml", Utf16(narrow, false));
  // The converted text has single bytes above 0x7F. Under the UTF-8 table 0xE9 would swallow the
  // two characters after it.
  SetXmlUtf8(false);
  XmlReadResult result;
  XmlTreeNode expected = ParseXmlFile("C:\\narrow.xml", &result);
  ASSERT_EQ(result.error, kXmlErrorNone);
  for (const char* path : {"C:\\wide.xml", "C:\\unmarked.xml"}) {
    XmlTreeNode book = ParseXmlFile(path, &result);
    ASSERT_EQ(result.error, kXmlErrorNone) << path;
    EXPECT_STREQ(book.AttributeAt(0).value, expected.AttributeAt(0).value);
    EXPECT_STREQ(book.ChildAt(0).FirstText(), "caf\xE9 \x80");
    EXPECT_EQ(book.ElementCount(), expected.ElementCount());
  }
  // Without detection the zero bytes end the text at once.
  SetXmlUtf16Detection(false);
  ParseXmlFile("C:\\wide.xml", &result);
  EXPECT_NE(result.error, kXmlErrorNone);
  // A mark and nothing to convert.
  SetXmlUtf16Detection(true);
  // The file is not empty, so the error is about the conversion and not about missing data.
  MakeFile("markonly.xml", "\xFF\xFE");
  EXPECT_TRUE(ParseXmlFile("C:\\markonly.xml", &result).IsEmpty());
  EXPECT_EQ(result.error, kXmlErrorCharacterConversion);
}

TEST_F(XmlFileTest, LoadSetsTheCharacterTableAndRefusesWarnings) {
  const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Workbook>caf\xE9</Workbook>";
  MakeFile("latin.xml", latin);
  // Detection is switched off first, so the check below proves that LoadXmlFile turns it on.
  SetXmlUtf16Detection(false);
  XmlReadResult result;
  std::optional<XmlTreeNode> book = LoadXmlFile("C:\\latin.xml", &result);
  ASSERT_TRUE(book.has_value());
  EXPECT_EQ(result.error, kXmlErrorNone);
  // The declaration names ISO-8859-1, so loading switches the table away from UTF-8. The next file
  // switches it back, which shows that the choice is made anew for each load.
  EXPECT_FALSE(IsXmlUtf8());
  EXPECT_TRUE(IsXmlUtf16Detection());
  EXPECT_STREQ(book->FirstText(), "caf\xE9");

  MakeFile("utf8.xml", std::string(kSpreadsheet));
  EXPECT_TRUE(LoadXmlFile("C:\\utf8.xml", &result).has_value());
  EXPECT_TRUE(IsXmlUtf8());

  // Workbook has no end tag, which is a mere warning to the parser. LoadXmlFile treats that as a
  // failure too and gives no tree.
  MakeFile("open.xml", "<Workbook><Row>never closed</Row>");
  EXPECT_FALSE(LoadXmlFile("C:\\open.xml", &result).has_value());
  EXPECT_EQ(result.error, kXmlWarningMissingEndTag);
  // ParseXmlFile keeps the tree of a warning.
  EXPECT_FALSE(ParseXmlFile("C:\\open.xml", &result).IsEmpty());
}

}  // namespace
