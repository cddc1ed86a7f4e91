/*
 * Builds and saves a resource pack holding two resources made as crate objects, then places one
 * object for each in the map's base layer and saves the map with the pack listed. The ids read
 * while filling the pack tie the placed objects to their resources, so the pack has to be made
 * first. The map is not read until the pack is saved, and the first failure ends the run with a
 * message and 1.
 */
#include "tools/SampleRooms.h"

#include <cstdio>
#include <string>

#include "game/Machines/MinionGate.h"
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
  std::fprintf(stderr, "vtpack: sample rooms: %s\n", message.c_str());
  return 1;
}

// Writes `id` only after the library has accepted the resource; on false the caller's value is
// left as it was.
bool AddResource(TKZResourcePackLibrary* library, const char* name, int32_t* id) {
  TERef held = NewCrateObject();
  auto* resource = held.As<TEResource>();
  if (!resource) return false;
  resource->SetName(PackResourceName(kRoomsPackNumber, name).c_str());
  if (Failed(library->AddResource(resource, name))) return false;
  *id = resource->GetId();
  return true;
}

template <class T>
T* Place(TKZLayer* base, int32_t id, int32_t resourceId, const float* at) {
  TERef made;
  made.Adopt(new T);
  auto* object = made.As<T>();
  object->id = id;
  object->resourceId = resourceId;
  object->layerTransform.position = {at[0], at[1], at[2]};
  // The world transform is a copy, so the position has to be set in the layer transform first.
  object->worldTransform = object->layerTransform;
  // Nodes lie two to a unit and the cast drops the fraction: an x of 3.7 gives 7.4, so node 7.
  object->nodeX = static_cast<int32_t>(at[0] * 2.0f);
  object->nodeZ = static_cast<int32_t>(at[2] * 2.0f);
  object->nodeLayer = TKZNodeManager::kTerrainLayer;
  object->enabled = 1;
  base->entities.Add(object);
  return object;
}

}  // namespace

int WriteSampleRooms(const char* mapPath) {
  uint32_t base = 0;
  // The lookup serves as a test for registration: it fails for an unknown class, and only then is
  // the class registered. The value left in `base` is not used.
  if (Failed(GetBaseClassId(TMinionChangingRoomOE::kClassId, &base))) RegisterWorkObjectClasses();
  if (Failed(GetBaseClassId(TMountGateOE::kClassId, &base))) RegisterObjectClass<TMountGateOE>();
  TKZResourcePack pack;
  pack.AssignPackNumber(kRoomsPackNumber);
  pack.SetPackName("SampleRooms");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kRoomsPackPath).c_str());
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  int32_t roomId = -1, gateId = -1;
  if (!library || !AddResource(library, "CHANGINGROOM", &roomId) || !AddResource(library, "MOUNTGATE", &gateId))
    return Fail("cannot make the room and the gate");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kRoomsPackPath);
  TERef held;
  TKZLayer* layer = ReadMapWithBase(mapPath, held);
  if (!layer) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  Place<TMinionChangingRoomOE>(layer, kChangingRoomId, roomId, kChangingRoomPosition);
  Place<TMountGateOE>(layer, kMountGateId, gateId, kMountGatePosition);
  if (!SaveMapWithPack(held.As<TKZMap>(), mapPath, kRoomsPackNumber, "SampleRooms", kRoomsPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
