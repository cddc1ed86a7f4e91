// Footprint, collider and retry settings from hostile bytes, then the
// footprint's cells, its marks for a mover, the collider capsule, the aim
// point, the visible area and a pick through it. The first three bytes give the lengths (in bytes, times four) of the
// footprint and collider archives; the retry settings take what follows
// them; the last byte places the character (node x and z, low six bits each
// of it and of the one before).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Core/MovementController.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"

// One input drives a chain: three archives fill the settings, a retry timer ticks on the last of
// them, and a character bound to the rest stands in a flat 64 by 64 world and is queried. The
// settings may hold odd values, so the checks cover rules that must hold whatever was read, and a
// broken one ends in abort().
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterCharacterClasses(), true);
  (void)registered;
  // Five bytes cover the three leading ones and the two at the end that place the character, so
  // those never overlap.
  if (size < 5 || size > (1 << 14)) return 0;
  size_t footprintSize = static_cast<size_t>(data[0]) * 4, colliderSize = static_cast<size_t>(data[1]) * 4;
  size_t at = 3;
  // Each length is cut to what is left, so at never passes size. With size 10 and data[0] = 3, the
  // footprint asks for 12 bytes and gets 7, and the other two archives are read from none.
  if (footprintSize > size - at) footprintSize = size - at;
  TCharacterR kind;
  fuzzarchive::Read(&kind.footprint, data + at, footprintSize, (data[2] & 1) != 0);
  at += footprintSize;
  if (colliderSize > size - at) colliderSize = size - at;
  fuzzarchive::Read(&kind.colliderSettings, data + at, colliderSize, (data[2] & 2) != 0);
  at += colliderSize;
  TRetryControllerConfig retries;
  fuzzarchive::Read(&retries, data + at, size - at, (data[2] & 4) != 0);
  TRetryTimer timer;
  timer.Load(retries);
  timer.armed = 1;
  for (int32_t i = 0; i < 4; ++i)
    if (timer.Tick(250000) > 2) abort();

  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  TKZWorld& world = *worldRef.As<TKZWorld>();
  TKZMoveSystem& ms = *world.GetNodeManagerObject().GetMoveSystem();
  ms.Init(64, 64);
  TKZCellAttributes open;
  open.walkable = open.open = 1;
  open.linkBits = 0x0F;
  for (int32_t z = 0; z < 64; ++z)
    for (int32_t x = 0; x < 64; ++x) ms.SetCellAttributes(TKZNode{x, z, 0}, kCellAttrFieldWriter, open);
  TKZFootPrintSessionControler session;
  session.Init(&world, &ms);

  TERef characterRef;
  characterRef.Adopt(new TCharacterE);
  auto* character = characterRef.As<TCharacterE>();
  // kind is declared before the references to the world and both characters, so it is destroyed
  // after they let go.
  character->BindResource(&kind);
  world.GetEntityManager().Open(&world);
  if (world.GetEntityManager().GetRoot().AddEntity(character) != 0) return 0;
  if (character->GetEntityWorld() != &world) abort();
  character->lifeTracker.life = 1.0f;
  // The mask keeps the node on the grid set up above: 200 & 63 is 8.
  character->nodeX = data[size - 2] & 63;
  character->nodeZ = data[size - 1] & 63;
  character->nodeLayer = 0;
  character->stateFlags |= TCharacterE::kStateActive;
  // The bits above the three archive flags are used again in the request below: data[2] = 0xA8
  // gives 21 here, ownerKind 10 and reserved1 8.
  kind.moveNodeRadius = data[2] >> 3;  // held to 0..3 at use

  TKZMoveNodeList cells;
  character->footprint.ComputeCells(character->GetNode(), character->GetWorldTransform(), &cells);
  if (cells.GetCount() > 64 * 64) abort();
  character->footprint.cells.cells.Empty();
  for (int32_t i = 0; i < cells.GetCount(); ++i) character->footprint.cells.Add(cells.cells[i]);
  TKZNodeList nodes;
  character->footprint.CollectNodes(&nodes, kind.footprint.enemyModifier);
  character->footprint.ShrinkNodes(&nodes, kind.footprint.friendlyModifier);
  TERef moverRef;
  moverRef.Adopt(new TCharacterE);
  moverRef.As<TCharacterE>()->BindResource(&kind);
  TKZFootprintRequest request;
  request.entity = moverRef.As<TCharacterE>();
  request.ownerKind = static_cast<uint8_t>(data[2] >> 4);
  request.reserved1 = data[2] & 8;
  request.reserved2 = data[3] & 1;
  character->MarkFootprint(&session, request);
  session.ClearFootprintNodeMarks();
  // Clearing the session must take back what MarkFootprint set: one of these bits left on any cell
  // is a failure.
  for (int32_t z = 0; z < 64; ++z)
    for (int32_t x = 0; x < 64; ++x)
      if (ms.ReadCell(TKZNode{x, z, 0}) & (kCellFootprintBlocked | kCellMarkA | kCellMarkB | kCellCostly)) abort();

  const Capsule capsule = GetColliderCapsule(kind.colliderSettings, &character->GetWorldTransform(), 1.0f);
  (void)capsule;
  TEVector3 aim;
  const bool found = RetrieveAimTarget(kind.colliderSettings.aimTarget, character, &aim);
  // Floats read from raw bytes can be infinite or NaN, so a non-finite aim x counts as wrong only
  // in mode 0 and when the capsule's centre x came out finite.
  if (found && kind.colliderSettings.aimTarget.mode == 0 && !std::isfinite(aim.x) && std::isfinite(capsule.centre.x))
    abort();
  TRESphere visible;
  if (character->GetVisibleAreaSphere(&visible) == 0 && visible.radius < 0.0f) abort();
  TKZPickProbe probe;
  probe.mode = 4;
  // The ray starts five units to the negative x side of the character and points along positive x;
  // a miss is allowed.
  probe.origin = {character->GetWorldTransform().position.x - 5.0f, 1.0f, character->GetWorldTransform().position.z};
  probe.direction = {1.0f, 0.0f, 0.0f};
  TKZPickResult picked;
  character->PickTest(probe, &picked);
  // The distance test is a negated >= so that NaN fails too.
  if (picked.object && (picked.object != character || !(picked.distance >= 0.0f))) abort();
  TRESphere shield;
  if (character->GetShieldSphere(&shield)) abort();  // no effects
  world.GetEntityManager().GetRoot().RemoveEntity(character);
  return 0;
}
