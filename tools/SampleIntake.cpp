/*
 * Writes a pack with two crate-based resources, a converter and an altar, and places an entity for
 * each in the map. The resources differ in name and id alone; what sets the two objects apart is
 * the entity class given to Place. The pack is saved before the map is read, so a failure there
 * leaves the map as it was.
 */
#include "tools/SampleIntake.h"

#include <cstdio>
#include <string>

#include "game/Machines/SacrificialAltar.h"
#include "game/Machines/WorkObjects.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample intake: %s\n", message.c_str());
  return 1;
}

// Sets the pack-qualified name before the add and reads the id after it, as the library settles
// the id. On failure *id keeps its old value.
bool AddResource(TKZResourcePackLibrary* library, const char* name, int32_t* id) {
  TERef held = NewCrateObject();
  auto* resource = held.As<TEResource>();
  if (!resource) return false;
  resource->SetName(PackResourceName(kIntakePackNumber, name).c_str());
  if (Failed(library->AddResource(resource, name))) return false;
  *id = resource->GetId();
  return true;
}

template <class T>
void Place(TKZLayer* base, int32_t id, int32_t resourceId, const float* at) {
  // The position is taken as given, all three floats, with no fitting to the ground.
  TERef made;
  made.Adopt(new T);
  auto* object = made.As<T>();
  object->id = id;
  object->resourceId = resourceId;
  object->layerTransform.position = {at[0], at[1], at[2]};
  object->worldTransform = object->layerTransform;
  // Two nodes per unit of length: x = 3.7 gives 7.4, cut to node 7. The cast cuts towards zero, so
  // -0.3 gives node 0, not -1.
  object->nodeX = static_cast<int32_t>(at[0] * 2.0f);
  object->nodeZ = static_cast<int32_t>(at[2] * 2.0f);
  object->nodeLayer = TKZNodeManager::kTerrainLayer;
  object->enabled = 1;
  base->entities.Add(object);
}

}  // namespace

int WriteSampleIntake(const char* mapPath) {
  uint32_t base = 0;
  // The altar class alone is probed, and it stands for the whole group of work object classes.
  if (Failed(GetBaseClassId(TSacrificialAltarOE::kClassId, &base))) RegisterWorkObjectClasses();
  TKZResourcePack pack;
  pack.AssignPackNumber(kIntakePackNumber);
  pack.SetPackName("SampleIntake");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kIntakePackPath).c_str());
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  int32_t converterId = -1, altarId = -1;
  // The tests run left to right, so a null library is never passed to AddResource, and the
  // converter is added before the altar.
  if (!library || !AddResource(library, "CONVERTER", &converterId) || !AddResource(library, "ALTAR", &altarId))
    return Fail("cannot make the converter and the altar");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kIntakePackPath);
  TERef held;
  TKZLayer* layer = ReadMapWithBase(mapPath, held);
  if (!layer) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  Place<TMinionConverterOE>(layer, kConverterId, converterId, kConverterPosition);
  Place<TSacrificialAltarOE>(layer, kAltarId, altarId, kAltarPosition);
  if (!SaveMapWithPack(held.As<TKZMap>(), mapPath, kIntakePackNumber, "SampleIntake", kIntakePackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
