// The character's multimedia: its two components, the slot items that follow
// the locomotion animation, the ground kind for footsteps and the text that
// describes the character in log lines.
#include "game/Characters/Core/CharacterMultimedia.h"

#include <cstdio>

#include "game/Characters/Core/Character.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Terrain/KZTerrain.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REMixer.h"

namespace {

// Class id of the player entities (a group whose members are the player's
// avatar and minions).
constexpr uint32_t kPlayerEntityClassId = 0x46001F;
// Layers split the node space: 127 is the terrain, 128 and up are dynamic walk planes, 0 to 126
// are tested through the move system's cell bits, and a negative layer has no ground.
constexpr int32_t kTerrainLayer = 127;
constexpr int32_t kFirstWalkPlaneLayer = 128;

}  // namespace

// Empty slots are skipped and keep their slotStarted value; the items stay in their slots, so
// StartFilledSlots can start the same ones again.
void TCMultimediaSlots::StopFilledSlots() {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (!slotItems[i]) continue;
    Stop(slotItems[i], 0);
    slotStarted[i] = 0;
  }
}

void TCMultimediaSlots::StartFilledSlots() {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (!slotItems[i]) continue;
    Start(slotItems[i], owners[0], 0);
    slotStarted[i] = 1;
  }
}

// Swaps a running slot's item on the spot: the old one stops and the new one starts. In a slot not
// started the item is only stored, and StartFilledSlots starts it later. Setting the same item
// again changes just the condition, without a restart. Returns -1 for null slots or a bad index,
// else 0.
int32_t SetMultimediaSlot(TCMultimediaSlots* slots, int32_t index, const TMultimediaR* item, int32_t condition) {
  if (!slots || index < 0 || index >= TCMultimediaSlots::kSlotCount) return -1;
  const int32_t result = 0;
  if (item != slots->slotItems[index] && slots->slotStarted[index]) {
    if (slots->slotItems[index]) slots->Stop(slots->slotItems[index], 0);
    if (item) slots->Start(item, slots->owners[0], 0);
  }
  slots->slotConditions[index] = condition;
  slots->slotItems[index] = item;
  return result;
}

void TCharacterE::StartMultimedia() {
  const TCharacterR* own = GetCharacterResource();
  if (own) multimedia.Start(&own->multimedia, this, 0);
  // Set even without a resource, because StartFilledSlots and SetMultimediaSlot pass owners[0] to
  // every Start.
  multimediaSlots.owners[0] = this;
  multimediaSlots.owners[1] = this;
  if (own) multimedia.Start(&own->impactMultimedia, this, 0);
}

void TCharacterE::StopMultimedia() {
  const TCharacterR* own = GetCharacterResource();
  if (deathEffectState != 0) {
    if (own) multimedia.Stop(&own->normalDeathEffect, 0);
    // Cleared even when there is no resource to stop the effect with, so the state never outlives
    // this call.
    deathEffectState = 0;
  }
  if (resurrectEffectOn) {
    if (own) multimedia.Stop(&own->beingResurrectedEffect, 0);
    resurrectEffectOn = 0;
  }
  multimedia.StopAll();
  // With the slots emptied, UpdateMultimediaSlots has nothing to start or drive until
  // SetMultimediaSlot fills one again.
  for (int32_t i = 0; i < TCMultimediaSlots::kSlotCount; ++i) {
    multimediaSlots.slotItems[i] = nullptr;
    multimediaSlots.slotConditions[i] = 0;
  }
  multimediaSlots.StopAll();
  if (own) multimedia.Stop(&own->impactMultimedia, 0);
}

void TCharacterE::UpdateMultimedia(int64_t now, int64_t elapsed) {
  // Counts down and stops at 0: with 30 left and 50 elapsed the result is 0, not -20.
  scriptMultimediaTime = scriptMultimediaTime > elapsed ? scriptMultimediaTime - elapsed : 0;
  multimedia.AddTime(elapsed);
  if (TCharacterR* own = GetCharacterResource()) {
    multimedia.DriveByTime(&own->multimedia);
    multimedia.conditionsTestedAt = now;
    multimedia.AdvanceTriggered(&own->multimedia, elapsed);
  }
}

// Starts and stops the slot items on the edges of track 1's weight, and in between drives them by
// the track's local time and duration, which keeps them in step with the animation.
void TCharacterE::UpdateMultimediaSlots(int64_t elapsed) {
  const TRETrackAM* track = mixer.GetTrack(1);
  if (!track) return;
  TCMultimediaSlots& slots = multimediaSlots;
  const float weight = track->GetWeight();
  if (weight <= 0.0f) {
    if (slots.slotWeight > 0.0f) slots.StopFilledSlots();
    slots.slotWeight = weight;
    return;
  }
  if (slots.slotWeight <= 0.0f) {
    slots.StartFilledSlots();
    // Written only on the rising edge, so it holds the starting weight, not the current one. For
    // weights 0, 0.4, 0.9, 0 the items start at 0.4, slotWeight stays 0.4 through 0.9, and the
    // last 0 stops them.
    slots.slotWeight = weight;
  }
  slots.AddTime(elapsed);
  for (int32_t i = 0; i < TCMultimediaSlots::kSlotCount; ++i)
    if (slots.slotItems[i])
      slots.DriveByProgress(slots.slotItems[i], track->GetLocalTime(), track->GetDuration(), slots.slotConditions[i]);
}

// Writes the type only when it returns true; on false the caller's value is untouched.
bool TCharacterE::GetSurfaceType(int32_t* type) {
  TKZWorld* world = GetEntityWorld();
  if (!type || !world) return false;
  const TKZNode node = GetNode();
  if (node.layer == kTerrainLayer) {
    const TKZTerrainData* terrain = world->GetTerrainObject().GetData();
    if (!terrain) return false;
    // Water wins over the cell's material; ground exactly at the water level counts as dry.
    if (terrain->GetSubCellHeight(node.x, node.z) < terrain->waterLevel) {
      *type = kFootstepWater;
      return true;
    }
    // A surface cell spans two nodes each way, so node (7, 4) reads cell x 3, z 2. The call takes
    // z before x.
    const int32_t material = static_cast<int32_t>(terrain->GetCellSurface(node.z / 2, node.x / 2));
    const TKZTerrainSurfaceTable* table = world->GetTerrainSurfaceTable();
    const TKZTerrainSurface* surface = table ? table->GetEntry(material) : nullptr;
    if (!surface) return false;
    *type = surface->footstepType;
    return true;
  }
  // A walk plane layer always gives an answer: when no plane is found, the type is
  // kFootstepNoWalkPlane.
  if (node.layer >= kFirstWalkPlaneLayer) {
    const TKZDynamicWalkPlane* plane = world->GetDynamicWalkPlanes().FindPlane(node.layer);
    *type = plane ? plane->footstepType : kFootstepNoWalkPlane;
    return true;
  }
  if (node.layer < 0) return false;
  const TKZMoveSystem* cells = world->GetNodeManagerObject().GetMoveSystem();
  if (cells && (cells->GetCellBits(node) & (kCellShallowWater | kCellDeepWater)) != 0) {
    *type = kFootstepWater;
    return true;
  }
  // The level blocks' own ground kinds are not reachable from here yet: a
  // block layer answers as a layer without a block.
  return false;
}

void TCharacterE::Describe(TEString& out) {
  TPriorityCharacterE::Describe(out);
  const char* behavior = GetRunningBehaviorName();
  const char* mode = GetBehaviorModeName();
  out.AppendCString(" << Behavior: ");
  out.AppendCString(behavior ? behavior : "<NULL>");
  out.AppendCString("  Mode: ");
  out.AppendCString(mode ? mode : "<NULL>");
  out.AppendCString(" >>");
  const TEVector3& position = worldTransform.position;
  char place[256];
  // Fits the buffer even for the largest floats: 47 characters each, 11 for each integer and 33 of
  // fixed text make 207.
  std::snprintf(place, sizeof(place), "** Pos: (%f, %f, %f), Node: [%i, %i, %i] ** ", static_cast<double>(position.x),
                static_cast<double>(position.y), static_cast<double>(position.z), nodeX, nodeZ, nodeLayer);
  out.AppendCString(place);
}

// Null when the character has no group or its group is not a player entity.
TEObject* TCharacterE::GetOwningPlayer() {
  TEObject* owner = group.Get();
  return owner && owner->IsKindOf(kPlayerEntityClassId) ? owner : nullptr;
}
