// Reads arbitrary bytes as a settings file's archive (a damaged one leaves the
// list empty, as the loader does), then builds the key-binding tables and
// reads every other settings key. Whatever the file holds, a binding lands
// only in its own table at a code that one of its keys names (or a default
// code), the language is a safe word, and the list written back reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/PC/PCSettings.h"
#include "kz/Core/KZPropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TKZRegistry settings;
  if (Failed(ReadObjectFromMemory(&settings, data, static_cast<int32_t>(size)))) settings.Clear();

  const TEString language = NormaliseLanguage(settings.GetString("Language", "").CStr());
  const int32_t length = language.Length();
  if (length < 1 || length > kMaxLanguageLength) abort();
  for (const char* c = language.CStr(); *c; ++c)
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || *c == '_')) abort();

  TPCKeyBindings bindings;
  BuildKeyBindings(&settings, language.CStr(), &bindings);
  // A key holding a value of another kind binds its default code.
  TKZRegistry empty;
  TPCKeyBindings defaults;
  BuildKeyBindings(&empty, language.CStr(), &defaults);
  // Every binding key is in the list now; gather the codes each table may hold.
  std::set<int32_t> keyboardCodes;
  std::set<int32_t> mouseCodes;
  for (int32_t i = 0; i < settings.GetCount(); ++i) {
    const char* name = settings.GetNameAt(i);  // a value of another kind answers -1
    if (name[0] == 'K') keyboardCodes.insert(settings.GetInt(name, -1));
    if (name[0] == 'M') mouseCodes.insert(settings.GetInt(name, -1));
  }
  for (int32_t code = 0; code < kKeyboardBindingCount; ++code)
    if (bindings.keyboard[code] != kActionNone && !keyboardCodes.count(code) && defaults.keyboard[code] == kActionNone)
      abort();
  for (int32_t code = 0; code < kMouseBindingCount; ++code)
    if (bindings.mouse[code] != kActionNone && !mouseCodes.count(code) && defaults.mouse[code] == kActionNone)
      abort();

  const int32_t texture = GetTextureDetailLevel(&settings);
  if (texture < 0 || texture > 2) abort();
  TPCGraphicsDetail presets[4];
  const TPCGraphicsDetail detail = BuildGraphicsDetail(&settings, presets, nullptr);
  if (detail.textureDetail < 0 || detail.textureDetail > 2 || detail.shadowDetail < 0 || detail.shadowDetail > 2)
    abort();
  (void)ReadDisplaySettings(&settings);
  (void)ReadSoundSettings(&settings);
  AddDefaultSettings(&settings, nullptr);

  TEMemoryStream written;
  if (WriteObjectToStream(&settings, &written) != S_OK) abort();
  TKZRegistry again;
  if (ReadObjectFromMemory(&again, written.GetBuffer(), written.GetSize()) != S_OK) abort();
  if (again.GetCount() != settings.GetCount()) abort();
  return 0;
}
