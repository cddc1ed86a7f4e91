// What the characters' and players' folders do for placed objects that
// act on characters (the barriers): installed at start-up; unset entries
// do nothing and answer "no".
#pragma once
#include <cstdint>

class TCharacterSpawnerOE;
class TEObjectList;
class TKZEntity;
class TKZWorld;
class TPlayerTower;
struct TEMatrix4x4;
struct TREFrustumRecord;

struct TObjectServices {
  // The rider gets off its mount at once.
  void (*dismount)(TKZEntity* rider) = nullptr;
  // The possession of the minion (the leader of its group) ends.
  void (*endPossession)(TKZEntity* minion) = nullptr;
  // The character's movement avoids hazards (its state flag 0x100).
  bool (*avoidsHazards)(TKZEntity* character) = nullptr;
  // The world's players in list order: the count, each one's entity, and
  // its view frustum as the simulation holds it from that player's last
  // frustum command (null without one).
  int32_t (*playerCount)(TKZWorld* world) = nullptr;
  TKZEntity* (*player)(TKZWorld* world, int32_t index) = nullptr;
  const TREFrustumRecord* (*playerFrustum)(TKZWorld* world, int32_t index) = nullptr;
  // The player a character answers to (its group when that is a player, a
  // minion's owning player), or null.
  TKZEntity* (*playerOf)(TKZEntity* character) = nullptr;
  // A guard marker's script assignment past its claim test: false when the
  // minion works on a task and `keep` is set; else the minion leaves that
  // task and joins its player's guard task on the marker (false when the
  // player has none to give).
  bool (*assignGuard)(TKZEntity* marker, TKZEntity* minion, bool keep) = nullptr;
  // Character spawners. The entries of a character set still attached to
  // its library (null otherwise).
  TEObjectList* (*characterSetEntries)(TKZEntity* set) = nullptr;
  // Creates, places and groups the character of the set's entry (appearance,
  // behaviour mode, place, handed triggers, spawning behaviour, view range,
  // minion index, group, placement), logging its failures: the character
  // in the world, or null.
  TKZEntity* (*spawnCharacter)(TCharacterSpawnerOE* spawner, TKZEntity* set, int32_t index, int64_t now) = nullptr;
  // Registers (watch) or withdraws the spawner's event callback on the
  // character.
  void (*watchCharacter)(TKZEntity* character, TCharacterSpawnerOE* spawner, bool watch) = nullptr;
  // Bone-link objects. The bone's matrix index in the character's current
  // model: -2 without a frame set, -1 when no frame has the name (or for no
  // character).
  int32_t (*findBone)(TKZEntity* character, const char* name) = nullptr;
  // The bone's matrix of the character's current pose, its translation
  // scaled by the character's scale, in the character's space: 0, or -1
  // when the index lies outside the pose's current bones.
  int32_t (*bonePose)(TKZEntity* character, int32_t index, TEMatrix4x4* out) = nullptr;
  // The character's corpse has begun to fade out.
  bool (*corpseFading)(TKZEntity* character) = nullptr;
  // Web cocoons: true with the cocoon scale of the character's running
  // behaviour when that is the web-cocooned one; false otherwise.
  bool (*cocoonScale)(TKZEntity* character, float* out) = nullptr;
  // Tower objects. The world's cut-scene manager is idle (unset: idle).
  bool (*cutSceneIdle)(TKZWorld* world) = nullptr;
  // The controlling player of an avatar; null for any other entity.
  TKZEntity* (*avatarPlayer)(TKZEntity* entity) = nullptr;
  // The player's tower state, or null.
  TPlayerTower* (*playerTower)(TKZEntity* player) = nullptr;
  // Appends the pending action {kind, object} to the player's list.
  void (*addPendingAction)(TKZEntity* player, int32_t kind, TKZEntity* object) = nullptr;
  // Adds the object (once) to the player's auto-activated objects, or
  // removes it.
  void (*setAutoActivated)(TKZEntity* player, TKZEntity* object, bool add) = nullptr;
};
// Replaces the whole record: an installer copies the record, sets its own
// entries and sets it back.
void SetObjectServices(const TObjectServices& services);
const TObjectServices& GetObjectServices();
