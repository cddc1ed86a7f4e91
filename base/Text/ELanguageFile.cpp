/*
 * Loads dictionaries from spreadsheet XML, plain or enciphered, writes the enciphered form, and
 * reads the regional settings. LoadLanguageFile chooses between a plain file and its enciphered
 * twin; the twin passes through ReadEncipheredFile, DecipherLanguageText and ParseLanguageText,
 * and both routes end in FillDictionary, which maps the header row to columns and makes items from
 * the rows below it. Decoding depends on the XML reader's UTF-8 setting, which must stay unchanged
 * from the parse until GetNodeText has read the cells. The dictionary loaders return nothing:
 * their errors go to the queue of the manager owning the dictionary. The regional manager is
 * separate, one shared instance with explicit creation and release.
 */
#include "base/Text/ELanguageFile.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <new>
#include <utility>

#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EStream.h"
#include "base/Text/ETextFile.h"
#include "platform/Text.h"

namespace {

// The loop ends at the end of a or at the first difference, so b is not read past its terminator.
// The last comparison is true only when both names ended together: "ab" against "abc" compares 0
// with 'c' and fails.
bool SameNameNoCase(const char* a, const char* b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *a && lower(*a) == lower(*b); ++a, ++b) {
  }
  return lower(*a) == lower(*b);
}

void Report(const TEDictionary* dictionary, int32_t kind, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The message is formatted only while the owner collects errors, so a dictionary without an owner
// reports nothing.
void Report(const TEDictionary* dictionary, int32_t kind, const char* format, ...) {
  TEDictionaryManager* owner = dictionary ? dictionary->GetOwner() : nullptr;
  if (!owner || !owner->IsCollectingErrors()) return;
  TEString message;
  va_list arguments;
  va_start(arguments, format);
  message.FormatV(format, arguments);
  va_end(arguments);
  owner->ReportError(message.CStr(), kind);
}

const char* NameOrEmpty(const char* name) { return name ? name : ""; }

// Whether the row is the header row: at least five elements, and cells 1-4
// each with "Data" whose first text has no lower-case letter.
bool IsHeaderRow(const XmlTreeNode& row) {
  if (row.ChildCount() < 5) return false;
  for (int32_t i = 1; i <= 4; ++i) {
    const XmlTreeNode data = GetSpreadsheetChild(GetSpreadsheetChild(row, "Cell", i), "Data", -1);
    const char* text = data.FirstText();
    if (!text) return false;
    for (; *text; ++text)
      if (*text >= 'a' && *text <= 'z') return false;
  }
  return true;
}

// Every unprefixed "Cell" with "Data" names a column; columns count only
// such cells.
void ReadHeaderRow(const XmlTreeNode& row, XMLHeaderMap& headers) {
  int32_t position = 0;
  int32_t column = 0;
  for (;;) {
    const XmlTreeNode cell = row.NextChildByName("Cell", &position);
    if (cell.IsEmpty()) break;
    const XmlTreeNode data = GetSpreadsheetChild(cell, "Data", -1);
    if (data.IsEmpty()) continue;
    TEString name;
    // FindHeader matches case exactly, so names are stored in upper case; FillDictionary raises
    // the language name the same way before asking for it.
    name.AssignUpper(data.FirstText());
    // A cell whose Data is empty adds no name but still uses up a column number, which keeps the
    // columns after it in step.
    if (!name.IsEmpty()) headers.Add(name.CStr(), column);
    ++column;
  }
}

// Code page of the texts of the tree just parsed.
uint32_t XmlTextCodePage() { return IsXmlUtf8() ? plat::kCodePageUtf8 : plat::kCodePageWindows1252; }

// Frames of the walk in GetNodeText, kept off the machine stack: spreadsheet
// cells may nest without limit.
class NodeTextStack {
 public:
  struct Frame {
    XmlTreeNode node;
    // Index of the next element of node to visit; the walk resumes here once a child's frame is
    // popped.
    int32_t next;
    int32_t start;  // length of the collected text when the node began
  };
  NodeTextStack() = default;
  NodeTextStack(const NodeTextStack&) = delete;
  NodeTextStack& operator=(const NodeTextStack&) = delete;
  ~NodeTextStack() {
    while (count_ > 0) Pop();
    ThreadHeapFree(frames_);
  }
  // False means no memory, with the frames so far intact. The array grows 16, 32, 64 and so on,
  // and growth destroys the old frames: node must not refer into the stack, and a pointer from Top
  // is stale after a push.
  bool Push(const XmlTreeNode& node, int32_t start) {
    if (count_ == capacity_) {
      const int32_t capacity = capacity_ < 16 ? 16 : capacity_ * 2;
      auto* frames = static_cast<Frame*>(ThreadHeapAlloc(sizeof(Frame) * static_cast<size_t>(capacity)));
      if (!frames) return false;
      for (int32_t i = 0; i < count_; ++i) {
        // Frames hold node objects, so each is move-constructed into the new block and the old one
        // destroyed, rather than copied as bytes.
        new (&frames[i]) Frame(std::move(frames_[i]));
        frames_[i].~Frame();
      }
      ThreadHeapFree(frames_);
      frames_ = frames;
      capacity_ = capacity;
    }
    new (&frames_[count_++]) Frame{node, 0, start};
    return true;
  }
  void Pop() { frames_[--count_].~Frame(); }
  Frame* Top() { return count_ > 0 ? &frames_[count_ - 1] : nullptr; }

 private:
  Frame* frames_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Header map.

void XMLHeaderMap::Add(const char* name, int32_t column) {
  auto* header = new XMLHeaderData;
  header->text.SetFromMultiByte(name, plat::kCodePageUtf8);
  header->column = column;
  headers_.Insert(HashStringDjb2(name), header);
  // Gives up the creating reference; from here the map alone keeps the header alive.
  header->Release();
}

// The hash only narrows the search; the wide texts are then compared in full, so colliding names
// are told apart. No reference is added for the caller, who may use the result only while the map
// lives.
XMLHeaderData* XMLHeaderMap::FindHeader(const char* name) const {
  if (!name) return nullptr;
  const TELocalizedString wanted = TELocalizedString::FromUtf8(name);
  const char16_t* w = wanted.GetWideText() ? wanted.GetWideText() : u"";
  for (TEHashTable::Node* node = headers_.First(HashStringDjb2(name)); node; node = TEHashTable::Next(node)) {
    auto* header = static_cast<XMLHeaderData*>(node->value);
    const char16_t* t = header->text.GetWideText() ? header->text.GetWideText() : u"";
    int32_t i = 0;
    while (t[i] && t[i] == w[i]) ++i;
    if (t[i] == w[i]) return header;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Sheet access.

XmlTreeNode GetSpreadsheetChild(const XmlTreeNode& node, const char* name, int32_t index) {
  // An empty node gives an empty node, so calls can be nested, as from worksheet to table to row
  // to cell, with one test at the end.
  if (node.IsEmpty() || !name) return XmlTreeNode();
  // A negative index asks for the first child of that name. The "ss:" form is tried only when the
  // plain name finds nothing, and with the same index.
  XmlTreeNode child = index < 0 ? node.NextChildByName(name) : node.NthChildByName(name, index);
  if (!child.IsEmpty()) return child;
  TEString prefixed("ss:");
  prefixed.AppendCString(name);
  return index < 0 ? node.NextChildByName(prefixed.CStr()) : node.NthChildByName(prefixed.CStr(), index);
}

// Finds a cell by its sheet column, counted from 0, not by its place among the row's children,
// because spreadsheets leave out blank cells and mark the jump with ss:Index. With two cells, the
// second having ss:Index="4", the first is column 0 and the second 4 - 1 = 3; asking for column 1
// or 2 runs to the end of the row and gives an empty node.
XmlTreeNode GetCellData(const XmlTreeNode& row, int32_t column) {
  int32_t position = 0;
  int64_t current = 0;
  for (;;) {
    const XmlTreeNode cell = row.NextChildByName("Cell", &position);
    if (cell.IsEmpty()) return XmlTreeNode();
    for (int32_t a = 0; a < cell.AttributeCount(); ++a) {
      const XmlAttributePair attribute = cell.AttributeAt(a);
      if (!attribute.name || !SameNameNoCase(attribute.name, "ss:Index")) continue;
      int32_t value = 0;
      // An index that does not parse is ignored and the cell keeps its counted position. The
      // 64-bit type keeps the subtraction from overflowing for the smallest int.
      if (attribute.value && Succeeded(ParseInt(attribute.value, &value))) current = int64_t{value} - 1;
      break;
    }
    if (current == column) return GetSpreadsheetChild(cell, "Data", -1);
    ++current;
  }
}

// Walks the node depth first and joins the texts of all levels with spaces. For "Hello" followed
// by a child holding "world", the child begins after a space was added, at length 6; its own text
// finds length 6 not above start 6, adds no second space, and the result is "Hello world".
TELocalizedString GetNodeText(const XmlTreeNode& node) {
  TELocalizedString collected;
  if (node.IsEmpty()) return collected;
  const uint32_t codePage = XmlTextCodePage();
  NodeTextStack stack;
  if (!stack.Push(node, 0)) return collected;
  // The frame is fetched again on every turn because a push may have moved the array.
  while (NodeTextStack::Frame* frame = stack.Top()) {
    if (frame->next >= frame->node.ElementCount()) {
      stack.Pop();
      continue;
    }
    const XmlElement element = frame->node.ElementAt(frame->next++);
    if (element.kind != kXmlElementChild && element.kind != kXmlElementText) continue;
    if (collected.Length() > frame->start) collected.AppendChar(u' ');
    if (element.kind == kXmlElementChild) {
      // Without memory for another level the walk stops and the text gathered so far is returned.
      if (!stack.Push(element.child, collected.Length())) break;
      continue;
    }
    TELocalizedString piece;
    piece.SetFromMultiByte(element.text, codePage);
    piece.DecodeCharacterReferences();
    if (!piece.IsEmpty()) collected.AppendWide(piece.GetWideText());
  }
  return collected;
}

// ---------------------------------------------------------------------------
// The spreadsheet loader.

void FillDictionary(TEDictionary* dictionary, const XmlTreeNode& root, const char* name, bool automaticTextIds,
                    const TEString& language) {
  if (!dictionary) return;
  // Automatic ids start at 0 on each fill, so reading the same rows again gives the same keys.
  dictionary->SetNextTextId(0);
  if (root.IsEmpty()) {
    Report(dictionary, kDictionaryErrorParse, "XML data (\"%s\") could not be parsed!", NameOrEmpty(name));
    return;
  }
  dictionary->SetNative(language.IsEmpty() || language == "ENGLISH");

  const XmlTreeNode worksheet = GetSpreadsheetChild(root, "Worksheet", -1);
  const XmlTreeNode table = GetSpreadsheetChild(worksheet, "Table", -1);
  const int32_t rowCount = table.CountChildrenNamed("Row");
  {
    // The first cell of the first row names the dictionary, and that name becomes the area part of
    // every key below.
    TELocalizedString title = GetNodeText(GetCellData(GetSpreadsheetChild(table, "Row", -1), 0));
    dictionary->SetName(title.GetText().CStr());
  }
  // This refers to the dictionary's own name and is not a copy, so the name must not be set again
  // while rows are being read.
  const TEString& area = dictionary->GetName();
  TEString languageColumn;
  languageColumn.AssignUpper(language.CStr());

  XMLHeaderMap headers;
  bool haveHeader = false;
  const XMLHeaderData* sceneHeader = nullptr;
  const XMLHeaderData* textIdHeader = nullptr;
  const XMLHeaderData* nativeHeader = nullptr;
  const XMLHeaderData* translationHeader = nullptr;
  int32_t position = 0;
  for (int32_t r = 0; r < rowCount; ++r) {
    const XmlTreeNode row = table.NextChildByName("Row", &position);
    if (row.IsEmpty()) break;
    // Rows above the header row, the title row among them, are passed over. Only the first row
    // that qualifies is taken as the header; later ones are treated as texts.
    if (!haveHeader) {
      if (IsHeaderRow(row)) {
        haveHeader = true;
        ReadHeaderRow(row, headers);
        sceneHeader = headers.FindHeader(kSceneIdColumn);
        textIdHeader = headers.FindHeader(kTextIdColumn);
        nativeHeader = headers.FindHeader(kNativeTextColumn);
        translationHeader = languageColumn.IsEmpty() ? nullptr : headers.FindHeader(languageColumn.CStr());
      }
      continue;
    }
    // Without both id columns no key can be built, so every remaining row is skipped and no item
    // is added.
    if (!sceneHeader || !textIdHeader) continue;
    const XmlTreeNode sceneData = GetCellData(row, sceneHeader->column);
    if (sceneData.IsEmpty()) continue;
    const char* sceneId = sceneData.FirstText();
    TEString textId;
    const XmlTreeNode textIdData = GetCellData(row, textIdHeader->column);
    if (textIdData.IsEmpty()) {
      if (!automaticTextIds) continue;
      // The counter moves only for rows without a text id, and also when the row is dropped just
      // below for an empty scene id. Automatic ids are therefore not row numbers.
      textId = TEString(dictionary->GetNextTextId());
      dictionary->SetNextTextId(dictionary->GetNextTextId() + 1);
    } else {
      textId = textIdData.FirstText();
    }
    if (!sceneId || !sceneId[0] || textId.IsEmpty()) continue;

    auto* item = new TEDictionaryItem;
    if (!item) continue;  // no memory: the row is not loaded
    // Title "Menu", scene "Main" and text id "Ok" give "menu@main@ok"; with the first automatic id
    // it would be "menu@main@0". Lowering is required because AddItem hashes the key as it stands.
    TEString key = area;
    key.AppendCString("@");
    key.AppendCString(sceneId);
    key.AppendCString("@");
    key.Append(textId);
    LowerAsciiInto(item->key, key.CStr());
    // Without a native column the rows load without native text.
    if (nativeHeader) {
      const TELocalizedString native = GetNodeText(GetCellData(row, nativeHeader->column));
      item->native.SetWideText(native.GetWideText());
    }
    if (translationHeader) {
      const XmlTreeNode data = GetCellData(row, translationHeader->column);
      if (data.IsEmpty()) {
        // With no Data in the cell the key itself becomes the translation, so HasTranslation is
        // true for the row. A Data element without text instead leaves the translation absent.
        item->translation.SetFromMultiByte(item->key.CStr(), plat::kCodePageUtf8);
      } else {
        const TELocalizedString translation = GetNodeText(data);
        item->translation.SetWideText(translation.GetWideText());
      }
    }
    if (TEDictionaryManager* owner = dictionary->GetOwner()) {
      // The disk is asked once per item while loading; a speech file that appears later is not
      // noticed until the dictionary is read again.
      const TEString speech = owner->GetSpeechFilePath(item->key.CStr());
      if (!speech.IsEmpty()) item->hasSpeech = FileExists(speech.CStr());
    }
    dictionary->AddItem(item);
    // The dictionary took its own reference in AddItem, so the creating one is dropped here.
    item->Release();
  }
}

void ParseLanguageText(const char* name, int32_t length, TEDictionary* dictionary, const char* text,
                       bool automaticTextIds, const TEString& language) {
  if (!text || length <= 0) return;
  // Must come before the parse: GetNodeText later picks its code page from this setting. The guess
  // looks at no more than the first 200 bytes.
  SetXmlUtf8(GuessUtf8(text, length < 200 ? length : 200));
  SetXmlUtf16Detection(true);
  // The text ends at its first zero byte or after length bytes; one without
  // a zero is parsed from a terminated copy.
  const void* zero = std::memchr(text, 0, static_cast<size_t>(length));
  const int32_t size = zero ? static_cast<int32_t>(static_cast<const char*>(zero) - text) : length;
  char* copy = nullptr;
  // The parser is given no length, so the text has to end in a zero byte.
  if (!zero) {
    copy = static_cast<char*>(ThreadHeapAlloc(static_cast<size_t>(size) + 1));
    if (!copy) return;
    std::memcpy(copy, text, static_cast<size_t>(size));
    copy[size] = 0;
    text = copy;
  }
  // Skips the UTF-8 byte order mark. Only text moves; copy still points to the start of its block
  // for the release below.
  if (size >= 3 && static_cast<uint8_t>(text[0]) == 0xEF && static_cast<uint8_t>(text[1]) == 0xBB &&
      static_cast<uint8_t>(text[2]) == 0xBF)
    text += 3;
  XmlReadResult result;
  XmlTreeNode root = ParseXmlText(text, &result);
  // A parse error does not end the load: FillDictionary still gets the root that came back, and
  // reports a second time if it is empty.
  if (result.error != kXmlErrorNone)
    Report(dictionary, kDictionaryErrorParse, "Packed XML data (\"%s\") could not be parsed! Error was: %s L:%d C:%d.",
           NameOrEmpty(name), XmlErrorText(result.error), result.line, result.column);
  FillDictionary(dictionary, root, name, automaticTextIds, language);
  FreeXmlTree(root);
  ThreadHeapFree(copy);
}

// ---------------------------------------------------------------------------
// Enciphered files.

bool DecipherLanguageBytes(uint8_t* buffer, int32_t length) {
  // Requires at least one byte after the header. The header stays as it was, so the signature
  // still matches afterwards and a second call would encipher the bytes again.
  if (!buffer || length <= kLanguageFileHeaderSize) return false;
  if (std::memcmp(buffer, kLanguageFileSignature, sizeof kLanguageFileSignature) != 0) return false;
  // The fifth byte selects where in the seven-byte key to begin: 10 gives 10 % 7 = 3, so the key
  // bytes run 3, 4, 5, 6, 0, 1 and so on.
  int32_t position = buffer[4] % 7;
  for (int32_t i = kLanguageFileHeaderSize; i < length; ++i) {
    buffer[i] ^= kLanguageFileKey[position];
    position = position == 6 ? 0 : position + 1;
  }
  return true;
}

HRESULT EncipherLanguageText(const char* text, int32_t length, uint8_t keyStart, TEDataBuffer& out) {
  // The upper limit leaves room for the header and the filler byte, so the sizes below cannot
  // overflow.
  if (length < 0 || (length > 0 && !text) || length > INT32_MAX - kLanguageFileHeaderSize - 1) return E_FAIL;
  if (!out.Allocate(length + kLanguageFileHeaderSize + 1)) return E_FAIL;
  uint8_t* bytes = out.GetData();
  std::memcpy(bytes, kLanguageFileSignature, sizeof kLanguageFileSignature);
  bytes[4] = keyStart;
  int32_t position = keyStart % 7;
  // Runs one step past the text to write the enciphered filler, so 3 characters take 4 bytes after
  // the header. DecipherLanguageText overwrites the last byte, which would cost a character
  // without the filler.
  for (int32_t i = 0; i <= length; ++i) {
    const uint8_t plain = i < length ? static_cast<uint8_t>(text[i]) : 0;  // the filler byte last
    bytes[kLanguageFileHeaderSize + i] = plain ^ kLanguageFileKey[position];
    position = position == 6 ? 0 : position + 1;
  }
  return S_OK;
}

HRESULT WriteEncipheredFile(const char* path, const char* text, uint8_t keyStart) {
  if (!path || !text) return E_FAIL;
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(INT32_MAX) - 16) return E_FAIL;
  TEDataBuffer image;
  if (Failed(EncipherLanguageText(text, static_cast<int32_t>(length), keyStart, image))) return E_FAIL;
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeCreate, path, false))) return E_FAIL;
  // A short write counts as failure, but the file created by then stays on disk.
  const bool written = file.Write(image.GetData(), image.GetSize()) == image.GetSize();
  file.Close();
  return written ? S_OK : E_FAIL;
}

// Works in place, so the caller's buffer holds plain text afterwards. Its last byte is taken to be
// the filler and is lost.
void DecipherLanguageText(uint8_t* buffer, TEDictionary* dictionary, int32_t length, bool automaticTextIds,
                          const char* name, const TEString& language) {
  if (!buffer || length <= kLanguageFileHeaderSize) {
    Report(dictionary, kDictionaryErrorFileAccess, "Encrypted XML file (\"%s\") is of an incorrect length!",
           NameOrEmpty(name));
    return;
  }
  if (!DecipherLanguageBytes(buffer, length)) {
    Report(dictionary, kDictionaryErrorParse, "Encrypted XML file (\"%s\") has a corrupted error.", NameOrEmpty(name));
    return;
  }
  // Replaces the filler by a terminator, which keeps strlen inside the buffer. If nothing but the
  // filler follows the header, the length is 0 and ParseLanguageText returns without touching the
  // dictionary.
  buffer[length - 1] = 0;
  const char* text = reinterpret_cast<const char*>(buffer + kLanguageFileHeaderSize);
  const int32_t textLength = static_cast<int32_t>(std::strlen(text));
  ParseLanguageText(name, textLength, dictionary, text, automaticTextIds, language);
}

void ReadEncipheredFile(TEDictionary* dictionary, const char* path, bool automaticTextIds, const TEString& language) {
  // A missing file is passed over silently; one that exists but will not open is reported.
  if (!path || !FileExists(path)) return;
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path, true))) {
    Report(dictionary, kDictionaryErrorFileAccess, "Encrypted XML file (\"%s\") does exist but could not be read!",
           path);
    return;
  }
  const int32_t size = file.GetSize();
  uint8_t* buffer = nullptr;
  // Stays -1 when the size is unusable, memory is short or the read is incomplete.
  // DecipherLanguageText then reports an incorrect length, and the buffer is released in one
  // place.
  int32_t length = -1;
  if (size >= 0 && size < INT32_MAX) {
    buffer = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size) + 1));
    if (buffer && (size == 0 || file.Read(buffer, size) == size)) length = size;
  }
  file.Close();
  DecipherLanguageText(buffer, dictionary, length, automaticTextIds, path, language);
  ThreadHeapFree(buffer);
}

// For "Menu.xml" the twin is "Menu.8ld". If the twin exists it alone is used: the plain file is
// not tried when the twin cannot be read or deciphered.
void LoadLanguageFile(TEDictionary* dictionary, const char* path, bool automaticTextIds, const TEString& language) {
  if (!dictionary || !path) return;
  TEString twin;
  ReplaceFileExtension(twin, path, ".8ld");
  if (FileExists(twin.CStr())) {
    ReadEncipheredFile(dictionary, twin.CStr(), automaticTextIds, language);
  } else if (FileExists(path)) {
    XmlReadResult result;
    std::optional<XmlTreeNode> root = LoadXmlFile(path, &result);
    if (!root || result.error != kXmlErrorNone) {
      Report(dictionary, kDictionaryErrorParse,
             "XML data from disc (\"%s\") could not be parsed! Error was: %s. L: %d C: %d.", path,
             XmlErrorText(result.error), result.line, result.column);
    } else {
      FillDictionary(dictionary, *root, path, automaticTextIds, language);
    }
    // A tree may come back together with an error, so it is freed on both branches.
    if (root) FreeXmlTree(*root);
  } else {
    return;
  }
  // Records the path that was asked for, not the twin's, so AddDictionary recognises the same file
  // whichever form was read. It is recorded even when reading failed.
  dictionary->GetSourceFiles().Add(path, 0);
}

// ---------------------------------------------------------------------------
// Regional settings.

HRESULT TERegionalManager::Load(const char* basePath, const TEString& language) {
  // Clearing first means a failed load leaves the manager unloaded with value 0, not with the
  // settings of the previous language.
  loaded_ = false;
  value_ = 0.0f;
  const TEString base(basePath ? basePath : "");
  TEString path = base;
  path.AppendCString("Language\\");
  path.Append(language);
  path.AppendCString("\\LanguageSettings.ini");
  // ENGLISH stands in only when the language's file is missing; a file that exists but lacks the
  // key or a whole number makes the load fail.
  if (!FileExists(path.CStr())) {
    path = base;
    path.AppendCString("Language\\ENGLISH\\LanguageSettings.ini");
    if (!FileExists(path.CStr())) return E_FAIL;
  }
  TEKeyValueFile settings;
  if (Failed(settings.Load(path.CStr()))) return E_FAIL;
  TEString text;
  int32_t value = 0;
  if (Failed(settings.GetValue(kRegionalLocaleKey, text)) || Failed(text.ToInt(&value))) return E_FAIL;
  value_ = static_cast<float>(value);
  loaded_ = true;
  return S_OK;
}

namespace {
// Holds the one reference made by CreateRegionalManager until ReleaseRegionalManager drops it.
std::atomic<TERegionalManager*> g_regionalManager{nullptr};
}  // namespace

// Null before creation and after release. No reference is added for the caller.
TERegionalManager* GetRegionalManager() { return g_regionalManager.load(std::memory_order_acquire); }

void CreateRegionalManager() {
  if (g_regionalManager.load(std::memory_order_acquire)) return;
  g_regionalManager.store(new TERegionalManager, std::memory_order_release);
}

// The exchange empties the pointer first, so a repeated call finds null and does not release
// twice. Pointers obtained earlier must not be used afterwards unless their holder took a
// reference.
void ReleaseRegionalManager() {
  if (TERegionalManager* manager = g_regionalManager.exchange(nullptr)) manager->Release();
}

// Without a manager the order counts as not swapped.
bool IsOKCancelSwapped() {
  const TERegionalManager* manager = GetRegionalManager();
  return manager && !manager->IsStandardOrder();
}
