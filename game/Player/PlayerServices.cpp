/*
 * Keeps a moving anchor point ahead of the leader for the follow formation, and answers questions
 * about the player's pose, circle, members, tower and profiles. UpdateFormationAnchor runs per
 * tick and switches between a settled and a following state held in anchorMode; the direction and
 * lead it leaves on the player are inputs to its next run. The camera and render profile functions
 * store their choice on the player and post it to the image. Parking and unparking move members
 * between two lists of the player and belong together through alternativeMaximum.
 */
#include "game/Player/PlayerServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Math/EMatrix.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Player/Player.h"
#include "game/Settings/Records/Statistics.h"
#include "game/Settings/System/ControlSettings.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace player_services {
namespace {

// Rotates (0, 0, 1) by the quaternion and keeps the ground part, so a quarter turn with y = w =
// 0.7071 gives (1, 0). Something pointing straight up or down has no ground part and faces (0, 1),
// so callers get a unit vector for it too; MachineForward gives (0, 0) there instead.
TEVector2 FacingOf(const TEQuaternion& q) {
  const float x = 2.0f * (q.x * q.z + q.w * q.y);
  const float z = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  const float length = std::sqrt(x * x + z * z);
  if (!(length > 1e-6f)) return {0.0f, 1.0f};
  return {x / length, z / length};
}

TCharacterE* AnchorLeader(TPlayerE& player) {
  if (TCharacterE* acting = player.control.GetActingCharacter()) return acting;
  return player.GetAvatar();
}

// Both tests are needed: a character with no speed yet but with entries left in its track does not
// count as stopped.
bool IsStopped(const TCharacterE* character) {
  return character->moveTrack.Count() == 0 && character->motion.currentSpeed == 0.0f;
}

// The leader's offset into the anchor's frame (lateral, forward).
void ToAnchorFrame(const TPlayerE& player, const TEVector3& p, float* lateral, float* forward) {
  // With the direction (1, 0), a point 2 along x and 3 along z from the anchor gives lateral -3
  // and forward 2. With the direction (0, 0) both results are 0 however far the point is.
  const float dx = p.x - player.anchorPosition.x, dz = p.z - player.anchorPosition.z;
  const TEVector2 d = player.anchorDirection;
  *lateral = -d.x * dz + d.y * dx;
  *forward = d.y * dz + d.x * dx;
}

}  // namespace

void SetAnchorDirection(TPlayerE& player, const TEVector3& direction) {
  const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  // The negated comparison also catches a length that is not a number, and the second test an
  // infinite one. The height is ignored: (3, 9, 4) becomes (0.6, 0.8).
  if (!(length > 0.0f) || !std::isfinite(length)) {
    player.anchorDirection = {0.0f, 0.0f};
    return;
  }
  player.anchorDirection = {direction.x / length, direction.z / length};
}

void UpdateFormationAnchor(TPlayerE& player, float dt) {
  TCharacterE* leader = AnchorLeader(player);
  if (!leader) return;
  // A bad or negative step counts as no time, so the anchor's speed cannot fall through it or
  // become not a number.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  const TKZTransform& frame = leader->GetLayerTransform();
  const TEVector3 target = frame.position;
  const TEVector2 facing = FacingOf(frame.rotation);
  const float targetSpeed = std::isfinite(leader->motion.currentSpeed) ? std::fabs(leader->motion.currentSpeed) : 0.0f;
  bool move = false;
  if (player.anchorMode == 1) {
    // The anchor still moves on the tick in which the leader is found stopped, so it settles at
    // the leader's final place and not one tick behind.
    if (IsStopped(leader)) player.anchorMode = 0;
    move = true;
  } else {
    const TControlRS* settings = player.control.controlSettings;
    const float threshold = settings ? settings->followFormation.moveSyncThreshold : 0.5f;
    // Distances are compared squared, which saves the roots: the fallback of 0.5 gives a limit of
    // 0.25.
    const float limit = threshold * threshold;
    float lateral = 0.0f, forward = 0.0f;
    ToAnchorFrame(player, target, &lateral, &forward);
    bool away = lateral * lateral + forward * forward >= limit;
    // One slot nearer than the threshold is enough to keep the anchor settled, so a leader walking
    // about inside its own formation does not drag the minions along.
    for (const TFormationSlot& slot : player.followFormation.slots) {
      if (!away) break;
      const float a = lateral - slot.lateral, b = forward - slot.forward;
      away = a * a + b * b >= limit;
    }
    if (away) {
      player.formationDirty = 1;
      player.anchorMode = 1;
      move = true;
    } else if (player.followFormation.memberCount == 0) {
      // With nobody in the formation the settled anchor may turn freely to the control's reference
      // direction. The vector's y is the ground's z, hence its place in the third component.
      const TEVector2 reference = player.control.GetReferenceDirection();
      SetAnchorDirection(player, {reference.x, 0.0f, reference.y});
    }
  }
  // The speed rises by at most 1.5 m/s per second but drops at once: at 0 with a leader at 6, a
  // step of 0.1 s gives 0.15. It is kept up before the return below, so it is current when
  // following begins.
  if (player.anchorSpeed < targetSpeed)
    player.anchorSpeed = std::min(targetSpeed, player.anchorSpeed + kAnchorSpeedRise * dt);
  else
    player.anchorSpeed = targetSpeed;
  if (!move) return;
  const float dx = target.x - player.anchorPosition.x, dz = target.z - player.anchorPosition.z;
  // The old lead shrinks by the leader's distance from the old anchor and by the cosine of its
  // turn, then is held to at least 0.3 of the speed. A lead of 1.2 with the anchor 0.8 away leaves
  // 0.4 when walking straight; at 4 m/s the minimum lifts it back to 1.2. A turn of a quarter or
  // more leaves only the minimum.
  float lead = std::max(0.0f, player.anchorLead - std::sqrt(dx * dx + dz * dz));
  // This needs the direction of the previous move, so it has to be read before anchorDirection is
  // overwritten below.
  const float turn = player.anchorDirection.x * facing.x + player.anchorDirection.y * facing.y;
  lead = std::max(0.0f, lead * turn);
  lead = std::max(lead, kAnchorLeadOfSpeed * player.anchorSpeed);
  if (!std::isfinite(lead)) lead = 0.0f;
  player.anchorLead = lead;
  player.anchorPosition = {target.x + facing.x * lead, target.y, target.z + facing.y * lead};
  player.anchorDirection = facing;
  // The node is the leader's own, while the position lies ahead of it by the lead.
  player.anchorNode = leader->GetNode();
}

// Built on the player's leader, not on the acting character that the anchor prefers, so the two
// can follow different characters. The outputs are left untouched when it returns false.
bool GetFollowCircle(TPlayerE& player, TEVector3* centre, float* radius) {
  TCharacterE* leader = player.GetLeader();
  if (!leader || !centre || !radius) return false;
  const TKZTransform& at = leader->GetWorldTransform();
  const TEVector2 facing = FacingOf(at.rotation);
  float x = 0.0f, z = 0.0f, r = 0.0f;
  player.followFormation.GetBounds(TFormationFrame{at.position.x, at.position.z, facing.x, facing.y}, &x, &z, &r);
  *centre = {x, at.position.y, z};
  *radius = r + kFollowCircleExtra;
  return true;
}

bool IsInFollowCircle(TPlayerE& player, const TEVector3& point) {
  TEVector3 centre;
  float radius = 0.0f;
  if (!GetFollowCircle(player, &centre, &radius)) return false;
  const float dx = point.x - centre.x, dy = point.y - centre.y, dz = point.z - centre.z;
  // The height counts, so this is a test against a sphere: a point 3 m above the centre is outside
  // a radius of 2. A point exactly on the edge is outside too.
  return dx * dx + dy * dy + dz * dz < radius * radius;
}

void ApplyCameraProfile(TPlayerE& player, float seconds) {
  // The steered machine's profile first, then an override with sources,
  // then the script's.
  int32_t effective = player.overrideCameraProfile >= 0 && player.cameraProfileOverrideSources > 0
                          ? player.overrideCameraProfile
                          : player.selectedCameraProfile;
  // A machine with a negative profile has no say, and the choice made above stands.
  if (player.control.controlMode == TPlayerControl::kModeMachine && player.control.machineCameraProfile >= 0)
    effective = player.control.machineCameraProfile;
  // Comparing with the profile last sent makes repeated calls cheap; a call that differs only in
  // its seconds sends nothing.
  if (effective == player.appliedCameraProfile) return;
  player.appliedCameraProfile = effective;
  if (effective < 0) {
    player.SendImageCommand(kCameraProfileResetMessage, &seconds, 4);
    return;
  }
  // The record is the index in bytes 0 to 3 and the seconds in bytes 4 to 7, copied bytewise so
  // that the layout does not depend on a struct.
  uint8_t record[8];
  std::memcpy(record, &effective, 4);
  std::memcpy(record + 4, &seconds, 4);
  player.SendImageCommand(kCameraProfileMessage, record, sizeof record);
}

void SetBottomGauge(TPlayerE& player, float gauge, int32_t value) {
  // An infinite gauge also becomes 0, not 1, because the finite test comes before the clamp. The
  // value is stored as given.
  player.bottomGauge = std::isfinite(gauge) ? std::clamp(gauge, 0.0f, 1.0f) : 0.0f;
  player.bottomGaugeValue = value;
}

void ResetRecentAttackers(TPlayerE& player) {
  player.recentAttackers.clear();
  player.attackerRecordingPause = kAttackerRecordingPause;
}

void RestoreAvatarLeader(TPlayerE& player) {
  for (int32_t i = 0; i < player.GetMemberCount(); ++i) {
    TCharacterE* member = player.GetMember(i);
    if (member && member->IsKindOf(TAvatarE::kClassId)) {
      player.SetLeader(member);
      return;
    }
  }
}

void UnparkMembers(TPlayerE& player) {
  for (int32_t i = 0; i < player.parkedMembers.GetCount(); ++i) {
    // Parked members are appended, so they come back behind those who stayed and not at their
    // former places. Items that are not characters are dropped with the parked list.
    TEObject* item = player.parkedMembers.GetItem(i);
    if (item && item->IsKindOf(TCharacterE::kClassId)) player.members.members.Add(item);
  }
  player.parkedMembers.SetCount(0);
  player.alternativeMaximum = 0;
}

namespace {

// The machine the control steers, or null.
TKZLocalEntity* SteeredMachine(const TPlayerE& player) {
  if (player.control.controlMode != TPlayerControl::kModeMachine) return nullptr;
  TEObject* machine = player.control.machine.Get();
  return machine && machine->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(machine) : nullptr;
}

// The rotation applied to (0, 0, -1), on the ground, normalised ((0, 0)
// when it points straight up or down).
TEVector2 MachineForward(const TEQuaternion& q) {
  const TEVector3 axis = QuaternionAxisZ(q);
  const float length = std::sqrt(axis.x * axis.x + axis.z * axis.z);
  if (!(length > 1e-6f)) return {0.0f, 0.0f};
  return {-axis.x / length, -axis.z / length};
}

}  // namespace

bool GetLeaderPose(const TPlayerE& player, TEVector3* position, TEVector2* facing, TKZTransform* transform) {
  TCharacterE* leader = player.control.GetActingCharacter();
  TKZTransform at{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  TEVector2 forward = {0.0f, 0.0f};
  // The machine counts only while there is an acting character; without one the defaults above are
  // written and the result is false.
  if (TKZLocalEntity* machine = leader ? SteeredMachine(player) : nullptr) {
    at = machine->GetWorldTransform();
    forward = MachineForward(at.rotation);
  } else if (leader) {
    at = leader->GetWorldTransform();
    const TEVector3 axis = QuaternionAxisZ(at.rotation);
    // A character faces along its positive z axis, a machine along its negative one. This vector
    // is not normalised, so it is shorter than 1 for a tilted character.
    forward = {axis.x, axis.z};
  }
  if (position) *position = at.position;
  if (facing) *facing = forward;
  if (transform) *transform = at;
  return leader != nullptr;
}

int32_t GetMachinePose(const TPlayerE& player, TEVector3* position, TEVector2* facing) {
  TKZLocalEntity* machine = SteeredMachine(player);
  if (!machine) return -1;
  const TKZTransform& at = machine->GetWorldTransform();
  TCharacterE* steering = player.control.GetActingCharacter();
  if (position) {
    *position = at.position;
    // Without a steering character the machine's own height stays.
    if (steering) position->y = steering->GetWorldTransform().position.y;
  }
  if (facing) *facing = MachineForward(at.rotation);
  return 0;
}

int32_t ParkMembersOutsideTask(TPlayerE& player, TPlayerTask* task) {
  auto holds = [task](const TEObject* member) {
    // Without a task this holds nobody, so all members are parked.
    for (int32_t i = 0; task && i < task->GetMinionCount(); ++i)
      if (task->GetMinion(i) == member) return true;
    return false;
  };
  TEObjectList& members = player.members.members;
  for (int32_t i = 0; i < members.GetCount();) {
    // The local reference keeps the member alive between its removal from one list and its entry
    // in the other. The index stays put after a removal because the next member has moved into its
    // place.
    TERef member(members.GetItem(i));
    if (!member.Get() || holds(member.Get())) {
      ++i;
      continue;
    }
    members.RemoveAt(i);
    player.parkedMembers.Add(member.Get());
  }
  // A task with 5 minions gives 4.
  player.alternativeMaximum = task ? task->GetMinionCount() - 1 : -1;
  return player.alternativeMaximum;
}

void SetRenderProfileParameters(TPlayerE& player, const float values[4]) {
  for (int32_t i = 0; i < 4; ++i) player.renderProfileParameters[i] = values[i];
}

namespace {

TRERenderProfileList* RenderProfilesOf(TPlayerE& player) {
  TKZWorld* world = player.GetEntityWorld();
  TKZMap* map = world ? world->GetMap() : nullptr;
  return map ? &map->GetRenderProfiles() : nullptr;
}

}  // namespace

int32_t SelectRenderProfile(TPlayerE& player, const char* alias) {
  TRERenderProfileList* profiles = RenderProfilesOf(player);
  const int32_t index = profiles && alias ? profiles->FindProfile(alias) : -1;
  // An unknown alias leaves the kept profile as it is and sends nothing.
  if (index < 0) return -1;
  player.renderProfile = index;
  player.SendImageCommand(kRenderProfileMessage, &index, static_cast<int32_t>(sizeof index));
  return index;
}

const char* GetCurrentRenderProfileName(TPlayerE& player) {
  TRERenderProfileList* profiles = RenderProfilesOf(player);
  TRERenderProfile* profile = profiles ? profiles->GetProfile(player.renderProfile) : nullptr;
  return profile && profile->name.GetCharacters() ? profile->name.GetCharacters() : "";
}

void PassTowerLock(TPlayerE& player) { TPlayerTower::WriteSection section(player.tower); }

void UpdateTowerCounterB(TPlayerE& player, int32_t colourIndex, int32_t amount) {
  if (colourIndex < 0 || colourIndex > 3) return;
  TPlayerTower::WriteSection section(player.tower);
  // Reached only after the write section is entered, so the read and the raised value belong to
  // one locked step.
  int32_t& counter = player.tower.tower.statistics.savedCounters41[colourIndex];
  counter = SaturatedAdd(counter, amount);
}

TPlayerE* FindEntryByOwnerId(const TEObjectList& players, int32_t index) {
  TPlayerE* found = nullptr;
  for (int32_t i = 0; i < players.GetCount(); ++i) {
    TEObject* item = players.GetItem(i);
    if (item && item->IsKindOf(TPlayerE::kClassId) && static_cast<TPlayerE*>(item)->GetStoredPlayerIndex() == index)
      found = static_cast<TPlayerE*>(item);
  }
  return found;
}

TPlayerE* FindNearestPlayer(const TEVector3& point, const TEObjectList& players, float* distance) {
  TPlayerE* best = nullptr;
  float bestSquared = 0.0f;
  for (int32_t i = 0; i < players.GetCount(); ++i) {
    TEObject* item = players.GetItem(i);
    if (!item || !item->IsKindOf(TPlayerE::kClassId)) continue;
    auto* player = static_cast<TPlayerE*>(item);
    TCharacterE* leader = player->GetLeader();
    if (!leader) {
      // A player without a leader has no position to compare; it is chosen only when alone in the
      // list, and the distance is then 0.
      if (players.GetCount() == 1) best = player;
      continue;
    }
    const TEVector3 p = leader->GetWorldTransform().position;
    const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    // The first player with a leader is taken whatever its distance. The strict comparison keeps
    // the earlier one when two are equally near.
    if (!best || squared < bestSquared) {
      best = player;
      bestSquared = squared;
    }
  }
  if (distance) *distance = std::sqrt(bestSquared);
  return best;
}

}  // namespace player_services
