// The system pack's settings families (tower objects, detail levels, icons,
// scanner, sound effects, multiplayer, interface, environment and the small
// settings) and the level-of-detail cross-fader's resource through the
// archive reader over hostile bytes. The first byte picks the class; what was
// read writes and reads again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/FuzzArchive.h"
#include "game/Settings/System/LODCrossFader.h"
#include "game/Settings/System/SystemSettings.h"

namespace {

bool SettingsFamiliesRegistered() {
  RegisterSystemSettingsClasses();
  RegisterEffectLinkClasses();
  for (auto reg : {&RegisterObjectClass<TCorruptionTitle>, &RegisterObjectClass<TLoadingWindowSettings>,
                   &RegisterObjectClass<TLoadingHintSettings>, &RegisterObjectClass<TLoadingHintSettingsList>,
                   &RegisterObjectClass<TOcclusionFadingGradientR>})
    reg();
  return true;
}

std::unique_ptr<TEObject> SettingsFamiliesMake(uint8_t kind) {
  switch (kind % 16) {
    case 0: return std::make_unique<TForgeInfoRS>();
    case 1: return std::make_unique<TDetailLevelRS>();
    case 2: return std::make_unique<TIconRS>();
    case 3: return std::make_unique<TScannerRS>();
    case 4: return std::make_unique<TSoundFXRS>();
    case 5: return std::make_unique<TMultiplayerRS>();
    case 6: return std::make_unique<TInterfaceRS>();
    case 7: return std::make_unique<TEnvironmentRS>();
    case 8: return std::make_unique<TOcclusionFadeRS>();
    case 9: return std::make_unique<TPlayerCombatAssistRS>();
    case 10: return std::make_unique<TMinimapRS>();
    case 11: return std::make_unique<TFormationRS>();
    case 12: return std::make_unique<TEndGameRS>();
    case 13: return std::make_unique<TLODCrossFaderR>();
    case 14: return std::make_unique<TCorruptionTitleList>();
    default: return std::make_unique<TLODCrossFaderDistancesR>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = SettingsFamiliesRegistered();
  (void)registered;
  if (size < 1 || size > (1u << 20)) return 0;
  std::unique_ptr<TEObject> object = SettingsFamiliesMake(data[0]);
  fuzzarchive::Read(object.get(), data + 1, size - 1, (data[0] & 0x80) != 0);
  const std::vector<uint8_t> first = fuzzarchive::Write(object.get());
  std::unique_ptr<TEObject> again = SettingsFamiliesMake(data[0]);
  fuzzarchive::Read(again.get(), first.data(), first.size(), false);
  if (fuzzarchive::Write(again.get()) != first) abort();
  if (auto* titles = dynamic_cast<TCorruptionTitleList*>(object.get())) titles->FindByName("sheepslayer");
  return 0;
}
