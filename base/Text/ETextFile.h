// Text files as lists of lines, the string-list byte encoding of the archive,
// key = value settings files and a line reader over a file held in memory.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TEStream;

// Reads the whole file and fills `list` with its non-empty lines (SplitLines).
// The file layer's negative result when the file cannot be read; the list is
// then left as it was.
HRESULT LoadTextFileLines(const char* fileName, TEStrings& list);
// Writes every line followed by CR LF (JoinLines); the result of the save.
HRESULT SaveTextFileLines(const TEStrings& list, const char* fileName);

// String-list encoding: a 4-byte signed count, then per item a 4-byte signed
// length and that many characters (no terminating zero). Integers are
// little-endian, or big-endian when `swap` is set. Values are not written.
// 0, or E_FAIL for a null stream or a write that fell short.
HRESULT WriteStringList(const TEStrings& list, TEStream* stream, bool swap);
// Reads the encoding into `list` (values 0). A negative count or length, or a
// count or length that runs past the rest of the stream, is refused with
// E_FAIL and leaves the list empty; nothing is allocated for data that is not
// there.
HRESULT ReadStringList(TEStrings& list, TEStream* stream, bool swap);

// Settings file of "key = value" lines; "#" in the first column starts a
// comment. Keys compare without regard to letter case; a later line with an
// equal key replaces the earlier value.
class TEKeyValueFile {
 public:
  // Empties the map, then reads the file and parses every line. The result of
  // loading the file (negative when it cannot be read).
  HRESULT Load(const char* fileName);
  // Stores the line's trimmed key and value; blank lines, comments and lines
  // without "=" are ignored. An empty key is stored like any other.
  void ParseLine(const char* line);
  // 0, or E_FAIL (out untouched) when the key is absent.
  HRESULT GetValue(const char* key, TEString& out) const;
  int32_t GetCount() const { return keys_.GetCount(); }
  void Clear();
  // Replaces the map by a copy of `other`'s keys and values.
  void AssignFrom(const TEKeyValueFile& other);

 private:
  // Position of the key in keys_ or, when absent, where it would go (negated
  // minus one).
  int32_t Find(const char* key) const;

  TEStringList keys_;    // ordered by case-insensitive compare
  TEStringList values_;  // values_[i] belongs to keys_[i]
};

// Reads a whole stream into memory and hands it out line by line.
class TETextLineReader {
 public:
  TETextLineReader() = default;
  TETextLineReader(const TETextLineReader&) = delete;
  TETextLineReader& operator=(const TETextLineReader&) = delete;
  ~TETextLineReader();

  // Replaces the text by the whole stream (read from position 0). E_FAIL, with
  // no text, for a null stream or when the stream cannot be read whole.
  HRESULT Load(TEStream* stream);
  // The next line without its line feed and carriage returns. False when there
  // is no text or none is left; an empty line gives true and an empty out.
  bool ReadLine(TEString& out);

 private:
  void Free();

  char* text_ = nullptr;
  const char* cursor_ = nullptr;
};
