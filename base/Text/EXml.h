// A small, forgiving XML reader: turns a whole text into a tree of
// reference-counted element records, with an error code, line and column for
// bad input. It reads language spreadsheets and never writes.
//
// It is not a validating reader: attribute values may go unquoted, end tags
// that close an ancestor close everything in between (with a warning),
// comments and similar sections are kept verbatim, and a declaration ("<?")
// is an element that encloses whatever follows it.
//
// The input is bytes in UTF-8 or in a one-byte legacy encoding, chosen by the
// process-wide character table; UTF-16 files (when their detection is on) are
// converted to the system's ANSI code page first. The table and the detection
// flag are process-wide, so two parses must not run at the same time. A
// finished tree may be read by one thread at a time; reference counts are plain
// counters. All memory comes from the calling thread's heap.
#pragma once
#include <cstdint>
#include <optional>

enum XmlReadError : int32_t {
  kXmlErrorNone = 0,
  kXmlWarningMissingEndTag = 1,
  kXmlErrorNoData = 2,
  kXmlErrorFirstNotStartTag = 3,
  kXmlErrorMissingTagName = 4,
  kXmlErrorMissingEndTagName = 5,
  kXmlErrorUnmatchedQuote = 6,
  kXmlErrorUnmatchedEndTag = 7,
  kXmlErrorUnmatchedClearTagEnd = 8,
  kXmlErrorUnexpectedToken = 9,
  kXmlErrorInvalidTag = 10,
  kXmlErrorNoElements = 11,
  kXmlErrorFileNotFound = 12,
  kXmlErrorFirstTagNotFound = 13,
  kXmlErrorUnknownCharacterEntity = 14,
  kXmlErrorCharacterConversion = 15,
  kXmlErrorCannotOpenWriteFile = 16,
  kXmlErrorCannotWriteFile = 17,
  kXmlWarningBase64DataSize = 18,
  kXmlErrorBase64Decode = 19,
  kXmlWarningBase64Truncated = 20,
  kXmlErrorBase64BufferTooSmall = 21,
};

struct XmlReadResult {
  int32_t error = kXmlErrorNone;  // an XmlReadError
  int32_t line = 0;
  int32_t column = 0;
};

// The text of an error code; "Unknown" for any number outside the table.
const char* XmlErrorText(int32_t code);

// Name of the element that ParseXmlText looks for as the document element.
constexpr const char* kXmlFirstTag = "Workbook";

struct XmlAttributePair {
  const char* name;   // as written
  const char* value;  // entity-decoded; null for an attribute without "="
};

struct XmlVerbatimSection {
  const char* value;   // the characters between opener and closer, as written
  const char* opener;  // the opener and closer of the section table, not as written
  const char* closer;
};

// The record behind every node handle.
struct XmlNodeRecord {
  const char* name;  // as written; null for the document root
  int32_t childCount;
  int32_t textCount;
  int32_t verbatimCount;
  int32_t attributeCount;
  bool declaration;  // opened with "<?"
  XmlNodeRecord* parent;
  XmlNodeRecord** children;
  const char** texts;  // entity-decoded
  XmlVerbatimSection* sections;
  XmlAttributePair* attributes;
  // Every item in document order: index * 4 + kind (an XmlElementKind).
  int32_t* order;
  // Handles and the parent's link that refer to the record; starts at 1.
  int32_t referenceCount;
};

enum XmlElementKind : int32_t {
  kXmlElementChild = 0,
  kXmlElementAttribute = 1,
  kXmlElementText = 2,
  kXmlElementVerbatim = 3,
  kXmlElementNone = 4,
};

class XmlTreeNode;
struct XmlElement;

// A handle to a record or the empty node. Copying adds a reference, dropping
// removes one; a record whose count reaches 0 is freed with its texts, sections,
// attributes and the children that nothing else holds. A parent holds one
// reference to each child, so a child stays valid while a handle holds it even
// after its parent has gone (it then has no parent).
//
// Every operation accepts the empty node and then answers 0, null or the
// empty node. Names compare ignoring ASCII case.
class XmlTreeNode {
 public:
  XmlTreeNode() = default;
  XmlTreeNode(const XmlTreeNode& other);
  XmlTreeNode(XmlTreeNode&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }
  XmlTreeNode& operator=(const XmlTreeNode& other);
  XmlTreeNode& operator=(XmlTreeNode&& other) noexcept;
  ~XmlTreeNode();

  bool IsEmpty() const { return record_ == nullptr; }
  const XmlNodeRecord* Record() const { return record_; }
  const char* Name() const;  // null for the empty node and the nameless root
  bool IsDeclaration() const;
  int32_t ReferenceCount() const;

  int32_t ChildCount() const;
  int32_t TextCount() const;
  int32_t VerbatimCount() const;
  int32_t AttributeCount() const;
  // Children, attributes, texts and sections together.
  int32_t ElementCount() const;

  // The i-th child; the empty node out of range.
  XmlTreeNode ChildAt(int32_t i) const;
  // From *position (0 when position is null) the next child named name; the
  // position is then set after it and left as it was when none is found.
  XmlTreeNode NextChildByName(const char* name, int32_t* position = nullptr) const;
  // The child with that name found after skipping n earlier ones (n = 0: the first).
  XmlTreeNode NthChildByName(const char* name, int32_t n) const;
  int32_t CountChildrenNamed(const char* name) const;

  // The i-th item in document order; kind kXmlElementNone out of range.
  XmlElement ElementAt(int32_t i) const;

  // The first text piece; null when there is none.
  const char* FirstText() const;
  const char* TextAt(int32_t i) const;
  // The i-th attribute, {null, null} out of range.
  XmlAttributePair AttributeAt(int32_t i) const;
  XmlVerbatimSection VerbatimAt(int32_t i) const;

 private:
  friend struct XmlParser;
  friend void FreeXmlTree(XmlTreeNode& node);
  explicit XmlTreeNode(XmlNodeRecord* record);  // adopts one reference

  XmlNodeRecord* record_ = nullptr;
};

// One item of an element as ElementAt gives it: the fields of its kind are set.
struct XmlElement {
  int32_t kind = kXmlElementNone;  // an XmlElementKind
  XmlTreeNode child;
  const char* attributeName = nullptr;
  const char* attributeValue = nullptr;
  const char* text = nullptr;
  const char* sectionValue = nullptr;
  const char* opener = nullptr;
  const char* closer = nullptr;
};

// Frees the whole tree the node belongs to, whatever other handles still hold,
// and empties the node. A record that another handle still holds stays behind
// as an empty, parentless record until that handle lets go, so no handle ever
// dangles.
void FreeXmlTree(XmlTreeNode& node);

// Process-wide character table: UTF-8 lengths (true, the start value) or one
// byte per character (false). Set by the loaders before each parse.
void SetXmlUtf8(bool utf8);
bool IsXmlUtf8();
// Process-wide switch of UTF-16 file detection in ParseXmlFile (on at start).
void SetXmlUtf16Detection(bool enabled);
bool IsXmlUtf16Detection();

// Parses a zero-terminated text. Codes other than 0 and 1 give the empty node;
// with code 1 (an element left without its end tag) the tree is returned all
// the same. Unless firstTag is null or empty, the result must be, or is
// searched for, an element of that name (error 13 when there is none).
//
// Codes: 1 the text ended inside an element, or an end tag closed an ancestor;
// 4 / 5 a start / end tag without its name (or an end tag without ">");
// 7 an end tag that closes no open element; 8 a verbatim section without its
// closer; 9 an unexpected token inside a tag (also the text ending there, and
// memory running out); 11 no text; 13 no first tag. Line and column (from 1,
// in characters) point after the token where the problem was noticed. An
// ampersand that starts none of the five entities stays as written, as does a
// numeric character reference.
XmlTreeNode ParseXmlText(const char* text, XmlReadResult* result, const char* firstTag = kXmlFirstTag);

// Reads the whole file (engine path) and parses it: error 12 when it does not
// open, 2 when it is empty. A UTF-16 file (detection on) is converted to the
// ANSI code page first, error 15 when that fails; a UTF-8 byte-order mark is
// skipped.
XmlTreeNode ParseXmlFile(const char* path, XmlReadResult* result, const char* firstTag = kXmlFirstTag);

// Sets the character table from the file's first 200 bytes (GuessUtf8),
// switches UTF-16 detection on and parses the file. No node at all when the
// result code is not 0, the warning included.
std::optional<XmlTreeNode> LoadXmlFile(const char* path, XmlReadResult* result);

// Whether the bytes should be read as UTF-8 (true) or as legacy bytes.
bool GuessUtf8(const void* bytes, int32_t length);
