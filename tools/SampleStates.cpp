#include "tools/SampleStates.h"

#include <cstdio>
#include <string>

#include "game/Objects/States/Trigger.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "render/Models/REAnimation.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleMaterials.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample states: %s\n", message.c_str());
  return 1;
}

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

TERef NewGate() {
  TERef held;
  held.Adopt(new TStateOR);
  auto* gate = held.As<TStateOR>();
  gate->modelLink.SetTargetByName(PackResourceName(kCharacterPackNumber, "CRATE_MODEL").c_str());
  gate->dataVersion = TCustomOR::kDataVersion;
  gate->stateAnimations.defaultStateIndex = kStateGateDefaultState;
  TAnimationStateData& open = gate->stateAnimations.states[1];
  open.modelOverride.SetTargetByName(PackResourceName(kMaterialPackNumber, "DAIS_MODEL").c_str());
  open.activateAnimation.SetTargetByName(PackResourceName(kStatePackNumber, kOpenAnimationName).c_str());
  return held;
}

TERef NewLever() {
  TERef held;
  held.Adopt(new TTriggerOR);
  auto* lever = held.As<TTriggerOR>();
  lever->modelLink.SetTargetByName(PackResourceName(kMaterialPackNumber, "BLOCKER_MODEL").c_str());
  lever->dataVersion = TCustomOR::kDataVersion;
  const std::string source = std::string("SetGlobalInt(\"") + kStateLeverCounter + "\", GetGlobalInt(\"" +
                             kStateLeverCounter + "\", 0) + 1)\r\nreturn true\r\n";
  lever->globalScript.name = "[Lever: OnTriggered]";
  lever->globalScript.SetSource(source.c_str());
  lever->globalScript.SetChunk(source.data(), static_cast<int32_t>(source.size()));
  return held;
}

int WritePack(int32_t* gateId, int32_t* leverId) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kStatePackNumber);
  pack.SetPackName("SampleStates");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kStatePackPath).c_str());
  TERef animation = NewOpenAnimation(), gate = NewGate(), lever = NewLever();
  if (AddToPackLibrary(pack, animation, kOpenAnimationName) < 0) return Fail("cannot add the gate's animation");
  *gateId = AddToPackLibrary(pack, gate, "STATE_GATE");
  *leverId = AddToPackLibrary(pack, lever, "STATE_LEVER");
  if (*gateId < 0 || *leverId < 0) return Fail("cannot make the gate and the lever");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kStatePackPath);
  return 0;
}

int AddObjects(const char* mapPath, int32_t gateId, int32_t leverId) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  TERef gateHeld, leverHeld;
  gateHeld.Adopt(new TStateOE);
  auto* gate = gateHeld.As<TStateOE>();
  gate->id = kStateGateId;
  gate->resourceId = gateId;
  StandOnGround(*map, gate, kStateGatePosition[0], kStateGatePosition[1], 0.0f);
  gate->enabled = 1;
  base->entities.Add(gate);
  leverHeld.Adopt(new TTriggerOE);
  auto* lever = leverHeld.As<TTriggerOE>();
  lever->id = kStateLeverId;
  lever->resourceId = leverId;
  lever->SetAlias(kStateLeverAlias);
  StandOnGround(*map, lever, kStateLeverPosition[0], kStateLeverPosition[1], 0.0f);
  lever->enabled = 1;
  base->entities.Add(lever);
  if (!SaveMapWithPack(map, mapPath, kStatePackNumber, "SampleStates", kStatePackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleStates(const char* mapPath) {
  int32_t gateId = -1, leverId = -1;
  if (int result = WritePack(&gateId, &leverId)) return result;
  return AddObjects(mapPath, gateId, leverId);
}

}  // namespace sample
