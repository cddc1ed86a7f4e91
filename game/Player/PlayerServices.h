// Services of the player entity beside its tick: the follow formation's
// anchor, which trails the leader and is updated every tick, the follow
// circle minions test themselves against, the bottom gauge, the parked
// members and lookups over lists of players.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Grid/KZNodeManager.h"

class TEObjectList;
class TKZEntity;
class TPlayerE;
class TPlayerTask;

namespace player_services {

constexpr float kAnchorSpeedRise = 1.5f;  // m/s per second
constexpr float kAnchorLeadOfSpeed = 0.3f;
constexpr float kFollowCircleExtra = 0.5f;
constexpr int64_t kAttackerRecordingPause = 5000000;

// The anchor follows the leader (the control's acting character, else its
// avatar): it settles when the leader stops and follows again once the
// leader is "Move Sync Threshold Distance" away from the anchor and every
// slot. dt in seconds.
void UpdateFormationAnchor(TPlayerE& player, float dt);
// The anchor direction: the vector's x and z normalised, (0, 0) for zero.
void SetAnchorDirection(TPlayerE& player, const TEVector3& direction);
// The follow formation's bounding circle around the leader (its height),
// 0.5 m wider; false without a leader.
bool GetFollowCircle(TPlayerE& player, TEVector3* centre, float* radius);
bool IsInFollowCircle(TPlayerE& player, const TEVector3& point);
// The effective camera profile (the override while it has sources, else
// the selected one) sent to the image as 0x206F {profile index, seconds}
// or, for none, 0x2070 {seconds}; nothing when it is the one last sent.
constexpr int32_t kCameraProfileMessage = 0x206F;
constexpr int32_t kCameraProfileResetMessage = 0x2070;
void ApplyCameraProfile(TPlayerE& player, float seconds);
// The gauge clamped to [0, 1] (no number: 0) and its value.
void SetBottomGauge(TPlayerE& player, float gauge, int32_t value);
// The recent attackers forgotten, none recorded for the next 5 s.
void ResetRecentAttackers(TPlayerE& player);
// The first avatar among the members leads; nothing without one.
void RestoreAvatarLeader(TPlayerE& player);
// Every parked member joins the members again; the alternative maximum 0.
void UnparkMembers(TPlayerE& player);
// The pose the view and the camera follow (each output may be null): the
// control's acting character's position, facing (its forward on the
// ground) and transform; while the control steers a machine, the machine's
// position, its forward (its rotation applied to (0, 0, -1), normalised)
// and transform. False, with zeros and an identity rotation, without a
// character.
bool GetLeaderPose(const TPlayerE& player, TEVector3* position, TEVector2* facing, TKZTransform* transform);
// While a machine is steered: 0 with its position at the steered
// character's height and its forward; else -1.
int32_t GetMachinePose(const TPlayerE& player, TEVector3* position, TEVector2* facing);
// Parks every member the task does not hold (member order kept); the
// alternative maximum becomes the task's slots minus one, -1 without a
// task. Returns the alternative maximum.
int32_t ParkMembersOutsideTask(TPlayerE& player, TPlayerTask* task);
// The four values kept for the player's viewport (the renderer keeps no
// per-viewport entries, so they stop here).
void SetRenderProfileParameters(TPlayerE& player, const float values[4]);
// The index of the named profile in the world's map's render-profile list,
// kept and posted to the image as 0x2071; -1 (nothing changes) when no
// profile has the alias or there is no map.
int32_t SelectRenderProfile(TPlayerE& player, const char* alias);
// The kept profile's name, "" without one.
const char* GetCurrentRenderProfileName(TPlayerE& player);
constexpr int32_t kRenderProfileMessage = 0x2071;
// Enters the tower's write section and leaves it at once: returns only
// when no reader holds the tower.
void PassTowerLock(TPlayerE& player);
// One of the tower's per-colour member-event counters (colour index 0-3,
// others change nothing) raised by the amount, saturating, under the lock.
void UpdateTowerCounterB(TPlayerE& player, int32_t colourIndex, int32_t amount);
// The last player of the list whose stored index is the index; null.
TPlayerE* FindEntryByOwnerId(const TEObjectList& players, int32_t index);
// The player whose leader is nearest the point (one player: that one), with
// the distance; null for none.
TPlayerE* FindNearestPlayer(const TEVector3& point, const TEObjectList& players, float* distance);

}  // namespace player_services
