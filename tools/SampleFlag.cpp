/*
 * Makes the guard flag's item pack and has the map list it, and offers separate helpers for the
 * class table, a character kind and the system pack's control settings. The pack's three resources
 * form a chain by name: the flag links to its model, the model to its mesh, and the mesh's
 * material comes from the characters' pack. RegisterFlagContentClasses has to run before classes
 * are needed for storing.
 */
#include "tools/SampleFlag.h"

#include <cstdio>
#include <string>

#include "game/Characters/Resources/CharacterResource.h"
#include "game/Items/Flags.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample flag: %s\n", message.c_str());
  return 1;
}

std::string Reference(const char* name) { return PackResourceName(kFlagPackNumber, name); }

int WritePack() {
  TKZResourcePack pack;
  pack.AssignPackNumber(kFlagPackNumber);
  pack.SetPackName("SampleFlag");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kFlagPackPath).c_str());
  // A pole 1.6 m tall, standing on its foot, in the crates' marker colour.
  TERef mesh = NewRootBoxMesh({-0.04f, 0.0f, -0.04f}, {0.04f, 1.6f, 0.04f});
  TERef model = NewRootBoxModel(mesh, Reference("FLAG_MESH"), PackResourceName(kCharacterPackNumber, "MARKER_MATERIAL"));
  TERef flag;
  flag.Adopt(new TFlagIR);
  if (auto* resource = flag.As<TFlagIR>()) resource->modelLink.SetTargetByName(Reference("FLAG_MODEL").c_str());
  // The names stored here must match those passed to Reference above, or the links find nothing.
  // The chain stops at the first store that fails.
  if (AddToPackLibrary(pack, mesh, "FLAG_MESH") < 0 || AddToPackLibrary(pack, model, "FLAG_MODEL") < 0 ||
      AddToPackLibrary(pack, flag, kFlagResourceName) < 0)
    return Fail("cannot make the flag");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kFlagPackPath);
  return 0;
}

}  // namespace

// A failed GetBaseClassId is the sign that a class is not registered; the value in `base` is not
// used. The resource class is asked on behalf of its entity class as well, so each pair is
// registered together, and a second call does nothing.
void RegisterFlagContentClasses() {
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TItemR::kClassId, &base))) {
    RegisterObjectClass<TItemE>();
    RegisterObjectClass<TItemR>();
  }
  if (Failed(GetBaseClassId(TFlagIR::kClassId, &base))) {
    RegisterObjectClass<TFlagIE>();
    RegisterObjectClass<TFlagIR>();
  }
}

bool AddGuardMode(TCharacterR* kind) {
  if (!kind) return false;
  TERef mode;
  // Created through the class table, so TCBehaviorMode has to be registered; if nothing comes
  // back, the kind is left unchanged.
  CreateObjectByClassId(TCBehaviorMode::kClassId, mode);
  auto* guard = mode.As<TCBehaviorMode>();
  if (!guard) return false;
  guard->name = kGuardModeName;  // not the default mode
  kind->behaviorResources.modes.Add(guard);
  return true;
}

void FillSampleFlagSettings(TSystemResourcePack& pack) {
  TControlRS& control = pack.GetControlSettings();
  control.flagRemoveTime = kFlagRemoveSeconds;
  control.flagFadeTime = kFlagFadeSeconds;
  control.flagSpawnDistance = kFlagSpawnMetres;
}

// The pack is written before the map names it, so a failure there leaves no map that lists a
// missing pack.
int WriteSampleFlag(const char* mapPath) {
  if (int result = WritePack()) return result;
  // The map places no flag: listing the pack loads its resource, which the
  // game's item resources then hold.
  TERef held;
  if (!ReadMapWithBase(mapPath, held)) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  if (!SaveMapWithPack(held.As<TKZMap>(), mapPath, kFlagPackNumber, "SampleFlag", kFlagPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
