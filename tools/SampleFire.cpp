#include "tools/SampleFire.h"

#include <cstdio>
#include <string>

#include "game/Objects/Props/Props.h"
#include "game/Objects/Props/Trees.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleMaterials.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample fire: %s\n", message.c_str());
  return 1;
}

std::string Crate() { return PackResourceName(kCharacterPackNumber, "CRATE_MODEL"); }
std::string Dais() { return PackResourceName(kMaterialPackNumber, "DAIS_MODEL"); }
std::string Blocker() { return PackResourceName(kMaterialPackNumber, "BLOCKER_MODEL"); }

// The flammable settings the haystack and the pine share.
void Flammable(TFlammableObjectR* r, const std::string& model) {
  r->modelLink.SetTargetByName(model.c_str());
  r->dataVersion = TCustomOR::kDataVersion;
  r->burntModelLink.SetTargetByName(Dais().c_str());
  r->flammability = 100;
  r->fireRadius = kHaystackFireRadius;
  r->spreadRate = 100;
  r->burnTime = kHaystackBurnTime;
  r->ignitionTime = kHaystackIgnitionTime;
  r->flammableFootprint.mode = TOFootprintR::kModeCircle;
  r->flammableFootprint.radius = 1.0f;
}

TERef NewHaystack() {
  TERef held;
  held.Adopt(new TFlammableObjectR);
  auto* hay = held.As<TFlammableObjectR>();
  Flammable(hay, Crate());
  hay->flammableFootprint.radius = kHaystackFootprintRadius;
  hay->lifeTrackerEnabled = 1;
  hay->lifeTrackerSettings.maximumLife = kHaystackLife;
  // The plate's spikes are physical: the haystack's tracker takes them.
  hay->lifeTrackerSettings.resists.values[kChannelPhysical] = 0.0f;
  return held;
}

TERef NewPine() {
  TERef held;
  held.Adopt(new TTreeOR);
  auto* pine = held.As<TTreeOR>();
  Flammable(pine, Blocker());
  for (TREModelLink& lod : pine->lodLinks) lod.SetTargetByName(Blocker().c_str());
  return held;
}

template <class R>
TERef NewPlain(const std::string& model) {
  TERef held;
  held.Adopt(new R);
  auto* r = held.As<R>();
  r->modelLink.SetTargetByName(model.c_str());
  r->dataVersion = TCustomOR::kDataVersion;
  return held;
}

struct Ids {
  int32_t hay = -1, pine = -1, shrub = -1, prop = -1, chest = -1, rock = -1;
};

int WritePack(Ids* ids) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kFirePackNumber);
  pack.SetPackName("SampleFire");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kFirePackPath).c_str());
  TERef hay = NewHaystack(), pine = NewPine();
  TERef shrub;
  shrub.Adopt(new TVegetationOR);
  Flammable(shrub.As<TVegetationOR>(), Crate());
  TERef prop = NewPlain<TPropOR>(Crate()), chest = NewPlain<TContainerObjectR>(Crate()),
        rock = NewPlain<TRockOR>(Blocker());
  ids->hay = AddToPackLibrary(pack, hay, "FIRE_HAYSTACK");
  ids->pine = AddToPackLibrary(pack, pine, "FIRE_PINE");
  ids->shrub = AddToPackLibrary(pack, shrub, "FIRE_SHRUB");
  ids->prop = AddToPackLibrary(pack, prop, "FIRE_PROP");
  ids->chest = AddToPackLibrary(pack, chest, "FIRE_CHEST");
  ids->rock = AddToPackLibrary(pack, rock, "FIRE_ROCK");
  if (ids->hay < 0 || ids->pine < 0 || ids->shrub < 0 || ids->prop < 0 || ids->chest < 0 || ids->rock < 0)
    return Fail("cannot make the fire's objects");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kFirePackPath);
  return 0;
}

template <class E>
void Place(TKZMap& map, TKZLayer* base, int32_t id, int32_t resourceId, const float at[2]) {
  TERef held;
  held.Adopt(new E);
  auto* object = held.As<E>();
  object->id = id;
  object->resourceId = resourceId;
  StandOnGround(map, object, at[0], at[1], 0.0f);
  object->enabled = 1;
  base->entities.Add(object);
}

int AddObjects(const char* mapPath, const Ids& ids) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  Place<TFlammableObjectE>(*map, base, kHaystackId, ids.hay, kHaystackPosition);
  Place<TTreeOE>(*map, base, kPineId, ids.pine, kPinePosition);
  Place<TVegetationOE>(*map, base, kShrubId, ids.shrub, kShrubPosition);
  Place<TPropOE>(*map, base, kFirePropId, ids.prop, kFirePropPosition);
  Place<TContainerObjectE>(*map, base, kChestId, ids.chest, kChestPosition);
  Place<TRockOE>(*map, base, kRockId, ids.rock, kRockPosition);
  if (!SaveMapWithPack(map, mapPath, kFirePackNumber, "SampleFire", kFirePackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleFire(const char* mapPath) {
  Ids ids;
  if (int result = WritePack(&ids)) return result;
  return AddObjects(mapPath, ids);
}

}  // namespace sample
