// The look-at deformation's target choice: individual settings, scores,
// offers, re-evaluation, the group quota, the search and the pointing.
#include "game/Characters/Animation/LookAtTargets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Objects/Objects.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZAnnouncement.h"

namespace {

// ScorePerception compares the avatar and minion numbers for equality, but tests the item number
// with IsKindOf.
constexpr uint32_t kAvatarClass = 0x46401a;
constexpr uint32_t kMinionClass = 0x464026;
constexpr uint32_t kItemClass = 0x462000;
// The configuration's modifiers.
enum : int32_t { kVorthane, kMinion, kNpc, kUsable, kTreasure, kHazard, kFriendly, kHostile, kCustom };

// Shared by all look-at deformations. Its functions are optional, so each use tests the pointer
// before calling it.
TLookAtServices gServicesLookAtTargets;

float LookAtTargetsDot(const TEVector3& v, const float* row) { return v.x * row[0] + v.y * row[1] + v.z * row[2]; }

// The scaling is done in double, so a long time loses precision only in the final step to float.
float Seconds(int64_t microseconds) { return static_cast<float>(static_cast<double>(microseconds) * 0.000001); }

}  // namespace

void SetLookAtServices(const TLookAtServices& services) { gServicesLookAtTargets = services; }
VT_HOOK("SetLookAtServices", IsSetRecord(gServicesLookAtTargets))

float ApplyLookAtModifier(float score, float modifier) {
  // A positive modifier closes that fraction of the gap to 1, a negative one removes that fraction
  // of the score. From 0.4, a modifier of 0.5 gives 0.4 + 0.6 * 0.5 = 0.7 and -0.25 gives 0.4 *
  // 0.75 = 0.3. Scores from 0 to 1 stay there for modifiers from -1 to 1.
  return modifier >= 0.0f ? score + (1.0f - score) * modifier : score * (1.0f + modifier);
}

int64_t SaturatedMicroseconds(double seconds) {
  const double us = seconds * 1000000.0;
  // Casting a double outside the int64_t range is undefined, so the limits sit just inside it.
  // NaN, as from 0 divided by 0, also becomes the maximum, which Reevaluate treats as a wait
  // without end.
  if (std::isnan(us) || us >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (us <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(us);
}

// ---- The perceptor --------------------------------------------------------------------

void TLookAtPerceptor::Perceive(TPerception* perception) {
  // The back pointer is null once ReleasePerceptor has run, so a late call from the manager is
  // dropped here.
  if (deformation) deformation->Offer(perception);
}

void TLookAtPerceptor::PerceptionWithdrawn(TPerception* perception) {
  if (deformation) deformation->OnPerceptionRemoved(perception);
}

void TLookAtPerceptor::GetListenerPosition(TEVector3* out) {
  if (!out) return;
  if (deformation)
    deformation->GetEyePosition(out);
  else
    *out = {0.0f, 0.0f, 0.0f};
}

// ---- Settings and lifecycle -----------------------------------------------------------

TLookAtDeformation::~TLookAtDeformation() { ReleasePerceptor(); }

TLookAtConfiguration* TLookAtDeformation::GetLookAtConfiguration() const {
  return configuration && configuration->IsKindOf(TLookAtConfiguration::kClassId)
             ? static_cast<TLookAtConfiguration*>(configuration)
             : nullptr;
}

// Gives this character its own variant of the shared settings. A null configuration leaves the
// earlier individual values in place.
void TLookAtDeformation::SetConfiguration(TLookAtConfiguration* lookAt) {
  configuration = lookAt;
  if (!lookAt) return;
  // The order must match the setting indices used with individual, since the loop copies by
  // position.
  const float values[kSettingCount] = {lookAt->reaction,  lookAt->cool,      lookAt->attention,
                                       lookAt->concentration, lookAt->memory, lookAt->awareness,
                                       lookAt->inconsistency};
  for (int32_t i = 0; i < kSettingCount; ++i) {
    // Each setting draws its own number. With a variation of 3, a draw of 1 gives m = 2 and three
    // times the value, a draw of 0 gives m = -2 and a third, and 0.5 leaves it unchanged. Dividing
    // for negative m makes the spread symmetric as a ratio and keeps the sign.
    const float m = (lookAt->variation - 1.0f) * (2.0f * RandomUnit() - 1.0f);
    individual[i] = m < 0.0f ? values[i] / (1.0f - m) : values[i] * (1.0f + m);
  }
}

// Does nothing when no perceptor is held, so Deactivate followed by the destructor is fine. The
// back pointer is cleared before the manager is told, so nothing called during the removal can
// reach this deformation; the reference goes last because held is used until then.
void TLookAtDeformation::ReleasePerceptor() {
  auto* held = perceptor.As<TLookAtPerceptor>();
  if (!held) return;
  held->deformation = nullptr;
  if (held->manager) held->manager->RemovePerceptor(held);
  held->manager = nullptr;
  perceptor = nullptr;
}

void TLookAtDeformation::Activate(TCharacterE* newCharacter) {
  ActivateWith(newCharacter,
               newCharacter ? TPerceptionManager::ForWorld(newCharacter->GetEntityWorld()) : nullptr);
}

// A null character or manager leaves the deformation without a perceptor. The first decision comes
// after a random part of the period, so characters activated together do not all decide in the
// same update.
void TLookAtDeformation::ActivateWith(TCharacterE* newCharacter, TPerceptionManager* perceptionManager) {
  TDeformation::Activate(newCharacter);
  if (GetCharacter() && perceptionManager) {
    // Without this, a second activation would leave the old perceptor registered and pointing
    // here.
    ReleasePerceptor();
    perceptor.Adopt(new TLookAtPerceptor);
    auto* own = perceptor.As<TLookAtPerceptor>();
    // Both links are set before AddPerceptor, so a perception reported during registration already
    // finds its deformation.
    own->deformation = this;
    own->manager = perceptionManager;
    perceptionManager->AddPerceptor(own);
  }
  // A period from the configuration below 0 counts as none.
  decisionCountdown = std::max<int64_t>(0, MicrosecondsFromSeconds(RandomUnit() * decisionPeriod));
}

// The perceptor goes first, so no offer can set a new target while the state is being cleared.
void TLookAtDeformation::Deactivate() {
  ReleasePerceptor();
  memory.clear();
  lookTarget = nullptr;
  TDeformation::Deactivate();
}

void TLookAtDeformation::Update(const TCMixerUpdate& update, int64_t elapsed) {
  // The time is set before Reevaluate because the memory entries are stamped and aged with it.
  currentTime = update.time;
  if (active) {
    // Choosing comes before Point, so a new target is aimed at in the same update, and before the
    // base class update, which then works with the new aim.
    Reevaluate(elapsed);
    timeOnTarget += elapsed;
    Point();
  }
  TDeformation::Update(update, elapsed);
}

// ---- Scores and choice ----------------------------------------------------------------

bool TLookAtDeformation::InView(TPerception* perception) {
  if (!perception) return false;
  TEVector3 eye;
  GetEyePosition(&eye);
  const TEVector3 v = {perception->position.x - eye.x, perception->position.y - eye.y,
                       perception->position.z - eye.z};
  // A perception exactly at the eye has no direction, so it counts as out of view.
  if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return false;
  TEMatrix4x4 world;
  GetWorldMatrix(&world);
  // The products with the rows of the world matrix turn the offset into the character's own axes,
  // in which the bone limits are given.
  const TEVector3 local = {LookAtTargetsDot(v, world.m[0]), LookAtTargetsDot(v, world.m[1]), LookAtTargetsDot(v, world.m[2])};
  float pitch = 0.0f, yaw = 0.0f;
  DeformationAngles(local, &pitch, &yaw);
  float minYaw = 0.0f, maxYaw = 0.0f, minPitch = 0.0f, maxPitch = 0.0f;
  if (constraints) {
    // The limits of all bones are added up because they share the turn. Two bones of -0.5 to 0.5
    // yaw reach -1 to 1; with a field of view of 0.3, a yaw of 1.2 is in view and 1.4 is not.
    // Without constraints the field of view alone decides.
    for (int32_t i = 0; i < constraints->boneConstraints.GetCount(); ++i) {
      TEObject* item = constraints->boneConstraints.GetItem(i);
      if (!item || !item->IsKindOf(TBoneConstraints::kClassId)) continue;
      const auto* bone = static_cast<const TBoneConstraints*>(item);
      minYaw += bone->minYaw;
      maxYaw += bone->maxYaw;
      minPitch += bone->minPitch;
      maxPitch += bone->maxPitch;
    }
  }
  const TLookAtConfiguration* lookAt = GetLookAtConfiguration();
  const float f = lookAt ? lookAt->fieldOfView : 0.0f;
  return yaw >= minYaw - f && yaw <= maxYaw + f && pitch >= minPitch - f && pitch <= maxPitch + f;
}

// Starts from the perception's intensity, applies the modifiers for source, relation and kind,
// adds random misjudgement and ends with distance. Results of 0 or less mean no interest. As the
// misjudgement is drawn per call, the same perception can score differently each time.
float TLookAtDeformation::ScorePerception(TPerception* perception) {
  TCharacterE* self = GetCharacter();
  const TLookAtConfiguration* lookAt = GetLookAtConfiguration();
  if (!perception || !lookAt) return 0.0f;
  TKZEntity* entity = perception->GetSourceEntity();
  if (entity && entity == self) return 0.0f;
  float s = 0.0f;
  perception->GetIntensity(&s);
  if (s <= 0.0f) return s;
  const float* mod = lookAt->modifiers;
  if (entity) {
    const uint32_t id = entity->GetClassId();
    if (id == kAvatarClass || id == kMinionClass || id == TCharacterE::kClassId) {
      s = ApplyLookAtModifier(s, mod[id == kAvatarClass ? kVorthane : id == kMinionClass ? kMinion : kNpc]);
      const uint8_t relation = self ? self->GetHostility(entity) : 0;
      if (relation == 1) s = ApplyLookAtModifier(s, mod[kFriendly]);
      if (relation == 2) s = ApplyLookAtModifier(s, mod[kHostile]);
    } else if (entity->IsKindOf(kItemClass)) {
      s = ApplyLookAtModifier(s, mod[kTreasure]);
    } else if (entity->IsKindOf(TObjectE::kClassId)) {
      // Hazard and usable are tested separately, so one object can receive both modifiers.
      if (entity->IsKindOf(TCustomOE::kClassId) && gServicesLookAtTargets.carriesDamageDealer &&
          gServicesLookAtTargets.carriesDamageDealer(entity))
        s = ApplyLookAtModifier(s, mod[kHazard]);
      if (self && self->interactionManager.FindPartner(entity) >= 0) s = ApplyLookAtModifier(s, mod[kUsable]);
    }
  }
  if (perception->IsKindOf(TCustomPerception::kClassId)) s = ApplyLookAtModifier(s, mod[kCustom]);
  if (s <= 0.0f) return s;
  // An inconsistency of 0.2 shifts a score of 0.5 to somewhere between 0.4 and 0.6.
  s = ApplyLookAtModifier(s, (2.0f * RandomUnit() - 1.0f) * individual[kInconsistency]);

  TEVector3 eye;
  GetEyePosition(&eye);
  const float dx = perception->position.x - eye.x, dy = perception->position.y - eye.y,
              dz = perception->position.z - eye.z;
  const float d2 = dx * dx + dy * dy + dz * dz;
  const float range = perception->radius;
  // A negative range never lets the distance matter.
  if (range < 0.0f) return s;
  if (d2 >= range * range) return 0.0f;
  const float d = std::sqrt(d2);
  const float awareness = individual[kAwareness];
  // The score falls linearly from full at the awareness distance to 0 at the range. With awareness
  // 4 and range 10, a distance of 7 halves it. The divisor is positive, because d is below the
  // range and above awareness here.
  if (d > awareness) s *= 1.0f - (d - awareness) / (range - awareness);
  return s;
}

// The bar a newcomer must pass. With a current score of 0.6 and an attention of 0.1 it is 0.64.
// Without a target, the cool setting takes the place of the score and is raised in the same way.
float TLookAtDeformation::GetThreshold() const {
  const float base = lookTarget ? lookScore : individual[kCool];
  return ApplyLookAtModifier(base, individual[kAttention]);
}

void TLookAtDeformation::Offer(TPerception* perception) {
  const float s = ScorePerception(perception);
  // An offer takes effect at once, without waiting for the next decision or consulting memory and
  // group quota. The view test comes last, so it runs only for scores that would win.
  if (s > 0.0f && s > GetThreshold() && InView(perception)) ChooseTarget(perception, s);
}

void TLookAtDeformation::ChooseTarget(TPerception* target, float score) {
  followingForced = 0;
  // Choosing the current target again must not restart its time, score or search countdown. This
  // also holds for null when there is no target.
  if (target == lookTarget.Get()) return;
  if (TPerception* previous = GetLookTarget(); previous && individual[kMemory] > 0.0f) {
    Remembered entry;
    entry.perception = previous;
    entry.time = currentTime;
    memory.push_back(std::move(entry));
  }
  lookTarget = target;
  lookScore = target ? score : 0.0f;
  // A Concentration of 0 gives no finite time: the search waits while the
  // target holds.
  searchCountdown = target ? SaturatedMicroseconds(static_cast<double>(score - individual[kCool]) /
                                                   static_cast<double>(individual[kConcentration]))
                           : 3000000;
  timeOnTarget = 0;
}

void TLookAtDeformation::OnPerceptionRemoved(TPerception* perception) {
  if (perception && perception == lookTarget.Get()) {
    // The target is cleared directly, not through ChooseTarget, so the withdrawn perception is not
    // put into memory.
    lookTarget = nullptr;
    lookScore = 0.0f;
    SearchTarget();
  }
  // The index stays put after an erase because the next entry has moved into its slot.
  for (size_t i = 0; i < memory.size();) {
    if (memory[i].perception.Get() == perception)
      memory.erase(memory.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

void TLookAtDeformation::Reevaluate(int64_t elapsed) {
  decisionCountdown -= elapsed;
  // The maximum stands for never, so it is not counted down.
  searchCountdown = searchCountdown == std::numeric_limits<int64_t>::max() ? searchCountdown
                                                                           : searchCountdown - elapsed;
  if (decisionCountdown > 0) return;
  const int64_t period = MicrosecondsFromSeconds(decisionPeriod);
  // Keeps the rhythm and skips missed decisions. With a period of 100, a countdown of -250 leaves
  // a remainder of -50 and becomes 50. A period of 0 or less makes every update decide.
  decisionCountdown = period > 0 ? decisionCountdown % period + period : 0;
  if (TPerception* target = GetLookTarget()) {
    const float s = ScorePerception(target);
    const bool seen = s > 0.0f && InView(target);
    // The decay applies to a fresh score, not to the last decayed one, so it does not compound.
    // After 2 seconds at a concentration of 0.1, a score of 0.8 counts as 0.64.
    const float decayed = ApplyLookAtModifier(s, -(Seconds(timeOnTarget) * individual[kConcentration]));
    if (!seen || decayed < individual[kCool])
      ChooseTarget(nullptr, 0.0f);
    else
      lookScore = decayed;
  }
  if (searchCountdown < 0 && GroupQuotaAllows()) SearchTarget();
}

TLookAtDeformation* TLookAtDeformation::FindOn(TCharacterE* character) {
  if (!character) return nullptr;
  const TEObjectList& list = character->mixer.deformations;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    if (item && item->IsKindOf(kClassId)) return static_cast<TLookAtDeformation*>(item);
  }
  return nullptr;
}

bool TLookAtDeformation::GroupQuotaAllows() {
  TCharacterE* self = GetCharacter();
  // A character without a group, or with this state flag set, is not limited.
  if (!self || (self->stateFlags & 0x80u)) return true;
  auto* group = self->group.As<TGroupE>();
  if (!group) return true;
  const TKZEntityList& members = group->members.members;
  const TLookAtConfiguration* lookAt = GetLookAtConfiguration();
  const double exponent = 1.0 / (1.0 + (lookAt ? lookAt->groupQuota : 1.0f));
  // Ten members with a group quota of 1 give the square root 3.16, rounded to 3, so the search is
  // refused once three others have a target. The character itself is not counted.
  const int64_t quota = std::llround(std::pow(static_cast<double>(members.GetCount()), exponent));
  if (quota <= 0) return false;
  int64_t used = 0;
  for (int32_t i = 0; i < members.GetCount(); ++i) {
    TKZEntity* member = members.GetEntity(i);
    if (!member || member == self || !member->IsCharacter()) continue;
    TLookAtDeformation* other = FindOn(static_cast<TCharacterE*>(member));
    if (other && other->lookTarget && ++used >= quota) return false;
  }
  return true;
}

bool TLookAtDeformation::IsRemembered(const TPerception* perception) const {
  for (const Remembered& entry : memory)
    if (entry.perception.Get() == perception) return true;
  return false;
}

void TLookAtDeformation::SearchTarget() {
  const int64_t keep = SaturatedMicroseconds(individual[kMemory]);
  for (size_t i = 0; i < memory.size();) {
    if (currentTime - memory[i].time > keep)
      memory.erase(memory.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  // The current target defends its place with the threshold, not its plain score, so a rival has
  // to win by the attention margin.
  TPerception* best = GetLookTarget();
  float bestScore = GetThreshold();
  auto* own = perceptor.As<TLookAtPerceptor>();
  if (own && own->manager) {
    const TPerceptionList& perceptions = own->manager->perceptions;
    for (int32_t i = 0; i < perceptions.GetCount(); ++i) {
      TEObject* item = perceptions.GetItem(i);
      if (!item || !item->IsKindOf(TPerception::kClassId)) continue;
      auto* candidate = static_cast<TPerception*>(item);
      if (candidate == lookTarget.Get() || IsRemembered(candidate)) continue;
      const float s = ScorePerception(candidate);
      if (s > 0.0f && s > bestScore && InView(candidate)) {
        best = candidate;
        bestScore = s;
      }
    }
  }
  // If nothing beat the threshold, best is still the current target or null, and ChooseTarget
  // returns early. The threshold is therefore not stored as a score, and the search runs again at
  // the next decision that the quota allows.
  ChooseTarget(best, bestScore);
}

// Tries the sources in a fixed order: forced target, perceived target, camera direction, nothing.
// The first that applies sets the aim and returns.
void TLookAtDeformation::Point() {
  TCharacterE* self = GetCharacter();
  const TLookAtConfiguration* lookAt = GetLookAtConfiguration();
  if (self && lookAt) {
    auto* forced = self->currentTarget.As<TKZEntity>();
    // A tie goes to the forced target: at 0.7 it wins over a look score of 0.7 but not over 0.8. A
    // value of 0 turns forcing off, even when the look score is 0.
    if (forced && forced->IsActive() && lookAt->forcedTarget > 0.0f && lookAt->forcedTarget >= lookScore &&
        forced->IsKindOf(TKZLocalEntity::kClassId)) {
      SetTarget(static_cast<TKZLocalEntity*>(forced)->worldTransform.position);
      followingForced = 1;
      return;
    }
  }
  // Until the reaction time has passed, a new target is not aimed at and the camera direction or
  // the switch-off below applies.
  if (TPerception* target = GetLookTarget(); target && Seconds(timeOnTarget) >= individual[kReaction]) {
    SetTarget(target->position);
    return;
  }
  TEVector3 direction;
  if (self && lookAt && lookAt->cameraFollow && gServicesLookAtTargets.cameraDirection &&
      gServicesLookAtTargets.cameraDirection(self->group.As<TGroupE>(), &direction)) {
    // The height is set to 0, so the character follows the camera sideways but not up or down.
    SetTargetDirection({direction.x, 0.0f, direction.z});
    return;
  }
  targetMode = kTargetNone;
  SwitchWeightOff();
}
