// Language files: spreadsheets in the XML spreadsheet format, one row per
// text, read into a TEDictionary; their enciphered ".8ld" form; and the
// regional settings read from the language folder.
//
// Sheet layout: the first row's first cell names the dictionary (the area of
// every key). The header row is the first row with at least five elements
// whose "Cell" children 1-4 each hold upper-case "Data"; its cells name the
// columns "SCENE ID", "TEXT ID", "TEXT / SPEECH" (the native text) and one
// column per translation language ("GERMAN", ...). Every later row is a text
// with the key "<name>@<scene id>@<text id>" in lower case.
//
// Enciphered file (".8ld"): 4 signature bytes, one key-start byte, then the
// spreadsheet text combined byte by byte with a 7-byte key by exclusive-or
// (the key position starts at the key-start byte modulo 7 and wraps from 6 to
// 0). The file's last byte is not text: it becomes the text's terminator.
//
// No loader fails towards its caller: problems become error records on the
// dictionary's owner manager, and the dictionary keeps what was read. The
// XML reader's character table is process-wide, so loads must not overlap
// (the manager runs them under its lock).
#pragma once
#include <cstdint>

#include "base/Text/EDictionary.h"
#include "base/Object/EHashMap.h"
#include "base/Text/ELocalizedString.h"
#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "base/Text/EXml.h"

class TEDataBuffer;

// The ".8ld" signature and cipher key of this engine's files. Files
// enciphered by another tool open only once these hold that tool's values.
constexpr uint8_t kLanguageFileSignature[4] = {'V', '2', 'L', 'D'};
constexpr uint8_t kLanguageFileKey[7] = {0x5A, 0xC3, 0x1E, 0x97, 0x64, 0xB8, 0x2D};
constexpr int32_t kLanguageFileHeaderSize = 5;

// Enciphered configuration dictionary, loaded at start-up.
constexpr const char* kConfigLanguageFile = "Language\\apps\\Config.8ld";

// Column names of the sheet.
constexpr const char* kSceneIdColumn = "SCENE ID";
constexpr const char* kTextIdColumn = "TEXT ID";
constexpr const char* kNativeTextColumn = "TEXT / SPEECH";

// One header cell: the upper-case column name and its column number.
class XMLHeaderData : public TEObject {
 public:
  ~XMLHeaderData() override = default;

  TELocalizedString text;
  int32_t column = 0;
};

// The header cells of one sheet under HashStringDjb2 of their names.
class XMLHeaderMap {
 public:
  XMLHeaderMap() = default;
  XMLHeaderMap(const XMLHeaderMap&) = delete;
  XMLHeaderMap& operator=(const XMLHeaderMap&) = delete;

  // Adds a header cell named name (UTF-8, upper case).
  void Add(const char* name, int32_t column);
  // The first header with the name (compared case-sensitively), or null.
  XMLHeaderData* FindHeader(const char* name) const;
  int32_t GetCount() const { return headers_.GetCount(); }

 private:
  TEHashTable headers_{true};
};

// --- Loaders -------------------------------------------------------------------
// Reads the file's ".8ld" twin when it exists, else the spreadsheet itself;
// records path among the dictionary's source files when either was read.
void LoadLanguageFile(TEDictionary* dictionary, const char* path, bool automaticTextIds, const TEString& language);
// Reads and deciphers an enciphered file; nothing happens when it is missing.
void ReadEncipheredFile(TEDictionary* dictionary, const char* path, bool automaticTextIds, const TEString& language);
// Checks and deciphers buffer (length bytes) in place, then parses the text.
void DecipherLanguageText(uint8_t* buffer, TEDictionary* dictionary, int32_t length, bool automaticTextIds,
                          const char* name, const TEString& language);
// Parses the first length bytes of text (up to a zero byte, if one comes
// first) as a spreadsheet into the dictionary.
void ParseLanguageText(const char* name, int32_t length, TEDictionary* dictionary, const char* text,
                       bool automaticTextIds, const TEString& language);
// Fills the dictionary from a parsed spreadsheet whose root is the Workbook.
void FillDictionary(TEDictionary* dictionary, const XmlTreeNode& root, const char* name, bool automaticTextIds,
                    const TEString& language);

// --- Sheet access --------------------------------------------------------------
// With index -1 the first child called name, otherwise the one after skipping
// index earlier ones; when there is none, the same with "ss:" before the name.
XmlTreeNode GetSpreadsheetChild(const XmlTreeNode& node, const char* name, int32_t index);
// The "Data" (else "ss:Data") element of the row's cell in column (cells
// count from 0; "ss:Index" moves a cell to that 1-based column); the empty
// node when there is none.
XmlTreeNode GetCellData(const XmlTreeNode& row, int32_t column);
// The node's text pieces and child texts in document order joined by spaces,
// with numeric character references decoded.
TELocalizedString GetNodeText(const XmlTreeNode& node);

// --- Enciphering ---------------------------------------------------------------
// Deciphers the body of a ".8ld" image in place (its header is left as it is).
// False when the image is too short or its signature is wrong.
bool DecipherLanguageBytes(uint8_t* buffer, int32_t length);
// out = the ".8ld" image of length bytes of text: header, enciphered text and
// one enciphered filler byte.
HRESULT EncipherLanguageText(const char* text, int32_t length, uint8_t keyStart, TEDataBuffer& out);
// Writes the ".8ld" image of a zero-terminated text to a file.
HRESULT WriteEncipheredFile(const char* path, const char* text, uint8_t keyStart);

// --- Regional settings ---------------------------------------------------------
// Key of LanguageSettings.ini that holds the language's Windows locale id
// (for instance 1031 for German), which number and date formatting follow.
constexpr const char* kRegionalLocaleKey = "LocaleId";

class TERegionalManager : public TEObject {
  TE_CLASS_INFO(TERegionalManager, TEObject, 0x40004B)

 public:
  TERegionalManager() = default;

  // Reads base + "Language\<language>\LanguageSettings.ini" (the ENGLISH one
  // when the language has none) and takes the locale id from it. E_FAIL when
  // there is no file, it cannot be read or the id is not a whole number.
  HRESULT Load(const char* basePath, const TEString& language);

  float GetValue() const { return value_; }
  bool IsLoaded() const { return loaded_; }
  bool IsStandardOrder() const { return standardOrder_; }
  void SetStandardOrder(bool standard) { standardOrder_ = standard; }

 private:
  float value_ = 0.0f;
  bool loaded_ = false;
  bool standardOrder_ = true;  // OK before Cancel
};

// The process-wide regional settings: created at base-library start-up,
// released at shut-down. Null outside that span.
TERegionalManager* GetRegionalManager();
void CreateRegionalManager();
void ReleaseRegionalManager();
// True only when the instance exists and its OK/Cancel order is not the
// standard one (what the script function "IsOKCancelSwapped" answers).
bool IsOKCancelSwapped();
