// How the player puts its avatar and carried minions into the world: at
// map start, at an entry point or a gate, and single minions near the
// leader. The new avatar comes from the avatar kind and variant names
// ("Vorthane" / "Vorthane" unless a script changed them), takes the old
// one's alias and script links, and leads; the carried minions are made
// again from their stored records around it.
//
// Simulation thread only; every tower write takes the tower's exclusive
// lock.
#pragma once
#include <cstdint>

#include "kz/Grid/KZNodeManager.h"

class TCharacterE;
class TERef;
class TGame;
class TKZEntity;
class TPlayerE;

namespace player_spawning {

// How far (in node steps) a placed entity's members, or a minion placed
// near the leader, may stand from it; and a gate's own search.
constexpr int32_t kMemberReach = 10;
constexpr int32_t kGateReach = 5;

// Where the player enters: the entity the world's current location names
// when it is an entry-point marker, else the default entry point while
// active (an inactive one is let go), else null. `respawn` (may be null)
// is set when the default is used while the player already has a current
// entry point. A name that names no marker is logged at level 4.
TKZEntity* FindEntryPoint(TPlayerE& player, bool* respawn);

// A new avatar at the entry point. The world is asked to take the new
// avatar before the old one goes: on refusal the old avatar stays as it
// was. 0, or -1 (no avatar resource, no character made, refused).
int32_t SpawnAvatarAt(TPlayerE& player, TKZEntity* entryPoint);

// The entity (null: the leader) takes the entry point's transform; a gate
// block places it in the gate, any other entry point on its node, with the
// members around it.
void PlaceAtEntryPoint(TPlayerE& player, TCharacterE* entity, TKZEntity* entryPoint);
// The entity (null: the leader) on a free node within kGateReach of the
// gate's centre node (cell x*8+4, z*8+4), facing as the gate; with the
// flag the members around it. -1 without a gate cell or a free node.
int32_t PlaceAtGate(TPlayerE& player, TKZEntity* gate, TCharacterE* entity, bool placeMembers);
// The entity (null: the leader) moves to its node's position, rotation
// kept, and the image hears of it (0x200C).
void SnapToNodePosition(TPlayerE& player, TCharacterE* entity);
// Every other member to a free node within kMemberReach of the entity's
// node, turned as the entity; the formation is sorted again.
void PlaceMembersAround(TPlayerE& player, TCharacterE* entity);
// The world adds the character at the node and transform (its result on
// refusal), then it joins the player. 0 or the world's negative result.
int32_t EnterWorldAtNode(TPlayerE& player, TCharacterE* character, const TKZNode& node,
                         const TKZTransform& transform);
// A free node within kMemberReach of the leader's node, turned as the
// leader, then EnterWorldAtNode. -1 without a leader or a free node.
int32_t PlaceNearLeader(TPlayerE& player, TCharacterE* character);

// The QA cheat: a level-1 minion of the colour bit (1 brown, 2 red, 4
// green, 8 blue) with the tower's next name index, placed near the leader.
// Only while cheats are allowed ("QACheats") and in no network game; any
// other colour value makes nothing. 0 or -1.
int32_t SpawnMinionOfColour(TPlayerE& player, int32_t colour);

// When the player enters a map: the tower takes its part of the record
// under its lock, the location's minimap data reach the minimap manager,
// and the stored avatar data and minion list become copies of the
// record's.
void RestoreCarriedState(TPlayerE& player, const TGame& record);

// The world's entry (an entry point or gate) of the id: recorded as the
// tower's last entry, and the avatar spawned at its linked entry point
// while that one is active, else at the entry itself. -1, nothing moved,
// for an unknown id.
int32_t SpawnAtEntryId(TPlayerE& player, int32_t entryId);
// The multiplayer gate while active (an inactive one is let go), else the
// gate the world chooses for the player; then SpawnAtEntryId with its id.
// -1 without a gate.
int32_t SpawnAtMultiplayerGate(TPlayerE& player);
// A respawned avatar in the multiplayer gate (or the world's choice),
// members left where they are; in an online match turned a quarter turn.
int32_t PlaceAvatarAtGate(TPlayerE& player, TCharacterE* avatar);
// Gate travel arrival: every world gate up to the one of the id gets its
// arrival mark; the leader enters that one (at its active linked entry
// point, else in the gate with the members), and its mark is cleared.
// -1 when no gate has the id.
int32_t EnterGate(TPlayerE& player, int32_t gateId);
// The first world gate that holds the avatar gets its arrival mark.
void MarkOccupiedGate(TPlayerE& player);
// Called by a gate the player used: its id becomes the tower's last entry,
// and the image hears of it (0x201B).
void OnGateUsed(TPlayerE& player, TKZEntity* gate);
// The node nearest the position within half a node on the world's grid,
// then EnterWorldAtNode there with the rotation. -1 without one.
int32_t PlaceCharacterAt(TPlayerE& player, const TKZTransform& location, TCharacterE* character);
// Script "RespawnStrongestCocoonedMinionFromTower": the tower's strongest
// cocoon becomes a minion (held in `minion`, anything held before let go)
// placed at the location. The tower's or the placement's failure, the
// minion let go on the latter.
int32_t RespawnCocoonedMinion(TPlayerE& player, TERef& minion, const TKZTransform& location);
// After an avatar respawn: the counts of the world's shared reserve record
// (each above 0) join the tower's minions, under the record's lock. Nothing
// without a record.
void TakeReserveFromLead(TPlayerE& player);

// Map start. In an online match the player takes its match colour and
// spawns at its multiplayer gate, the avatar protected for its resource's
// respawn time, and the world hears the match's player count (a player not
// below it spawns nothing more). Mode 1 refills health and mana; other
// modes make the stored minions again (those over the player's maximum,
// first ones first, go back to the tower; records that name no minion
// resource are skipped with a level-4 line). 0.
int32_t SpawnPlayer(TPlayerE& player, int32_t mode);

}  // namespace player_spawning
