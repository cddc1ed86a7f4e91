#include "tools/SampleObjects.h"

#include <cstdio>
#include <string>

#include "game/Components/Triggerable.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/Markers/EntryPointMarkers.h"
#include "game/Objects/Objects.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleEffects.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample objects: %s\n", message.c_str());
  return 1;
}

// The brazier's fire: an FX spawner starting the effects pack's endless fire
// on the brazier when its "FIRE" components are triggered (a level script's
// TriggerComponent). Not on activation: a placed entity enters the world
// before a player's view shows it, and the spawner posts only to a view.
// Links an FX spawner to an effect of the effects pack's effect resource,
// started on top of the brazier.
void LinkSampleEffect(TFXComponentR* spawner, int32_t index) {
  spawner->effect.effect.SetResourceId(kEffectsId);
  spawner->effect.effect.SetTargetName(PackResourceName(kEffectPackNumber, kEffectsName).c_str());
  spawner->effect.index = index;
  spawner->effect.offset = {0.0f, kBrazierEffectHeight, 0.0f};
}

bool AddBrazierFire(TLocalEntityResource* brazier) {
  auto* fire = AddComponent<TFXComponentR>(brazier, kBrazierFireComponent);
  if (!fire) return false;
  fire->triggerType = kTriggerOnTrigger;
  LinkSampleEffect(fire, kFireIndex);
  return true;
}

// The brazier's death and blows: its "BURST" spawner throws the effects
// pack's dust burst where it dies, its "CLANG" spawner plays the pack's hit
// sound events at it on each hit.
void LinkBrazierBurstAndClang(TFXComponentR* burst, TSFXComponentR* clang) {
  LinkSampleEffect(burst, kBrazierBurstIndex);
  clang->sound.settings.SetResourceId(SoundEventListId(kBrazierClangEventsIndex));
  clang->sound.settings.SetTargetName(PackResourceName(kEffectPackNumber, kSoundEventNames[kBrazierClangEventsIndex]).c_str());
}

// The brazier: life of its own through its life tracker component, which
// also shows the pie; an effect when it dies, a sound on each hit.
TERef NewBrazier() {
  TERef held;
  held.Adopt(new TCustomOR);
  auto* brazier = held.As<TCustomOR>();
  auto* life = AddComponent<TLifeTrackerCR>(brazier, "LIFE");
  auto* burst = AddComponent<TFXComponentR>(brazier, "BURST");
  auto* clang = AddComponent<TSFXComponentR>(brazier, "CLANG");
  if (!life || !burst || !clang) return TERef();
  LinkBrazierBurstAndClang(burst, clang);
  if (!AddBrazierFire(brazier)) return TERef();
  // A custom object binds only with a model: the crate's box from the
  // characters' pack stands in for the brazier's own.
  brazier->modelLink.SetTargetByName(PackResourceName(kCharacterPackNumber, "CRATE_MODEL").c_str());
  life->defences.maximumLife = kBrazierLife;
  burst->triggerType = kTriggerOnDeath;
  clang->triggerType = kTriggerOnDamage;
  // Occlusion fading on: it fades while it stands between the camera and
  // the player.
  brazier->GetOcclusionFading().enabled = 1;
  brazier->dataVersion = TCustomOR::kDataVersion;
  return held;
}

int WritePack(int32_t* brazierId) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kObjectPackNumber);
  pack.SetPackName("SampleObjects");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kObjectPackPath).c_str());
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  TERef brazier = NewBrazier();
  auto* resource = brazier.As<TEResource>();
  if (!library || !resource) return Fail("cannot make the brazier");
  // Named as links name it: "[library]NAME".
  resource->SetName(PackResourceName(kObjectPackNumber, "BRAZIER").c_str());
  if (Failed(library->AddResource(resource, "BRAZIER")))
    return Fail("cannot make the brazier");
  *brazierId = resource->GetId();
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kObjectPackPath);
  return 0;
}

int AddObjects(const char* mapPath, int32_t brazierId) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  TERef made;
  made.Adopt(new TCustomOE);
  auto* brazier = made.As<TCustomOE>();
  brazier->id = kBrazierId;
  brazier->resourceId = brazierId;
  brazier->layerTransform.position = {kBrazierPosition[0], kBrazierPosition[1], kBrazierPosition[2]};
  brazier->worldTransform = brazier->layerTransform;
  // On the terrain's node under it (two nodes a metre).
  brazier->nodeX = static_cast<int32_t>(kBrazierPosition[0] * 2.0f);
  brazier->nodeZ = static_cast<int32_t>(kBrazierPosition[2] * 2.0f);
  brazier->nodeLayer = TKZNodeManager::kTerrainLayer;
  brazier->enabled = 1;
  base->entities.Add(brazier);
  if (!SaveMapWithPack(map, mapPath, kObjectPackNumber, "SampleObjects", kObjectPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

void RegisterObjectContentClasses() {
  RegisterObjectClasses();
  // The map's default entry point: a map step after the one that places it
  // reads the map again and would leave out an object of an unknown class.
  RegisterObjectClass<TEntryPointMarkerOE>();
  RegisterTriggerableComponentClasses();
}

int WriteSampleObjects(const char* mapPath) {
  int32_t brazierId = -1;
  if (int result = WritePack(&brazierId)) return result;
  return AddObjects(mapPath, brazierId);
}

}  // namespace sample
