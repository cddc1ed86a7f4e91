// The one-word language file "Language.dat" and the check that makes a
// language word fit to name a folder. Used by the settings and by the custom
// pad mapping, which both read the file.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"

inline constexpr const char* kLanguageFileName = "Language.dat";
// The language used when the word found cannot name a folder.
inline constexpr const char* kDefaultLanguage = "ENGLISH";
// Longest language word accepted; the word goes into file paths.
inline constexpr int32_t kMaxLanguageLength = 32;
// Bytes of "Language.dat" looked at for its first word.
inline constexpr int32_t kLanguageFileBytes = 200;

// The first word of a "Language.dat" content: the bytes (at most
// kLanguageFileBytes) before the first NUL, tab, line feed, carriage return or
// space. Empty when the content starts with one of them.
TEString ParseLanguageWord(const char* bytes, int32_t size);
// Reads the first word of basePath + "Language.dat" into *word. False (word
// untouched) when the file is missing, cannot be opened or is empty.
bool ReadLanguageFile(const char* basePath, TEString* word);
// A language word made safe for paths: one to kMaxLanguageLength ASCII
// letters or "_", else kDefaultLanguage (logged when the text was not empty).
// "ENGLISH", "SPANISH", "FRENCH", "GERMAN" and "ITALIAN" in any case come back
// in upper case; any other accepted word as given.
TEString NormaliseLanguage(const char* text);
