/*
 * Brings the player's avatar and minions into the world and moves them between entry points and
 * gates. SpawnPlayer is the widest path: it picks an entry by match, location or entry point, has
 * SpawnAvatarAt replace the avatar there, restores the kept avatar data and then either refills
 * the avatar or spawns the stored minions. Gates and world lists are reached through tables of
 * calls whose entries may be unset, so each is tested before use. Placement goes by grid node: a
 * node is chosen first and the position is derived from it. Negative results mean refusal.
 */
#include "game/Player/PlayerSpawning.h"

#include <algorithm>
#include <string>

#include "base/Storage/EObjectCopy.h"
#include "base/System/EDebug.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerGates.h"
#include "game/Player/PlayerMessages.h"
#include "base/Math/EMatrix.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZWorld.h"

TSystemResourcePack* TaskSystemPack(TKZWorld* world);

namespace player_spawning {

namespace {

// A level block: an entry point of this class is a gate.
constexpr uint32_t kBlockClassId = 0x461030;

TKZWorld* WorldOf(TPlayerE& player) { return player.control.GetWorld(); }

// The result is still null when the player has no leader, so callers test it again.
TCharacterE* OrLeader(TPlayerE& player, TCharacterE* entity) { return entity ? entity : player.GetLeader(); }

// Asking has an effect: a link to an inactive entity is cleared, so that entity is not found
// through the link again even if it becomes active later.
TKZEntity* ActiveTarget(TKZELink& link) {
  TKZEntity* target = link.GetTarget();
  if (target && !target->IsActive()) {
    link.target = nullptr;
    return nullptr;
  }
  return target;
}

// The node's position with the rotation given.
TKZTransform AtNode(TKZWorld* world, const TKZNode& node, const TEQuaternion& rotation) {
  TKZTransform transform;
  transform.rotation = rotation;
  transform.position = {0.0f, 0.0f, 0.0f};
  world->GetNodeManagerObject().GetNodePosition(node, &transform.position);
  return transform;
}

// The character's footprint covers the new place at once: a member moved
// beside the avatar would otherwise block the cells it left until its next
// step.
void PutAt(TCharacterE* character, const TKZNode& node, const TKZTransform& transform) {
  character->SetNode(node);
  character->SetWorldTransform(transform, true);
  character->footprint.flags |= TCFootprint::kRecompute;
  character->LeaveFootprint();
}

// A character of the kind's resource in the variant named so; -1 when
// either is missing or nothing is made.
int32_t MakeByNames(TPlayerE& player, const char* kind, const char* variant, TERef& out) {
  ICampaignWorld* campaign = player.GetTower().world;
  // A failure can leave an object of another class in the reference, so callers go by the result
  // and not by the reference.
  if (!campaign || !kind || !variant || campaign->SpawnCharacterByName(kind, variant, out) < 0) return -1;
  return out.As<TCharacterE>() ? 0 : -1;
}

// The minion a stored record names (its colour's minion resource with the
// record's resource id); -1, with a level-4 line, when it names none.
int32_t MakeFromRecord(TPlayerE& player, const TMinionData& record, TERef& out) {
  ICampaignWorld* campaign = player.GetTower().world;
  if (campaign && campaign->SpawnMinion(record, true, out) >= 0 && out.As<TMinionE>()) return 0;
  DebugPrintf("A stored minion of colour %d and resource %d names no minion resource; it is skipped.", kDebugWarning,
              record.minionType, record.resourceId);
  return -1;
}

// This class test decides which entries get arrival marks and can be entered by id; how an entry
// is placed at is decided by kBlockClassId instead.
bool IsGate(TKZEntity* entity) { return entity && entity->IsKindOf(TVorthaneGateLink::kVorthaneGateClassId); }

int32_t EntryIdOf(TKZEntity* entry) {
  const TPlayerGateCalls& calls = GetPlayerGateCalls();
  return entry && calls.entryId ? calls.entryId(entry) : -1;
}

// The world's entries (entry points and gates) in their order.
template <class Visit>
void ForEachEntry(TPlayerE& player, Visit visit) {
  TKZWorld* world = WorldOf(player);
  const TPlayerWorldCalls& calls = GetPlayerWorldCalls();
  if (!world || !calls.entryCount || !calls.entryAt) return;
  // The count is read once, so a visitor must not add or remove entries. A visitor returns false
  // to end the walk.
  const int32_t count = calls.entryCount(world);
  for (int32_t i = 0; i < count; ++i)
    if (TKZEntity* entry = calls.entryAt(world, i); entry && !visit(entry)) return;
}

void SetLastEntry(TPlayerE& player, int32_t id) {
  // The section keeps the tower's readers out while the id is written.
  TPlayerTower::WriteSection section(player.GetTower());
  player.GetTower().tower.lastGateAccessed = id;
}

// The multiplayer gate while active, else the world's choice for the
// player.
TKZEntity* MultiplayerGate(TPlayerE& player) {
  if (TKZEntity* gate = ActiveTarget(player.multiplayerGate)) return gate;
  TKZWorld* world = WorldOf(player);
  const TPlayerWorldCalls& calls = GetPlayerWorldCalls();
  // The world's choice can draw from the simulation's generator, so a caller should ask once and
  // keep the answer.
  return world && calls.chooseSpawnGate ? calls.chooseSpawnGate(world, &player) : nullptr;
}

// In an online match an avatar entering at a gate turns a quarter turn
// about the vertical axis.
void TurnForMatch(TCharacterE* avatar) {
  if (!avatar || !IsNetworkGame()) return;
  TEQuaternion rotation = avatar->GetWorldTransform().rotation;
  TEQuaternion quarter;
  QuaternionRotationY(&quarter, 1.5707964f);
  QuaternionMultiply(&rotation, quarter);
  // Copying the whole transform and replacing only its rotation leaves the position as it was.
  TKZTransform transform = avatar->GetWorldTransform();
  transform.rotation = rotation;
  avatar->SetWorldTransform(transform, true);
}

}  // namespace

// The current location's named entry point comes first, the player's default one second. A name
// that leads to nothing, or to an entity of another class, logs a warning and falls through to the
// default.
TKZEntity* FindEntryPoint(TPlayerE& player, bool* respawn) {
  if (respawn) *respawn = false;
  TKZWorld* world = WorldOf(player);
  ICampaignWorld* campaign = player.GetTower().world;
  TLocationData location;
  if (world && campaign && campaign->GetCurrentLocation(&location) && location.name.Length() > 0) {
    TKZEntity* named = FindEntityByAlias(&world->GetEntityManager().GetAliasTable(), location.name);
    if (named && named->IsKindOf(TEntryPointLink::kEntryPointMarkerClassId)) return named;
    DebugPrintf("Trying to spawn at entry point %s, which does not exist", kDebugWarning, location.name.CStr());
  }
  TKZEntity* fallback = ActiveTarget(player.defaultEntryPoint);
  // A respawn is reported only for the default entry point and only once an earlier spawn has set
  // currentEntryPoint, so the first spawn is not one.
  if (fallback && respawn && player.currentEntryPoint.Get()) *respawn = true;
  return fallback;
}

// A null entity stands for the leader. The gate has to be a TKZLocalEntity, since the cast below
// does not test it. Nothing has moved when this returns -1.
int32_t PlaceAtGate(TPlayerE& player, TKZEntity* gate, TCharacterE* entity, bool placeMembers) {
  entity = OrLeader(player, entity);
  TKZWorld* world = WorldOf(player);
  const TPlayerGateCalls& calls = GetPlayerGateCalls();
  TKZNode cell;
  if (!gate || !entity || !world || !calls.gateCell || !calls.gateCell(gate, &cell)) return -1;
  // A cell is 8 by 8 nodes and the search begins at its middle: cell (3, 5) gives node (28, 44).
  const TKZNode centre{cell.x * 8 + 4, cell.z * 8 + 4, cell.layer};
  TKZNode node;
  if (FindValidPosition(&node, entity, world, centre, kGateReach) < 0) return -1;
  // Only the gate's rotation lasts: the snap below replaces the position with that of the node
  // found.
  TKZTransform transform = static_cast<TKZLocalEntity*>(gate)->GetWorldTransform();
  PutAt(entity, node, transform);
  SnapToNodePosition(player, entity);
  if (placeMembers) PlaceMembersAround(player, entity);
  return 0;
}

void SnapToNodePosition(TPlayerE& player, TCharacterE* entity) {
  entity = OrLeader(player, entity);
  TKZWorld* world = WorldOf(player);
  if (!entity || !world) return;
  // The position comes from the node and the rotation stays, so the node must be set before this
  // is called.
  entity->SetWorldTransform(AtNode(world, entity->GetNode(), entity->GetWorldTransform().rotation), true);
  player_messages::PostPlaced(player);
}

void PlaceMembersAround(TPlayerE& player, TCharacterE* entity) {
  TKZWorld* world = WorldOf(player);
  if (!entity || !world) return;
  const TKZNode centre = entity->GetNode();
  const TEQuaternion rotation = entity->GetWorldTransform().rotation;
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TCharacterE* member = player.GetMember(i);
    TKZNode node;
    // A member with no valid node in reach stays where it is. Members are placed one by one, each
    // leaving its footprint before the search for the next begins.
    if (!member || member == entity || FindValidPosition(&node, member, world, centre, kMemberReach) < 0) continue;
    PutAt(member, node, AtNode(world, node, rotation));
  }
  // The formation is marked even when nobody could be moved.
  player.formationDirty = 1;
}

void PlaceAtEntryPoint(TPlayerE& player, TCharacterE* entity, TKZEntity* entryPoint) {
  entity = OrLeader(player, entity);
  if (!entity || !entryPoint || !entryPoint->IsKindOf(TKZLocalEntity::kClassId)) return;
  auto* point = static_cast<TKZLocalEntity*>(entryPoint);
  entity->SetWorldTransform(point->GetWorldTransform(), true);
  // A gate needs a search for a node near its middle; a plain entry point is used at its exact
  // node, with no search.
  if (entryPoint->IsKindOf(kBlockClassId)) {
    PlaceAtGate(player, entryPoint, entity, true);
    return;
  }
  entity->SetNode(point->GetNode());
  SnapToNodePosition(player, entity);
  PlaceMembersAround(player, entity);
}

// Makes a new avatar from the player's kind and variant names and swaps it for the old one,
// handing over trigger links, alias, membership and leadership. The old avatar is touched only
// after the new one has entered the world, so each refusal leaves the player with the avatar it
// had.
int32_t SpawnAvatarAt(TPlayerE& player, TKZEntity* entryPoint) {
  TKZWorld* world = WorldOf(player);
  if (!world || !entryPoint || !entryPoint->IsKindOf(TKZLocalEntity::kClassId)) return -1;
  // A gate whose cell cannot be read places nobody: refused before anything
  // changes.
  TKZNode cell;
  const TPlayerGateCalls& gateCalls = GetPlayerGateCalls();
  if (entryPoint->IsKindOf(kBlockClassId) && (!gateCalls.gateCell || !gateCalls.gateCell(entryPoint, &cell)))
    return -1;
  TERef made;
  if (MakeByNames(player, player.avatarKindName.CStr(), player.avatarVariantName.CStr(), made) < 0) return -1;
  auto* fresh = made.As<TCharacterE>();
  TCharacterE* old = player.GetAvatar();
  // Keeps the old avatar alive to the end of this function, after the members and the world have
  // let go of it.
  TERef heldOld(old);
  if (old) {
    auto* from = dynamic_cast<TKZScriptControl*>(old->GetScriptControl());
    // The links are copied only when both script controls are of this class; those of the life
    // trackers are copied regardless.
    if (auto* to = dynamic_cast<TKZScriptControl*>(fresh->GetScriptControl()); to && from) to->CopyTriggerLinks(from);
    fresh->lifeTracker.scriptControl.CopyTriggerLinks(&old->lifeTracker.scriptControl);
  }
  // Placed first, without moving anyone else, so that a refusal below
  // leaves the world as it was.
  auto* point = static_cast<TKZLocalEntity*>(entryPoint);
  const bool gate = entryPoint->IsKindOf(kBlockClassId);
  // A gate is left out here because its node comes from a search, which runs after the new avatar
  // has entered the world.
  if (!gate) PutAt(fresh, point->GetNode(), AtNode(world, point->GetNode(), point->GetWorldTransform().rotation));
  if (world->GetEntityManager().GetRoot().AddEntity(fresh) < 0) return -1;
  // A copy is needed because the old avatar's text is cleared next. Clearing it before the new one
  // gets it means that two entities do not bear the alias at once.
  const std::string alias = old && old->alias ? old->alias : "";
  if (old) {
    SetAliasText(old->alias, "");
    player.SetLeader(nullptr);
    player.RemoveMember(old);
    world->GetEntityManager().GetRoot().RemoveEntity(old);
  }
  // Membership and leadership come before the placement, which moves the other members around the
  // new avatar.
  player.AddMember(fresh);
  player.SetLeader(fresh);
  player.control.SetAvatar(fresh);
  if (gate)
    PlaceAtGate(player, entryPoint, fresh, true);
  else
    PlaceAtEntryPoint(player, fresh, entryPoint);
  SetAliasText(fresh->alias, alias.c_str());
  return 0;
}

int32_t EnterWorldAtNode(TPlayerE& player, TCharacterE* character, const TKZNode& node,
                         const TKZTransform& transform) {
  TKZWorld* world = WorldOf(player);
  if (!character || !world) return -1;
  PutAt(character, node, transform);
  const int32_t result = world->GetEntityManager().GetRoot().AddEntity(character);
  // A refused character does not become a member, though its node and transform have already been
  // set.
  if (result < 0) return result;
  player.AddMember(character);
  // Nothing is written in between: the pair only waits until no reader holds the tower.
  player.GetTower().GetLock().BeginWrite();
  player.GetTower().GetLock().EndWrite();
  player.formationDirty = 1;
  return 0;
}

int32_t PlaceNearLeader(TPlayerE& player, TCharacterE* character) {
  TCharacterE* leader = player.GetLeader();
  TKZWorld* world = WorldOf(player);
  if (!leader || !character || !world) return -1;
  // The search asks the character where it may stand, which it answers
  // only in the world: it enters at the leader's place first.
  TKZEntityManagerRoot& root = world->GetEntityManager().GetRoot();
  const TKZTransform at = AtNode(world, leader->GetNode(), leader->GetWorldTransform().rotation);
  // Standing on the leader's own node is only for the search; the character is taken out again on
  // both outcomes and enters anew at the node found.
  PutAt(character, leader->GetNode(), at);
  const int32_t result = root.AddEntity(character);
  if (result < 0) return result;
  TKZNode node;
  if (FindValidPosition(&node, character, world, leader->GetNode(), kMemberReach) < 0) {
    root.RemoveEntity(character);
    return -1;
  }
  root.RemoveEntity(character);
  return EnterWorldAtNode(player, character, node, AtNode(world, node, at.rotation));
}

int32_t SpawnMinionOfColour(TPlayerE& player, int32_t colour) {
  static const char* const kNames[4][2] = {{"Brown Minion", "Brown Minion - Lvl1"},
                                           {"Red Minion", "Red Minion - Lvl1"},
                                           {"Green Minion", "Green Minion - Lvl1"},
                                           {"Blue Minion", "Blue Minion - Lvl1"}};
  // The colour is a single bit turned into a row of the table: 4 gives row 2, the green one.
  // Combined bits such as 3 match nothing and are refused.
  const int32_t index = colour == 1 ? 0 : colour == 2 ? 1 : colour == 4 ? 2 : colour == 8 ? 3 : -1;
  if (index < 0 || !AreConsoleScriptsAllowed() || IsNetworkGame()) return -1;
  TERef made;
  if (MakeByNames(player, kNames[index][0], kNames[index][1], made) < 0 || !made.As<TMinionE>()) return -1;
  // The world needs no test here, since MakeByNames has already refused without one.
  player.GetTower().world->SetMinionNameIndex(made.Get(), player.GetTower().NextNameIndex(colour));
  return PlaceNearLeader(player, made.As<TMinionE>());
}

void RestoreCarriedState(TPlayerE& player, const TGame& record) {
  ICampaignWorld* campaign = player.GetTower().world;
  TLocationData location;
  if (!campaign || !campaign->GetCurrentLocation(&location)) location = TLocationData();
  TEObjectList minimaps;
  HandGameToPlayer(record, player.GetTower(), location, &minimaps);
  player.minimapManager.RestoreMinimaps(minimaps);
  // The cast is there only because the copy takes a source that is not const; the record serves as
  // the source.
  CopyObject(&player.avatarData, const_cast<TAvatarData*>(&record.avatarData));
  // Emptied first, so that restoring twice does not double the minions. SpawnPlayer turns this
  // list into minions later.
  player.storedMinions.SetCount(0);
  for (int32_t i = 0; i < record.travellingMinions.GetCount(); ++i) {
    TEObject* item = record.travellingMinions.GetItem(i);
    if (!item || !item->IsKindOf(TMinionData::kClassId)) continue;
    TERef copy;
    // Each record is copied into a new object, so spawning and clearing the player's list does not
    // touch the game record's own entries.
    copy.Adopt(new TMinionData);
    CopyObject(copy.Get(), item);
    player.storedMinions.Add(copy.Get());
  }
}

int32_t SpawnAtEntryId(TPlayerE& player, int32_t entryId) {
  if (entryId < 0) return -1;
  TKZEntity* found = nullptr;
  ForEachEntry(player, [&](TKZEntity* entry) {
    // The first entry with the id wins and ends the walk.
    if (EntryIdOf(entry) == entryId) found = entry;
    return found == nullptr;
  });
  if (!found) return -1;
  // Recorded before the spawn, so the tower remembers the entry even if the spawn is refused.
  SetLastEntry(player, entryId);
  const TPlayerGateCalls& calls = GetPlayerGateCalls();
  TKZEntity* linked = calls.linkedEntryPoint ? calls.linkedEntryPoint(found) : nullptr;
  // An active entry point linked to the gate is preferred; the gate itself serves when there is
  // none.
  return SpawnAvatarAt(player, linked && linked->IsActive() ? linked : found);
}

int32_t SpawnAtMultiplayerGate(TPlayerE& player) {
  // Without the gates' entry ids no gate can be spawned at: the world is
  // not asked to choose (its choice draws from the simulation's generator).
  if (!GetPlayerGateCalls().entryId) return -1;
  TKZEntity* gate = MultiplayerGate(player);
  return gate ? SpawnAtEntryId(player, EntryIdOf(gate)) : -1;
}

int32_t PlaceAvatarAtGate(TPlayerE& player, TCharacterE* avatar) {
  TKZEntity* gate = MultiplayerGate(player);
  if (!gate) return -1;
  // Only the avatar moves; the members stay where they are. It is turned only if the gate took it.
  const int32_t result = PlaceAtGate(player, gate, OrLeader(player, avatar), false);
  if (result >= 0) TurnForMatch(OrLeader(player, avatar));
  return result;
}

int32_t EnterGate(TPlayerE& player, int32_t gateId) {
  const TPlayerGateCalls& calls = GetPlayerGateCalls();
  int32_t result = -1;
  ForEachEntry(player, [&](TKZEntity* gate) {
    if (!IsGate(gate)) return true;
    if (calls.setArrivalMark) calls.setArrivalMark(gate, true);
    if (EntryIdOf(gate) != gateId) return true;
    TKZEntity* linked = calls.linkedEntryPoint ? calls.linkedEntryPoint(gate) : nullptr;
    if (linked && linked->IsActive()) {
      // Null stands for the leader. This call returns nothing, so success is noted by hand,
      // whereas the gate's own placement reports its result.
      PlaceAtEntryPoint(player, nullptr, linked);
      result = 0;
    } else {
      result = PlaceAtGate(player, gate, nullptr, true);
    }
    if (calls.setArrivalMark) calls.setArrivalMark(gate, false);
    return false;
  });
  return result;
}

void MarkOccupiedGate(TPlayerE& player) {
  const TPlayerGateCalls& calls = GetPlayerGateCalls();
  TCharacterE* avatar = player.GetAvatar();
  if (!avatar || !calls.containsAvatar || !calls.setArrivalMark) return;
  ForEachEntry(player, [&](TKZEntity* gate) {
    if (!IsGate(gate) || !calls.containsAvatar(gate, avatar)) return true;
    calls.setArrivalMark(gate, true);
    // One gate at most is marked: the first that contains the avatar.
    return false;
  });
}

void OnGateUsed(TPlayerE& player, TKZEntity* gate) {
  if (!gate) return;
  // The id is -1 when the gates' id call is unset, and is stored and sent all the same.
  const int32_t id = EntryIdOf(gate);
  SetLastEntry(player, id);
  player.SendImageCommand(player_messages::kGateUsed, &id, 4);
}

int32_t PlaceCharacterAt(TPlayerE& player, const TKZTransform& location, TCharacterE* character) {
  TKZWorld* world = WorldOf(player);
  if (!world || !character) return -1;
  TKZNodeSphereQuery query;
  InitNodeSphereQuery(&query);
  query.point = location.position;
  query.radius = 0.5f;
  TKZNode node;
  // The layer is preset to -1 so that a query that succeeds without writing a node is recognised
  // as having found nothing.
  node.layer = -1;
  if (world->GetNodeManagerObject().FindNearestNode(query, &node) < 0 || node.layer == -1) return -1;
  // The nearest node within 0.5 of the point is taken as it is, without the search for a valid
  // position used near the leader.
  return EnterWorldAtNode(player, character, node, AtNode(world, node, location.rotation));
}

int32_t RespawnCocoonedMinion(TPlayerE& player, TERef& minion, const TKZTransform& location) {
  // Emptied first, so the caller holds null after each failure. A result of 0 with a null
  // reference means there was no cocoon, so callers must test the reference as well as the result.
  minion.ReleaseRef();
  TERef made;
  const int32_t result = player.GetTower().RespawnStrongestCocoon(made);
  if (result < 0) return result;
  auto* character = made.As<TCharacterE>();
  if (!character) return made.Get() ? -1 : 0;  // no cocoon: nothing made
  const int32_t placed = PlaceCharacterAt(player, location, character);
  if (placed < 0) return placed;
  minion = made;
  return 0;
}

void TakeReserveFromLead(TPlayerE& player) {
  TKZWorld* world = WorldOf(player);
  const TPlayerWorldCalls& calls = GetPlayerWorldCalls();
  TSharedReserveRecord* record = world && calls.sharedReserve ? calls.sharedReserve(world) : nullptr;
  if (!record) return;
  // The lock is held until the function returns, and the user count is raised and lowered inside
  // it.
  TECriticalSectionGuard guard(record->lock);
  ++record->users;
  // The order must match that of the record's counts: counts of 3, 0, 5, 0 add 3 brown and 5 green
  // minions. The counts are read, not lowered.
  static constexpr int32_t kColours[4] = {TMinionE::kBrown, TMinionE::kRed, TMinionE::kGreen, TMinionE::kBlue};
  for (int32_t i = 0; i < 4; ++i)
    if (record->counts[i] > 0) player.GetTower().AddNewMinions(kColours[i], record->counts[i]);
  --record->users;
}

namespace {

// An online match's spawn: the match colour, the multiplayer gate, the
// world told the match's player count. False when the player's index is
// not below that count (nothing more to spawn).
bool SpawnForMatch(TPlayerE& player) {
  const int32_t index = player.GetPlayerIndex();
  TSystemResourcePack* pack = TaskSystemPack(WorldOf(player));
  const uint32_t* colours = pack ? pack->GetMultiplayerSettings().playerColours.colours : nullptr;
  // Players 0 and 1 take entries 5 and 7 of the colour table; another index, or a missing pack,
  // gives -1.
  player.matchColour = colours && (index == 0 || index == 1) ? static_cast<int32_t>(colours[index == 0 ? 5 : 7]) : -1;
  // The old avatar's state has to be saved before the spawn replaces it; SpawnPlayer writes it
  // into the new one. A changed avatar skips both steps.
  if (!player.avatarChanged)
    if (TCharacterE* avatar = player.GetAvatar(); avatar && avatar->IsKindOf(TAvatarE::kClassId))
      StoreAvatar(&player.avatarData, static_cast<TAvatarE*>(avatar));
  SpawnAtMultiplayerGate(player);
  // The (new) avatar is protected for its resource's respawn time: its life
  // tracker takes no harm while the count runs.
  if (TCharacterE* avatar = player.GetAvatar(); avatar && avatar->IsKindOf(TAvatarE::kClassId))
    static_cast<TAvatarE*>(avatar)->StartRespawnInvulnerability();
  TKZWorld* world = WorldOf(player);
  const TPlayerWorldCalls& calls = GetPlayerWorldCalls();
  // Without a call for the count no limit is known, and spawning goes on.
  if (!world || !calls.matchPlayerCount) return true;
  const int32_t count = calls.matchPlayerCount(world);
  if (calls.notifyPlayerCount) calls.notifyPlayerCount(world, count);
  // With a count of 2, index 1 goes on and index 2 ends SpawnPlayer at once.
  return index < count;
}

}  // namespace

// Mode 1 refills the avatar's life and mana and leaves the stored minions waiting; other modes
// spawn them. The result is 0 even if no avatar could be placed.
int32_t SpawnPlayer(TPlayerE& player, int32_t mode) {
  ICampaignWorld* campaign = player.GetTower().world;
  TLocationData location;
  const bool located = campaign && campaign->GetCurrentLocation(&location);
  if (IsNetworkGame()) {
    if (!SpawnForMatch(player)) return 0;
  } else if (located && location.index != -1) {
    SpawnAtEntryId(player, location.index);
  } else {
    bool respawn = false;
    TKZEntity* entry = FindEntryPoint(player, &respawn);
    // Set only after FindEntryPoint has looked at the old value, which is how it tells a respawn
    // from a first spawn.
    player.currentEntryPoint = entry;
    // A first spawn saves nothing, so data put there by RestoreCarriedState is not overwritten by
    // the avatar present before it.
    if (respawn && !player.avatarChanged)
      if (TCharacterE* avatar = player.GetAvatar(); avatar && avatar->IsKindOf(TAvatarE::kClassId))
        StoreAvatar(&player.avatarData, static_cast<TAvatarE*>(avatar));
    if (entry) SpawnAvatarAt(player, entry);
  }
  if (!IsNetworkGame()) MarkOccupiedGate(player);
  player.spawnFlags[0] = player.spawnFlags[1] = 0;
  TCharacterE* avatar = player.GetAvatar();
  auto* asAvatar = avatar && avatar->IsKindOf(TAvatarE::kClassId) ? static_cast<TAvatarE*>(avatar) : nullptr;
  // This follows the spawn, since it needs the new avatar, and precedes the refill of mode 1, so
  // that the refill has the last word.
  if (!player.avatarChanged && asAvatar) RestoreAvatar(&player.avatarData, asAvatar);
  if (mode == 1) {
    if (avatar) avatar->lifeTracker.life = avatar->lifeTracker.maximumLife;
    // The avatar's own maximum (the tower's with its bonus), as a respawn
    // gives it: the character's mana setter would hold it to the
    // resource's.
    if (asAvatar) asAvatar->mana = std::max(0.0f, asAvatar->GetAvatarMaxMana());
  } else {
    const int32_t most = player.GetMaxMinions();
    // Records beyond the limit go back to the tower from the front of the list: with 8 stored and
    // room for 5, the first 3 return and the last 5 are spawned. The test for an empty list ends
    // the loop even if the limit is negative.
    while (player.storedMinions.GetCount() > 0 && player.storedMinions.GetCount() > most) {
      // The reference keeps the record alive after its removal from the list, until the tower has
      // been given it.
      TERef first(player.storedMinions.GetItem(0));
      player.storedMinions.RemoveAt(0);
      if (auto* record = first.As<TMinionData>()) player.GetTower().AddMinionRecord(record);
    }
    for (int32_t i = 0; i < player.storedMinions.GetCount(); ++i) {
      auto* record = dynamic_cast<TMinionData*>(player.storedMinions.GetItem(i));
      TERef minion;
      // A record that yields no minion is passed over and the rest are still spawned.
      if (!record || MakeFromRecord(player, *record, minion) < 0) continue;
      PlaceNearLeader(player, minion.As<TMinionE>());
    }
    // The list is emptied whatever became of each record, so a later spawn does not make the same
    // minions again.
    player.storedMinions.SetCount(0);
  }
  // Special kinds of location leave the tower's last location unchanged, so it keeps naming an
  // ordinary one.
  if (located && !TLocationData::IsSpecialLocationKind(location.kind)) player.GetTower().SetLastLocation(location);
  return 0;
}

}  // namespace player_spawning
