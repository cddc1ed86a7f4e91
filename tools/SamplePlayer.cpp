#include "tools/SamplePlayer.h"

#include <cstdio>
#include <string>

#include "base/Math/EMatrix.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "tools/SampleCharacters.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample player: %s\n", message.c_str());
  return 1;
}

constexpr const char* kEnemyKindName = "ENEMY_CREATURE";
// Ahead of the avatar (x 7, z 2.5) as the start camera looks (+x), beyond
// the crate that ends the avatar's lane and the player's minions (far
// enough that a sweep of them does not run into it), facing the camera.
constexpr float kEnemyX = 18.5f, kEnemyZ = 2.5f;

int WriteEnemyPack(int32_t* kindId) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kEnemyPackNumber);
  pack.SetPackName("SamplePlayer");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kEnemyPackPath).c_str());
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  if (!library) return Fail("the pack has no library");
  const std::string libraryName = std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kEnemyPackNumber));
  TERef held = NewSampleKind(kEnemyKindName, TCharacterR::kClassId, 1.0f, {});
  auto* resource = held.As<TCharacterR>();
  if (!resource) return Fail("cannot make the enemy's kind");
  resource->GetTask()->priorityLink.id = kEnemyPrioritySetId;
  resource->SetName(("[" + libraryName + "]" + kEnemyKindName).c_str());
  if (Failed(library->AddResource(resource, kEnemyKindName))) return Fail("cannot add the enemy's kind");
  *kindId = resource->GetId();
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kEnemyPackPath);
  return 0;
}

}  // namespace

int FillSamplePlayerSettings(TSystemResourcePack& pack) {
  TERef made;
  TECreateObject<TTargetPrioritySet>(made);
  auto* set = made.As<TTargetPrioritySet>();
  if (!set) return Fail("cannot make the enemy's priority set");
  TTargetPrioritySetList& sets = pack.GetMinionSettings().targetPriorities;
  if (sets.AddItem(set) < 0 || sets.FindSet(kEnemyPrioritySetId)) return Fail("cannot add the enemy's priority set");
  set->id = kEnemyPrioritySetId;
  set->name = "ENEMY_CREATURE";
  set->canBeLocked = 1;
  set->autoFocus = 1;
  // The player's pick takes only targets of a priority of at least 1; every
  // colour may be sent at it, as many minions as the player sends.
  set->vorthanePriority = 10;
  for (int32_t& colour : set->colourPriorities) colour = 10;
  set->multipleMinions = 1;
  return 0;
}

int WriteSamplePlayer(const char* mapPath) {
  int32_t kindId = -1;
  if (int result = WriteEnemyPack(&kindId)) return result;
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  TERef made;
  made.Adopt(new TCharacterE);
  auto* enemy = made.As<TCharacterE>();
  enemy->id = kEnemyCreatureId;
  enemy->resourceId = kindId;
  StandOnGround(*map, enemy, kEnemyX, kEnemyZ, -1.5707964f);
  base->entities.Add(enemy);
  if (!SaveMapWithPack(map, mapPath, kEnemyPackNumber, "SamplePlayer", kEnemyPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
