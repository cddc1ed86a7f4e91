// Feeds arbitrary bytes as the content of "Language.dat": the word read is at
// most the bytes looked at and holds no separator, and the language made of it
// is always a word that can name a folder, unchanged when normalised again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Text/LanguageWord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const TEString word = ParseLanguageWord(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  const int32_t length = word.Length();
  if (length > kLanguageFileBytes || static_cast<size_t>(length) > size) abort();
  if (std::memcmp(word.CStr(), data, length) != 0) abort();
  if (std::strpbrk(word.CStr(), "\t\n\r ")) abort();

  const TEString language = NormaliseLanguage(word.CStr());
  const int32_t languageLength = language.Length();
  if (languageLength < 1 || languageLength > kMaxLanguageLength) abort();
  for (const char* c = language.CStr(); *c; ++c)
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || *c == '_')) abort();
  if (!NormaliseLanguage(language.CStr()).IsEqual(language.CStr())) abort();
  return 0;
}
