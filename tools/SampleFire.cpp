/*
 * Writes a pack of burnable and plain objects, then places one entity for each of the six that the
 * map shows. The ids that the pack gives its resources travel in Ids from WritePack to AddObjects,
 * which is why the pack comes first. Within the pack, resources refer to each other by
 * "[library]NAME", so a name used in a link must match the one the resource is stored under.
 * Crate, dais and blocker models are borrowed from other packs by the same kind of name.
 */
#include "tools/SampleFire.h"

#include <cstdio>
#include <string>

#include "game/Objects/Props/FlamePillar.h"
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

// Crate, Dais and Blocker name models that other sample packs hold; Own names a resource of this
// pack. All return plain names and look nothing up.
std::string Crate() { return PackResourceName(kCharacterPackNumber, "CRATE_MODEL"); }
std::string Dais() { return PackResourceName(kMaterialPackNumber, "DAIS_MODEL"); }
std::string Blocker() { return PackResourceName(kMaterialPackNumber, "BLOCKER_MODEL"); }
std::string Own(const std::string& name) { return PackResourceName(kFirePackNumber, name.c_str()); }

// The pine's four levels of detail: cones in the shadow blocker's material
// and of its size, coarser with each level.
constexpr int32_t kPineConeSides[4] = {12, 8, 6, 4};
// Counts from 1 in the name but from 0 in the code: level 0 is "PINE_LOD1", level 3 is
// "PINE_LOD4".
std::string PineCone(int32_t level) { return "PINE_LOD" + std::to_string(level + 1); }

// Stores a mesh and a model for each level. The model finds its mesh by name, so the "_MESH"
// suffix in the link and in the stored name have to agree: level 0 links to and stores
// "PINE_LOD1_MESH". A negative result from AddToPackLibrary means failure and ends the loop.
int AddPineCones(TKZResourcePack& pack) {
  const std::string material = PackResourceName(kMaterialPackNumber, "BLOCKER_MATERIAL");
  for (int32_t level = 0; level < 4; ++level) {
    const std::string name = PineCone(level);
    TERef mesh = NewRootConeMesh(kPineConeRadius, kPineConeHeight, kPineConeSides[level]);
    TERef model = NewRootBoxModel(mesh, Own(name + "_MESH"), material);
    if (AddToPackLibrary(pack, mesh, (name + "_MESH").c_str()) < 0 ||
        AddToPackLibrary(pack, model, (name + "_MODEL").c_str()) < 0)
      return Fail("cannot make the pine's cone " + name);
  }
  return 0;
}

// The flammable settings the haystack and the pine share.
void Flammable(TFlammableObjectR* r, const std::string& model) {
  // `model` is the full "[library]NAME" of the unburnt model; the burnt one is the dais for all
  // callers. These are starting values, and a caller that wants others sets them after this call.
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
  // Solid while they stand: their nodes leave the movers' masks.
  r->redNodesDisabled = 0;
}

TERef NewHaystack() {
  TERef held;
  held.Adopt(new TFlammableObjectR);
  auto* hay = held.As<TFlammableObjectR>();
  Flammable(hay, Crate());
  // Replaces the radius of 1 that Flammable has just set, so it must come after that call. The
  // pine and the shrub keep the 1.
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
  // The finest cone is the pine's main model, and lodLinks takes only the coarser ones:
  // lodLinks[0] gets "PINE_LOD2_MODEL" and lodLinks[2] gets "PINE_LOD4_MODEL".
  Flammable(pine, Own(PineCone(0) + "_MODEL"));
  for (int32_t level = 1; level < 4; ++level)
    pine->lodLinks[level - 1].SetTargetByName(Own(PineCone(level) + "_MODEL").c_str());
  return held;
}

// For resources that need no more than a model and the data version: the prop, the chest and the
// rock. R has to offer both fields.
template <class R>
TERef NewPlain(const std::string& model) {
  TERef held;
  held.Adopt(new R);
  auto* r = held.As<R>();
  r->modelLink.SetTargetByName(model.c_str());
  r->dataVersion = TCustomOR::kDataVersion;
  return held;
}

// The red champion's flame pillar: half a second rising, one to three
// seconds burning, a second dying down. Its skill spawns none yet.
TERef NewFlamePillar() {
  TERef held;
  held.Adopt(new TFlamePillarOR);
  auto* pillar = held.As<TFlamePillarOR>();
  // Only the sustain is a range; the lead-in and the decay have one fixed duration each.
  pillar->leadIn.duration = kFlamePillarLeadIn;
  pillar->sustain.SetMinimum(kFlamePillarSustainMinimum);
  pillar->sustain.SetMaximum(kFlamePillarSustainMaximum);
  pillar->decay.duration = kFlamePillarDecay;
  return held;
}

// The resource ids of the placed objects as the pack gave them out. -1 means not stored yet, and a
// failed store also leaves a negative value, so one test covers both.
struct Ids {
  int32_t hay = -1, pine = -1, shrub = -1, prop = -1, chest = -1, rock = -1;
};

// Fills `ids` as it goes, so they are of use only when it returns 0. The stores are all tried
// first and checked together below.
int WritePack(Ids* ids) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kFirePackNumber);
  pack.SetPackName("SampleFire");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kFirePackPath).c_str());
  if (int result = AddPineCones(pack)) return result;
  TERef hay = NewHaystack(), pine = NewPine();
  TERef shrub;
  shrub.Adopt(new TVegetationOR);
  // The shrub burns with exactly the shared settings and looks like a crate.
  Flammable(shrub.As<TVegetationOR>(), Crate());
  TERef prop = NewPlain<TPropOR>(Crate()), chest = NewPlain<TContainerObjectR>(Crate()),
        rock = NewPlain<TRockOR>(Blocker());
  ids->hay = AddToPackLibrary(pack, hay, "FIRE_HAYSTACK");
  ids->pine = AddToPackLibrary(pack, pine, "FIRE_PINE");
  ids->shrub = AddToPackLibrary(pack, shrub, "FIRE_SHRUB");
  ids->prop = AddToPackLibrary(pack, prop, "FIRE_PROP");
  ids->chest = AddToPackLibrary(pack, chest, "FIRE_CHEST");
  ids->rock = AddToPackLibrary(pack, rock, "FIRE_ROCK");
  // The pillar's id is not kept, because no entity in the map is made from it; it is found by its
  // name.
  TERef pillar = NewFlamePillar();
  if (AddToPackLibrary(pack, pillar, kFlamePillarName) < 0) return Fail("cannot make the flame pillar");
  if (ids->hay < 0 || ids->pine < 0 || ids->shrub < 0 || ids->prop < 0 || ids->chest < 0 || ids->rock < 0)
    return Fail("cannot make the fire's objects");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kFirePackPath);
  return 0;
}

// Pairs each entity class with the resource class made for it in WritePack, such as TTreeOE with
// the id of a TTreeOR. A new object needs a field in Ids, a store in WritePack and a line here.
int AddObjects(const char* mapPath, const Ids& ids) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  PlaceGroundObject<TFlammableObjectE>(*map, base, kHaystackId, ids.hay, kHaystackPosition);
  PlaceGroundObject<TTreeOE>(*map, base, kPineId, ids.pine, kPinePosition);
  PlaceGroundObject<TVegetationOE>(*map, base, kShrubId, ids.shrub, kShrubPosition);
  PlaceGroundObject<TPropOE>(*map, base, kFirePropId, ids.prop, kFirePropPosition);
  PlaceGroundObject<TContainerObjectE>(*map, base, kChestId, ids.chest, kChestPosition);
  PlaceGroundObject<TRockOE>(*map, base, kRockId, ids.rock, kRockPosition);
  // The objects exist only in memory until this save, which also adds the fire pack to the map's
  // list; without that entry their resource ids would lead nowhere.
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
