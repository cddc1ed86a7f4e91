/*
 * Adds an entry point marker to the map's base layer, standing where the avatar stands, and points
 * the first player at it by id. It works on a map that already holds the avatar, the player and
 * the plain markers, so it has to run after those are placed. The map file is written only at the
 * end, and every earlier failure leaves it untouched.
 */
#include "tools/SampleEntry.h"

#include <cstdio>
#include <string>

#include "base/Math/EMatrix.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/Markers/EntryPointMarkers.h"
#include "game/Player/Player.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleGroup.h"
#include "tools/SampleCharacters.h"

namespace sample {

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample entry point: %s\n", message.c_str());
  return 1;
}

}  // namespace

int WriteSampleEntryPoint(const char* mapPath) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  auto* avatar = dynamic_cast<TKZLocalEntity*>(FindEntityInListById(&base->entities, kAvatarId));
  auto* player = dynamic_cast<TPlayerE*>(FindEntityInListById(&base->entities, kPlayerGroupId));
  // The plain markers' resource.
  auto* plain = dynamic_cast<TMarkerObjectE*>(FindEntityInListById(&base->entities, kFirstMarkerId));
  // An entity of the wrong class ends up here too, since the cast then gives null.
  if (!avatar || !player || !plain) return Fail(std::string("the map lacks the avatar, its player or a marker: ") + mapPath);
  TERef made;
  made.Adopt(new TEntryPointMarkerOE);
  auto* entry = made.As<TEntryPointMarkerOE>();
  entry->id = kEntryPointId;
  // The marker borrows the plain markers' resource, so no new resource has to be made for it.
  entry->resourceId = plain->resourceId;
  entry->SetAlias(kEntryPointAlias);
  // Where the avatar stands, on its node, facing along its lane (+x): the
  // spawned avatar faces so, and the entry camera stands behind it.
  entry->worldTransform = avatar->worldTransform;
  // Replaces only the rotation; the avatar's position stays. The layer transform is copied after
  // this, or it would keep the avatar's old facing.
  QuaternionFromAxisAngle(&entry->worldTransform.rotation, {0.0f, 1.0f, 0.0f}, kEntryPointFacing);
  entry->layerTransform = entry->worldTransform;
  entry->nodeX = avatar->nodeX;
  entry->nodeZ = avatar->nodeZ;
  entry->nodeLayer = avatar->nodeLayer;
  if (entry->nodeX != kEntryPointNodeX || entry->nodeZ != kEntryPointNodeZ)
    return Fail("the avatar no longer stands on the entry point's node the tests name");
  base->entities.Add(entry);
  // The link is by id, so it must equal the id given to the entry above.
  player->defaultEntryPoint.targetId = kEntryPointId;
  if (!SaveMapWithPack(map, mapPath, kCharacterPackNumber, "SampleCharacters", kCharacterPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
