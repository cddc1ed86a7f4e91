#include "base/Text/LanguageWord.h"

#include <cstring>

#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"

namespace {

constexpr const char* kKnownLanguages[] = {"ENGLISH", "SPANISH", "FRENCH", "GERMAN", "ITALIAN"};

bool IsLanguageCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool EqualsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
    const char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

}  // namespace

TEString ParseLanguageWord(const char* bytes, int32_t size) {
  TEString word;
  if (!bytes || size <= 0) return word;
  if (size > kLanguageFileBytes) size = kLanguageFileBytes;
  int32_t length = 0;
  while (length < size) {
    const char c = bytes[length];
    if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ') break;
    ++length;
  }
  word.AssignN(bytes, length);
  return word;
}

bool ReadLanguageFile(const char* basePath, TEString* word) {
  if (!word) return false;
  TEString path(basePath ? basePath : "");
  path.AppendCString(kLanguageFileName);
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path.CStr(), true))) return false;
  if (file.GetSize() <= 0) return false;
  char bytes[kLanguageFileBytes];
  const int32_t read = file.Read(bytes, kLanguageFileBytes);
  *word = ParseLanguageWord(bytes, read > 0 ? read : 0);
  return true;
}

TEString NormaliseLanguage(const char* text) {
  if (!text) text = "";
  const size_t length = std::strlen(text);
  bool safe = length > 0 && length <= static_cast<size_t>(kMaxLanguageLength);
  for (size_t i = 0; safe && i < length; ++i) safe = IsLanguageCharacter(text[i]);
  if (!safe) {
    if (length > 0)
      DebugPrintf("Settings: the language \"%.40s\" is not a language name; using %s.", kDebugWarning, text,
                  kDefaultLanguage);
    return TEString(kDefaultLanguage);
  }
  for (const char* known : kKnownLanguages)
    if (EqualsNoCase(text, known)) return TEString(known);
  return TEString(text);
}
