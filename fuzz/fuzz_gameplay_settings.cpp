// The meta-game settings and an expansion's settings through the archive
// reader over hostile bytes; an archive may carry the progression buffer
// (id 99), which is then read as a progression file.
#include <cstddef>
#include <cstdint>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/SystemSettings.h"
#include "kz/Script/KZProgressionEvent.h"

namespace {
// The result is stored in a function static by the entry point, so registration runs once per
// process and not once per input.
bool GameplaySettingsRegistered() {
  RegisterSystemSettingsClasses();
  RegisterProgressionClasses();
  RegisterResourceScriptClasses();
  // The list holds plain function pointers of one type, so a further class needs only another
  // entry here.
  for (auto reg : {&RegisterObjectClass<TAbstractQuestSettings>, &RegisterObjectClass<TQuestSettings>,
                   &RegisterObjectClass<TTaskSettings>, &RegisterObjectClass<TMapSettings>,
                   &RegisterObjectClass<TGateSettings>, &RegisterObjectClass<TBuyableSettings>,
                   &RegisterObjectClass<TLoadingScreenSettings>, &RegisterObjectClass<TLoadingSoundSettings>,
                   &RegisterObjectClass<TMetaInt>, &RegisterObjectClass<TMetaBool>,
                   &RegisterObjectClass<TCorruptionTitle>, &RegisterObjectClass<TScriptCheatData>})
    reg();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = GameplaySettingsRegistered();
  (void)registered;
  // The cap also keeps the cast to int32_t in range.
  if (size > 1 << 20) return 0;
  const int32_t n = static_cast<int32_t>(size);
  {
    TGameplayRS settings;
    ReadObjectFromMemory(&settings, data, n);
    // Whether or not the read succeeded, no progression bytes may stay behind in the buffer.
    if (settings.progressionBuffer.GetSize() != 0) __builtin_trap();
    // The bound is inclusive on purpose: the index equal to kDomainCount must also yield settings
    // and not null.
    for (int32_t i = 0; i <= kDomainCount; ++i)
      if (!settings.GetDomainSettings(i)) __builtin_trap();
    TLocationData location;
    settings.LocateMapType(&location, 2);
  }
  {
    TExpansionRS expansion;
    // The read's result is ignored, so an expansion left half filled by a broken archive is
    // written out as well.
    ReadObjectFromMemory(&expansion, data, n);
    TEMemoryStream bytes;
    WriteObjectToStream(&expansion, &bytes);
  }
  return 0;
}
