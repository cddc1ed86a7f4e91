// Reads arbitrary bytes as a language spreadsheet. The first byte picks the
// language and automatic text ids. Every item must carry a lower-case key that
// starts with the dictionary's name and finds the item again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Text/EDictionary.h"
#include "base/Text/ELanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 18)) return 0;
  static TEDictionaryManager* manager = new TEDictionaryManager;
  static const char* const kLanguages[] = {"", "ENGLISH", "GERMAN", "FRENCH"};
  const TEString language(kLanguages[data[0] & 3]);
  const bool automaticIds = (data[0] & 4) != 0;

  auto* dictionary = new TEDictionary;
  dictionary->SetOwner(manager);
  manager->BeginErrorCollection();
  ParseLanguageText("fuzz", static_cast<int32_t>(size - 1), dictionary, reinterpret_cast<const char*>(data + 1),
                    automaticIds, language);
  TEDictionaryErrorList errors;
  manager->EndErrorCollection(errors);

  if (dictionary->IsNative() != (language.IsEmpty() || language == "ENGLISH") && dictionary->GetItemCount() > 0)
    abort();
  TEString prefix;
  LowerAsciiInto(prefix, dictionary->GetName().CStr());
  prefix.AppendCString("@");
  const size_t prefixLength = std::strlen(prefix.CStr());
  dictionary->ForEachItem([&](TEDictionaryItem* item) {
    const char* key = item->key.CStr();
    for (const char* p = key; *p; ++p)
      if (*p >= 'A' && *p <= 'Z') abort();
    if (std::strncmp(key, prefix.CStr(), prefixLength) != 0) abort();
    const TEDictionaryItem* found = dictionary->FindItem(key);
    if (!found || std::strcmp(found->key.CStr(), key) != 0) abort();
    // Texts exist only for non-empty content: lookups rely on it.
    if (item->native.GetWideText() && item->native.GetWideText()[0] == 0) abort();
    if (item->translation.GetWideText() && item->translation.GetWideText()[0] == 0) abort();
  });
  dictionary->Release();
  return 0;
}
