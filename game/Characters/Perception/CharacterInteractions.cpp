// What a character offers the entities that would interact with it, and the
// stance its interaction partners give it.
#include "base/Math/EMath.h"
#include "base/Math/ERandom.h"
#include "base/System/EHooks.h"
#include "base/Object/EList.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Combat/CharacterHooks.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "kz/World/KZAnnouncement.h"

namespace {

constexpr int32_t kAnyColour = 254;
constexpr uint32_t kStatePlayerCharacter = 0x80;
constexpr uint32_t kStateGibbed = 0x1000000;
constexpr uint32_t kCharacterInteractionsStateClone = 0x2000000;
constexpr uint32_t kAvoidB = 0x464076;
constexpr uint32_t kSmartAvoidB = 0x464131;
constexpr uint32_t kBeingResurrectedEffect = 0x46b032;


// Walks from the resource through its library and manager to the system pack. A missing link, or a
// manager that is not a TResourceManager, ends the walk with null, so callers must test the
// result. The pointer refers into the pack itself.
const TTaskColorsRS* TaskColoursOf(const TCharacterR* resource) {
  TELibrary* library = resource ? resource->GetLibrary() : nullptr;
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  return pack ? &pack->GetTaskColorSettings() : nullptr;
}

}  // namespace

// Picks one character to stand for a group: the leader if there is one, otherwise member 0. Null,
// an object that is not a group, and a group with neither leader nor members give null.
TKZEntity* CharacterOfGroup(TEObject* object) {
  auto* group = object && object->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(object) : nullptr;
  if (!group) return nullptr;
  TKZEntity* character = group->leader.As<TKZEntity>();
  if (!character && group->members.members.GetCount() > 0) character = group->members.members.GetEntity(0);
  return character;
}

// Death is not tested here. ListInteractionsFor and QueryComponentInteraction rely on that, as
// they ask this first and only then turn to their corpse branches.
bool TCharacterE::IsInteractable() {
  if (freezeCount > 0 || (flags & kFlagPaused) || !IsEntityActive()) return false;
  TCBehavior* running = behaviorManager.GetRunning();
  return !IsHeldBySubduedBehavior(running);
}

// The class id test must come before the cast, since subdueWord exists only on the subdued
// behaviour. With no running behaviour the answer is false, which leaves the character
// interactable.
bool IsHeldBySubduedBehavior(const TCBehavior* running) {
  return running && running->IsKindOf(kSubduedBehaviorClassId) &&
         static_cast<const TSubduedHoldB*>(running)->subdueWord != 0;
}

// Returns -1 when the actor is refused and 0 when the question was answered, even if nothing was
// added to the list. For example, a living hostile target that is not bullyable and has a free
// attach point adds 4 and then 24.
int32_t TCharacterE::ListInteractionsFor(TLocalEntity* actor, TEIntList* list) {
  if (!list) return -1;
  if (actor) {
    int32_t group = 0;
    const bool hasGroup = actor->GetLockoutSideGroup(&group);
    if (!IsLockoutGroupAllowed(hasGroup ? &group : nullptr, this)) return -1;
  }
  if (!IsInteractable()) return -1;
  // A corpse never reaches the living offers below: this branch adds 28 or nothing and returns 0
  // either way. A nonzero snapState or an outstanding resurrect claim withholds the offer.
  if (IsDead()) {
    if ((stateFlags & kStatePlayerCharacter) || !IsUsableCorpse() || snapState != 0 || resurrectClaimCount > 0)
      return 0;
    // Rule 0 compares group ids, so the actor must be a character with a group. Under other rules
    // the actor's class id must equal this one's exactly, a derived class does not match, and the
    // relation must be 0 or 1.
    if (GetResurrectOfferRule() == 0) {
      TCharacterE* asking = actor && actor->IsCharacter() ? static_cast<TCharacterE*>(actor) : nullptr;
      TGroupE* group = asking ? asking->GetGroup() : nullptr;
      if (group && group->groupId == groupId) list->Add(28);
    } else if (actor && actor->GetClassId() == GetClassId()) {
      const uint8_t relation = GetHostility(actor);
      if (relation == 0 || relation == 1) list->Add(28);
    }
    return 0;
  }
  if (GetHostility(actor) != 2) {
    list->Add(9);
    return 0;
  }
  // The bullyable offer replaces the plain one: returning here means that neither 4 nor the attach
  // offer 24 is listed beside 41.
  if (stateFlags & kStateBullyable) {
    list->Add(41);
    return 0;
  }
  list->Add(4);
  TEObject* tracker = GetAttachTrackerParent();
  if (tracker && tracker->IsKindOf(TAttachTrackerParentE::kClassId) &&
      static_cast<TAttachTrackerParentE*>(tracker)->HasFreeAttachPoint(actor, kAnyColour, nullptr))
    list->Add(24);
  return 0;
}

namespace {
// One handler shared by every character. While it is null, UpdateEnemySpotted sets the stance
// itself.
TContactModeHandler gContactModeHandler = nullptr;
}  // namespace

// Reduces the interaction partners to one number: 2 if one of them is hostile, otherwise 1 if a
// player character of another group has relation 1, otherwise 0. Partners that are gone or are not
// characters are skipped.
void TCharacterE::UpdateEnemySpotted() {
  int32_t result = 0;
  for (const TCInteractionManager::Partner& partner : interactionManager.partners) {
    TEObject* entity = partner.entity.Get();
    if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) continue;
    auto* other = static_cast<TCharacterE*>(entity);
    const uint8_t relation = GetHostility(other);
    if (relation == 2) {
      result = 2;
      break;
    }
    // No break here, because a later partner may still raise the result. Partners with relations 1
    // and then 2 give 1 first and end at 2.
    if (relation == 1 && (other->stateFlags & kStatePlayerCharacter) && other->groupId != groupId) result = 1;
  }
  constexpr uint32_t kHasEnemySpotted = 0x4000000, kContactLock = 0x08000000;
  // The handler takes the place of SetStance rather than adding to it. It is used only while the
  // first flag is set and the lock flag is clear; otherwise the stance is set directly.
  if (gContactModeHandler && (stateFlags & kHasEnemySpotted) && !(stateFlags & kContactLock)) {
    gContactModeHandler(this, result);
    return;
  }
  SetStance(result);
}

void SetContactModeHandler(TContactModeHandler handler) { gContactModeHandler = handler; }
VT_HOOK("SetContactModeHandler", gContactModeHandler != nullptr)

// --- Behaviour queries ---------------------------------------------------------------

bool TCharacterE::HasBehavior(uint32_t classId) const {
  // Three places are searched. The running and queued behaviours match by kind, so a derived class
  // counts, while entries of the forced list must have exactly this class id.
  const TCBehavior* running = behaviorManager.GetRunning();
  if (running && running->IsKindOf(classId)) return true;
  for (const TCBehaviorQueueEntry& entry : behaviorManager.queue)
    if (entry.behavior.Get() && entry.behavior->IsKindOf(classId)) return true;
  for (int32_t index = 0; index < behaviorManager.forced.GetCount(); ++index) {
    const TEObject* stacked = behaviorManager.forced.GetItem(index);
    if (stacked && stacked->GetClassId() == classId) return true;
  }
  return false;
}

// Looks at the running behaviour alone. Use HasBehavior when queued or forced ones should count
// too.
bool TCharacterE::IsCurrentBehavior(uint32_t classId) const {
  const TCBehavior* running = behaviorManager.GetRunning();
  return running && running->IsKindOf(classId);
}

int32_t TCharacterE::GetBehaviorClassId() const {
  const TCBehavior* running = behaviorManager.GetRunning();
  return running ? static_cast<int32_t>(running->GetClassId()) : -1;
}

bool TCharacterE::IsActionRunning(uint32_t classId) const {
  const TActionEntity* current = actionControl.GetCurrentAction();
  return (current && current->IsKindOf(classId)) || actionControl.ListHasClassId(classId);
}

// A queued avoid behaviour counts as much as a running one, so this can be true before the
// avoiding starts. The forced list is not consulted.
bool TCharacterE::IsAvoiding() const {
  const TCBehavior* running = behaviorManager.GetRunning();
  if (running && (running->IsKindOf(kAvoidB) || running->IsKindOf(kSmartAvoidB))) return true;
  for (uint32_t classId : {kAvoidB, kSmartAvoidB})
    for (const TCBehaviorQueueEntry& entry : behaviorManager.queue)
      if (entry.behavior.Get() && entry.behavior->IsKindOf(classId)) return true;
  return false;
}

bool TCharacterE::IsBeingResurrected() const {
  return effects.IsActiveExact(kBeingResurrectedEffect) || resurrectorCount > 0;
}

// The gibbed flag and the death kind matter only once the character is dead. Without a dead setup
// of the expected type, the flag alone decides.
bool TCharacterE::IsBodyDestroyed() {
  if (!IsDead()) return false;
  if (stateFlags & kStateGibbed) return true;
  const auto* setup = deadSetup.As<TDeadBSetupInfo>();
  return setup && (setup->deathKind == 8 || setup->deathKind == 16);
}

// Kind 0 matches whatever minion spell is held; other values must equal the spell's own kind.
bool TCharacterE::HasMinionSpell(int32_t kind) const {
  const TMinionSpellHook* spell = AsMinionSpell(holdingSpell.Get());
  return spell && (kind == 0 || kind == spell->GetMinionSpellKind());
}

int32_t TCharacterE::IsNotPaused(uint32_t) {
  if (IsDead() || suctionSource) return 0;
  return (flags & kFlagPaused) ? 0 : 1;
}

// Answers for a whole asking group through one representative character. On 0 the record has been
// filled; on -1 it is left untouched.
int32_t TCharacterE::QueryComponentInteraction(const TaskRequest& request, TaskDetail* out) {
  if (!out) return -1;
  auto* asking = request.group && request.group->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(request.group)
                                                                             : nullptr;
  TKZEntity* other = CharacterOfGroup(asking);
  TLocalEntity* otherLocal =
      other && other->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(other) : nullptr;
  if (!IsLockoutAllowedForWorld(otherLocal, this) || !IsInteractable()) return -1;
  // A group without a character gets relation 0. It can then reach a living target only through
  // the request's flag, never through hostility.
  const uint8_t relation = other ? GetHostility(other) : 0;
  const TCharacterR* own = GetCharacterResource();
  if (!own) return -1;
  auto fill = [out](int32_t interaction, const TTaskResource& task) {
    out->interaction = interaction;
    out->prioritySet = task.priorityLink.GetSet();
    out->spawnRadius = task.spawnRadius;
    out->sweepEnabled = task.sweepEnabled;
  };
  if (IsDead()) {
    if (OffersResurrectTask() && relation == 1 && IsUsableCorpse() && snapState == 0 && !IsBeingResurrected()) {
      fill(28, own->resurrectTask);
      return 0;
    }
    return -1;
  }
  // The flag opens a target that is not hostile, but only to a group other than its own. With
  // relation 1 and the flag set, a foreign group gets 4, or 41 if the target is bullyable, while
  // its own group gets -1. A positive vanishCount blocks both routes.
  const bool otherGroup = asking != group.Get();
  if ((relation == 2 || (otherGroup && request.flag)) && vanishCount <= 0) {
    fill((stateFlags & kStateBullyable) ? 41 : 4, own->task);
    return 0;
  }
  return -1;
}

int32_t TCharacterE::GetStatusBarInfo(StatusBarRecord* record, TEObject* player) {
  const int32_t answer = TLocalEntity::GetStatusBarInfo(record, player);
  if (answer != 0 || !record) return answer;
  TKZEntity* other = CharacterOfGroup(player);
  if (!other) return 0;
  const uint8_t relation = GetHostility(other);
  if (relation == 1 || relation == 2) {
    const TTaskColorsRS* colours = TaskColoursOf(GetCharacterResource());
    const uint32_t colour =
        colours ? colours->colours[relation == 1 ? TTaskColorsRS::kFriendly : TTaskColorsRS::kAttack] : 0;
    // Written only when the settings were found, so that a missing pack does not overwrite the
    // words already in the record with 0.
    if (colours) record->settingsWord[0] = record->settingsWord[1] = static_cast<int32_t>(colour);
  }
  if (other->IsKindOf(TLocalEntity::kClassId)) {
    const TEVector3 from = GetWorldTransform().position;
    const TEVector3 to = static_cast<TLocalEntity*>(other)->GetWorldTransform().position;
    // The direction runs from this character towards the other one, and it is normalised before
    // the attach test.
    TEVector3 direction = {to.x - from.x, to.y - from.y, to.z - from.z};
    NormalizeVector3(&direction);
    if (CanBeAttachedFrom(&direction)) record->minusOne = 0;
  }
  return 0;
}

// ResetBehaviors hands the manager the mode held by defaultBehaviorMode, so both are dropped
// together, before the behaviours are cleared.
void TCharacterE::ClearBehaviors() {
  defaultBehaviorMode.Reset();
  behaviorManager.mode = nullptr;
  behaviorManager.Clear();
}

void TCharacterE::ResetBehaviors() {
  TCharacterR* own = GetCharacterResource();
  // The mode keeps a pointer into the character resource, so this has to be renewed when the
  // resource changes. Without a resource it becomes null, and Resolve still runs.
  defaultBehaviorMode.resourceManager = own ? &own->behaviorResources : nullptr;
  defaultBehaviorMode.Resolve();
  // What ran before stops (its deactivation script runs once) and goes with
  // the old behaviours.
  behaviorManager.Clear();
  behaviorManager.CreateBehaviors(this);
  // Plain characters (not minions or other kinds) feel the minions' magnet.
  if (GetClassId() == TCharacterE::kClassId) {
    TERef magnet;
    magnet.Adopt(new TMinionMagnetB);
    behaviorManager.AddBehavior(magnet.As<TCBehavior>());
    behaviorManager.alwaysCandidates.Add(magnet.Get());
    magnet.As<TCBehavior>()->Reset(this);
    behaviorManager.RebuildCandidates();
  }
  // The mode is set after the behaviours exist. The rebuild that follows is needed even for plain
  // characters, because the one above ran before this mode was in place.
  behaviorManager.SetMode(defaultBehaviorMode.mode);
  behaviorManager.RebuildCandidates();
}

// --- The minion magnet -----------------------------------------------------------------

TMinionMagnetB::TMinionMagnetB() : checkTimer(RandomIndex(static_cast<int32_t>(kCheckInterval))) {}

// Counts down and searches only when the timer falls below zero; between searches the last
// priority stands. A timer of 100 with 100 elapsed reaches 0 and still waits, and the next
// microsecond triggers the search. The constructor's random start keeps characters from searching
// in step.
void TMinionMagnetB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  // Negating INT64_MIN would overflow, so that one value is replaced by INT64_MAX.
  checkTimer = AddMicrosecondsSaturated(checkTimer, elapsed == INT64_MIN ? INT64_MAX : -elapsed);
  if (checkTimer >= 0) return;
  checkTimer = kCheckInterval;
  priority = FindMagnetTarget() ? kFoundPriority : kIdlePriority;
}

TMinionMagnetB::~TMinionMagnetB() { DestroyHostilityLink(&hostilityLink); }

// Also stores what it finds. A failed search, or no installed search function, therefore clears
// the previous target.
TKZEntity* TMinionMagnetB::FindMagnetTarget() {
  const auto search = GetInteractionServices().guardingMinion;
  TKZEntity* found = search && character ? search(character) : nullptr;
  target = found;
  return found;
}

// Searches again instead of trusting the target of the last priority check, which may be a full
// check interval old. Returns -1 without a target, character or controller.
int32_t TMinionMagnetB::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  if (!FindMagnetTarget() || !character) return -1;
  SetHostilityLinkOwner(&hostilityLink, character);
  TMovementController* controller = character->GetMovementController();
  if (!controller) return -1;
  InitMovementController(controller);
  if (GetMovementStatus(controller) == 0) {
    ResetMovementToIdle(controller);
    character->QueueInterruptAction();
  }
  WalkToTarget();
  return 0;
}

// Serves both the first walk and each renewed one. The position saved here is the one Update
// measures the target's drift against.
void TMinionMagnetB::WalkToTarget() {
  auto* entity = target.As<TLocalEntity>();
  TMovementController* controller = character ? character->GetMovementController() : nullptr;
  if (!entity || !controller) return;
  SetHostilityLinkTarget(entity, &hostilityLink);
  targetPosition = entity->GetWorldTransform().position;
  // Both retry records start afresh, so attempts spent on an earlier walk do not count against
  // this one.
  for (TRetryControllerConfig* retries : {&controller->pathRetries, &controller->goalRetries}) {
    retries->retries = 0;
    retries->delay = 0.0f;
  }
  SetMovementDestinationEntity(controller, entity);
  if (GetMovementStatus(controller) != 0)
    SetMovementFlags(controller, 6u, 0x70u);
  else
    TryNextMovementMethod(controller);
}

void TMinionMagnetB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  auto* entity = target.As<TLocalEntity>();
  if (!entity || entity->IsDead() || !character) {
    RequestStop(nullptr);
    return;
  }
  const TEVector3 at = entity->GetWorldTransform().position;
  const float dx = at.x - targetPosition.x, dy = at.y - targetPosition.y, dz = at.z - targetPosition.z;
  // Compares the squared distance with 1, which avoids a square root. A drift of (0.5, 0.5, 0)
  // gives 0.5 and keeps the walk; (1, 0, 0) gives 1 and starts a new one. Written as a negated
  // less-than, the test also sends NaN positions to a new walk.
  if (!(dx * dx + dy * dy + dz * dz < 1.0f)) {
    WalkToTarget();
    return;
  }
  TMovementController* controller = character->GetMovementController();
  // A missing controller is treated like status 1, so it too is recorded as a failure with this
  // target.
  const int32_t status = controller ? GetMovementStatus(controller) : 1;
  if (status == 1) {
    RecordEntityFailure(entity, &character->behaviorManager.failures);
    // A negative timer makes the next UpdatePriority search at once instead of waiting out the
    // interval.
    checkTimer = -1;
  } else if (status == 2) {
    WalkToTarget();
  }
}

// The link is only cleared here, so that a later Start can use it again; the destructor is what
// destroys it.
void TMinionMagnetB::Stop() {
  TCBehavior::Stop();
  ClearHostilityLink(&hostilityLink);
  target.ReleaseRef();
}

// Marks the behaviour finished at once, whatever comes next. Update uses this when its target is
// gone or dead.
void TMinionMagnetB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

// The candidates are rebuilt straight away so that they are chosen with the new flag in place.
void TCharacterE::MarkAsClone() {
  stateFlags |= kCharacterInteractionsStateClone;
  behaviorManager.RebuildCandidates();
}


// --- Small services ------------------------------------------------------------------

void TCharacterE::RandomizeScaleSeed() {
  const TCharacterR* own = GetCharacterResource();
  if (!own || own->scaleMin == own->scaleMax) {
    scaleSeed = 0;
    return;
  }
  // Scales by 2^-31 and clamps to 0..1, so negative numbers become 0. A random 2^30 gives 0.5 and
  // a seed of 127. An exact 1.0 would give 255, which the cap turns into 254.
  float r = static_cast<float>(RandomInt()) * 0x1p-31f;
  r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
  const int32_t seed = static_cast<int32_t>(255.0f * r);
  scaleSeed = static_cast<uint8_t>(seed > 254 ? 254 : seed);
}

// Null or the current resource changes nothing. Otherwise the resource and its id change first,
// and the appearance is then chosen from the new resource's list.
void TCharacterE::SwapResource(TCharacterR* newResource) {
  if (!newResource || newResource == resource) return;
  resource = newResource;
  resourceId = newResource->GetId();
  appearanceId = -1;
  // The old appearance belongs to the resource given up: it goes even when
  // the new resource names no default appearance.
  appearance.ReleaseRef();
  // The first listed appearance is the default. Its id is looked up again through FindAppearance,
  // and if that finds nothing appearanceId stays -1. The appearance settings are applied in either
  // case.
  const TCAppearance* first = newResource->appearances.list.GetAppearance(0);
  const int32_t defaultId = first ? first->id : -1;
  if (defaultId != -1) {
    if (TCAppearance* found = newResource->FindAppearance(defaultId)) {
      appearance = found;
      appearanceId = defaultId;
      ApplyAppearance();
    }
  }
  ApplyAppearanceSettings();
}

// A null record is a valid request: it sends a different command with no payload. Only a null
// entity gives -1 here; otherwise the result is that of SendImageCommand.
int32_t PostImageFade(TKZEntity* entity, const TObserverFadeRecord* record) {
  if (!entity) return -1;
  if (record)
    return entity->SendImageCommand(TCharacterE::kCommandObserverFade, record, static_cast<int32_t>(sizeof(*record)));
  return entity->SendImageCommand(8212, nullptr, 0);
}

// Gives one opacity to all three relations, so the fade looks the same to every observer. Negative
// durations become 0, and a null entity is left for PostImageFade to answer with -1.
int32_t FadeEntityImage(TKZEntity* entity, int64_t duration, float opacity) {
  TObserverFadeRecord record;
  record.force = 0;
  record.duration = duration < 0 ? 0 : duration;
  record.delay = 0.0f;
  record.friendly = record.neutral = record.hostile = opacity;
  return PostImageFade(entity, &record);
}
