// Reads arbitrary bytes as an enciphered language file, and checks that
// enciphering the same bytes as text deciphers back to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Storage/EDataBuffer.h"
#include "base/Text/EDictionary.h"
#include "base/Text/ELanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  static TEDictionaryManager* manager = new TEDictionaryManager;

  // The file image as it stands, deciphered in a copy of its own.
  std::vector<uint8_t> image(data, data + size);
  auto* dictionary = new TEDictionary;
  dictionary->SetOwner(manager);
  manager->BeginErrorCollection();
  DecipherLanguageText(image.empty() ? nullptr : image.data(), dictionary, static_cast<int32_t>(size), false,
                       "fuzz", "GERMAN");
  TEDictionaryErrorList errors;
  manager->EndErrorCollection(errors);
  if (size <= 5 && (errors.GetCount() != 1 || dictionary->GetItemCount() != 0)) abort();
  dictionary->Release();

  // Round trip of the bytes as a text.
  const uint8_t keyStart = size > 0 ? data[0] : 0;
  TEDataBuffer enciphered;
  if (Failed(EncipherLanguageText(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), keyStart,
                                  enciphered)))
    abort();
  if (enciphered.GetSize() != static_cast<int32_t>(size) + 6) abort();
  if (!DecipherLanguageBytes(enciphered.GetData(), enciphered.GetSize())) abort();
  if (size > 0 && std::memcmp(enciphered.GetData() + 5, data, size) != 0) abort();
  if (enciphered.GetData()[enciphered.GetSize() - 1] != 0) abort();
  return 0;
}
