/*
 * Drives a character to a nearby target and plays its selected action there, and lets the victim
 * strike back. CanStart rolls for a candidate, Start searches again without the roll, and Update
 * then polls Walking and Peeing while HandleEvent reports how the action in actionId ended. Peeing
 * creates a response behavior on the victim and keeps it in lastResponse, so that ending the pee
 * can take its peer away. Both behaviors treat an actionId of -1 as no action, and read their
 * settings from the resource, which must outlive them.
 */
#include "game/Behaviors/Creatures/PeeOnTargetBehaviors.h"

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Entity/Core/LifeTracker.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace peeontarget {

constexpr uint32_t kMinionClassId = 0x464026;  // TMinionE
constexpr uint32_t kAvatarClassId = 0x46401a;  // TAvatarE
// Times in this code are microseconds, so a walk of 4.0 s is a span of 4000000.
constexpr int64_t kSecond = 1000000;

// Durations and the radius: 0 unless above 0.
void KeepPositive(float* value) {
  // The negated test also catches NaN, which would pass a plain check for values at or below 0.
  if (!(*value > 0.0f)) *value = 0.0f;
}
// Stores -5 as 0 and 250 as 100, so dividing by 100 later gives a fraction from 0 to 1.
void ClampPercent(float* value) {
  if (!(*value > 0.0f)) *value = 0.0f;  // NaN too
  if (*value > 100.0f) *value = 100.0f;
}
// The sum saturates, so a very long duration gives a deadline at the far end of time instead of
// wrapping round into the past.
int64_t Later(int64_t now, float seconds) { return AddMicrosecondsSaturated(now, MicrosecondsFromSeconds(seconds)); }

bool HasLife(TKZEntity* entity) {
  // The kind test must come before the cast. An entity of another kind, or one without a life
  // tracker, counts as having no life.
  if (!entity || !entity->IsKindOf(TLocalEntity::kClassId)) return false;
  TLifeTrackerE* life = static_cast<TLocalEntity*>(entity)->GetLifeTracker();
  return life && life->life > 0.0f;
}

bool OnItsNode(TKZEntity* entity) {
  return entity && entity->IsKindOf(TLocalEntity::kClassId) && static_cast<TLocalEntity*>(entity)->snapState == 0;
}

// Casts without a kind test; callers must first have passed the entity through OnItsNode.
TEVector3 PositionOf(TKZEntity* entity) {
  return static_cast<TKZLocalEntity*>(entity)->GetWorldTransform().position;
}

}  // namespace peeontarget

// ---------------------------------------------------------------------------
// The settings.

void TPeeOnTargetFilterR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The position in this array fixes the storage id, from 40 for sideFriendly to 47 for
  // stateAlive. Reordering it would load old data into the wrong flags.
  uint8_t* fields[8] = {&sideFriendly, &sideNeutral, &sideHostile, &typeAvatar,
                        &typeMinion,   &typeCharacter, &stateCorpse, &stateAlive};
  for (int32_t i = 0; i < 8; ++i) stream->SerializeByteDefault(*fields[i], 0, 40 + i);
}

void TPeeOnTargetFilterR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Side: Friendly", "If set to true then friendly entities will be targeted.", &sideFriendly);
  answer.Bool("Side: Neutral", "If set to true then neutral entities will be targeted.", &sideNeutral);
  answer.Bool("Side: Hostile", "If set to true then hostile entities will be targeted.", &sideHostile);
  answer.Bool("Type: Avatar", "If set to true then avatar entities will be targeted.", &typeAvatar);
  answer.Bool("Type: Minion", "If set to true then minion entities will be targeted.", &typeMinion);
  answer.Bool("Type: Character", "If set to true then normal character entities will be targeted.",
              &typeCharacter);
  answer.Bool("State: Corpse", "If set to true then corpses will be targeted.", &stateCorpse);
  answer.Bool("State: Alive", "If set to true then living entities will be targeted.", &stateAlive);
}

// An entity must pass the kind, side and life tests together. With each flag at its default of 0
// nothing is accepted, since the last line needs stateAlive or stateCorpse.
bool TPeeOnTargetFilterR::Accepts(TKZEntity* entity, TCharacterE* seeker) const {
  if (!entity || !seeker || !peeontarget::OnItsNode(entity) || !entity->IsCharacter()) return false;
  auto* candidate = static_cast<TCharacterE*>(entity);
  if (candidate->IsKindOf(peeontarget::kMinionClassId) && !typeMinion) return false;
  if (candidate->IsKindOf(peeontarget::kAvatarClassId) && !typeAvatar) return false;
  // Compares the exact class, because IsKindOf would also match classes derived from TCharacterE.
  // A derived class that is neither minion nor avatar meets none of the three type tests and is
  // judged by side and life alone.
  if (candidate->GetClassId() == TCharacterE::kClassId && !typeCharacter) return false;
  // Hostility 0 is neutral, 1 friendly and 2 hostile here; another value rejects the candidate.
  switch (seeker->GetHostility(candidate)) {
    case 0:
      if (!sideNeutral) return false;
      break;
    case 1:
      if (!sideFriendly) return false;
      break;
    case 2:
      if (!sideHostile) return false;
      break;
    default:
      return false;
  }
  return candidate->IsAlive() ? stateAlive != 0 : stateCorpse != 0;
}

void TPeeOnTargetResponseR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The defaults passed here equal the member initialisers in the header; change both together.
  stream->SerializeByteDefault(enabled, 1, 40);
  stream->SerializeFloatDefault(responseDelay, 1.0f, 41);
  stream->SerializeIntDefault(priorityMode, 2, 42);
  stream->SerializeFloatDefault(maxStartDuration, 1.0f, 43);
  stream->SerializeFloatDefault(strikeChance, 100.0f, 44);
  stream->SerializeEmbedded(&strikeDamage, this, 45);
}

void TPeeOnTargetResponseR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Enabled", "If set to true then a response behavior will be started on victims.", &enabled);
  answer.Float("Response Delay (>= 0.0) (s)", "How long to delay before a response is provoked.", &responseDelay);
  answer.Enum("Priority Mode", "The priority mode with which the response behavior will be running.",
              kPriorityModeType, &priorityMode);
  answer.Float("Max. Start Duration (>= 0.0) (s)",
               "The maximum amount of time it may take for the response behavior to start up.", &maxStartDuration);
  answer.Float("Strike Chance (%)", "The chance that a strike will be provoked.", &strikeChance);
  answer.Object("Strike Damage", "The strike damage that will be inflicted.", &strikeDamage);
  // Limits are applied only after a property was set. Fixing all three values each time is
  // harmless, because a value already in range stays as it is.
  if (!answer.IsSet()) return;
  peeontarget::KeepPositive(&responseDelay);
  peeontarget::KeepPositive(&maxStartDuration);
  peeontarget::ClampPercent(&strikeChance);
}

void TPeeOnTargetBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeEmbedded(&filter, this, 40);
  stream->SerializeFloatDefault(maxWalkDuration, 4.0f, 41);
  stream->SerializeFloatDefault(searchRadius, 5.0f, 42);
  stream->SerializeIntDefault(priorityMode, 2, 43);
  // The ids jump from 43 to 46, so new fields must not be numbered by counting lines.
  stream->SerializeEmbedded(&response, this, 46);
  stream->SerializeFloatDefault(ignoreDuration, 5.0f, 47);
  stream->SerializeFloatDefault(activationChance, 100.0f, 48);
}

void TPeeOnTargetBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Filter", "This filter determines which entities will be targeted.", &filter);
  answer.Float("Max. Walk Duration (>= 0.0) (s)", "The maximum amount of time it may take to each a target.",
               &maxWalkDuration);
  answer.Float("Search Radius (>= 0.0) (m)",
               "The radius within to search for targets (this search will be very cheap and not perform any "
               "line-of-sight tests).",
               &searchRadius);
  answer.Enum("Priority Mode", "The priority of the behavior.", kPriorityModeType, &priorityMode);
  answer.Float("Activation Chance (%)",
               "This is the chance that the behavior will be activated when an available target candidate has "
               "been found (basically this is a dice roll per candidate).",
               &activationChance);
  answer.Float("Entity Ignore Duration (>= 0.0) (s)",
               "How long entities should be ignored when they were rejected during target selection.",
               &ignoreDuration);
  answer.Object("Response", "How victims should respond.", &response);
  if (!answer.IsSet()) return;
  peeontarget::KeepPositive(&maxWalkDuration);
  peeontarget::KeepPositive(&searchRadius);
  peeontarget::KeepPositive(&ignoreDuration);
  peeontarget::ClampPercent(&activationChance);
}

void TPeeOnTargetBR::CreateBehavior(TERef& out) { TECreateObject<TPeeOnTargetB>(out); }

// Mode 5 depends on the caller: 16 for the pee itself, 96 for a response. Callers without settings
// pass 0 and so get 16.
int32_t PeePriorityOfMode(int32_t mode, bool response) {
  switch (mode) {
    case 1:
      return 18;
    case 2:
      return 64;
    case 3:
      return 81;
    case 4:
      return 96;
    case 5:
      return response ? 96 : 16;
    default:
      return 16;
  }
}

// ---------------------------------------------------------------------------
// The pee.

TPeeOnTargetB::~TPeeOnTargetB() { ClearMoveTarget(&target); }

// Returns null when the resource is missing or of another kind. Callers must handle that, and
// mostly do so by taking durations as 0.
const TPeeOnTargetBR* TPeeOnTargetB::Own() const {
  return resource && resource->IsKindOf(TPeeOnTargetBR::kClassId) ? static_cast<const TPeeOnTargetBR*>(resource)
                                                                   : nullptr;
}

int32_t TPeeOnTargetB::GetIdlePriority() {
  const TPeeOnTargetBR* own = Own();
  return PeePriorityOfMode(own ? own->priorityMode : 0, false);
}

bool TPeeOnTargetB::IsApplicable() { return GetCurrentTime() > resumeTime; }

// An entry counts until Purge removes it, even if its time is up, so Purge runs first in CanStart
// and in Update.
bool TPeeOnTargetB::IsIgnored(const TKZEntity* entity) const {
  for (const Ignored& entry : ignored)
    if (entry.entity.Get() == entity) return true;
  return false;
}

void TPeeOnTargetB::Ignore(TKZEntity* entity) {
  const TPeeOnTargetBR* own = Own();
  // An entity already on the list keeps its first expiry. Ignored at 10 s for 5 s, it is free
  // after 15 s even if it is rejected again at 12 s.
  if (!entity || IsIgnored(entity)) return;
  ignored.push_back({TERef(entity), peeontarget::Later(GetCurrentTime(), own ? own->ignoreDuration : 0.0f)});
}

void TPeeOnTargetB::Purge(int64_t now) {
  std::erase_if(ignored, [now](const Ignored& entry) { return entry.until < now; });
}

// Only asks whether some candidate wins its roll. The target found is dropped, and Search later
// picks afresh among the candidates not ignored. When none wins, the behavior is marked finished
// with a delay of one second.
bool TPeeOnTargetB::CanStart() {
  Purge(GetCurrentTime());
  TMoveTarget found;
  const bool hit = FindTarget(&found, true);
  ClearMoveTarget(&found);
  if (hit) return true;
  Finish();
  delay = peeontarget::kSecond;
  return false;
}

// With roll, candidates are tried in list order and the first to win is taken, while losers go on
// the ignore list. Without it, the accepted candidates are gathered first and one is picked at
// random. The output is cleared at the start, so a false return leaves no old target in it.
bool TPeeOnTargetB::FindTarget(TMoveTarget* out, bool roll) {
  ClearMoveTarget(out);
  const TPeeOnTargetBR* own = Own();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!own || !world) return false;
  TKZEntityList near;
  world->GetEntityManager().GetEntityOctree().CollectSphere(
      TRESphere{character->GetWorldTransform().position, own->searchRadius}, &near, character);
  std::vector<TKZEntity*> candidates;
  for (int32_t i = 0; i < near.GetCount(); ++i) {
    TKZEntity* entity = near.GetEntity(i);
    if (!entity || !entity->IsKindOf(TLocalEntity::kClassId) || IsIgnored(entity)) continue;
    if (!own->filter.Accepts(entity, character)) continue;
    if (!roll) {
      candidates.push_back(entity);
      continue;
    }
    // An activation chance of 25 wins when the random number is at most 0.25. A winner that cannot
    // be set as a move target is ignored like a loser.
    if (RandomUnit() <= own->activationChance / 100.0f && SetMoveTargetEntity(entity, out) >= 0) return true;
    Ignore(entity);
  }
  near.SetCount(0);
  if (roll || candidates.empty()) return false;
  const int32_t count = static_cast<int32_t>(candidates.size());
  // Starts at a random index and wraps round, so each candidate gets a try if earlier ones fail:
  // with 3 candidates and a start at 2, the order is 2, 0, 1.
  const int32_t first = RandomRange(0, count - 1);
  for (int32_t i = 0; i < count; ++i)
    if (SetMoveTargetEntity(candidates[static_cast<size_t>((first + i) % count)], out) >= 0) return true;
  return false;
}

void TPeeOnTargetB::ReleaseLastResponse() {
  // Without its peer the response is no longer applicable, and a Strike call on it finishes
  // instead of hitting. The reference in lastResponse itself stays.
  if (auto* response = lastResponse.As<TPeeOnTargetResponseB>()) response->ReleasePeer();
}

void TPeeOnTargetB::Finish() {
  flags |= kFlagFinished;
  started = 1;
  // Makes repeated calls harmless. The peer must be released while step still says kPeeing, before
  // it becomes kDone.
  if (step == kDone) return;
  if (step == kPeeing) ReleaseLastResponse();
  step = kDone;
}

// Searches at once, so on return the step is already kWalking, or kDone when no target was found.
int32_t TPeeOnTargetB::Start(TCharacterE* owner) {
  if (const int32_t begun = TCBehavior::Start(owner); begun < 0) return begun;
  started = 1;
  if (step == kSearching) return 0;
  if (step == kPeeing) ReleaseLastResponse();
  step = kSearching;
  Search();
  return 0;
}

void TPeeOnTargetB::Stop() {
  if (actionId != -1 && character) character->QueueInterruptAction();
  actionId = -1;
  // Must run before the target is cleared below, as it reads the entity from it. The ignore list
  // outlives the stop, which keeps the next run from choosing the same target until ignoreDuration
  // is over.
  Ignore(target.entity.As<TKZEntity>());
  TCBehavior::Stop();
  step = kNone;
  walkDeadline = -1;
  started = 0;
  ClearMoveTarget(&target);
  resumeTime = 0;
  nextReplan = 0;
  lastResponse.ReleaseRef();
  nextResponse = 0;
}

void TPeeOnTargetB::RequestStop(TCBehavior* next) {
  if (flags & (kFlagStopRequested | kFlagFinished)) return;
  TCBehavior::RequestStop(next);
  // Ends at once instead of waiting for the running action; Stop interrupts that action if its id
  // is still set.
  Finish();
}

void TPeeOnTargetB::Update(int64_t now, int64_t elapsed) {
  (void)elapsed;
  // Only walking and peeing need polling. The search completes within Start, and the other steps
  // have nothing to do here.
  Purge(now);
  if (step == kWalking)
    Walking();
  else if (step == kPeeing)
    Peeing();
}

void TPeeOnTargetB::ActionEnded(bool success) {
  // Cleared before the branches, so that Walking sees no action running and may plan a new walk.
  actionId = -1;
  if (flags & kFlagStopRequested) {
    Finish();
    return;
  }
  switch (step) {
    case kNone:
      Finish();
      return;
    case kWalking:
      // The end of a walk, good or bad, does not end the step. Walking measures the distance on
      // the next Update and either begins the pee or plans again.
      if (!character || character->IsDead()) Finish();
      return;
    case kPeeing:
      if (!success) {
        Finish();
        return;
      }
      flags |= kFlagFinished;
      ReleaseLastResponse();
      step = kDone;
      return;
    default:
      return;
  }
}

int32_t TPeeOnTargetB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Events of other actions are passed over, and so is each event while no action is running.
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) ActionEnded(false);
  if (event.kind == TCBehaviorEvent::kActionSucceeded) ActionEnded(true);
  return event.kind;
}

void TPeeOnTargetB::Search() {
  if (!FindTarget(&target, false)) {
    Finish();
    return;
  }
  // Remembered so that Walking can notice when the target dies or comes back to life on the way.
  targetAlive = peeontarget::HasLife(target.entity.As<TKZEntity>());
  step = kWalking;
  const TPeeOnTargetBR* own = Own();
  walkDeadline = peeontarget::Later(GetCurrentTime(), own ? own->maxWalkDuration : 0.0f);
  Walk();
}

int32_t TPeeOnTargetB::Walk() {
  // Set before the checks that can fail, so a failed attempt also waits a second before the next
  // one.
  nextReplan = AddMicrosecondsSaturated(GetCurrentTime(), peeontarget::kSecond);
  auto* entity = target.entity.As<TKZEntity>();
  if (!entity || !peeontarget::OnItsNode(entity) || !character) return -1;
  // Holds where the target stood when the walk was planned, not where the walker stood; Walking
  // compares it with the target's present position.
  walkFrom = peeontarget::PositionOf(entity);
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  // Planning comes before the interrupt, so when no path is found the walk already under way goes
  // on.
  if (character->PlanMoveToReach(entity, &search.targets) < 0) return -1;
  if (actionId != -1) character->QueueInterruptAction();
  actionId = character->StartMoveAction(search);
  if (actionId < 0) actionId = -1;
  return actionId;
}

// Each update either ends the behavior, keeps walking, plans again or moves on to the pee. The
// last happens when the target is within reach, and also when it is no longer valid.
void TPeeOnTargetB::Walking() {
  if (!character || character->IsDead() || (flags & kFlagStopRequested)) {
    Finish();
    return;
  }
  const TPeeOnTargetBR* own = Own();
  auto* entity = target.entity.As<TKZEntity>();
  bool valid = entity && peeontarget::OnItsNode(entity);
  if (valid) {
    const uint8_t alive = peeontarget::HasLife(entity);
    // The filter is asked again only when the life state flips. If a living target dies and
    // corpses are not accepted, it stops being valid; otherwise the new state is remembered.
    if (alive != targetAlive) {
      if (own && !own->filter.Accepts(entity, character))
        valid = false;
      else
        targetAlive = alive;
    }
  }
  if (valid) {
    TCRangeRecord touch;
    touch.range = -1.0f;
    touch.extra = 0.6f;
    touch.scaled = 1;
    float distance = 0.0f;
    const bool reached =
        character->DistanceToLocation(target, &distance) >= 0 && distance <= character->GetRangeReach(&touch);
    if (!reached) {
      const int64_t now = GetCurrentTime();
      // The deadline is tested only while the target is out of reach, so arriving late still
      // counts as arriving.
      if (now >= walkDeadline) {
        Finish();
        return;
      }
      if (now < nextReplan) return;
      const TEVector3 at = peeontarget::PositionOf(entity);
      const float dx = at.x - walkFrom.x, dy = at.y - walkFrom.y, dz = at.z - walkFrom.z;
      // Keeps the running walk while the target has moved less than 1 unit: offsets of 0.6 and 0.6
      // give 0.72 and keep it, 0.8 and 0.8 give 1.28 and plan again. nextReplan is not moved on
      // here, so the test then repeats on each update.
      if (actionId != -1 && dx * dx + dy * dy + dz * dz < 1.0f) return;
      Walk();
      return;
    }
  }
  step = kPeeing;
  Pee();
}

void TPeeOnTargetB::Pee() {
  // The walk may still be running on arrival and must make way before the pee action starts.
  if (actionId != -1) character->QueueInterruptAction();
  actionId = character->StartSelectedAction(GetActionSelection());
  if (actionId < 0) {
    actionId = -1;
    Finish();
    return;
  }
  const TPeeOnTargetBR* own = Own();
  const int64_t now = GetCurrentTime();
  resumeTime = peeontarget::Later(now, own ? own->repeatDelay : 0.0f);
  // The first response waits for responseDelay; Peeing then spaces later checks one second apart.
  nextResponse = peeontarget::Later(now, own ? own->response.responseDelay : 0.0f);
}

void TPeeOnTargetB::Peeing() {
  if (!character || character->IsDead() || (flags & kFlagStopRequested)) {
    Finish();
    return;
  }
  const TPeeOnTargetBR* own = Own();
  const int64_t now = GetCurrentTime();
  auto* entity = target.entity.As<TKZEntity>();
  if (!own || !own->response.enabled || now < nextResponse || !entity || !peeontarget::HasLife(entity)) return;
  if (!entity->IsCharacter()) return;
  auto* victim = static_cast<TCharacterE*>(entity);
  auto* last = lastResponse.As<TPeeOnTargetResponseB>();
  // A response still running or queued on the victim is left alone, so that they do not pile up.
  // Otherwise the old one loses its peer before a new one takes its place.
  if (!last || !victim->behaviorManager.IsRunningOrQueued(last)) {
    ReleaseLastResponse();
    TERef made;
    TECreateObject<TPeeOnTargetResponseB>(made);
    auto* response = made.As<TPeeOnTargetResponseB>();
    // Must come before the response is handed to the victim, because its applicability and its
    // priority both depend on what is bound here. The settings pointer leads into this behavior's
    // resource.
    response->Bind(character, &own->response);
    if (own->response.priorityMode == TPeeOnTargetResponseR::kForcedMode) {
      victim->behaviorManager.ForceBehavior(response);
    } else {
      TCBehaviorQueueRequest request;
      request.priority = PeePriorityOfMode(own->response.priorityMode, true);
      const int64_t ttl = MicrosecondsFromSeconds(own->response.maxStartDuration);
      // The request holds 32 bits, about 2147 s in microseconds. A setting of 3000 s would be
      // 3000000000 and is cut to INT32_MAX instead of wrapping negative.
      request.timeToLive = ttl > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ttl);
      victim->behaviorManager.QueueBehaviorWithPriority(response, request);
    }
    // Kept whether or not the victim took it up. If it is neither running nor queued at the next
    // check, a new one is made.
    lastResponse = response;
  }
  nextResponse = AddMicrosecondsSaturated(now, peeontarget::kSecond);
}

// ---------------------------------------------------------------------------
// The response.

int32_t TPeeOnTargetResponseB::GetIdlePriority() {
  return PeePriorityOfMode(settings ? settings->priorityMode : 0, true);
}

// Must be called before the response is queued. The peer is kept as a reference, the settings as a
// bare pointer.
void TPeeOnTargetResponseB::Bind(TCharacterE* peeing, const TPeeOnTargetResponseR* with) {
  peer = peeing;
  settings = with;
}

bool TPeeOnTargetResponseB::CanStart() {
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  return static_cast<bool>(peer);
}

int32_t TPeeOnTargetResponseB::Start(TCharacterE* owner) {
  if (const int32_t begun = TCBehavior::Start(owner); begun < 0) return begun;
  done = 1;
  // Start goes straight to the first decision, so a strike may already be running, or the response
  // be finished, when it returns.
  if (step != kDeciding) {
    step = kDeciding;
    Decide();
  }
  return 0;
}

void TPeeOnTargetResponseB::Stop() {
  if (actionId != -1 && character) character->QueueInterruptAction();
  TCBehavior::Stop();
  actionId = -1;
  done = 0;
  step = kNone;
  // Once stopped, the response is not applicable again until Bind gives it a new peer.
  peer.ReleaseRef();
  settings = nullptr;
}

void TPeeOnTargetResponseB::Finish() {
  flags |= kFlagFinished;
  done = 1;
  step = kFinished;
}

void TPeeOnTargetResponseB::RequestStop(TCBehavior* next) {
  if (flags & (kFlagStopRequested | kFlagFinished)) return;
  TCBehavior::RequestStop(next);
  Finish();
}

void TPeeOnTargetResponseB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (step == kNone) {
    Finish();
    return;
  }
  if (step != kStriking) return;
  if (!character || character->IsDead() || (flags & kFlagStopRequested)) {
    Finish();
    return;
  }
  // The strike has ended or could not start, so the chance is rolled again. At 100 percent the
  // strikes go on until a stop, a death, a failed action or the loss of the peer.
  if (actionId == -1) {
    step = kDeciding;
    Decide();
  }
}

int32_t TPeeOnTargetResponseB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    actionId = -1;
    // A failed strike ends the response, while a successful one leaves step at kStriking so that
    // Update can roll for the next.
    if ((flags & kFlagStopRequested) || step == kNone || step == kStriking) Finish();
  } else if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    actionId = -1;
    if ((flags & kFlagStopRequested) || step == kNone) Finish();
  }
  return event.kind;
}

void TPeeOnTargetResponseB::Decide() {
  const float chance = settings ? settings->strikeChance : 0.0f;
  // Each strike has its own roll, and the first one lost ends the response. A chance of 50 strikes
  // when the random number is at most 0.5.
  if (RandomUnit() <= chance / 100.0f) {
    step = kStriking;
    Strike();
  } else {
    Finish();
  }
}

void TPeeOnTargetResponseB::Strike() {
  // The peer may have been released since the response was queued. This return lies before
  // InitStrikeRequest, so there is nothing to destroy yet.
  auto* peeing = peer.As<TCharacterE>();
  if (!peeing || !character) {
    Finish();
    return;
  }
  TStrikeRequest request;
  InitStrikeRequest(&request);
  SetMoveTargetEntity(peeing, &request.target);
  if (settings) request.damage.Assign(settings->strikeDamage);
  actionId = character->Strike(request, nullptr);
  if (actionId < 0) actionId = -1;
  // Pairs with InitStrikeRequest and must run whether or not the strike started.
  DestroyStrikeInfo(&request);
}
