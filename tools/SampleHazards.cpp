/*
 * Builds custom-object resources that hurt or trip characters, saves them in one pack file, then
 * places three of them in an existing map. WriteSampleHazards registers the component classes
 * first, then WritePack makes the resources and hands back three ids, and PlaceHazards stores
 * those ids in the map's new entities. The pack has to come first, since the ids exist only after
 * the resources are in its library. A maker that fails returns an empty TERef, which WritePack
 * turns into a message on stderr and the result 1.
 */
#include "tools/SampleHazards.h"

#include <cstdio>
#include <string>

#include "game/Components/DamageDealers.h"
#include "game/Components/DualAreaDealers.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Components/Stumble.h"
#include "game/Objects/Objects.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample hazards: %s\n", message.c_str());
  return 1;
}

// The crate object supplies the base; the damage component makes it a trap. If the component
// cannot be added, the half-made crate is dropped and the caller sees an empty reference.
TERef NewSpikeTrap() {
  TERef held = NewCrateObject();
  auto* spikes = AddComponent<TDamageDealerCR>(held.As<TCustomOR>(), kSpikeTrapComponent);
  if (!spikes) return TERef();
  spikes->damage.mode = TDDCRDamage::kPerImpact;
  spikes->damage.damage.SetPhysical(kSpikeTrapDamage);
  spikes->volume.radius = kSpikeTrapRadius;
  return held;
}

TERef NewWindmill() {
  TERef held = NewCrateObject();
  auto* sails = AddComponent<TStumbleComponentR>(held.As<TCustomOR>(), kWindmillComponent);
  if (!sails) return TERef();
  sails->mode = TStumbleComponentR::kContinuous;
  sails->volume.radius = kWindmillRadius;
  sails->interval = kWindmillInterval;
  // Minions fighting nearby stumble too.
  sails->affectEnemyContactMode = 1;
  return held;
}

// Two volumes around one centre, each with its own fire damage, share a single interval.
TERef NewFirePit() {
  TERef held = NewCrateObject();
  auto* flames = AddComponent<TDualAreaDamageDealerCR>(held.As<TCustomOR>(), kFirePitComponent);
  if (!flames) return TERef();
  flames->innerVolume.radius = kFirePitInnerRadius;
  flames->outerVolume.radius = kFirePitOuterRadius;
  flames->innerDamage.SetFire(kFirePitInnerFire);
  flames->outerDamage.SetFire(kFirePitOuterFire);
  flames->interval = kFirePitInterval;
  flames->footprint = TDualAreaDamageDealerCR::kFootprintInner;
  // Inside, characters catch fire at once.
  TERef burn;
  // The result is not looked at here; the cast on the next line covers a failed creation as well
  // as an object of another kind.
  CreateObjectByClassId(TCBurningDER::kClassId, burn);
  if (!burn.As<TCDamageEffectR>()) return TERef();
  burn.As<TCDamageEffectR>()->damage = -1.0f;
  flames->innerEffects.Add(burn.Get());
  return held;
}

// Same component class as the spike trap, but the damage mode stays at its default and an interval
// is set instead.
TERef NewEmbers() {
  TERef held = NewCrateObject();
  auto* glow = AddComponent<TDamageDealerCR>(held.As<TCustomOR>(), kEmbersComponent);
  if (!glow) return TERef();
  glow->damage.interval = 0.5f;
  glow->damage.damage.SetFire(kEmbersFire);
  glow->volume.radius = kEmbersRadius;
  return held;
}

// The ids are written through the pointers as the adds succeed; a negative id marks a failed add.
int WritePack(int32_t* trapId, int32_t* windmillId, int32_t* firePitId) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kHazardPackNumber);
  pack.SetPackName("SampleHazards");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kHazardPackPath).c_str());
  TERef trap = NewSpikeTrap(), windmill = NewWindmill(), firePit = NewFirePit();
  if (!trap || !windmill || !firePit) return Fail("cannot make the spike trap, the windmill and the fire pit");
  *trapId = AddToPackLibrary(pack, trap, "SPIKE_TRAP");
  *windmillId = AddToPackLibrary(pack, windmill, "WINDMILL");
  *firePitId = AddToPackLibrary(pack, firePit, "FIRE_PIT");
  // The embers go into the pack under kEmbersName, but their id is only tested, not handed out, so
  // PlaceHazards puts none in the map.
  TERef embers = NewEmbers();
  if (!embers || AddToPackLibrary(pack, embers, kEmbersName) < 0) return Fail("cannot make the embers");
  // Tested before the save, so a failed add ends the run with no pack written.
  if (*trapId < 0 || *windmillId < 0 || *firePitId < 0)
    return Fail("cannot make the spike trap, the windmill and the fire pit");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kHazardPackPath);
  return 0;
}

int PlaceHazards(const char* mapPath, int32_t trapId, int32_t windmillId, int32_t firePitId) {
  // Holds the map that base belongs to, so it must live until the map is saved.
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  const struct {
    int32_t id;
    int32_t resourceId;
    const float* at;
  } placed[] = {{kSpikeTrapId, trapId, kSpikeTrapPosition},
                {kWindmillId, windmillId, kWindmillPosition},
                {kFirePitId, firePitId, kFirePitPosition}};
  for (const auto& p : placed) {
    TERef made;
    made.Adopt(new TCustomOE);
    auto* object = made.As<TCustomOE>();
    object->id = p.id;
    object->resourceId = p.resourceId;
    // Two floats of the position are read, p.at[0] and p.at[1]; the map is passed along to settle
    // the height.
    StandOnGround(*map, object, p.at[0], p.at[1], 0.0f);
    object->enabled = 1;
    base->entities.Add(object);
  }
  if (!SaveMapWithPack(map, mapPath, kHazardPackNumber, "SampleHazards", kHazardPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleHazards(const char* mapPath) {
  // The map's objects and the pack's components are stored by class.
  uint32_t base = 0;
  // GetBaseClassId serves as a probe: it fails for an unregistered class, and base is otherwise
  // unused. Testing first avoids registering a class twice.
  if (Failed(GetBaseClassId(TDamageDealerCR::kClassId, &base))) RegisterDamageDealerClasses();
  if (Failed(GetBaseClassId(TStumbleComponentR::kClassId, &base))) RegisterStumbleClasses();
  if (Failed(GetBaseClassId(TDualAreaDamageDealerCR::kClassId, &base))) RegisterDualAreaDealerClasses();
  int32_t trapId = -1, windmillId = -1, firePitId = -1;
  // A nonzero result ends here, before the map is read or changed.
  if (int result = WritePack(&trapId, &windmillId, &firePitId)) return result;
  return PlaceHazards(mapPath, trapId, windmillId, firePitId);
}

}  // namespace sample
