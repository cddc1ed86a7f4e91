/*
 * Moves lists of texts between memory and their stored forms and looks up settings in them. Text
 * files pass whole through a TEMemoryStream, while the binary encoding puts lengths ahead of
 * characters and is checked against the rest of the stream as it is read. Settings go through
 * LoadTextFileLines and then line by line into ParseLine, which keeps two parallel lists in the
 * order that Find's binary search needs. The line reader walks one zero-terminated buffer.
 */
#include "base/Text/ETextFile.h"

#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Storage/EStream.h"

// ---------------------------------------------------------------------------
// Text files as lines

HRESULT LoadTextFileLines(const char* fileName, TEStrings& list) {
  TEMemoryStream stream;
  const HRESULT result = stream.LoadFile(fileName);
  if (Failed(result)) return result;
  // SplitLines reads a zero-terminated text.
  const char zero = 0;
  // The zero has to land behind the file's last byte, not on top of one, so the position goes to
  // the end first.
  stream.Seek(0, TEStream::kSeekEnd);
  if (stream.Write(&zero, 1) != 1) return E_FAIL;
  SplitLines(reinterpret_cast<const char*>(stream.GetBuffer()), list);
  return result;
}

HRESULT SaveTextFileLines(const TEStrings& list, const char* fileName) {
  TEString text;
  JoinLines(list, text);
  TEMemoryStream stream;
  const int32_t length = text.Length();
  if (stream.Write(text.CStr(), length) != length) return E_FAIL;
  return stream.SaveFile(fileName);
}

// ---------------------------------------------------------------------------
// String-list encoding

namespace {

bool WriteInt(TEStream* stream, int32_t value, bool swap) {
  const uint32_t v = static_cast<uint32_t>(value);
  uint8_t bytes[4];
  // Shifting the unsigned copy keeps negative values well defined. 0x01020304 is stored as 04 03
  // 02 01, and with swap as 01 02 03 04.
  for (int k = 0; k < 4; ++k) bytes[swap ? 3 - k : k] = static_cast<uint8_t>(v >> (8 * k));
  return stream->Write(bytes, 4) == 4;
}

bool ReadInt(TEStream* stream, int32_t* value, bool swap) {
  uint8_t bytes[4];
  if (stream->Read(bytes, 4) != 4) return false;
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(bytes[swap ? 3 - k : k]) << (8 * k);
  *value = static_cast<int32_t>(v);
  return true;
}

// Bytes after the stream's position, or -1 when the stream cannot tell.
int64_t Remaining(TEStream* stream) {
  const int32_t size = stream->GetSize();
  const int32_t position = stream->GetPosition();
  if (size < 0 || position < 0) return -1;
  // A position at or past the end gives 0, since a negative difference would read as the -1 for an
  // unknown size.
  return position < size ? int64_t{size} - position : 0;
}

}  // namespace

HRESULT WriteStringList(const TEStrings& list, TEStream* stream, bool swap) {
  if (!stream) return E_FAIL;
  const int32_t count = list.GetCount();
  if (!WriteInt(stream, count, swap)) return E_FAIL;
  for (int32_t i = 0; i < count; ++i) {
    const TEString* text = list.GetItem(i);
    const int32_t length = text->Length();
    if (!WriteInt(stream, length, swap)) return E_FAIL;
    if (length > 0 && stream->Write(text->GetCharacters(), length) != length) return E_FAIL;
  }
  return S_OK;
}

namespace {

HRESULT ReadItems(TEStrings& list, TEStream* stream, bool swap) {
  int32_t count = 0;
  if (!ReadInt(stream, &count, swap) || count < 0) return E_FAIL;
  // Every item takes at least its 4-byte length: a count the rest of the
  // stream cannot hold is refused before anything is allocated for it.
  int64_t remaining = Remaining(stream);
  // With 10 bytes left, 10 / 4 allows 2 items, so a count of 3 fails.
  if (remaining < 0 || count > remaining / 4) return E_FAIL;
  list.SetCount(count);
  // SetCount returns nothing, so the count read back shows whether the list could grow.
  if (list.GetCount() != count) return E_FAIL;
  TEString scratch;
  for (int32_t i = 0; i < count; ++i) {
    int32_t length = 0;
    if (!ReadInt(stream, &length, swap) || length < 0) return E_FAIL;
    remaining = Remaining(stream);
    if (remaining < 0 || length > remaining) return E_FAIL;
    if (length == 0) {
      list.Set(i, "", 0);
      continue;
    }
    // One scratch buffer serves the whole list and grows when a longer item arrives; the capacity
    // is looked at again because growing can fail.
    if (scratch.GetCapacity() < length) scratch.SetCapacity(length);
    if (scratch.GetCapacity() < length) return E_FAIL;
    char* characters = scratch.GetCharacters();
    if (stream->Read(characters, length) != length) return E_FAIL;
    characters[length] = 0;
    list.Set(i, characters, 0);
  }
  return S_OK;
}

}  // namespace

HRESULT ReadStringList(TEStrings& list, TEStream* stream, bool swap) {
  if (!stream) {
    list.SetCount(0);
    return E_FAIL;
  }
  const HRESULT result = ReadItems(list, stream, swap);
  if (Failed(result)) list.SetCount(0);
  return result;
}

// ---------------------------------------------------------------------------
// Settings files

namespace {

// Case-insensitive three-way compare of the "C" locale (A-Z folded to a-z).
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(*a);
    int cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    // Without a difference, ca == 0 means both texts ended together. A prefix sorts first: "key"
    // against "key2" gives 0 - '2', which is negative.
    if (ca != cb || ca == 0) return ca - cb;
  }
}

}  // namespace

void TEKeyValueFile::AssignFrom(const TEKeyValueFile& other) {
  // The free AssignFrom empties its destination before it copies, so copying a map onto itself
  // would lose it.
  if (&other == this) return;
  ::AssignFrom(other.keys_, keys_);
  ::AssignFrom(other.values_, values_);
}

void TEKeyValueFile::Clear() {
  keys_.SetCount(0);
  values_.SetCount(0);
}

HRESULT TEKeyValueFile::Load(const char* fileName) {
  Clear();
  TEStringList lines;
  const HRESULT result = LoadTextFileLines(fileName, lines);
  if (Failed(result)) return result;
  for (int32_t i = 0; i < lines.GetCount(); ++i) ParseLine(lines.GetItem(i)->CStr());
  return result;
}

int32_t TEKeyValueFile::Find(const char* key) const {
  int32_t lo = 0;
  int32_t hi = keys_.GetCount() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int order = CompareNoCase(keys_.GetItem(mid)->CStr(), key);
    if (order == 0) return mid;
    if (order < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // Subtracting one keeps the result negative even for position 0: lo = 0 gives -1, and lo = 2
  // gives -3, which ParseLine turns back into 3 - 1 = 2.
  return -lo - 1;
}

void TEKeyValueFile::ParseLine(const char* line) {
  if (!line || line[0] == '#') return;
  // The first "=" splits the line, so "a = b=c" stores "b=c" under "a".
  const char* equals = std::strchr(line, '=');
  if (!equals) return;  // also covers a blank line
  TEString key;
  key.AssignN(line, static_cast<int32_t>(equals - line));
  key.TrimLeft();
  key.TrimRight();
  TEString value(equals + 1);
  value.TrimLeft();
  value.TrimRight();
  const int32_t at = Find(key.CStr());
  if (at >= 0) {
    // The key keeps the spelling of its first line.
    values_.SetText(at, value.CStr());
    return;
  }
  const int32_t insertAt = -at - 1;
  const int32_t before = keys_.GetCount();
  keys_.Insert(insertAt, key.CStr(), 0);
  if (keys_.GetCount() == before) return;  // could not grow
  values_.Insert(insertAt, value.CStr(), 0);
  // Both lists must keep the same length and order, so a key whose value found no room is taken
  // out again. Insert reports nothing, hence the compared counts.
  if (values_.GetCount() == before) keys_.Delete(insertAt);
}

HRESULT TEKeyValueFile::GetValue(const char* key, TEString& out) const {
  if (!key) return E_FAIL;
  const int32_t at = Find(key);
  if (at < 0) return E_FAIL;
  out.Assign(values_.GetItem(at)->CStr());
  return S_OK;
}

// ---------------------------------------------------------------------------
// Line reader

TETextLineReader::~TETextLineReader() { Free(); }

void TETextLineReader::Free() {
  ThreadHeapFree(text_);
  text_ = nullptr;
  cursor_ = nullptr;
}

HRESULT TETextLineReader::Load(TEStream* stream) {
  Free();
  if (!stream) return E_FAIL;
  const int32_t size = stream->GetSize();
  if (size < 0) return E_FAIL;
  char* text = static_cast<char*>(ThreadHeapAlloc(static_cast<size_t>(size) + 1));
  if (!text) return E_FAIL;
  if (stream->Seek(0, TEStream::kSeekBegin) != 0 || (size > 0 && stream->Read(text, size) != size)) {
    ThreadHeapFree(text);
    return E_FAIL;
  }
  text[size] = 0;
  text_ = text;
  cursor_ = text;
  return S_OK;
}

bool TETextLineReader::ReadLine(TEString& out) {
  out.Assign("");
  if (!cursor_ || !*cursor_) return false;
  const char* end = cursor_;
  while (*end && *end != '\n') ++end;
  // Appended in runs between carriage returns, which are dropped.
  const char* run = cursor_;
  // p runs up to and including end so that the last run is flushed too: "ab\rc" is appended as
  // "ab" and "c", giving "abc".
  for (const char* p = cursor_; p <= end; ++p) {
    if (p == end || *p == '\r') {
      if (p > run) out.AppendN(run, static_cast<int32_t>(p - run));
      run = p + 1;
    }
  }
  // Without a line feed the cursor rests on the terminating zero, and the next call returns false.
  // "a\n" therefore gives one line, not a second empty one.
  cursor_ = *end ? end + 1 : end;
  return true;
}
