/*
 * Builds the game's packs: the common pack adds a run of numbered libraries, the system pack the
 * game-wide settings, physics materials and language files, and the expansion pack one settings
 * object. Load and Unload tell the manager which pack is its system pack, Lock and Unlock resolve
 * and release the settings' links, and Mount and Unmount bring the texts in and out. A text comes
 * from the bytes in the pack when these mount, else from a loose file in the game folder. Tutorial
 * and loading-screen texts exist per control scheme, and the manager's mouse flag picks the one to
 * load.
 */
#include "game/Settings/System/ResourcePacks.h"

#include <typeinfo>

#include "base/Storage/EEmbeddedClasses.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EDictionary.h"
#include "base/Text/ELocalizedString.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Core/KZLanguageLoad.h"
#include "game/Settings/System/PhysicsSettings.h"
#include "render/Effects/REParticles.h"

namespace {

// Rows are indexed by the pack's Text values, so their order must match that enumeration. The name
// labels the packed file; the path finds the loose one.
const TSystemPackText kTexts[TSystemResourcePack::kTextCount] = {
    {"System_Quests", "Language\\Resources\\System_Quests.xml"},
    {"Tower_GeneralMessages", "Language\\Tower_GeneralMessages.xml"},
    {"FE_Credits", "Language\\Resources\\FE_Credits.xml"},
    {"Minion_Names", "Language\\Resources\\Minion_Names.xml"},
    {"TutorialMessages_Mouse", "Language\\Resources\\TutorialMessages_Mouse.xml"},
    {"TutorialMessages_Gamepad", "Language\\Resources\\TutorialMessages_Gamepad.xml"},
    {"Loading_Screen_Mouse", "Language\\Resources\\Loading_Screen_Mouse.xml"},
    {"Loading_Screen_Gamepad", "Language\\Resources\\Loading_Screen_Gamepad.xml"},
};

// The game folder followed by a path relative to it.
TEString InGameFolder(const char* relative) { return TKZResourcePack::GameFolder().Concat(relative); }

}  // namespace

const TSystemPackText& GetSystemPackText(int32_t text) {
  // A number outside the table, such as -1 or kTextCount itself, gets entry 0.
  return kTexts[text >= 0 && text < TSystemResourcePack::kTextCount ? text : 0];
}

// ---------------------------------------------------------------------------

TResourcePack::TResourcePack() {
  for (int32_t i = 0; i < kLibraryCount; ++i) {
    TERef ref;
    auto* library = new TKZResourcePackLibrary;
    if (!library) continue;
    ref.Adopt(library);
    // The slot is recorded only when the pack accepted the library, because ref gives up its own
    // reference at the end of the pass. Slot i holds library number kFirstLibraryNumber + i.
    if (Succeeded(AddBuiltInLibrary(library, kFirstLibraryNumber + i))) libraries_[i] = library;
  }
}

void TResourcePack::SerializeFields(TEStorageStream* stream) {
  TKZResourcePack::SerializeFields(stream);
  // The ids follow the slots, so a change to the library order would read existing files into the
  // wrong libraries. They must also stay clear of the ids from 60 up, which the derived packs use
  // for their own fields.
  for (int32_t i = 0; i < kLibraryCount; ++i) stream->SerializeEmbedded(libraries_[i], this, kFirstLibraryId + i);
}

// ---------------------------------------------------------------------------

TSystemResourcePack::TSystemResourcePack() {
  static const char* const kDetailNames[4] = {"Detail Level Low", "Detail Level Medium", "Detail Level High",
                                              "Detail Level X360"};
  // The index also fixes the field id in SerializeFields: Low is index 0 and id 61, X360 is index
  // 3 and id 64.
  for (int32_t i = 0; i < 4; ++i) detailLevels_[i].SetDisplayName(kDetailNames[i]);
  // Resolve and release order.
  TResourceSettings* const order[] = {&gameplay_,       &minion_,          &character_,     &camera_,
                                      &behavior_,       &control_,         &icon_,          &detailLevels_[0],
                                      &detailLevels_[1], &detailLevels_[2], &detailLevels_[3], &forgeInfo_,
                                      &taskColors_,     &combat_,          &soundFX_,       &multiplayer_,
                                      &environment_,    &interface_,       &occlusionFade_, &combatAssist_,
                                      &minimap_,        &scanner_,         &formation_,     &endGame_};
  // The list gets pointers to members of this pack, and Lock and Unlock work through it. Settings
  // left out here would still be saved and read, but their links would not be resolved. The spell
  // settings are a separate object, so Lock and Unlock handle them on their own.
  for (TResourceSettings* settings : order) settingsList_.Add(settings);

  TERef ref;
  auto* materials = new TPhysicsMaterialLibrary;
  if (materials) {
    ref.Adopt(materials);
    if (Succeeded(AddBuiltInLibrary(materials, kPhysicsMaterialLibraryNumber))) physicsMaterials_ = materials;
  }
  // The spell settings belong to the player's code, which registers them.
  CreateObjectByClassId(kSpellSettingsLibraryClassId, spellSettings_);
  for (int32_t i = 0; i < kTextCount; ++i) languageFiles_[i].SetFileName(kTexts[i].name);
}

TSystemResourcePack::~TSystemResourcePack() {
  // Links still resolved must be released here, while the settings that settingsList_ points to
  // exist; the base destructor runs only after they are destroyed.
  if (GetLockBits() & 1u) Unlock();
}

bool TSystemResourcePack::MouseControl() const {
  TKZResourceManager* manager = GetResourceManager();
  // A pack without a manager answers false and so gets the gamepad texts.
  return manager && manager->GetMouseControl() != 0;
}

TSettingsGroup* TSystemResourcePack::SpellSettings() const {
  // The object was made by class id, so its type is checked at run time. The result is null when
  // nothing was made or the object is no settings group, and Lock and Unlock then skip it.
  return dynamic_cast<TSettingsGroup*>(spellSettings_.Get());
}

void TSystemResourcePack::SerializeFields(TEStorageStream* stream) {
  const bool reading = stream->HasMode(kStorageModeRead);
  // A pack without a particle map saves the particle file's: every save
  // writes the same bytes.
  if (!reading && particleMap_.GetSize() == 0) LoadParticleFile();
  TResourcePack::SerializeFields(stream);
  // The ids are the file format: each member must keep its number, and a new field needs one that
  // is not taken, also not by kOldLibrary25Id.
  stream->SerializeEmbedded(&minion_, this, 60);
  for (int32_t i = 0; i < 4; ++i) stream->SerializeEmbedded(&detailLevels_[i], this, 61 + i);
  stream->SerializeEmbedded(&camera_, this, 65);
  stream->SerializeEmbedded(&control_, this, 66);
  stream->SerializeEmbedded(&scanner_, this, 67);
  stream->SerializeEmbedded(&icon_, this, 68);
  stream->SerializeEmbedded(&forgeInfo_, this, 69);
  stream->SerializeEmbedded(&gameplay_, this, 70);
  stream->SerializeEmbedded(&behavior_, this, 71);
  stream->SerializeEmbedded(&environment_, this, 72);
  stream->SerializeEmbedded(&character_, this, 73);
  stream->SerializeEmbedded(&taskColors_, this, 74);
  stream->SerializeEmbedded(&combat_, this, 75);
  stream->SerializeEmbedded(&soundFX_, this, 78);
  // Library 25 under id 39 since; read from its old place only when empty.
  TKZResourcePackLibrary* library25 = GetGameLibrary(25 - kFirstLibraryNumber);
  // This must come after the base call, which has already tried the library's present id. Writing
  // skips it, so a saved pack holds the library under the present id only.
  if (reading && library25 && library25->GetResources().GetCount() == 0)
    stream->SerializeEmbedded(library25, this, kOldLibrary25Id);
  stream->SerializeEmbedded(&multiplayer_, this, 80);
  stream->SerializeEmbedded(&interface_, this, 81);
  stream->SerializeEmbedded(&languageFiles_[kSystemQuests], this, 82);
  stream->SerializeEmbedded(&languageFiles_[kTowerMessages], this, 83);
  stream->SerializeEmbedded(&languageFiles_[kTutorialMouse], this, 84);
  stream->SerializeEmbedded(&languageFiles_[kTutorialGamepad], this, 85);
  stream->SerializeEmbedded(&particleMap_, this, 86);
  stream->SerializeEmbedded(&mapList_, this, 88);
  stream->SerializeEmbedded(&occlusionFade_, this, 89);
  stream->SerializeEmbedded(&languageFiles_[kCredits], this, 90);
  stream->SerializeEmbedded(&combatAssist_, this, 91);
  stream->SerializeEmbedded(&minimap_, this, 92);
  stream->SerializeEmbedded(physicsMaterials_, this, 93);
  stream->SerializeEmbedded(&formation_, this, 94);
  stream->SerializeEmbedded(&languageFiles_[kMinionNames], this, 95);
  stream->SerializeEmbedded(spellSettings_.Get(), this, 96);
  stream->SerializeEmbedded(&endGame_, this, 97);
  stream->SerializeEmbedded(&languageFiles_[kLoadingScreenMouse], this, 98);
  stream->SerializeEmbedded(&languageFiles_[kLoadingScreenGamepad], this, 99);
  // Comes after field 86, because on reading it hands on the map that this field has just filled.
  SerializeParticleMap(reading);
}

void TSystemResourcePack::SerializeParticleMap(bool reading) {
  // On reading, this is the fallback for a pack that holds no map. On writing, SerializeFields has
  // tried the file already, so it is a second attempt only if that one failed.
  if (particleMap_.GetSize() == 0) LoadParticleFile();
  if (reading) {
    // The render engine takes the pack's map; the pack keeps what was pending.
    SwapPendingParticleMap(particleMap_);
    return;
  }
  // Writing leaves the pack's bytes in place, so every save writes the same.
  CopyToPendingParticleMap(particleMap_);
}

void TSystemResourcePack::LoadParticleFile() {
  particleMap_.Free();
  // A failed load is freed again, because a size of 0 is how the callers recognise that there is
  // no map.
  if (!particleMap_.LoadFile(InGameFolder(kParticleFile).CStr())) particleMap_.Free();
}

void TSystemResourcePack::LoadText(Text text, const char* loosePath, bool flag, bool release) {
  TKZResourcePackLanguageFile& file = languageFiles_[text];
  // The packed file wins: when it mounts, the loose file is not looked at.
  if (file.Mount(flag)) {
    if (release) file.FreeData();
    return;
  }
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  if (!dictionaries) return;
  // Only one loose name is kept per text. Without this call, loading again would overwrite the
  // name needed to unload the earlier dictionary.
  UnloadLooseText(text);
  looseNames_[text] = dictionaries->LoadDictionaryFile(InGameFolder(loosePath).CStr(), flag);
}

void TSystemResourcePack::UnloadLooseText(Text text) {
  // An empty name means that no loose dictionary is loaded, so a repeated call does nothing.
  if (looseNames_[text].IsEmpty()) return;
  if (TEDictionaryManager* dictionaries = GetCoreDictionaryManager())
    dictionaries->UnloadDictionary(looseNames_[text].CStr());
  looseNames_[text] = "";
}

HRESULT TSystemResourcePack::Mount() {
  // The texts below are loaded whatever this result is, and a text that cannot be loaded does not
  // change it.
  const HRESULT result = TKZResourcePack::Mount();
  LoadText(kSystemQuests, kTexts[kSystemQuests].loosePath, false, true);
  LoadText(kTowerMessages, kTexts[kTowerMessages].loosePath, false, true);
  LoadText(kCredits, kTexts[kCredits].loosePath, true, true);
  LoadText(kMinionNames, kTexts[kMinionNames].loosePath, true, true);
  // Counts by looking up keys in the loaded dictionaries, so it must follow the loading of the
  // minion names.
  CountMinionNames();
  LoadTutorialTexts();
  LoadLoadingScreenTexts();
  return result;
}

HRESULT TSystemResourcePack::Unmount() {
  const HRESULT result = TKZResourcePack::Unmount();
  // Each text may have come from the pack or from a loose file, so both are undone for every one
  // of them.
  for (Text text : {kSystemQuests, kTowerMessages, kCredits, kMinionNames}) languageFiles_[text].Unmount();
  for (Text text : {kTowerMessages, kSystemQuests, kCredits, kMinionNames}) UnloadLooseText(text);
  UnloadTutorialTexts();
  UnloadLoadingScreenTexts();
  return result;
}

void TSystemResourcePack::CountMinionNames() {
  static const char* const kPrefixes[kColourCount] = {"MINION_NAMES@BROWN@", "MINION_NAMES@RED@",
                                                      "MINION_NAMES@GREEN@", "MINION_NAMES@BLUE@"};
  for (int32_t& count : minionNameCounts_) count = 0;
  TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
  // The key numbers run on across the colours. With three brown and two red names, the keys are
  // BROWN@0 to BROWN@2 and RED@3 to RED@4, and green starts at 5.
  int32_t first = 0;
  for (int32_t colour = 0; colour < kColourCount; ++colour) {
    int32_t count = 0;
    // Stops at the first key that is not found, so names behind a gap in the numbers are not
    // counted. Without a dictionary manager every count is 0.
    while (dictionaries) {
      TEString key(kPrefixes[colour]);
      key.Append(TEString(first + count));
      TELocalizedString probe;
      probe.SetManager(dictionaries);
      probe.SetKey(key.CStr());
      probe.Translate();
      if (!probe.IsFound()) break;
      ++count;
    }
    minionNameCounts_[colour] = count;
    first += count;
  }
}

void TSystemResourcePack::LoadTutorialTexts() {
  // The scheme texts keep their packed bytes: a later switch loads them again.
  const Text text = MouseControl() ? kTutorialMouse : kTutorialGamepad;
  LoadText(text, kTexts[text].loosePath, false, false);
}

void TSystemResourcePack::UnloadTutorialTexts() {
  // Drops both schemes' texts without asking which is active: SetMouseControl calls this after the
  // flag has changed, when MouseControl already names the other scheme.
  languageFiles_[kTutorialMouse].Unmount();
  languageFiles_[kTutorialGamepad].Unmount();
  UnloadLooseText(kTutorialMouse);
  UnloadLooseText(kTutorialGamepad);
}

void TSystemResourcePack::LoadLoadingScreenTexts() {
  const Text text = MouseControl() ? kLoadingScreenMouse : kLoadingScreenGamepad;
  // The last argument keeps the packed bytes, so that a return to this scheme can mount them
  // again.
  LoadText(text, kTexts[text].loosePath, false, false);
}

void TSystemResourcePack::UnloadLoadingScreenTexts() {
  languageFiles_[kLoadingScreenMouse].Unmount();
  languageFiles_[kLoadingScreenGamepad].Unmount();
  UnloadLooseText(kLoadingScreenMouse);
  UnloadLooseText(kLoadingScreenGamepad);
}

HRESULT TSystemResourcePack::Load(TKZResourceManager* manager) {
  // AddUse and ReleaseUse bracket the base load and the hand-over to the manager; the single
  // return keeps them paired on failure too.
  if (manager) manager->AddUse();
  const HRESULT result = TKZResourcePack::Load(manager);
  // With a manager that is not the game's, the pack is loaded but does not become a system pack.
  if (TResourceManager* game = TResourceManager::From(manager); game && Succeeded(result))
    game->HoldSystemPack(this);
  if (manager) manager->ReleaseUse();
  return result;
}

HRESULT TSystemResourcePack::Unload(TKZResourceManager* manager) {
  // The owner is noted before the base Unload, after which the pack may no longer know its
  // manager.
  TKZResourceManager* owner = manager ? manager : GetResourceManager();
  const HRESULT result = TKZResourcePack::Unload(manager);
  // Letting go can drop the last reference to this pack, so no member is used afterwards.
  // UnloadSystemPack holds a reference of its own meanwhile.
  if (TResourceManager* game = TResourceManager::From(owner); game && Succeeded(result))
    game->HoldSystemPack(nullptr);
  return result;
}

int32_t TSystemResourcePack::Lock() {
  const int32_t result = TKZResourcePack::Lock();
  TResourceManager* manager = TResourceManager::From(GetResourceManager());
  settingsList_.ResolveAll(manager);
  if (TSettingsGroup* spells = SpellSettings()) spells->ResolveLinks(manager);
  return result;
}

int32_t TSystemResourcePack::Unlock() {
  // Reverses the order of Lock: the links are resolved after the base lock and released before the
  // base unlock.
  settingsList_.ReleaseAll();
  if (TSettingsGroup* spells = SpellSettings()) spells->ReleaseLinks();
  return TKZResourcePack::Unlock();
}

bool TSystemResourcePack::LocateFiles(int32_t flag) {
  bool all = TKZResourcePack::LocateFiles(flag);
  // A nonzero flag changes only the credits path; the other texts use their paths from the table.
  const char* credits = flag ? "Language\\Resources\\FE_Credits(PC).xml" : kTexts[kCredits].loosePath;
  const struct {
    Text text;
    const char* path;
  } order[] = {
      {kSystemQuests, kTexts[kSystemQuests].loosePath},
      {kTowerMessages, kTexts[kTowerMessages].loosePath},
      {kTutorialMouse, kTexts[kTutorialMouse].loosePath},
      {kTutorialGamepad, kTexts[kTutorialGamepad].loosePath},
      {kCredits, credits},
      {kMinionNames, kTexts[kMinionNames].loosePath},
      {kLoadingScreenMouse, kTexts[kLoadingScreenMouse].loosePath},
      {kLoadingScreenGamepad, kTexts[kLoadingScreenGamepad].loosePath},
  };
  for (const auto& entry : order) {
    // The read stands apart from the combined result so that every file is tried even after one
    // has failed. The method returns true only when the base call and all reads succeeded.
    const bool read = languageFiles_[entry.text].LoadFile(InGameFolder(entry.path).CStr());
    all = all && read;
  }
  return all;
}

// ---------------------------------------------------------------------------

TExpansionSystemPack::TExpansionSystemPack() { settingsList_.Add(&expansion_); }

TExpansionSystemPack::~TExpansionSystemPack() {
  // As in the system pack, the links must be released before the expansion settings are destroyed
  // with the other members.
  if (GetLockBits() & 1u) Unlock();
}

void TExpansionSystemPack::SerializeFields(TEStorageStream* stream) {
  TResourcePack::SerializeFields(stream);
  // Id 60 holds the minion settings in a system pack, so the same number has another meaning here.
  stream->SerializeEmbedded(&expansion_, this, 60);
}

int32_t TExpansionSystemPack::Lock() {
  const int32_t result = TKZResourcePack::Lock();
  // The manager passed on is null when the pack has none or when it is not the game's.
  settingsList_.ResolveAll(TResourceManager::From(GetResourceManager()));
  return result;
}

int32_t TExpansionSystemPack::Unlock() {
  settingsList_.ReleaseAll();
  return TKZResourcePack::Unlock();
}

void RegisterGamePackClasses() {
  RegisterSystemSettingsClasses();
  // The system pack is the root of its own file, read by the pack reader;
  // inside other data its gameplay settings would write the progression file.
  MarkClassEmbeddedOnly(TSystemResourcePack::kClassId);
}
