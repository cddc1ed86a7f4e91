/*
 * Makes a character idle for a while when no player's character is near. UpdatePriority runs the
 * distance check on checkTimer and keeps farFromPlayers current, which both IsApplicable and
 * Update read. The one field timer has two uses: the gap still to wait while not running, and the
 * time left while running. Start loads it with the duration and Stop arms a new gap, so the two
 * uses never overlap.
 */
#include "game/Behaviors/Core/SuspendBehavior.h"

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Characters/Core/Character.h"

namespace {

// Not a number fails the comparison and also becomes 0.
float AtLeastZero(float value) { return value > 0.0f ? value : 0.0f; }
// Stored seconds as they time things: not a number counts as 0.
float Seconds(float value) { return value == value ? value : 0.0f; }

}  // namespace

// Dividing down in double keeps large microsecond counts accurate until the final narrowing;
// 16,000 gives 0.016.
float SuspendSeconds(int64_t elapsed) { return static_cast<float>(static_cast<double>(elapsed) * 1e-6); }

// ---------------------------------------------------------------------------
// The resource.

void TSuspendBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(distanceFromPlayer, 40.0f, 50);
  stream->SerializeFloatDefault(distanceCheckTime, 1.0f, 51);
  stream->SerializeFloatDefault(timeBetweenSuspends, 5.0f, 52);
  stream->SerializeFloatDefault(suspendDuration, 5.0f, 53);
}

void TSuspendBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Distance From Player", "Distance we must be from the player before we can activate",
               &distanceFromPlayer);
  answer.Float("Distance Check Time", "Delay in seconds between checks for distance from player",
               &distanceCheckTime);
  answer.Float("Time Between Suspends", "Time to wait between activating", &timeBetweenSuspends);
  answer.Float("Suspend Duration", "Time to remain active for", &suspendDuration);
  // A write to one property clamps all four; reading a property changes nothing.
  if (answer.IsSet()) {
    distanceFromPlayer = AtLeastZero(distanceFromPlayer);
    distanceCheckTime = AtLeastZero(distanceCheckTime);
    timeBetweenSuspends = AtLeastZero(timeBetweenSuspends);
    suspendDuration = AtLeastZero(suspendDuration);
  }
}

void TSuspendBR::CreateBehavior(TERef& out) { TECreateObject<TSuspendBE>(out); }

// ---------------------------------------------------------------------------
// The behaviour.

const TSuspendBR* TSuspendBE::Own() const {
  return resource && resource->IsKindOf(TSuspendBR::kClassId) ? static_cast<const TSuspendBR*>(resource) : nullptr;
}

void TSuspendBE::Reset(TCharacterE* owner) {
  TCBehavior::Reset(owner);
  const TSuspendBR* own = Own();
  // The random first delay makes characters that are reset together check at different moments.
  checkTimer = RandomRangeFloat(0.0f, own ? Seconds(own->distanceCheckTime) : 0.0f);
  ArmGap();
}

void TSuspendBE::ArmGap() {
  const TSuspendBR* own = Own();
  const float gap = own ? Seconds(own->timeBetweenSuspends) : 0.0f;
  // A setting of 5 seconds gives a gap between 3.5 and 6.5 seconds.
  timer = RandomRangeFloat(gap * 0.7f, gap * 1.3f);
}

void TSuspendBE::CheckDistance() {
  // Far is the starting answer, so it also stands when the player services are not set or there
  // are no players.
  farFromPlayers = 1;
  const TSuspendBR* own = Own();
  const TBehaviorPlayerCharacters& players = GetBehaviorPlayerCharacters();
  if (!character || !own || !players.playerCount || !players.playerCharacter) return;
  TKZWorld* world = character->GetEntityWorld();
  const TEVector3& here = character->worldTransform.position;
  // Squared distances are compared to save the root: 40 metres becomes 1600. A distance of 0 makes
  // every player count as far.
  const float reach = own->distanceFromPlayer * own->distanceFromPlayer;
  const int32_t count = players.playerCount(world);
  for (int32_t i = 0; i < count; ++i) {
    const TCharacterE* near = players.playerCharacter(world, i);
    if (!near) continue;
    const TEVector3& at = near->worldTransform.position;
    const float dx = at.x - here.x, dy = at.y - here.y, dz = at.z - here.z;
    if (dx * dx + dy * dy + dz * dz < reach) {
      farFromPlayers = 0;
      return;
    }
  }
}

void TSuspendBE::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  const float seconds = SuspendSeconds(elapsed);
  const uint8_t wasFar = farFromPlayers;
  checkTimer -= seconds;
  if (checkTimer < 0.0f) {
    const TSuspendBR* own = Own();
    // Adding the interval instead of assigning it keeps the overshoot: at -0.006 with a 1 second
    // interval the next check is due in 0.994 seconds. An interval of 0 checks on every update
    // with time elapsed.
    checkTimer += own ? Seconds(own->distanceCheckTime) : 0.0f;
    CheckDistance();
  }
  // While running, timer is the remaining duration and Update counts it down; going on here would
  // subtract the time twice.
  if (flags & kFlagRunning) return;
  if (farFromPlayers)
    timer -= seconds;
  else if (wasFar)
    ArmGap();
}

int32_t TSuspendBE::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  const TSuspendBR* own = Own();
  timer = own ? Seconds(own->suspendDuration) : 0.0f;
  if (character) {
    if (!character->IsMovementIdle()) character->ResetMovementToIdle();
    character->QueueInterruptAction();
  }
  return 0;
}

void TSuspendBE::Update(int64_t now, int64_t elapsed) {
  (void)now;
  timer -= SuspendSeconds(elapsed);
  // The far flag is only as fresh as the last distance check, so a player's approach may end the
  // suspend up to one interval late.
  if (!farFromPlayers || timer < 0.0f) RequestStop(nullptr);
}

void TSuspendBE::RequestStop(TCBehavior* next) {
  (void)next;
  flags |= kFlagFinished;
}

void TSuspendBE::Stop() {
  TCBehavior::Stop();
  ArmGap();
}
