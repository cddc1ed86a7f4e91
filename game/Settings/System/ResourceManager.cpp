/*
 * Ties the engine's resource manager to the game. The constructor puts ten typed lists into the
 * selection set, and the destructor removes the packs before it takes the lists out. One counted
 * reference holds the system pack: CreateSystemPack sets it directly, LoadSystemPack through the
 * pack's Load, and UnloadSystemPack clears it. The minion functions go from a colour to two names,
 * from these to a character resource and an appearance, and then to a spawned minion or a campaign
 * record. They depend on the callbacks given to SetCharacterServices, which must be installed
 * before a minion can be made.
 */
#include "game/Settings/System/ResourceManager.h"

#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"
#include "base/System/EHooks.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/GameplaySettings.h"

namespace {

// Holds a copy of the callbacks into the character code; the minion functions test each one before
// they call it.
TCharacterServices g_characterServices;

// A marker's quest list: the quests of the gameplay settings of the manager
// that holds the marker's library.
TESettingsList* MarkerQuestList(TEResource* marker) {
  // Each step can end in null: no marker, no library, no manager or a manager of another class all
  // mean that there is no quest list.
  TELibrary* library = marker ? marker->GetLibrary() : nullptr;
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (!manager || !manager->IsKindOf(TKZResourceManager::kClassId)) return nullptr;
  TGameplayRS* settings = GetGameplaySettings(static_cast<TKZResourceManager*>(manager));
  return settings ? &settings->quests : nullptr;
}

}  // namespace

void SetCharacterServices(const TCharacterServices& services) { g_characterServices = services; }
VT_HOOK("SetCharacterServices", IsSetRecord(g_characterServices))
const TCharacterServices& GetCharacterServices() { return g_characterServices; }

// The names are search keys: they must match a loaded character's second name and one of its
// appearances, or the minion functions return -1.
const TResourceManager::MinionKind TResourceManager::kMinionKinds[4] = {
    {TMinionData::kBrown, "Brown Minion", "Brown Minion - Lvl1"},
    {TMinionData::kRed, "Red Minion", "Red Minion - Lvl1"},
    {TMinionData::kGreen, "Green Minion", "Green Minion - Lvl1"},
    {TMinionData::kBlue, "Blue Minion", "Blue Minion - Lvl1"},
};

TResourceManager::TResourceManager()
    : objects_(new TObjectListR),
      items_(new TItemListR),
      characters_(new TCharacterListR),
      projectiles_(new TProjectileListR),
      blocks_(new TBlockListR),
      drops_(new TDropListR),
      faceFX_(new TFaceFXListR),
      minimapMarkers_(new TMinimapMarkerListR),
      cameraProfiles_(new TCameraProfileResourceList) {
  TEObject* const lists[] = {objects_, items_,  characters_,           projectiles_,    blocks_,
                             drops_,   faceFX_, &GetInterfaceResources(), minimapMarkers_, cameraProfiles_};
  for (TEObject* list : lists) {
    if (!list) continue;
    GetSelectionSet().Add(list);
    // Gives up the reference that came with new, which leaves the selection set as the owner. The
    // interface list was not created here, so its count is left alone.
    if (list != &GetInterfaceResources()) list->Release();  // the selection holds it
  }
  // Entities find their minimap markers among this manager's.
  SetMinimapMarkerResources(minimapMarkers_);
  // The finder is a plain function without a manager argument, so it works its way from the marker
  // to the manager.
  SetMinimapQuestListFinder(&MarkerQuestList);
}

TResourceManager::~TResourceManager() {
  // Another manager may have installed its own marker list since, and that one must stay.
  if (GetMinimapMarkerResources() == minimapMarkers_) SetMinimapMarkerResources(nullptr);
  systemPack_.ReleaseRef();
  // Packs go first: unloading sorts their resources out of the lists.
  for (int32_t i = GetLoadedPacks().GetCount() - 1; i >= 0; --i)
    if (auto* pack = static_cast<TKZResourcePack*>(GetLoadedPacks().GetItem(i))) RemovePack(pack);
  TEObject* const lists[] = {objects_, items_,  characters_,           projectiles_,    blocks_,
                             drops_,   faceFX_, &GetInterfaceResources(), minimapMarkers_, cameraProfiles_};
  for (TEObject* list : lists) {
    // Looks the list up afresh each time, because a removal shifts the positions of the lists
    // behind it.
    const int32_t index = list ? GetSelectionSet().IndexOf(list) : -1;
    if (index >= 0) GetSelectionSet().RemoveAt(index);
  }
}

void TResourceManager::SetMouseControl(uint8_t flag) {
  if (flag == GetMouseControl()) return;
  // The scheme must be stored before the reload, since the pack's load functions ask the manager
  // for it.
  TKZResourceManager::SetMouseControl(flag);
  if (TSystemResourcePack* pack = GetSystemPack()) {
    pack->UnloadTutorialTexts();
    pack->UnloadLoadingScreenTexts();
    pack->LoadTutorialTexts();
    pack->LoadLoadingScreenTexts();
  }
}

HRESULT TResourceManager::CreateResourcePack(TERef& out) {
  out.Adopt(new TResourcePack);
  return 0;
}

HRESULT TResourceManager::CreateSystemPackObject(TERef& out) {
  out.Adopt(new TSystemResourcePack);
  return 0;
}

HRESULT TResourceManager::CreateSystemPack(TERef& out) {
  if (systemPack_) return -1;
  const HRESULT result = CreateSystemPackObject(out);
  if (Failed(result)) return result;
  TSystemResourcePack* pack = out.As<TSystemResourcePack>();
  // A derived manager can override CreateSystemPackObject; an object that is no system pack is
  // refused here, though out still holds it.
  if (!pack) return E_FAIL;
  pack->ResetPackNumber();
  // Set here by hand, because a newly created pack has not gone through Load.
  systemPack_ = pack;
  return 0;
}

HRESULT TResourceManager::LoadSystemPack(const char* path, TEStringList* dependencies) {
  // The result is ignored on purpose: -1 only says that there was no pack to unload.
  UnloadSystemPack();
  TERef ref;
  const HRESULT result = ReadPack(path, ref);
  if (Failed(result)) return result;
  auto* pack = static_cast<TKZResourcePack*>(ref.Get());
  AddPack(pack);
  if (dependencies) pack->CollectDependencyPaths(GetRootFolder().CStr(), *dependencies);
  return result;
}

HRESULT TResourceManager::SaveSystemPack(const char* path) {
  TSystemResourcePack* pack = GetSystemPack();
  if (!pack || !path) return -1;
  return SavePackFile(path, pack);
}

HRESULT TResourceManager::UnloadSystemPack() {
  TSystemResourcePack* pack = GetSystemPack();
  if (!pack) return -1;
  // Keeps the pack alive through RemovePack, during which the pack's Unload may drop the manager's
  // reference.
  TERef hold(pack);
  RemovePack(pack);
  // The pack's Unload clears this reference only when it succeeds, so it is dropped here in either
  // case.
  systemPack_.ReleaseRef();
  return 0;
}

int32_t TResourceManager::FindCharacterAppearance(const char* secondName, const char* appearanceName,
                                                  TERef& character, TERef& appearance) {
  const int32_t index = characters_ ? characters_->IndexOfSecondName(secondName) : -1;
  TEResource* resource = index >= 0 ? characters_->GetResource(index) : nullptr;
  // Both out references are assigned even when nothing was found, so no earlier value survives in
  // them.
  character = resource;
  // Without the callback the appearance counts as not found, and the result is -1 even though the
  // character may be set.
  TEObject* found = resource && appearanceName && g_characterServices.findAppearanceByName
                        ? g_characterServices.findAppearanceByName(resource, appearanceName)
                        : nullptr;
  appearance = found;
  return resource && found ? 0 : -1;
}

// The types are 1, 2, 4 and 8 and not table positions, so the table is searched; a type of 3
// matches no entry and gives null.
const TResourceManager::MinionKind* TResourceManager::FindMinionKind(int32_t minionType) const {
  for (const MinionKind& kind : kMinionKinds)
    if (kind.type == minionType) return &kind;
  return nullptr;
}

int32_t TResourceManager::CreateMinionOfType(int32_t minionType, TERef& out) {
  const MinionKind* kind = FindMinionKind(minionType);
  if (!kind) return -1;
  TERef character, appearance;
  // The finds go into local references, so a failure here has not touched out.
  if (FindCharacterAppearance(kind->secondName, kind->appearance, character, appearance) < 0) return -1;
  if (!g_characterServices.spawnWithAppearance) return -1;
  return g_characterServices.spawnWithAppearance(static_cast<TEResource*>(character.Get()), appearance.Get(), out);
}

int32_t TResourceManager::CreateMinionData(int32_t nameIndex, TERef& out, int32_t minionType) {
  const MinionKind* kind = FindMinionKind(minionType);
  if (!kind) return -1;
  TERef character, appearance;
  if (FindCharacterAppearance(kind->secondName, kind->appearance, character, appearance) < 0) return -1;
  // Made only after both finds succeeded. It fills in the starting values, of which four are
  // replaced below; the equipment ids stay -1 and the level 1.
  NewMinionData(out);
  TMinionData* record = out.As<TMinionData>();
  if (!record) return -1;
  // The record keeps ids and no references, so it does not hold the resource or the appearance
  // once the local references end.
  record->resourceId = static_cast<TEResource*>(character.Get())->GetId();
  record->appearanceId = g_characterServices.appearanceId ? g_characterServices.appearanceId(appearance.Get()) : -1;
  record->minionType = minionType;
  record->nameIndex = nameIndex;
  return 0;
}

void TResourceManager::NewMinionData(TERef& out) {
  auto* record = new TMinionData;
  if (!record) return;
  out.Adopt(record);
  record->minionType = TMinionData::kBrown;
  record->resourceId = 0;
  record->appearanceId = -1;
  record->weaponId = record->armourId = record->shieldId = record->helmetId = -1;
  record->level = 1;
  record->strength = 0;
  record->nameIndex = -1;
  record->deathCauseId = -1;
}

void RegisterResourceManagerClasses() {
  RegisterGamePackClasses();
  RegisterGameResourceListClasses();
}
