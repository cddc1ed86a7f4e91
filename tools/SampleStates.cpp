/*
 * Writes a pack with a gate, a lever, a spike plate, a barrel and the gate's animation, then puts
 * one of each object into an existing map. The pack comes first because the ids it hands out
 * become the `resourceId` of the map's entities. Each builder returns a reference holding a new
 * resource, and models and animations are linked by name, so nothing has to be loaded to build
 * them. The first failure prints a message and ends the run with 1; a pack already written stays
 * on disk if the map step fails.
 */
#include "tools/SampleStates.h"

#include <cstdio>
#include <string>

#include "effects/MultimediaFX.h"
#include "game/Objects/States/DamageDealer.h"
#include "game/Objects/States/Trigger.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "render/Models/REAnimation.h"
#include "sound/Multimedia.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleMaterials.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

// Returns 1 so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample states: %s\n", message.c_str());
  return 1;
}

// Used both for the gate's link and for the pack entry, which must agree for the link to resolve.
constexpr const char* kOpenAnimationName = "GATE_OPEN";

// The gate's opening: no tracks, only its length (a sample rate keeps the
// stored length when the links resolve).
TERef NewOpenAnimation() {
  TERef held;
  held.Adopt(new TREAnimationResource);
  auto* animation = held.As<TREAnimationResource>();
  animation->duration = kStateGateActivation;
  animation->sampleRate = 30.0f;
  return held;
}

// Shows the crate unless a state overrides the model; state 1 shows the dais and names the opening
// as its activation animation.
TERef NewGate() {
  TERef held;
  held.Adopt(new TStateOR);
  auto* gate = held.As<TStateOR>();
  gate->modelLink.SetTargetByName(PackResourceName(kCharacterPackNumber, "CRATE_MODEL").c_str());
  gate->dataVersion = TCustomOR::kDataVersion;
  gate->stateAnimations.defaultStateIndex = kStateGateDefaultState;
  TAnimationStateData& open = gate->stateAnimations.states[1];
  open.modelOverride.SetTargetByName(PackResourceName(kMaterialPackNumber, "DAIS_MODEL").c_str());
  // A link by name needs no id, so the gate can be built before the animation is in the pack.
  open.activateAnimation.SetTargetByName(PackResourceName(kStatePackNumber, kOpenAnimationName).c_str());
  return held;
}

TERef NewLever() {
  TERef held;
  held.Adopt(new TTriggerOR);
  auto* lever = held.As<TTriggerOR>();
  lever->modelLink.SetTargetByName(PackResourceName(kMaterialPackNumber, "BLOCKER_MODEL").c_str());
  lever->dataVersion = TCustomOR::kDataVersion;
  // The script counts the lever's uses: with no counter stored, the fallback 0 gives 0 + 1 = 1,
  // and the next run stores 2. The counter's name is pasted between quotes, so it must hold no
  // quote or backslash.
  const std::string source = std::string("SetGlobalInt(\"") + kStateLeverCounter + "\", GetGlobalInt(\"" +
                             kStateLeverCounter + "\", 0) + 1)\r\nreturn true\r\n";
  lever->globalScript.name = "[Lever: OnTriggered]";
  lever->globalScript.SetSource(source.c_str());
  // The chunk is the same plain text as the source, passed with its length.
  lever->globalScript.SetChunk(source.data(), static_cast<int32_t>(source.size()));
  return held;
}

// A breakable barrel: the crate's box, in state 1 the dais as its wreck.
TERef NewBarrel() {
  TERef held;
  held.Adopt(new TDamageOR);
  auto* barrel = held.As<TDamageOR>();
  barrel->modelLink.SetTargetByName(PackResourceName(kCharacterPackNumber, "CRATE_MODEL").c_str());
  barrel->dataVersion = TCustomOR::kDataVersion;
  barrel->footprint.mode = TOFootprintR::kModeCircle;
  barrel->footprint.radius = kBarrelRadius;
  barrel->life.maximumLife = kBarrelLife;
  // The dead barrel is still needed, as state 1 shows it as the wreck.
  barrel->life.destroyOnDeath = 0;
  barrel->stateAnimations.defaultStateIndex = 0;
  barrel->stateAnimations.states[1].modelOverride.SetTargetByName(
      PackResourceName(kMaterialPackNumber, "DAIS_MODEL").c_str());
  // One effect item in each media list (the sample's effects are empty
  // items, as the crate's).
  for (TMultimediaR* media : {&barrel->damagedMedia, &barrel->destroyedMedia}) {
    // Each pass makes its own item, so the two lists share none. The local reference ends with the
    // pass, so the list must hold one of its own.
    TERef item;
    item.Adopt(new TMultimediaFXItem);
    media->Add(item.Get());
  }
  return held;
}

// The spike plate: flat (the dais) while idle, the blocker's spikes while
// it deals damage.
TERef NewSpikePlate() {
  TERef held;
  held.Adopt(new TDamageDealerOR);
  auto* plate = held.As<TDamageDealerOR>();
  plate->modelLink.SetTargetByName(PackResourceName(kMaterialPackNumber, "DAIS_MODEL").c_str());
  plate->dataVersion = TCustomOR::kDataVersion;
  plate->footprint.mode = TOFootprintR::kModeCircle;
  plate->footprint.radius = kSpikePlateRadius;
  plate->stateAnimations.defaultStateIndex = 0;
  plate->stateAnimations.states[1].modelOverride.SetTargetByName(
      PackResourceName(kMaterialPackNumber, "BLOCKER_MODEL").c_str());
  // Both phases have the same length, so a full cycle lasts twice kSpikePlatePhase and the plate
  // deals damage for half of it.
  plate->damageDuration = kSpikePlatePhase;
  plate->idleDuration = kSpikePlatePhase;
  plate->pulseDelay = kSpikePlatePulse;
  plate->damageValues.SetPhysical(kSpikePlateDamage);
  return held;
}

// Builds the pack in memory and saves it last, so a failed add leaves no new file. The ids go out
// through the pointers and are good only when the result is 0.
int WritePack(int32_t* gateId, int32_t* leverId, int32_t* plateId, int32_t* barrelId) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kStatePackNumber);
  pack.SetPackName("SampleStates");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kStatePackPath).c_str());
  TERef animation = NewOpenAnimation(), gate = NewGate(), lever = NewLever();
  // The animation's id is only checked and not passed on, since the gate finds it by name.
  if (AddToPackLibrary(pack, animation, kOpenAnimationName) < 0) return Fail("cannot add the gate's animation");
  *gateId = AddToPackLibrary(pack, gate, "STATE_GATE");
  *leverId = AddToPackLibrary(pack, lever, "STATE_LEVER");
  // A negative id means that the add failed; both adds have run by now, and one bad id is enough
  // to stop.
  if (*gateId < 0 || *leverId < 0) return Fail("cannot make the gate and the lever");
  TERef plate = NewSpikePlate(), barrel = NewBarrel();
  *plateId = AddToPackLibrary(pack, plate, "STATE_SPIKE_PLATE");
  *barrelId = AddToPackLibrary(pack, barrel, "STATE_BARREL");
  if (*plateId < 0 || *barrelId < 0) return Fail("cannot make the spike plate and the barrel");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kStatePackPath);
  return 0;
}

// Takes the ids from WritePack and adds the four entities to the map's base layer; the map file is
// rewritten only by the save at the end, so an earlier return leaves it as it was.
int AddObjects(const char* mapPath, int32_t gateId, int32_t leverId, int32_t plateId, int32_t barrelId) {
  TERef held;
  // `held` keeps the map alive, while `base` and `map` are plain pointers that must not outlive
  // it.
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  TERef gateHeld, leverHeld;
  gateHeld.Adopt(new TStateOE);
  auto* gate = gateHeld.As<TStateOE>();
  // Two separate numbers: `id` is a fixed constant for this object in the map, `resourceId` is
  // what the pack gave its resource in this run.
  gate->id = kStateGateId;
  gate->resourceId = gateId;
  StandOnGround(*map, gate, kStateGatePosition[0], kStateGatePosition[1], 0.0f);
  gate->enabled = 1;
  base->entities.Add(gate);
  leverHeld.Adopt(new TTriggerOE);
  auto* lever = leverHeld.As<TTriggerOE>();
  lever->id = kStateLeverId;
  lever->resourceId = leverId;
  // The lever is the only one of the four that gets an alias.
  lever->SetAlias(kStateLeverAlias);
  StandOnGround(*map, lever, kStateLeverPosition[0], kStateLeverPosition[1], 0.0f);
  lever->enabled = 1;
  base->entities.Add(lever);
  TERef plateHeld, barrelHeld;
  plateHeld.Adopt(new TDamageDealerOE);
  auto* plate = plateHeld.As<TDamageDealerOE>();
  plate->id = kSpikePlateId;
  plate->resourceId = plateId;
  StandOnGround(*map, plate, kSpikePlatePosition[0], kSpikePlatePosition[1], 0.0f);
  plate->enabled = 1;
  base->entities.Add(plate);
  barrelHeld.Adopt(new TDamageOE);
  auto* barrel = barrelHeld.As<TDamageOE>();
  barrel->id = kBarrelId;
  barrel->resourceId = barrelId;
  // Uses the plate's position on purpose, so the barrel stands on the spikes from the start.
  StandOnGround(*map, barrel, kSpikePlatePosition[0], kSpikePlatePosition[1], 0.0f);
  barrel->enabled = 1;
  base->entities.Add(barrel);
  // The map is saved together with the pack's number, name and file, which its entities' resource
  // ids depend on; the name repeats the one set in WritePack, so change both together.
  if (!SaveMapWithPack(map, mapPath, kStatePackNumber, "SampleStates", kStatePackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleStates(const char* mapPath) {
  // Starting at -1 makes an id that was never filled in look like a failed add.
  int32_t gateId = -1, leverId = -1, plateId = -1, barrelId = -1;
  // Any result but 0 ends here, before the map is read or changed.
  if (int result = WritePack(&gateId, &leverId, &plateId, &barrelId)) return result;
  return AddObjects(mapPath, gateId, leverId, plateId, barrelId);
}

}  // namespace sample
