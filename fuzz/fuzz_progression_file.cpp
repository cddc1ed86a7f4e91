// The progression file over hostile bytes: the quest list and the progression
// data are adopted only when both read whole; whatever was adopted writes
// again and reads back to the same quest count.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/System/GameplaySettings.h"
#include "kz/Script/KZProgressionEvent.h"

namespace {
bool ProgressionFileRegistered() {
  RegisterProgressionClasses();
  RegisterResourceScriptClasses();
  RegisterObjectClass<TAbstractQuestSettings>();
  RegisterObjectClass<TQuestSettings>();
  RegisterObjectClass<TTaskSettings>();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = ProgressionFileRegistered();
  (void)registered;
  if (size > 1 << 20) return 0;
  TGameplayRS settings;
  if (!settings.progressionBuffer.Allocate(static_cast<int32_t>(size))) return 0;
  if (size > 0) std::memcpy(settings.progressionBuffer.GetData(), data, size);
  settings.ReadProgressionBuffer();
  if (settings.progressionBuffer.GetSize() != 0) __builtin_trap();

  TEMemoryStream bytes;
  if (WriteObjectToStream(&settings.quests, &bytes) < 0) return 0;
  TQuestSettingsList again;
  bytes.SetPosition(0);
  if (ReadObjectFromStream(&again, &bytes) < 0 || again.GetCount() != settings.quests.GetCount()) __builtin_trap();
  return 0;
}
