// The game's resource packs: every game pack with its fourteen further
// libraries, the one system pack ("Resources\System.spk") that holds the
// game-wide settings objects, the physics-material and spell-settings
// libraries, eight language texts, the particle map and the multiplayer map
// list, and the pack of an expansion's own settings.
//
// The system pack archives its members as embedded chunks under ids 60-99
// after the game pack's fields; an absent chunk leaves the member as its
// constructor built it. Its settings objects resolve and release their links
// in the settings list's order whenever the pack does.
#pragma once
#include <cstdint>

#include "base/Storage/EDataBuffer.h"
#include "base/Text/EString.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/System/SystemSettings.h"
#include "kz/Core/KZPackLibrary.h"
#include "kz/Core/KZResourcePack.h"

class TPhysicsMaterialLibrary;
class TResourceManager;
class TSettingsGroup;

class TResourcePack : public TKZResourcePack {
  TE_CLASS_INFO(TResourcePack, TKZResourcePack, 0x460006)

 public:
  static constexpr int32_t kFirstLibraryNumber = 16;
  static constexpr int32_t kLibraryCount = 14;
  static constexpr int32_t kFirstLibraryId = 30;

  // Registers the fourteen libraries under the numbers 16 to 29.
  TResourcePack();
  // The engine pack's fields, then library 16 + i under id 30 + i.
  void SerializeFields(TEStorageStream* stream) override;

  // Library 16 + index (index 0-13), or null.
  TKZResourcePackLibrary* GetGameLibrary(int32_t index) const {
    return index >= 0 && index < kLibraryCount ? libraries_[index] : nullptr;
  }

 private:
  TKZResourcePackLibrary* libraries_[kLibraryCount] = {};  // held by the library list
};

class TSystemResourcePack : public TResourcePack {
  TE_CLASS_INFO(TSystemResourcePack, TResourcePack, 0x460007)

 public:
  // The eight language texts.
  enum Text : int32_t {
    kSystemQuests,
    kTowerMessages,
    kCredits,
    kMinionNames,
    kTutorialMouse,
    kTutorialGamepad,
    kLoadingScreenMouse,
    kLoadingScreenGamepad,
    kTextCount
  };
  // Minion colours in the order of the name counts.
  enum Colour : int32_t { kBrown, kRed, kGreen, kBlue, kColourCount };
  static constexpr int32_t kPhysicsMaterialLibraryNumber = 48;
  static constexpr uint32_t kSpellSettingsLibraryClassId = 0x46bcbc;
  // Older system packs kept library 25 under this id.
  static constexpr int32_t kOldLibrary25Id = 79;
  // Relative to the game folder.
  static constexpr const char* kParticleFile = "Resources\\Shared\\Particles.cpt";

  TSystemResourcePack();
  // Releases the settings' links while the pack is active.
  ~TSystemResourcePack() override;

  // The game pack's fields, the members under ids 60-99, then the particle
  // map: loaded from the particle file when the pack holds none, and handed
  // to the render engine (a read exchanges it with the render engine's
  // pending data; a write hands over a copy and keeps the pack's bytes).
  void SerializeFields(TEStorageStream* stream) override;
  // Engine Mount, the four texts always loaded (packed copy, else the loose
  // file), the minion-name counts, the control-scheme texts.
  HRESULT Mount() override;
  // Engine Unmount, then every dictionary Mount and the scheme texts loaded.
  HRESULT Unmount() override;
  // Inside an update of the manager: the engine Load, then this pack becomes
  // the manager's system pack. The engine Load's result.
  HRESULT Load(TKZResourceManager* manager) override;
  // The engine Unload; then the manager holds no system pack.
  HRESULT Unload(TKZResourceManager* manager) override;
  // Resolving the pack's links (0, or -1 when already resolved) resolves
  // every settings object, in list order, and the spell settings, either way.
  int32_t Lock() override;
  // Releases every settings object and the spell settings, then clears the
  // flag (0, or -1 when it was clear).
  int32_t Unlock() override;
  // The engine pack's files, then the eight texts from the game folder
  // ("FE_Credits(PC).xml" for a non-zero flag). Every file is tried; true
  // only when all were read.
  bool LocateFiles(int32_t flag = 0) override;

  // Counts the consecutive minion-name keys per colour; the numbers run on
  // across the colours (brown from 0, red from the brown count, ...).
  void CountMinionNames();
  void LoadTutorialTexts();
  void UnloadTutorialTexts();
  void LoadLoadingScreenTexts();
  void UnloadLoadingScreenTexts();
  // The particle file under the game folder into the particle-map block;
  // empty when it is missing.
  void LoadParticleFile();

  int32_t GetMinionNameCount(int32_t colour) const {
    return colour >= 0 && colour < kColourCount ? minionNameCounts_[colour] : 0;
  }
  TKZResourcePackLanguageFile& GetLanguageFile(Text text) { return languageFiles_[text]; }
  const TEString& GetLooseDictionaryName(Text text) const { return looseNames_[text]; }
  TEDataBuffer& GetParticleMapData() { return particleMap_; }
  TEDataBuffer& GetMapListData() { return mapList_; }
  TPhysicsMaterialLibrary* GetPhysicsMaterialLibrary() const { return physicsMaterials_; }
  // The spell-settings library (null when its class is not registered).
  TEObject* GetSpellSettingsLibrary() const { return spellSettings_.Get(); }
  TResourceSettingsList& GetSettingsList() { return settingsList_; }

  TGameplayRS& GetGameplaySettings() { return gameplay_; }
  TMinionRS& GetMinionSettings() { return minion_; }
  TCharacterRS& GetCharacterSettings() { return character_; }
  TCameraRS& GetCameraSettings() { return camera_; }
  TBehaviorRS& GetBehaviorSettings() { return behavior_; }
  TControlRS& GetControlSettings() { return control_; }
  TIconRS& GetIconSettings() { return icon_; }
  // Detail levels 0-3: Low, Medium, High, X360.
  TDetailLevelRS& GetDetailLevel(int32_t level) { return detailLevels_[level & 3]; }
  TForgeInfoRS& GetForgeInfoSettings() { return forgeInfo_; }
  TTaskColorsRS& GetTaskColorSettings() { return taskColors_; }
  TCombatRS& GetCombatSettings() { return combat_; }
  TSoundFXRS& GetSoundFXSettings() { return soundFX_; }
  TMultiplayerRS& GetMultiplayerSettings() { return multiplayer_; }
  TEnvironmentRS& GetEnvironmentSettings() { return environment_; }
  TInterfaceRS& GetInterfaceSettings() { return interface_; }
  TOcclusionFadeRS& GetOcclusionFadeSettings() { return occlusionFade_; }
  TPlayerCombatAssistRS& GetPlayerCombatAssistSettings() { return combatAssist_; }
  TMinimapRS& GetMinimapSettings() { return minimap_; }
  TScannerRS& GetScannerSettings() { return scanner_; }
  TFormationRS& GetFormationSettings() { return formation_; }
  TEndGameRS& GetEndGameSettings() { return endGame_; }

 private:
  // Whether the manager's control scheme is mouse and keyboard.
  bool MouseControl() const;
  TSettingsGroup* SpellSettings() const;
  // Packed copy of the text, else its loose file (recording the
  // dictionary's name). `release` drops the packed bytes once loaded.
  void LoadText(Text text, const char* loosePath, bool flag, bool release);
  void UnloadLooseText(Text text);
  void SerializeParticleMap(bool reading);

  TPhysicsMaterialLibrary* physicsMaterials_ = nullptr;  // held by the library list
  TResourceSettingsList settingsList_;
  TGameplayRS gameplay_;
  TMinionRS minion_;
  TCharacterRS character_;
  TCameraRS camera_;
  TBehaviorRS behavior_;
  TControlRS control_;
  TIconRS icon_;
  TDetailLevelRS detailLevels_[4];
  TForgeInfoRS forgeInfo_;
  TTaskColorsRS taskColors_;
  TCombatRS combat_;
  TSoundFXRS soundFX_;
  TMultiplayerRS multiplayer_;
  TEnvironmentRS environment_;
  TInterfaceRS interface_;
  TOcclusionFadeRS occlusionFade_;
  TPlayerCombatAssistRS combatAssist_;
  TMinimapRS minimap_;
  TScannerRS scanner_;
  TFormationRS formation_;
  TEndGameRS endGame_;
  int32_t minionNameCounts_[kColourCount] = {};
  TKZResourcePackLanguageFile languageFiles_[kTextCount];
  TEString looseNames_[kTextCount];
  TERef spellSettings_;  // TPlayerSpellSettingsLibrary
  TEDataBuffer particleMap_;
  TEDataBuffer mapList_;
};

// The pack of an expansion's own settings: one TExpansionRS under id 60.
class TExpansionSystemPack : public TResourcePack {
  TE_CLASS_INFO(TExpansionSystemPack, TResourcePack, 0x4600de)

 public:
  TExpansionSystemPack();
  ~TExpansionSystemPack() override;

  void SerializeFields(TEStorageStream* stream) override;
  int32_t Lock() override;
  int32_t Unlock() override;

  TExpansionRS& GetExpansionSettings() { return expansion_; }
  TResourceSettingsList& GetSettingsList() { return settingsList_; }

 private:
  TResourceSettingsList settingsList_;
  TExpansionRS expansion_;
};

// The language texts of the system pack by their order in TSystemResourcePack::Text:
// the file's short name and its loose path under the game folder.
struct TSystemPackText {
  const char* name;
  const char* loosePath;
};
const TSystemPackText& GetSystemPackText(int32_t text);

// Registers the settings classes and keeps the system pack out of other
// data; the three pack classes are registered with the game's own classes.
void RegisterGamePackClasses();
