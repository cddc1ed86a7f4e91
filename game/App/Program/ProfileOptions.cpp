// The player's options: declared in the display's three option stores,
// applied to the sound layer, the input manager, the renderer's gamma and the
// first client, and saved as the player's profile.
#include <cstring>
#include <strings.h>

#include "base/System/EDebug.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/VideoPlayer.h"
#include "input/InputManager.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/World/KZRenderer.h"
#include "platform/File.h"
#include "platform/Thread.h"
#include "sound/SoundModule.h"

namespace {

// The wait in ApplyProfileOptions is counted in these steps, not measured, so time spent inside
// the store's own update is not included. With a limit of 50 ms it sleeps three times and gives up
// once the count reads 60.
constexpr int32_t kPollMs = 20;

// A row feeds both Declare and CopySlotValues, so a new one is declared in each store and copied
// on saving without further work. It takes effect in the game only once ApplyProfileOptions also
// has a line for its name, which the match counters do not need.
struct OptionDecl {
  const char* name;
  int32_t type;
  float value;  // the default (ints and bools as 0 / 1)
};

// The first thirteen are committed together; the mouse options follow.
const OptionDecl kOptions[] = {
    {"Music Volume", TKZPropertyStore::kTypeFloat, 1.0f},
    {"SFX Volume", TKZPropertyStore::kTypeFloat, 1.0f},
    {"Speech Volume", TKZPropertyStore::kTypeFloat, 1.0f},
    {"Subtitles", TKZPropertyStore::kTypeBool, 0.0f},
    {"Vibration", TKZPropertyStore::kTypeBool, 1.0f},
    {"Minimap", TKZPropertyStore::kTypeBool, 1.0f},
    {"Brightness", TKZPropertyStore::kTypeFloat, 0.5f},
    {"NumPillageMatchesWon", TKZPropertyStore::kTypeInt, 0.0f},
    {"NumSlaughterMatchesWon", TKZPropertyStore::kTypeInt, 0.0f},
    {"PlayedPillageMatch", TKZPropertyStore::kTypeBool, 0.0f},
    {"PlayedSlaughterMatch", TKZPropertyStore::kTypeBool, 0.0f},
    {"NumExtendedPillageMatchesWon", TKZPropertyStore::kTypeInt, 0.0f},
    {"NumExtendedSlaughterMatchesWon", TKZPropertyStore::kTypeInt, 0.0f},
    {"MouseSensitivity", TKZPropertyStore::kTypeFloat, 1.0f},
    {"MouseZoomSpeed", TKZPropertyStore::kTypeFloat, 5.0f},
    {"InvertY", TKZPropertyStore::kTypeBool, 0.0f},
};

// The key has its type and its default before ApplyDefault is called for it; keep that order.
void Declare(TKZOptionsStorePC* store, const OptionDecl& option) {
  const uint32_t key = TKZPropertyStore::KeyOf(option.name);
  store->DeclareOption(key, option.type);
  TKZPropertyStore& defaults = store->GetDefaults();
  switch (option.type) {
    case TKZPropertyStore::kTypeFloat: defaults.SetFloat(option.value, key); break;
    // Any value other than zero becomes true, while the integer case below drops the fraction.
    case TKZPropertyStore::kTypeBool: defaults.SetBool(option.value != 0.0f, key); break;
    default: defaults.SetInt(static_cast<int32_t>(option.value), key); break;
  }
  store->ApplyDefault(key);
}

// Equal when both hold the key with the same type and value.
bool OptionEquals(uint32_t key, TKZPropertyStore& a, TKZPropertyStore& b) {
  // Comparing types first means each getter below is called only for a type that both stores hold.
  // A type outside the three handled counts as different, so ApplyProfileOptions then applies the
  // option instead of skipping it.
  const int32_t type = a.GetType(key);
  if (type != b.GetType(key)) return false;
  switch (type) {
    // The comparison is exact: the smallest change counts, and a NaN never equals itself.
    case TKZPropertyStore::kTypeFloat: return a.GetFloat(key) == b.GetFloat(key);
    case TKZPropertyStore::kTypeBool: return a.GetBool(key) == b.GetBool(key);
    case TKZPropertyStore::kTypeInt: return a.GetInt(key) == b.GetInt(key);
    default: return false;
  }
}

// Copies every declared option of the source store's slot into the target's.
bool CopySlotValues(TKZOptionsStorePC* target, TKZOptionsStorePC* source, int32_t slot) {
  // A missing store or slot on either side gives false before anything is copied.
  TKZPropertyStore* to = target ? target->GetUserStore(slot) : nullptr;
  TKZPropertyStore* from = source ? source->GetUserStore(slot) : nullptr;
  if (!to || !from) return false;
  for (const OptionDecl& option : kOptions) TKZPropertyStore::CopyEntry(*to, *from, TKZPropertyStore::KeyOf(option.name));
  return true;
}

// Null when there is no client yet or the first one is of another class; options kept on the
// client are then skipped.
TClient* FirstGameClient(const TRenderDisplay* display) {
  TKZClient* client = display->GetClient(0);
  return client && client->IsKindOf(TClient::kClassId) ? static_cast<TClient*>(client) : nullptr;
}

}  // namespace

void TRenderDisplay::RegisterProfileOptions() {
  TKZOptionsStorePC* profiles = optionStores_[0];
  // Once the first store is ready, a repeated call changes nothing, so defaults are not put over
  // loaded values.
  if (!profiles || profiles->IsReady()) return;
  for (TKZOptionsStorePC* store : optionStores_) {
    if (!store) continue;
    for (const OptionDecl& option : kOptions) Declare(store, option);
    store->Refresh();
  }
  // Loading comes after the declarations, and only the first store loads its slots here.
  for (int32_t slot = 0; slot < TKZBaseOptionsStore::kUserCount; ++slot) profiles->LoadProfile(slot);
}

// A null name selects every option, and a null previous store turns off the comparison; with both
// given, an option must match the name and differ in value. The result is true even when no option
// was selected, and false only when the values could not be reached.
bool TRenderDisplay::ApplyProfileOptions(const char* name, TKZPropertyStore* previous, int32_t slot) {
  TKZOptionsStorePC* profiles = optionStores_[0];
  if (!profiles) return false;
  // The slot is loaded at once after RegisterProfileOptions; a slot that
  // never becomes loaded must not hang the main thread.
  for (int32_t waited = 0; !profiles->IsUserReady(slot); waited += kPollMs) {
    if (waited >= profileWaitMs_) {
      DebugPrintf("Profile options: slot %d was not loaded within %d ms; nothing applied", kDebugWarning, slot,
                  profileWaitMs_);
      return false;
    }
    plat::SleepMs(kPollMs);
    // The caller's thread is held in this loop, so the frame's regular update of the store cannot
    // run and has to be made here.
    profiles->Update();
  }
  TKZPropertyStore* values = profiles->GetUserStore(slot);
  if (!values) return false;
  auto selected = [&](const char* option) {
    if (name && std::strcmp(name, option) != 0) return false;
    return !previous || !OptionEquals(TKZPropertyStore::KeyOf(option), *previous, *values);
  };
  // Every float option applied here is a fraction 0-1: a damaged profile
  // cannot drive a volume, the gamma or the mouse out of range.
  auto number = [&](const char* option) {
    const float value = values->GetFloat(TKZPropertyStore::KeyOf(option));
    // The negated test also catches NaN, which fails every comparison. So -0.2 and NaN give 0, and
    // 1.7 gives 1.
    if (!(value >= 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
  };
  auto flag = [&](const char* option) { return values->GetBool(TKZPropertyStore::KeyOf(option)); };
  TClient* client = FirstGameClient(this);

  if (selected("Music Volume")) QueueSetMusicVolume(number("Music Volume"));
  if (selected("SFX Volume")) {
    QueueSetSFXVolume(number("SFX Volume"));
    // A video's sound has no option of its own and follows the effects volume.
    if (videoPlayer_) videoPlayer_->SetVolume(number("SFX Volume"));
  }
  if (selected("Speech Volume")) QueueSetSpeechVolume(number("Speech Volume"));
  if (selected("Subtitles") && client) client->subtitles = flag("Subtitles");
  if (selected("Vibration") && inputManager_) inputManager_->SetRumbleEnabled(flag("Vibration"));
  // Only bit 0 is the option; the other bits stay. Switching off turns 7 into 6.
  if (selected("Minimap")) minimap_ = static_cast<uint8_t>((minimap_ & ~1u) | (flag("Minimap") ? 1u : 0u));
  if (selected("Brightness") && renderer_ && renderer_->GetGamma()) {
    TKZGamma* gamma = renderer_->GetGamma();
    // The fraction 0 to 1 becomes a level of 0.5 to 1.5, so the default 0.5 gives the neutral 1.0.
    const float level = number("Brightness") + 0.5f;
    if (level != gamma->level) {
      gamma->level = level;
      gamma->Apply();
    }
  }
  if (selected("MouseSensitivity") && inputManager_) inputManager_->SetMouseSensitivity(number("MouseSensitivity"));
  if (selected("InvertY") && client) client->invertY = flag("InvertY");
  return true;
}

HRESULT TRenderDisplay::SelectProfile(int32_t slot) {
  TKZOptionsStorePC* profiles = optionStores_[0];
  if (!profiles) return E_FAIL;
  // Selection comes first because the folder below is built from the name of the profile that is
  // then current.
  HRESULT result = profiles->SelectProfile(slot);
  if (result < 0) return result;
  const TEString folder =
      GetSaveFolderPath().AppendCString("Save - ").AppendCString(profiles->GetCurrentProfileName().CStr()).AppendCString("\\");
  // A folder that cannot be made is only logged; the selection still goes on.
  if (!plat::CreateDirectoryPath(folder.CStr()))
    DebugPrintf("Cannot create the profile's save folder %s", kDebugWarning, folder.CStr());
  TKZClient* client = GetClient(0);
  auto* manager = client ? static_cast<TKZSaveGameManager*>(client->GetSaveGameManager()) : nullptr;
  // Case is ignored, so choosing the same profile again keeps the save index. For another folder
  // the index is cleared before the manager is pointed there.
  if (manager && strcasecmp(manager->GetSaveFolder().CStr(), folder.CStr()) != 0) {
    manager->ClearIndex();
    manager->SetSaveFolder(folder.CStr());
  }
  // Values come from user slot 0, whichever profile was chosen, and a failure to apply them does
  // not change the result.
  ApplyProfileOptions(nullptr, nullptr, 0);
  return 0;
}

HRESULT TRenderDisplay::DeleteProfile(int32_t slot) {
  TKZOptionsStorePC* profiles = optionStores_[0];
  if (!profiles) return E_FAIL;
  if (profiles->DeleteProfile(slot, true) < 0) return E_FAIL;
  // The first player's store follows the profile list: its list may never
  // have held the profile (made since it was scanned), which is no failure of
  // a deletion that is done.
  if (TKZOptionsStorePC* player = optionStores_[2]) player->CopyProfileList(*profiles);
  return 0;
}

bool TRenderDisplay::SaveProfile(int32_t slot) {
  TKZOptionsStorePC* player = optionStores_[2];
  if (!player || !player->IsUserReady(slot)) return false;
  // The options in force live in the first store, so they are copied over before the player's
  // store writes them.
  if (!CopySlotValues(player, optionStores_[0], slot)) return false;
  player->SaveProfile(slot);
  return true;
}

bool TRenderDisplay::SaveSettingsAndProfile() {
  TKZOptionsStorePC* player = optionStores_[2];
  if (!player || !player->IsUserReady(0)) return false;
  if (!CopySlotValues(player, optionStores_[0], 0)) return false;
  // Without a current profile the copied values stay in memory and nothing is written, which
  // counts as success.
  if (player->GetCurrentProfile() < 0) return true;
  return player->SaveProfile(0) >= 0;
}
