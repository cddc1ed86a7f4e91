/*
 * Tells a minion where to walk and where to jump for a forge slot, and records the jumps and
 * landings that follow. Slot numbers are checked against the slot list on each call, so a bad one
 * yields false or is ignored.
 */
#include "game/Blocks/Forge.h"

#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

bool TForgeBE::GetSlotMarker(int32_t slot, TKZNode* node, TEVector3* position) {
  if (slot < 0 || slot >= static_cast<int32_t>(slots.size())) return false;
  const Slot& own = slots[static_cast<size_t>(slot)];
  auto* marker = own.marker.As<TKZLocalEntity>();
  if (!own.inUse || !marker || !marker->IsKindOf(TKZLocalEntity::kClassId) || !marker->IsActive()) return false;
  if (node) *node = marker->GetNode();
  if (position) *position = marker->GetWorldTransform().position;
  return true;
}

bool TForgeBE::GetSlotJumpPoint(int32_t slot, TEVector3* out) {
  if (slot < 0 || slot >= static_cast<int32_t>(slots.size()) || !out) return false;
  const TEVector3 offset = slots[static_cast<size_t>(slot)].jumpOffset;
  // Whole quarter turns only: exact, no trigonometry.
  float x = offset.x, z = offset.z;
  // The double remainder brings any turn count into 0 to 3: -1 becomes 3. With one turn, an offset
  // of x 1, z 2 becomes x 2, z -1.
  switch (((quarterTurns % 4) + 4) % 4) {
    case 1: x = offset.z, z = -offset.x; break;
    case 2: x = -offset.x, z = -offset.z; break;
    case 3: x = -offset.z, z = offset.x; break;
    default: break;
  }
  const TEVector3 at = GetWorldTransform().position;
  *out = {at.x + x, at.y + offset.y, at.z + z};
  return true;
}

void TForgeBE::NoteMinionJump(TKZEntity* minion) {
  if (firstJumpSeen) return;
  // Set before the script runs, so a jump noted from within the script returns at once.
  firstJumpSeen = 1;
  ++firstJumpEvents;
  TKZWorld* world = GetEntityWorld();
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (!scripts || !onFirstMinionJump.HasScript()) return;
  const TKZScriptOrigin origin{TKZScriptOrigin::kResource, "OnFirstMinionJump", {0, 0}};
  uint8_t result = 0;
  scripts->ExecuteScript(this, &onFirstMinionJump, &result, minion, &origin);
}

void TForgeBE::MinionLanded(int32_t slot, bool last) {
  if (slot < 0 || slot >= static_cast<int32_t>(slots.size())) return;
  // Grows to the slot count on the first landing and again if slots are added; counts already made
  // are kept.
  if (landings.size() < slots.size()) landings.resize(slots.size(), 0);
  ++landings[static_cast<size_t>(slot)];
  if (last) ++batchesLanded;
}

void RegisterForgeBlockClasses() { RegisterObjectClass<TForgeBE>(); }
