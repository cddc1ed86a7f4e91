/*
 * Turns XML text into a tree of reference-counted records and gives access to it through
 * XmlTreeNode handles. ParseXmlFile reads and, where needed, converts a file, then hands the text
 * to ParseXmlText, which runs XmlParser below an unnamed root record and picks the node to return.
 * The parser draws tokens from NextToken and interprets them by the state of the innermost open
 * element, kept on a heap stack of frames. Records own copies of their texts, so the source buffer
 * may go once parsing ends. Two process-wide switches choose the character table and UTF-16
 * detection, and LoadXmlFile sets both before it parses.
 */
#include "base/Text/EXml.h"

#include <atomic>
#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStream.h"
#include "platform/Text.h"

namespace {

// --- Character tables --------------------------------------------------------

// Byte length of the character that starts with each byte value.
struct CharacterTable {
  uint8_t length[256];
};

constexpr CharacterTable MakeTable(bool utf8) {
  CharacterTable table{};
  for (int32_t b = 0; b < 256; ++b) {
    // Bytes that cannot start a UTF-8 character, such as 0x80-0xBF, 0xC0 or 0xFF, keep length 1,
    // so malformed input is stepped over one byte at a time. The zero byte gets 0 as the end mark.
    uint8_t n = 1;
    if (b == 0) {
      n = 0;
    } else if (utf8 && b >= 0xC2 && b <= 0xDF) {
      n = 2;
    } else if (utf8 && b >= 0xE0 && b <= 0xEF) {
      n = 3;
    } else if (utf8 && b >= 0xF0 && b <= 0xF4) {
      n = 4;
    }
    table.length[b] = n;
  }
  return table;
}

constexpr CharacterTable kUtf8Table = MakeTable(true);
constexpr CharacterTable kLegacyTable = MakeTable(false);

// Relaxed access is enough because neither flag announces other data. ParseXmlText picks its table
// once at the start, so a change during a parse affects later parses.
std::atomic<bool> characterTableUtf8{true};
std::atomic<bool> utf16Detection{true};

// --- Small helpers -----------------------------------------------------------

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up pass unchanged, so multi-byte characters compare byte for byte.
uint8_t LowerAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

// s begins with prefix, ignoring ASCII case. A zero byte in s ends the match.
bool StartsNoCase(const uint8_t* s, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (LowerAscii(s[i]) != LowerAscii(static_cast<uint8_t>(prefix[i]))) return false;
  }
  return true;
}

bool EqualNoCase(const char* a, const char* b) {
  // A null equals nothing, not even another null. ParseXmlText relies on this when it compares the
  // unnamed root's name with the wanted tag.
  if (!a || !b) return false;
  const auto* x = reinterpret_cast<const uint8_t*>(a);
  const auto* y = reinterpret_cast<const uint8_t*>(b);
  for (;; ++x, ++y) {
    if (LowerAscii(*x) != LowerAscii(*y)) return false;
    if (!*x) return true;
  }
}

// A zero-terminated copy from the thread's heap; null when it cannot be had.
char* CopyBytes(const uint8_t* source, size_t n) {
  auto* copy = static_cast<char*>(ThreadHeapAlloc(n + 1));
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, source, n);
  copy[n] = 0;
  return copy;
}

void FreeText(const char* text) { ThreadHeapFree(const_cast<char*>(text)); }

// Items an element may hold: index * 4 + kind must fit an int32.
constexpr int32_t kMaxItems = 0x1FFFFFFF;

// Makes room for one more entry. Arrays start small and double, so that
// neither deep nor wide documents cost more than linear time and memory; a
// finished element's arrays are trimmed to their exact sizes.
template <typename T>
bool Reserve(T*& array, int32_t& capacity, int32_t count) {
  // Capacities run 0, 2, 4, 8 and so on. The doubling is done in 64 bits so that it can be clamped
  // to kMaxItems before it is narrowed.
  if (count < capacity) return true;
  if (count >= kMaxItems) return false;
  int64_t next = capacity < 2 ? 2 : static_cast<int64_t>(capacity) * 2;
  if (next > kMaxItems) next = kMaxItems;
  void* grown = ThreadHeapRealloc(array, static_cast<size_t>(next) * sizeof(T));
  // On failure the old block and its capacity stay valid, so the record can still be freed in the
  // ordinary way.
  if (!grown) return false;
  array = static_cast<T*>(grown);
  capacity = static_cast<int32_t>(next);
  return true;
}

// Cuts an array to its exact size (frees it when empty).
template <typename T>
void Trim(T*& array, int32_t capacity, int32_t count) {
  // The capacity is passed by value and not updated, so an array must not grow through Reserve
  // after this. CloseElement keeps to that by dropping the frame that holds the capacities.
  if (!array || count == capacity) return;
  if (count == 0) {
    ThreadHeapFree(array);
    array = nullptr;
    return;
  }
  void* cut = ThreadHeapRealloc(array, static_cast<size_t>(count) * sizeof(T));
  // If shrinking fails, the larger block is simply kept.
  if (cut) array = static_cast<T*>(cut);
}

// --- Records -----------------------------------------------------------------

XmlNodeRecord* NewRecord(const char* name, bool declaration, XmlNodeRecord* parent) {
  auto* record = static_cast<XmlNodeRecord*>(ThreadHeapAlloc(sizeof(XmlNodeRecord)));
  // The name still belongs to the caller when this returns null, and AddChild frees it then. On
  // success the record owns it.
  if (!record) return nullptr;
  *record = XmlNodeRecord{};
  record->name = name;
  record->declaration = declaration;
  record->parent = parent;
  // This first reference belongs to the parent's children array, or for a root to the handle made
  // by XmlParser::Adopt.
  record->referenceCount = 1;
  return record;
}

// Frees everything a record owns except its children, which the caller
// deals with first.
void FreeContents(XmlNodeRecord* record) {
  for (int32_t i = 0; i < record->textCount; ++i) FreeText(record->texts[i]);
  // A section's opener and closer are not freed, because they point into kSections.
  for (int32_t i = 0; i < record->verbatimCount; ++i) FreeText(record->sections[i].value);
  for (int32_t i = 0; i < record->attributeCount; ++i) {
    FreeText(record->attributes[i].name);
    FreeText(record->attributes[i].value);
  }
  ThreadHeapFree(record->children);
  ThreadHeapFree(record->texts);
  ThreadHeapFree(record->sections);
  ThreadHeapFree(record->attributes);
  ThreadHeapFree(record->order);
  FreeText(record->name);
  // FreeXmlTree can leave a record alive under a handle after this call. The nulls and zero counts
  // make the accessors report an empty node instead of reading freed arrays.
  record->name = nullptr;
  record->children = nullptr;
  record->texts = nullptr;
  record->sections = nullptr;
  record->attributes = nullptr;
  record->order = nullptr;
  record->childCount = record->textCount = record->verbatimCount = record->attributeCount = 0;
}

// Drops one reference. A record that reaches 0 has no parent (a parent holds a
// reference) and is freed together with the children nothing else holds. The
// records waiting to be freed are chained through their parent field, so deep
// trees need no stack.
void ReleaseRecord(XmlNodeRecord* record) {
  if (!record || --record->referenceCount > 0) return;
  // From here on the parent field is the link of the pending chain, and null ends it. For a record
  // with children A and B that nothing else holds, A is linked to null and B to A, so B is freed
  // first and then A.
  record->parent = nullptr;
  XmlNodeRecord* pending = record;
  while (pending) {
    XmlNodeRecord* current = pending;
    pending = current->parent;
    for (int32_t i = 0; i < current->childCount; ++i) {
      XmlNodeRecord* child = current->children[i];
      // This takes away the dying parent's reference. A child that a handle still holds survives
      // with its own subtree and becomes the top of a separate tree.
      if (--child->referenceCount == 0) {
        child->parent = pending;
        pending = child;
      } else {
        child->parent = nullptr;
      }
    }
    FreeContents(current);
    ThreadHeapFree(current);
  }
}

// --- Tables of the syntax ----------------------------------------------------

struct SectionKind {
  const char* opener;
  const char* closer;
};

// Token.section is a row number of this table, and stored sections point at its literals. An
// opener has to match in full, so "<PRE>" starts a verbatim section while "<PRE id=..." is read as
// an ordinary element.
constexpr SectionKind kSections[] = {
    {"<![CDATA[", "]]>"}, {"<PRE>", "</PRE>"}, {"<Script>", "</Script>"}, {"<!--", "-->"}, {"<!DOCTYPE", ">"},
};

struct Entity {
  const char* name;
  // Counts the ampersand and the semicolon; Decode skips this many bytes of input.
  size_t length;
  char character;
};

constexpr Entity kEntities[] = {
    {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
};

// XmlErrorText uses the code as index, so the order of the entries carries their meaning.
constexpr const char* kErrorTexts[] = {
    "No error",
    "Warning: Unmatched end tag",
    "Error: No XML data",
    "Error: First token not start tag",
    "Error: Missing start tag name",
    "Error: Missing end tag name",
    "Error: Unmatched quote",
    "Error: Unmatched end tag",
    "Error: Unmatched clear tag end",
    "Error: Unexpected token found",
    "Error: Invalid tag found",
    "Error: No elements found",
    "Error: File not found",
    "Error: First Tag not found",
    "Error: Unknown character entity",
    "Error: unable to convert between UNICODE and MultiByte chars",
    "Error: unable to open file for writing",
    "Error: cannot write into file",
    "Warning: Base64-string length is not a multiple of 4",
    "Error: Base64-string contains an illegal character",
    "Warning: Base64-string is truncated",
    "Error: Base64 decode output buffer is too small",
};

constexpr size_t kNoPosition = static_cast<size_t>(-1);

}  // namespace

// --- The parser --------------------------------------------------------------

// Parses one text into a tree below a given root. Elements are kept on an
// explicit stack of frames, so nesting depth costs heap, not machine stack.
struct XmlParser {
  // The tokenizer gives the same kinds in content and inside tags, and Run decides what they mean.
  // In <item id="7"/> the kinds are TagStart, Text, Text, Equals, Quoted, ShortClose.
  enum class Tok { End, Verbatim, Quoted, ShortClose, TagEnd, Declaration, TagStart, Equals, Close, Text };

  struct Token {
    Tok kind;
    // Offsets into the parser's text; nothing is copied until a record needs it. For openers the
    // length covers the opener alone, and for Quoted it includes both quotes.
    size_t start;
    size_t length;
    int32_t section;  // row of kSections for a verbatim opener
  };

  // Content mode, or the three states of attribute mode.
  enum State { kContent, kExpectName, kAfterName, kAfterEquals };

  // One open element. The item counts live in the record, while the allocated sizes are needed
  // just during parsing and stay here.
  struct Frame {
    XmlNodeRecord* record;
    // kContent reads text and children. Behind a tag name or a finished value comes kExpectName, a
    // name seen there leads to kAfterName, and its "=" to kAfterEquals.
    State state;
    int32_t childCapacity, textCapacity, sectionCapacity, attributeCapacity, orderCapacity;
    size_t nameStart, nameLength;  // the pending attribute name
  };

  // The text must end in a zero byte and outlive the parser, which keeps the pointer and works
  // with offsets.
  XmlParser(const uint8_t* text, const CharacterTable* table) : text_(text), table_(table) {}
  // A handle that takes over the record's first reference.
  static XmlTreeNode Adopt(XmlNodeRecord* record) { return XmlTreeNode(record); }
  // Frees the frame stack alone; the records belong to the tree that the caller holds through the
  // root.
  ~XmlParser() { ThreadHeapFree(frames_); }

  // Parses into root (content mode). False with code_ and errorPosition_ set
  // on an error; the tree then holds what was built and the caller frees it.
  bool Run(XmlNodeRecord* root);

  // Where a non-zero code points to.
  size_t ReportPosition() const { return code_ == kXmlWarningMissingEndTag ? warningPosition_ : errorPosition_; }
  int32_t Code() const { return code_; }

 private:
  size_t Advance(size_t at) const {
    const uint8_t n = table_->length[text_[at]];
    // A character cut short by the end of the text stops at the zero.
    for (uint8_t k = 1; k < n; ++k) {
      // For a UTF-8 text ending in E2 82, the lead byte promises three bytes, but the step is 2
      // and lands on the zero instead of jumping past it.
      if (text_[at + k] == 0) return at + k;
    }
    return at + (n ? n : 1);
  }

  bool EndsText(size_t at) const {
    const uint8_t c = text_[at];
    // A slash ends text when ">" follows it, so "a/b" stays one token while "a/>" splits into "a"
    // and "/>". Reading at + 1 stays inside the text because the byte at `at` is not the final
    // zero.
    return c == 0 || IsSpace(c) || c == '<' || c == '>' || c == '=' || (c == '/' && text_[at + 1] == '>');
  }

  Token NextToken();

  // Returns false so that callers can write return Fail(...). The position recorded lies behind
  // the last token read, and the code replaces an earlier warning.
  bool Fail(int32_t code) {
    code_ = code;
    errorPosition_ = position_;
    return false;
  }

  Frame& Top() { return frames_[depth_ - 1]; }
  bool PushFrame(XmlNodeRecord* record, State state);
  // Trims the element's arrays and leaves it.
  void CloseElement();
  // After an element was closed by an end tag of another name: its ancestors
  // close up to the one of that name.
  bool Unwind(size_t endName);

  bool AppendOrder(Frame& frame, int32_t index, int32_t kind);
  bool AddChild(Frame& frame, const Token& name, bool declaration);
  bool AddText(Frame& frame, char* text);
  bool AddSection(Frame& frame, char* value, int32_t section);
  bool AddAttribute(Frame& frame, char* name, char* value);

  // Adds the pending text that ends before `end` (trailing whitespace
  // dropped), entity-decoded or as written.
  bool FlushText(size_t end, bool decode);
  // Entity-decoded copy of text_[start, start + n); null when out of memory.
  char* Decode(size_t start, size_t n) const;
  // The end-tag name at `endName` closes an element called `name`.
  bool TagMatches(const char* name, size_t endName) const;

  const uint8_t* text_;
  const CharacterTable* table_;
  size_t position_ = 0;
  // May hold the missing-end-tag warning while parsing goes on; Run then still returns true.
  int32_t code_ = kXmlErrorNone;
  size_t errorPosition_ = 0;
  size_t warningPosition_ = 0;
  // Start of the text run in content that is not stored yet, or kNoPosition. A run can span many
  // tokens, so "a = b" becomes one text with its inner spaces kept.
  size_t pendingText_ = kNoPosition;
  // frames_[0] is the unnamed root, so depth_ == 1 means that no element is open.
  Frame* frames_ = nullptr;
  int32_t depth_ = 0;
  int32_t frameCapacity_ = 0;
};

// Whitespace before a token is skipped in every state. End does not move the position, so asking
// again at the end gives End again.
XmlParser::Token XmlParser::NextToken() {
  while (IsSpace(text_[position_])) ++position_;
  Token token{Tok::Text, position_, 0, 0};
  const uint8_t c = text_[position_];
  if (c == 0) {
    token.kind = Tok::End;
    return token;
  }
  if (c == '<') {
    // The verbatim openers also begin with "<", so they are tried before the plain tag starts;
    // otherwise "<!--" would open an element.
    for (int32_t row = 0; row < static_cast<int32_t>(sizeof kSections / sizeof kSections[0]); ++row) {
      if (StartsNoCase(text_ + position_, kSections[row].opener)) {
        token.kind = Tok::Verbatim;
        token.section = row;
        token.length = std::strlen(kSections[row].opener);
        position_ += token.length;
        return token;
      }
    }
    const uint8_t next = text_[position_ + 1];
    token.kind = next == '/' ? Tok::TagEnd : next == '?' ? Tok::Declaration : Tok::TagStart;
    token.length = token.kind == Tok::TagStart ? 1 : 2;
    position_ += token.length;
    return token;
  }
  if (c == '"' || c == '\'') {
    // The other kind of quote is ordinary inside, so "it's" in double quotes is one token.
    // Stopping at "<" keeps a stray quote in running text from swallowing the tags behind it.
    size_t at = position_ + 1;
    while (text_[at] && text_[at] != c && text_[at] != '<') at = Advance(at);
    if (text_[at] == c) {
      token.kind = Tok::Quoted;
      token.length = at + 1 - position_;
      position_ = at + 1;
      return token;
    }
    // No closing quote before "<" or the end: ordinary text from the quote.
  } else if (c == '/' && text_[position_ + 1] == '>') {
    token.kind = Tok::ShortClose;
    token.length = 2;
    position_ += 2;
    return token;
  } else if (c == '=' || c == '>') {
    token.kind = c == '=' ? Tok::Equals : Tok::Close;
    token.length = 1;
    position_ += 1;
    return token;
  }
  size_t at = position_;
  do {
    at = Advance(at);
  } while (!EndsText(at));
  token.length = at - position_;
  position_ = at;
  return token;
}

bool XmlParser::PushFrame(XmlNodeRecord* record, State state) {
  if (depth_ == frameCapacity_) {
    const int32_t next = frameCapacity_ < 16 ? 16 : frameCapacity_ + frameCapacity_ / 2;
    if (next <= frameCapacity_) return false;
    // Reallocation can move the stack, which makes a Frame reference taken earlier invalid. The
    // capacity goes 16, 24, 36 and on by half.
    void* grown = ThreadHeapRealloc(frames_, static_cast<size_t>(next) * sizeof(Frame));
    if (!grown) return false;
    frames_ = static_cast<Frame*>(grown);
    frameCapacity_ = next;
  }
  frames_[depth_++] = Frame{record, state, 0, 0, 0, 0, 0, 0, 0};
  return true;
}

void XmlParser::CloseElement() {
  // The capacities are read from the frame, so trimming comes before the pop. The record itself
  // stays in the tree through its parent's children array.
  const Frame& frame = Top();
  XmlNodeRecord* record = frame.record;
  Trim(record->children, frame.childCapacity, record->childCount);
  Trim(record->texts, frame.textCapacity, record->textCount);
  Trim(record->sections, frame.sectionCapacity, record->verbatimCount);
  Trim(record->attributes, frame.attributeCapacity, record->attributeCount);
  Trim(record->order, frame.orderCapacity,
       record->childCount + record->textCount + record->verbatimCount + record->attributeCount);
  --depth_;
}

bool XmlParser::Unwind(size_t endName) {
  for (;;) {
    // For "</a>" after <a><b><c>, Run has closed c; this loop closes b without a match, then a
    // with one, and stops. If no ancestor has the name, the loop gets down to the root and the
    // parse fails.
    if (depth_ == 1) return Fail(kXmlErrorUnmatchedEndTag);
    const bool closesThis = TagMatches(Top().record->name, endName);
    CloseElement();
    if (closesThis) return true;
  }
}

bool XmlParser::AppendOrder(Frame& frame, int32_t index, int32_t kind) {
  XmlNodeRecord* r = frame.record;
  // Taken before the caller raises its count, so it is the slot of the new item. Callers must
  // therefore append the order entry first and increment afterwards.
  const int32_t items = r->childCount + r->textCount + r->verbatimCount + r->attributeCount;
  if (!Reserve(r->order, frame.orderCapacity, items)) return false;
  // The low two bits hold the kind and the rest the index within that kind's array. Index 2 gives
  // 8 + kind, which ElementAt splits again with >> 2 and & 3.
  r->order[items] = index * 4 + kind;
  return true;
}

bool XmlParser::AddChild(Frame& frame, const Token& name, bool declaration) {
  XmlNodeRecord* parent = frame.record;
  char* copy = CopyBytes(text_ + name.start, name.length);
  XmlNodeRecord* child = copy ? NewRecord(copy, declaration, parent) : nullptr;
  if (!child) {
    FreeText(copy);
    return Fail(kXmlErrorUnexpectedToken);
  }
  // Until the child is in the array nothing else knows it, so it is freed here. After that the
  // parent owns it, and a failed push leaves it to the release of the tree.
  if (!Reserve(parent->children, frame.childCapacity, parent->childCount) ||
      !AppendOrder(frame, parent->childCount, kXmlElementChild)) {
    FreeContents(child);
    ThreadHeapFree(child);
    return Fail(kXmlErrorUnexpectedToken);
  }
  parent->children[parent->childCount++] = child;
  // frame may move when the stack grows; it is not used afterwards.
  if (!PushFrame(child, kExpectName)) return Fail(kXmlErrorUnexpectedToken);
  return true;
}

// Takes over the text in every outcome, storing it or freeing it. A null text is a failed copy and
// is reported as an error here, which saves the callers a check.
bool XmlParser::AddText(Frame& frame, char* text) {
  XmlNodeRecord* r = frame.record;
  if (!text || !Reserve(r->texts, frame.textCapacity, r->textCount) ||
      !AppendOrder(frame, r->textCount, kXmlElementText)) {
    FreeText(text);
    return Fail(kXmlErrorUnexpectedToken);
  }
  r->texts[r->textCount++] = text;
  return true;
}

bool XmlParser::AddSection(Frame& frame, char* value, int32_t section) {
  XmlNodeRecord* r = frame.record;
  if (!value || !Reserve(r->sections, frame.sectionCapacity, r->verbatimCount) ||
      !AppendOrder(frame, r->verbatimCount, kXmlElementVerbatim)) {
    FreeText(value);
    return Fail(kXmlErrorUnexpectedToken);
  }
  r->sections[r->verbatimCount++] = XmlVerbatimSection{value, kSections[section].opener, kSections[section].closer};
  return true;
}

// Owns name and value from the call on, even when it fails. A null value is legal and marks an
// attribute without "=", so a failed copy of a value has to be caught by the caller.
bool XmlParser::AddAttribute(Frame& frame, char* name, char* value) {
  XmlNodeRecord* r = frame.record;
  if (!name || !Reserve(r->attributes, frame.attributeCapacity, r->attributeCount) ||
      !AppendOrder(frame, r->attributeCount, kXmlElementAttribute)) {
    FreeText(name);
    FreeText(value);
    return Fail(kXmlErrorUnexpectedToken);
  }
  r->attributes[r->attributeCount++] = XmlAttributePair{name, value};
  return true;
}

bool XmlParser::FlushText(size_t end, bool decode) {
  if (pendingText_ == kNoPosition) return true;
  const size_t start = pendingText_;
  // Cleared before the text is stored, so the next content token starts a new run.
  pendingText_ = kNoPosition;
  while (end > start && IsSpace(text_[end - 1])) --end;
  if (end == start) return true;
  // Leading whitespace was already skipped by NextToken. In "  a &lt; b  <c>" the run starts at
  // "a", loses its trailing spaces and is stored as "a < b".
  char* piece = decode ? Decode(start, end - start) : CopyBytes(text_ + start, end - start);
  return AddText(Top(), piece);
}

char* XmlParser::Decode(size_t start, size_t n) const {
  // An empty range also takes this path and gives an empty text, not null.
  if (!std::memchr(text_ + start, '&', n)) return CopyBytes(text_ + start, n);
  // Each entity shrinks to one character and everything else is copied as it is, so n bytes and
  // the zero suffice.
  auto* out = static_cast<char*>(ThreadHeapAlloc(n + 1));
  if (!out) return nullptr;
  size_t written = 0;
  const size_t end = start + n;
  size_t at = start;
  while (at < end) {
    const uint8_t c = text_[at];
    // Numeric references are not decoded: "&#65;" comes out unchanged.
    if (c == '&' && at + 1 < end && text_[at + 1] != '#') {
      bool decoded = false;
      for (const Entity& entity : kEntities) {
        // The length test keeps an entity from reaching past the range, for example beyond the
        // closing quote of an attribute value.
        if (end - at >= entity.length && StartsNoCase(text_ + at, entity.name)) {
          out[written++] = entity.character;
          at += entity.length;
          decoded = true;
          break;
        }
      }
      // An ampersand that starts no entity stays as written.
      if (!decoded) out[written++] = static_cast<char>(text_[at++]);
      continue;
    }
    size_t length = table_->length[c];
    if (length == 0) length = 1;
    // A character cut off by the end of the range is copied as far as the range goes.
    if (length > end - at) length = end - at;
    std::memcpy(out + written, text_ + at, length);
    written += length;
    at += length;
  }
  out[written] = 0;
  return out;
}

bool XmlParser::TagMatches(const char* name, size_t endName) const {
  if (!name) return false;
  size_t i = 0;
  for (; name[i]; ++i) {
    // A text that ends early stops here, since its zero differs from the name's character.
    if (LowerAscii(text_[endName + i]) != LowerAscii(static_cast<uint8_t>(name[i]))) return false;
  }
  // The name in the text has to end where the element's name ends, so "</ab>" does not close "a".
  const uint8_t next = text_[endName + i];
  return IsSpace(next) || next == '/' || next == '<' || next == '=' || next == '>';
}

bool XmlParser::Run(XmlNodeRecord* root) {
  if (!PushFrame(root, kContent)) return Fail(kXmlErrorUnexpectedToken);
  for (;;) {
    const Token token = NextToken();
    Frame& frame = Top();
    switch (frame.state) {
      case kContent:
        switch (token.kind) {
          case Tok::End: {
            if (!FlushText(token.start, true)) return false;
            // Every element still open, the root and declarations excepted,
            // was left without its end tag.
            for (int32_t d = depth_ - 1; d > 0; --d) {
              // A declaration has no end tag. After its "?>" it stays open, and the elements that
              // follow become its children, so finding it open at the end is normal.
              if (!frames_[d].record->declaration) {
                code_ = kXmlWarningMissingEndTag;
                warningPosition_ = position_;
                break;
              }
            }
            while (depth_ > 0) CloseElement();
            return true;
          }
          case Tok::TagStart:
          case Tok::Declaration: {
            if (!FlushText(token.start, true)) return false;
            // Because NextToken skips whitespace, "< a>" opens the element "a" as well.
            const Token name = NextToken();
            if (name.kind != Tok::Text) return Fail(kXmlErrorMissingTagName);
            if (!AddChild(Top(), name, token.kind == Tok::Declaration)) return false;
            break;
          }
          case Tok::TagEnd: {
            if (!FlushText(token.start, true)) return false;
            const Token name = NextToken();
            if (name.kind != Tok::Text) return Fail(kXmlErrorMissingEndTagName);
            // The ">" must be the next token, so "</a x>" is an error.
            if (NextToken().kind != Tok::Close) return Fail(kXmlErrorMissingEndTagName);
            // An end tag at document level closes nothing.
            if (depth_ == 1) return Fail(kXmlErrorUnmatchedEndTag);
            if (TagMatches(Top().record->name, name.start)) {
              CloseElement();
              break;
            }
            // An end tag of another name is a warning as long as an ancestor has that name. The
            // innermost element is known not to match, so it is closed here and Unwind goes on
            // from its parent.
            code_ = kXmlWarningMissingEndTag;
            warningPosition_ = position_;
            CloseElement();
            if (!Unwind(name.start)) return false;
            break;
          }
          case Tok::Verbatim: {
            // Text directly before a verbatim section is stored as written, with its entities left
            // alone; text before a tag or the end is decoded.
            if (!FlushText(token.start, false)) return false;
            const char* closer = kSections[token.section].closer;
            const char* from = reinterpret_cast<const char*>(text_ + position_);
            const char* found = std::strstr(from, closer);
            if (!found) return Fail(kXmlErrorUnmatchedClearTagEnd);
            char* value = CopyBytes(text_ + position_, static_cast<size_t>(found - from));
            if (!AddSection(Top(), value, token.section)) return false;
            // The copied value lies between opener and closer: "<![CDATA[a<b]]>" stores "a<b", and
            // reading goes on behind "]]>".
            position_ += static_cast<size_t>(found - from) + std::strlen(closer);
            break;
          }
          default:  // text, quoted text, "=", ">" and "/>" are all text here
            // Later tokens just lengthen the run; its end is set by the token that flushes it.
            if (pendingText_ == kNoPosition) pendingText_ = token.start;
            break;
        }
        break;

      case kExpectName:
        if (token.kind == Tok::Text) {
          // Kept as offsets for now, because the next token decides whether the attribute has a
          // value.
          frame.nameStart = token.start;
          frame.nameLength = token.length;
          frame.state = kAfterName;
        } else if (token.kind == Tok::Close) {
          frame.state = kContent;
        } else if (token.kind == Tok::ShortClose) {
          // The parent's frame comes back on top in kContent, the state in which it opened this
          // element.
          CloseElement();
        } else {
          return Fail(kXmlErrorUnexpectedToken);
        }
        break;

      case kAfterName:
        if (token.kind == Tok::Text) {
          // In <a x y>, the name y shows that x has no value: x is stored with null, and y becomes
          // the pending name.
          if (!AddAttribute(frame, CopyBytes(text_ + frame.nameStart, frame.nameLength), nullptr)) return false;
          frame.nameStart = token.start;
          frame.nameLength = token.length;
        } else if (token.kind == Tok::Equals) {
          frame.state = kAfterEquals;
        } else if (token.kind == Tok::Close || token.kind == Tok::ShortClose) {
          // In <?xml version="1.0"?> the final "?" arrives as a pending name of length 1, which
          // drops to 0, and no attribute is added.
          size_t length = frame.nameLength;
          // The "?" of a declaration's closing "?>" is no attribute.
          if (frame.record->declaration && text_[frame.nameStart + length - 1] == '?') --length;
          if (length && !AddAttribute(frame, CopyBytes(text_ + frame.nameStart, length), nullptr)) return false;
          if (token.kind == Tok::Close) {
            frame.state = kContent;
          } else {
            CloseElement();
          }
        } else {
          return Fail(kXmlErrorUnexpectedToken);
        }
        break;

      case kAfterEquals:
        if (token.kind == Tok::Text || token.kind == Tok::Quoted) {
          size_t start = token.start;
          size_t length = token.length;
          if (token.kind == Tok::Quoted) {
            ++start;
            length -= 2;
          }
          // An unquoted value takes in the "?" of the closing "?>": in <?a b=c?> the token is "c?"
          // and "c" is stored.
          if (frame.record->declaration && length && text_[start + length - 1] == '?') --length;
          char* name = CopyBytes(text_ + frame.nameStart, frame.nameLength);
          char* value = Decode(start, length);
          // Tested here because AddAttribute would take the null for an attribute without a value.
          // A null name is left to AddAttribute, which also frees the value.
          if (!value) {
            FreeText(name);
            return Fail(kXmlErrorUnexpectedToken);
          }
          if (!AddAttribute(frame, name, value)) return false;
          frame.state = kExpectName;
        } else {
          return Fail(kXmlErrorUnexpectedToken);
        }
        break;
    }
  }
}

// --- Handles -------------------------------------------------------------------

XmlTreeNode::XmlTreeNode(XmlNodeRecord* record) : record_(record) {}

XmlTreeNode::XmlTreeNode(const XmlTreeNode& other) : record_(other.record_) {
  if (record_) ++record_->referenceCount;
}

XmlTreeNode& XmlTreeNode::operator=(const XmlTreeNode& other) {
  XmlNodeRecord* old = record_;
  record_ = other.record_;
  // The new reference is counted before the old one is released, so assigning a handle to itself
  // cannot free the record.
  if (record_) ++record_->referenceCount;
  ReleaseRecord(old);
  return *this;
}

XmlTreeNode& XmlTreeNode::operator=(XmlTreeNode&& other) noexcept {
  if (this != &other) {
    XmlNodeRecord* old = record_;
    record_ = other.record_;
    other.record_ = nullptr;
    // Released last, so moving a child's handle over its parent's is fine: the moved reference
    // keeps the child alive while the parent goes.
    ReleaseRecord(old);
  }
  return *this;
}

XmlTreeNode::~XmlTreeNode() { ReleaseRecord(record_); }

const char* XmlTreeNode::Name() const { return record_ ? record_->name : nullptr; }
bool XmlTreeNode::IsDeclaration() const { return record_ && record_->declaration; }
int32_t XmlTreeNode::ReferenceCount() const { return record_ ? record_->referenceCount : 0; }
int32_t XmlTreeNode::ChildCount() const { return record_ ? record_->childCount : 0; }
int32_t XmlTreeNode::TextCount() const { return record_ ? record_->textCount : 0; }
int32_t XmlTreeNode::VerbatimCount() const { return record_ ? record_->verbatimCount : 0; }
int32_t XmlTreeNode::AttributeCount() const { return record_ ? record_->attributeCount : 0; }

int32_t XmlTreeNode::ElementCount() const {
  if (!record_) return 0;
  return record_->childCount + record_->textCount + record_->verbatimCount + record_->attributeCount;
}

XmlTreeNode XmlTreeNode::ChildAt(int32_t i) const {
  if (!record_ || i < 0 || i >= record_->childCount) return XmlTreeNode();
  XmlNodeRecord* child = record_->children[i];
  // The handle counts as a holder of its own, so the child stays usable after its parent is freed.
  ++child->referenceCount;
  return XmlTreeNode(child);
}

XmlTreeNode XmlTreeNode::NextChildByName(const char* name, int32_t* position) const {
  if (!record_ || !name) return XmlTreeNode();
  int32_t i = position && *position > 0 ? *position : 0;
  for (; i < record_->childCount; ++i) {
    if (EqualNoCase(record_->children[i]->name, name)) {
      // The caller's position moves to one past the hit and is left alone when nothing is found.
      // Among children a, b, a, a search for "a" from 0 sets it to 1, the next call sets it to 3,
      // and a third finds nothing.
      if (position) *position = i + 1;
      return ChildAt(i);
    }
  }
  return XmlTreeNode();
}

XmlTreeNode XmlTreeNode::NthChildByName(const char* name, int32_t n) const {
  if (!record_ || !name || n < 0) return XmlTreeNode();
  for (int32_t i = 0; i < record_->childCount; ++i) {
    // n is counted down on matching names alone, because the second operand runs just after a
    // match; n = 0 is the first match.
    if (EqualNoCase(record_->children[i]->name, name) && n-- == 0) return ChildAt(i);
  }
  return XmlTreeNode();
}

int32_t XmlTreeNode::CountChildrenNamed(const char* name) const {
  if (!record_ || !name) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < record_->childCount; ++i) {
    if (EqualNoCase(record_->children[i]->name, name)) ++count;
  }
  return count;
}

XmlElement XmlTreeNode::ElementAt(int32_t i) const {
  XmlElement element;
  // ElementCount is 0 for an empty handle, so this test also covers a null record.
  if (i < 0 || i >= ElementCount()) return element;
  const int32_t entry = record_->order[i];
  const int32_t index = entry >> 2;
  element.kind = entry & 3;
  switch (element.kind) {
    case kXmlElementChild:
      // The child comes with a reference of its own. The text pointers filled in below still
      // belong to the record and last as long as its contents.
      element.child = ChildAt(index);
      break;
    case kXmlElementAttribute:
      element.attributeName = record_->attributes[index].name;
      element.attributeValue = record_->attributes[index].value;
      break;
    case kXmlElementText:
      element.text = record_->texts[index];
      break;
    default:
      element.sectionValue = record_->sections[index].value;
      element.opener = record_->sections[index].opener;
      element.closer = record_->sections[index].closer;
      break;
  }
  return element;
}

const char* XmlTreeNode::FirstText() const { return TextAt(0); }

const char* XmlTreeNode::TextAt(int32_t i) const {
  if (!record_ || i < 0 || i >= record_->textCount) return nullptr;
  return record_->texts[i];
}

XmlAttributePair XmlTreeNode::AttributeAt(int32_t i) const {
  if (!record_ || i < 0 || i >= record_->attributeCount) return XmlAttributePair{nullptr, nullptr};
  return record_->attributes[i];
}

XmlVerbatimSection XmlTreeNode::VerbatimAt(int32_t i) const {
  if (!record_ || i < 0 || i >= record_->verbatimCount) return XmlVerbatimSection{nullptr, nullptr, nullptr};
  return record_->sections[i];
}

// Dissolves the whole tree that the node belongs to, not just the part below it. Other handles
// into the tree stay valid but then see empty nodes.
void FreeXmlTree(XmlTreeNode& node) {
  XmlNodeRecord* record = node.record_;
  if (!record) return;
  node.record_ = nullptr;
  // Dropped without freeing, because the walk from the top still reaches this record and decides
  // about it there.
  --record->referenceCount;
  XmlNodeRecord* top = record;
  while (top->parent) top = top->parent;
  // Top down, chained through the parent field: each record loses its
  // contents and its children their parent's reference; a record is freed
  // unless a handle still holds it.
  XmlNodeRecord* pending = top;
  while (pending) {
    XmlNodeRecord* current = pending;
    pending = current->parent;
    current->parent = nullptr;
    for (int32_t i = 0; i < current->childCount; ++i) {
      XmlNodeRecord* child = current->children[i];
      --child->referenceCount;
      // Children are chained whatever their count, unlike in ReleaseRecord, so records held by
      // handles are emptied too.
      child->parent = pending;
      pending = child;
    }
    FreeContents(current);
    current->declaration = false;
    // A record that a handle still holds is left for ReleaseRecord, which frees it when the last
    // handle goes.
    if (current->referenceCount <= 0) ThreadHeapFree(current);
  }
}

// --- Settings and entry points -----------------------------------------------

const char* XmlErrorText(int32_t code) {
  if (code < 0 || code >= static_cast<int32_t>(sizeof kErrorTexts / sizeof kErrorTexts[0])) return "Unknown";
  return kErrorTexts[code];
}

void SetXmlUtf8(bool utf8) { characterTableUtf8.store(utf8, std::memory_order_relaxed); }
bool IsXmlUtf8() { return characterTableUtf8.load(std::memory_order_relaxed); }
void SetXmlUtf16Detection(bool enabled) { utf16Detection.store(enabled, std::memory_order_relaxed); }
bool IsXmlUtf16Detection() { return utf16Detection.load(std::memory_order_relaxed); }

namespace {

void LineAndColumn(const uint8_t* text, size_t position, const CharacterTable& table, XmlReadResult* result) {
  int32_t line = 1;
  int32_t column = 1;
  size_t at = 0;
  while (at < position && text[at]) {
    if (text[at] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    // Columns count characters, not bytes. With the UTF-8 table, the byte behind a leading
    // two-byte character is in column 2; with the legacy table it is in column 3.
    const uint8_t n = table.length[text[at]];
    size_t next = at + 1;
    for (uint8_t k = 1; k < n && text[next]; ++k) ++next;
    at = next;
  }
  result->line = line;
  result->column = column;
}

}  // namespace

XmlTreeNode ParseXmlText(const char* text, XmlReadResult* result, const char* firstTag) {
  XmlReadResult local;
  XmlReadResult* out = result ? result : &local;
  *out = XmlReadResult{};
  if (!text) {
    out->error = kXmlErrorNoElements;
    return XmlTreeNode();
  }
  const CharacterTable& table = IsXmlUtf8() ? kUtf8Table : kLegacyTable;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);

  XmlNodeRecord* rootRecord = NewRecord(nullptr, false, nullptr);
  if (!rootRecord) {
    out->error = kXmlErrorUnexpectedToken;
    LineAndColumn(bytes, 0, table, out);
    return XmlTreeNode();
  }
  // The handle owns the tree from here, so the returns below free what was built by letting go of
  // it.
  XmlTreeNode root = XmlParser::Adopt(rootRecord);
  XmlParser parser(bytes, &table);
  const bool parsed = parser.Run(rootRecord);
  out->error = parser.Code();
  if (!parsed) {
    root = XmlTreeNode();
    LineAndColumn(bytes, parser.ReportPosition(), table, out);
    return XmlTreeNode();
  }

  // A document that is just one element gives that element. With a comment or text beside it, the
  // unnamed root stays and holds them all. Once both handles let go of the root, the chosen child
  // has no parent.
  XmlTreeNode node = root;
  // A single element under the root replaces it.
  if (node.ChildCount() == 1 && node.ElementCount() == 1) node = node.ChildAt(0);
  root = XmlTreeNode();

  // The document element: searched among the children, and inside the first
  // declaration met before it.
  if (firstTag && *firstTag && !EqualNoCase(node.Name(), firstTag)) {
    XmlTreeNode candidate;
    int32_t i = 0;
    bool found = false;
    while (i < node.ChildCount()) {
      candidate = node.ChildAt(i);
      if (EqualNoCase(candidate.Name(), firstTag)) {
        found = true;
        break;
      }
      if (candidate.IsDeclaration()) {
        // The search goes on at the declaration's first child and does not return to the siblings
        // behind it. For <?xml?><a/> and the tag "a", the node is the declaration, and "a" is
        // found as its child 0.
        node = candidate;
        i = 0;
      } else {
        ++i;
      }
    }
    if (!found) {
      *out = XmlReadResult{kXmlErrorFirstTagNotFound, 0, 0};
      return XmlTreeNode();
    }
    // The reference in candidate keeps the element alive while the tree around it is released.
    node = candidate;
  }
  // Reached with a tree and a warning together, so callers can get a usable node and a non-zero
  // code.
  if (out->error != kXmlErrorNone) LineAndColumn(bytes, parser.ReportPosition(), table, out);
  return node;
}

XmlTreeNode ParseXmlFile(const char* path, XmlReadResult* result, const char* firstTag) {
  XmlReadResult local;
  XmlReadResult* out = result ? result : &local;
  *out = XmlReadResult{};
  TEFileStream file;
  if (!path || Failed(file.Open(TEFileStream::kModeRead, path, true))) {
    out->error = kXmlErrorFileNotFound;
    return XmlTreeNode();
  }
  const int32_t size = file.GetSize();
  if (size < 0) {
    out->error = kXmlErrorFileNotFound;
    return XmlTreeNode();
  }
  if (size == 0) {
    out->error = kXmlErrorNoData;
    return XmlTreeNode();
  }
  auto* buffer = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size) + 1));
  // A failed allocation becomes -1 and shares the path of a failed read.
  const int32_t read = buffer ? file.Read(buffer, size) : -1;
  file.Close();
  if (read <= 0) {
    ThreadHeapFree(buffer);
    out->error = kXmlErrorNoData;
    return XmlTreeNode();
  }
  // The zero goes behind the bytes really read, so a short read is parsed as far as it came.
  buffer[read] = 0;

  const char* text = reinterpret_cast<const char*>(buffer);
  char* converted = nullptr;
  if (IsXmlUtf16Detection() && plat::IsTextUnicode(buffer, read)) {
    const int32_t skip = (buffer[0] == 0xFF && buffer[1] == 0xFE) ? 2 : 0;
    // An odd last byte is dropped by the division.
    const int32_t units = (read - skip) / 2;
    auto* wide = static_cast<char16_t*>(ThreadHeapAlloc(static_cast<size_t>(units) * sizeof(char16_t) + 1));
    int32_t length = 0;
    if (wide) {
      for (int32_t i = 0; i < units; ++i) {
        // Units are put together low byte first: 3C 00 becomes 0x003C, "<".
        wide[i] = static_cast<char16_t>(buffer[skip + 2 * i] | (buffer[skip + 2 * i + 1] << 8));
      }
      // The first call has no output buffer and asks for the size; the second one converts.
      length = plat::WideCharToMultiByte(plat::kCodePageAnsi, 0, wide, units, nullptr, 0);
      if (length > 0) converted = static_cast<char*>(ThreadHeapAlloc(static_cast<size_t>(length) + 1));
      if (converted) {
        length = plat::WideCharToMultiByte(plat::kCodePageAnsi, 0, wide, units, converted, length);
        converted[length > 0 ? length : 0] = 0;
      }
      ThreadHeapFree(wide);
    }
    if (!converted || length <= 0) {
      ThreadHeapFree(converted);
      ThreadHeapFree(buffer);
      out->error = kXmlErrorCharacterConversion;
      return XmlTreeNode();
    }
    text = converted;
  } else if (read >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF) {
    // Left in place, the byte order mark would count as text before the first tag, and a lone
    // element could not replace the root.
    text += 3;
  }
  XmlTreeNode node = ParseXmlText(text, out, firstTag);
  ThreadHeapFree(converted);
  ThreadHeapFree(buffer);
  return node;
}

std::optional<XmlTreeNode> LoadXmlFile(const char* path, XmlReadResult* result) {
  XmlReadResult local;
  XmlReadResult* out = result ? result : &local;
  if (path) {
    TEFileStream file;
    if (Succeeded(file.Open(TEFileStream::kModeRead, path, true))) {
      uint8_t head[200];
      const int32_t read = file.Read(head, sizeof head);
      // This changes the process-wide table, which stays set for later parses after the call
      // returns.
      SetXmlUtf8(GuessUtf8(head, read > 0 ? read : 0));
    }
  }
  SetXmlUtf16Detection(true);
  XmlTreeNode node = ParseXmlFile(path, out);
  // Warnings count as failure here, so a missing end tag gives nullopt although ParseXmlFile
  // returned a tree.
  if (out->error != kXmlErrorNone) return std::nullopt;
  return node;
}

bool GuessUtf8(const void* bytes, int32_t length) {
  // Fewer than 25 bytes are not judged and count as not UTF-8.
  if (!bytes || length < 25 || plat::IsTextUnicode(bytes, length)) return false;
  const auto* b = static_cast<const uint8_t*>(bytes);
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return true;

  // Every multi-byte character must continue with bytes 0x80-0xBF; one cut
  // by the end of the sample passes.
  int32_t at = 0;
  while (at < length && b[at]) {
    const uint8_t n = kUtf8Table.length[b[at]];
    ++at;
    for (uint8_t k = 1; k < n && at < length; ++k, ++at) {
      // In a Latin-1 text, 0xE9 followed by "a" fails here: 0xE9 promises two more bytes, and "a"
      // is no continuation byte.
      if ((b[at] & 0xC0) != 0x80) return false;
    }
  }

  // The declared encoding, if the first 200 bytes name one.
  char sample[201];
  const int32_t n = length < 200 ? length : 200;
  std::memcpy(sample, b, static_cast<size_t>(n));
  sample[n] = 0;
  const char* p = std::strstr(sample, "encoding");
  if (!p) return true;
  p += 8;
  while (IsSpace(static_cast<uint8_t>(*p))) ++p;
  if (*p != '=') return true;
  ++p;
  while (IsSpace(static_cast<uint8_t>(*p))) ++p;
  if (*p != '"' && *p != '\'') return true;
  ++p;
  while (IsSpace(static_cast<uint8_t>(*p))) ++p;
  const auto* value = reinterpret_cast<const uint8_t*>(p);
  // A declared encoding has the last word: encoding="ISO-8859-1" gives false even if the bytes
  // pass as UTF-8. Without a readable declaration the byte check alone decides.
  return StartsNoCase(value, "utf-8") || StartsNoCase(value, "utf8");
}
