/*
 * Runs an ambush hunter as a state machine over step: hibernate, hunt, tremor, erupt, grasp and
 * rest, then grasp again or hibernate. Update polls the steps that wait on time or prey, while
 * HandleEvent moves on when the action in actionId succeeds and finishes the behavior when it
 * fails. Candidates come from the character's interaction partners through IsPrey; FindPrey
 * chooses where to surface, and FindGraspTarget chooses whom to seize. tremorActive ties each
 * StartTremor to one StopTremor.
 */
#include "game/Behaviors/Creatures/SandwormBehavior.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Behaviors/Creatures/GraspBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterServices.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Grid/Footprint.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"
#include "base/Math/EMath.h"

namespace sandworm {

constexpr uint32_t kGraspActionClassId = 0x464097;  // TCGraspAR
constexpr int32_t kTerrainLayer = 127;
constexpr int32_t kStateAttached = 2;  // the attach child's attached state

// Left squared so that callers can compare it with a squared radius and save the root.
float SquaredDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

TEVector3 WorldPositionOf(TKZLocalEntity* entity) { return entity->GetWorldTransform().position; }

}  // namespace sandworm


// ---------------------------------------------------------------------------
// The resource.

void TSandwormBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeByteDefault(sleepOnKill, 0, 61);
  stream->SerializeFloatDefault(sleepTime, 5.0f, 62);
  stream->SerializeFloatDefault(sleepTimeDeviation, 2.0f, 63);
  stream->SerializeFloatDefault(tremorTime, 2.0f, 64);
  stream->SerializeEmbedded(&tremorShake, this, 65);
  stream->SerializeFloatDefault(idleTime, 10.0f, 66);
  stream->SerializeFloatDefault(tremorRadius, 30.0f, 67);
  stream->SerializeEmbedded(&tremorMultimedia, this, 68);
  stream->SerializeByteDefault(immuneTargets, 1, 69);
}

void TSandwormBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Idle Time", "", &idleTime);
  answer.Bool("Sleep On Kill", "", &sleepOnKill);
  answer.Float("Sleep Time", "", &sleepTime);
  answer.Float("dSleep Time", "", &sleepTimeDeviation);
  answer.Float("Tremor Time", "", &tremorTime);
  answer.Float("Tremor Radius", "Camera shake distance (vorthane to camera)", &tremorRadius);
  answer.Object("Tremor Shake", "", &tremorShake);
  answer.Member("Tremor Multimedia", "", kPropertyTypeMultimedia, &tremorMultimedia);
}

void TSandwormBR::CreateBehavior(TERef& out) { TECreateObject<TSandwormB>(out); }

// Lays the record out by byte offset: six floats at 0 to 23, the iteration count at 24, zeroes at
// 25 to 27 and the direction at 28 to 39. The record size must therefore be at least 40, and the
// first fill keeps the gap from carrying stray bytes.
void WriteTremorRecord(const TCameraShakeLink& shake, float tremorSeconds, uint8_t out[kTremorRecordSize]) {
  std::memset(out, 0, kTremorRecordSize);
  const float head[6] = {shake.minFrequency, shake.maxFrequency, shake.minAmplitude,
                         shake.maxAmplitude, shake.relaxation,   tremorSeconds};
  std::memcpy(out, head, sizeof head);
  out[24] = shake.iterations;
  const float direction[3] = {shake.direction.x, shake.direction.y, shake.direction.z};
  std::memcpy(out + 28, direction, sizeof direction);
}

// ---------------------------------------------------------------------------
// The behaviour.

TSandwormB::TSandwormB() { InitHostilityLink(&hostility); }

TSandwormB::~TSandwormB() {
  ClearHostilityLink(&hostility);
  ClearMoveTarget(&prey);
}

// Null when the resource is missing or of another kind; the steps then use waits of 0 and treat
// immuneTargets as set.
const TSandwormBR* TSandwormB::Own() const {
  return resource && resource->IsKindOf(TSandwormBR::kClassId) ? static_cast<const TSandwormBR*>(resource)
                                                               : nullptr;
}

// Asks for a pick anew on each call and returns null without a character or its resource, so
// callers must test the result.
TCActionR* TSandwormB::GraspAction() const {
  const TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  return kind ? static_cast<TCActionR*>(kind->PickRandomAction(sandworm::kGraspActionClassId)) : nullptr;
}

int32_t TSandwormB::Start(TCharacterE* owner) {
  if (const int32_t started = TCBehavior::Start(owner); started < 0) return started;
  startTime = GetCurrentTime();
  SetHostilityLinkOwner(&hostility, character);
  Hibernate();
  return 0;
}

void TSandwormB::Hibernate() {
  step = kHibernating;
  // The character stays out of play from here until Tremor starts the eruption and sets the flag
  // again.
  character->stateFlags &= ~TCharacterE::kStateInPlay;
  actionId = character->StartHibernate();
}

// StopTremor and the detaching both need character, so they stay ahead of the base stop.
void TSandwormB::Stop() {
  // A stop mid-tremor (a kill, a map restart) ends the shake it began.
  StopTremor();
  // A stop while it seizes or devours lets the prey go, as the grasp does.
  if (character && step == kGrasping) {
    TEObject* tracker = character->GetAttachTrackerParent();
    if (tracker && tracker->IsKindOf(TAttachTrackerParentE::kClassId))
      static_cast<TAttachTrackerParentE*>(tracker)->DetachAllOfType(TGraspB::kGraspAttachPointType, nullptr);
  }
  ClearHostilityLink(&hostility);
  ClearMoveTarget(&prey);
  TCBehavior::Stop();
  step = kNew;
  actionId = -1;
}

void TSandwormB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  const TSandwormBR* own = Own();
  // The tremor's multimedia needs driving on each update for as long as the tremor lasts, whatever
  // the step.
  if (tremorActive && own)
    character->multimedia.DriveByTime(const_cast<TMultimediaR*>(&own->tremorMultimedia));
  if (flags & kFlagStopRequested) flags |= kFlagFinished;
  switch (step) {
    case kHunting:
      Hunt();
      return;
    case kTremor:
      Tremor();
      return;
    case kGrasping:
      Grasp();
      return;
    case kResting:
      Rest();
      return;
    default:
      return;
  }
}

int32_t TSandwormB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Only the action this behavior is waiting for may move it on; events of other actions change
  // nothing.
  if (actionId == -1 || event.actionId != actionId || !character) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    // A failed action ends the behavior in whichever step it happens.
    flags |= kFlagFinished;
    actionId = -1;
    return event.kind;
  }
  if (event.kind != TCBehaviorEvent::kActionSucceeded) return event.kind;
  // Cleared before the switch, because Grasp does nothing while an action id is set.
  actionId = -1;
  switch (step) {
    case kHibernating: {
      TKZMoveDestination home;
      InitMoveDestination(&home);
      // The hidden character is put back at its home position before each hunt. If home cannot be
      // resolved to a node, it hunts from where it is.
      if (ResolveMoveTarget(&home, character->GetHomePosition(), character->GetEntityWorld()) >= 0 &&
          home.nodeX >= 0) {
        character->SetNode(TKZNode{home.nodeX, home.nodeZ, home.nodeLayer});
        character->SetLayerPosition(home.layerPosition);
      }
      if (character->snapState == 0) character->LeaveNode();
      step = kHunting;
      return event.kind;
    }
    case kErupting:
      // Grasp makes the actual attempt on the next Update, now that no action is running.
      step = kGrasping;
      return event.kind;
    case kGrasping:
      // Runs after a grasp and again after each devour, since both leave step at kGrasping. It
      // devours for as long as something is attached, then rests.
      if (character->HasGraspAttachment()) {
        actionId = character->StartDevour();
        if (actionId < 0) actionId = -1;
      } else {
        BeginRest();
      }
      return event.kind;
    default:
      return event.kind;
  }
}

bool TSandwormB::IsPrey(TKZEntity* entity) {
  if (!entity || !entity->IsCharacter() || entity == character) return false;
  auto* candidate = static_cast<TCharacterE*>(entity);
  // A character already held by this one is not prey again, so it cannot be picked for a second
  // grasp.
  if (candidate->attachChild.state == sandworm::kStateAttached && candidate->attachChild.parent.Get() == character)
    return false;
  const TSandwormBR* own = Own();
  return character->CanTarget(candidate, own ? own->immuneTargets != 0 : true);
}

// Picks a place to surface. First choice is a random prey on the terrain layer on whose node the
// character can stand. Failing that, and unless noFallback is set, it tries random nodes around
// one of the prey. The output is cleared first and stays unset when nothing fits.
void TSandwormB::FindPrey(TMoveTarget* out, bool noFallback) {
  ClearMoveTarget(out);
  if (!character) return;
  const TCharacterR* kind = character->GetCharacterResource();
  float range = character->contactRadius;
  // A contact radius of -1 means the character has none of its own and takes the one from its
  // resource.
  if (range == -1.0f) range = kind ? kind->contactRadius : 0.0f;
  std::vector<TCharacterE*> seen;
  for (const auto& partner : character->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    if (IsPrey(entity)) seen.push_back(static_cast<TCharacterE*>(entity));
  }
  if (seen.empty()) return;
  TKZWorld* world = character->GetEntityWorld();
  TKZFootPrintSessionControler* footprints = world ? world->GetFootprintController() : nullptr;
  if (footprints) {
    TKZFootprintRequest request;
    request.entity = character;
    ClassifyFootprintOwner(&request);
    const float size = static_cast<float>(character->GetMoveNodeRadius());
    // Widens the sphere by the character's own footprint: 0.707106 is the diagonal of a half-metre
    // cell, so a node radius of 3 adds 4 times that, about 2.83. The marks set here must be
    // cleared at the end, so add no return in between.
    footprints->ApplyFootprintSession(TRESphere{sandworm::WorldPositionOf(character), range + (size + 1.0f) * 0.707106f},
                                      request);
  }
  std::vector<TCharacterE*> standing;
  for (TCharacterE* candidate : seen) {
    if (candidate->nodeLayer != sandworm::kTerrainLayer) continue;
    TMoveTarget at;
    SetMoveTargetEntity(candidate, &at);
    TKZMoveDestination where;
    InitMoveDestination(&where);
    ResolveMoveTarget(&where, at, world);
    // Released before the test below, so that the skipped candidates are covered too.
    ClearMoveTarget(&at);
    if (where.nodeX < 0) continue;
    if (character->CanStandAt(TKZNode{where.nodeX, where.nodeZ, where.nodeLayer})) standing.push_back(candidate);
  }
  if (!standing.empty())
    SetMoveTargetEntity(standing[static_cast<size_t>(RandomIndex(static_cast<int32_t>(standing.size())))], out);
  const TCActionR* grasp = noFallback || IsMoveTargetSet(*out) ? nullptr : GraspAction();
  if (grasp && world) {
    TCharacterE* near = seen[static_cast<size_t>(RandomIndex(static_cast<int32_t>(seen.size())))];
    // Half-metre node cells within twice the grasp's range; a range that is
    // no positive finite count skips the fallback.
    const double cells = 2.0 * static_cast<double>(grasp->GetHoldRange());
    const int32_t n = std::isfinite(cells) && cells < 1.0e6 ? static_cast<int32_t>(cells) : 0;
    const auto* nodes = &world->GetNodeManagerObject();
    const TEVector3 from = character->GetLayerTransform().position;
    for (int32_t i = 0; n > 0 && i < kFallbackTries && !IsMoveTargetSet(*out); ++i) {
      // A hold range of 3.5 gives n = 7, so each axis is offset by a random number between -7 and
      // 6 cells.
      const TKZNode node{near->nodeX + RandomRange(-n, n - 1), near->nodeZ + RandomRange(-n, n - 1), sandworm::kTerrainLayer};
      TEVector3 position;
      if (nodes->GetNodeLocalPosition(node, &position) < 0) continue;
      // The point must lie within the contact radius of the character itself, not just near the
      // prey. Both positions are local to the layer, and the negated test drops a NaN distance as
      // well.
      if (!(sandworm::SquaredDistance(position, from) < range * range)) continue;
      SetMoveTargetPosition(position, node, out);
      // Clearing the target lets the loop go on to another try; a node that can be stood on ends
      // it.
      if (!character->CanStandAt(node)) ClearMoveTarget(out);
    }
  }
  if (footprints) footprints->ClearFootprintNodeMarks();
}

// Picks at random among the prey within the grasp's hold reach. Null means there is no grasp
// action or nobody is close enough, and callers then rest or hibernate.
TCharacterE* TSandwormB::FindGraspTarget() {
  const TCActionR* grasp = GraspAction();
  if (!grasp) return nullptr;
  const TEVector3 from = sandworm::WorldPositionOf(character);
  std::vector<TCharacterE*> reach;
  for (const auto& partner : character->interactionManager.partners) {
    auto* entity = partner.entity.As<TKZEntity>();
    if (!IsPrey(entity)) continue;
    auto* candidate = static_cast<TCharacterE*>(entity);
    if (grasp->IsInHoldReach(sandworm::WorldPositionOf(candidate), from)) reach.push_back(candidate);
  }
  if (reach.empty()) return nullptr;
  return reach[static_cast<size_t>(RandomIndex(static_cast<int32_t>(reach.size())))];
}

void TSandwormB::Hunt() {
  // The fallback is off here, so a tremor begins only when there is prey the character can surface
  // under directly.
  FindPrey(&prey, true);
  if (!IsMoveTargetSet(prey)) return;
  stepStartTime = GetCurrentTime();
  step = kTremor;
  StartTremor();
}

void TSandwormB::Tremor() {
  // Prey is chosen again on each update, so the eruption goes to the latest pick. With the
  // fallback on, prey that steps onto unsuitable ground need not end the tremor; if nothing is
  // found, hunting resumes and the next tremor counts from zero.
  FindPrey(&prey, false);
  if (!IsMoveTargetSet(prey)) {
    StopTremor();
    step = kHunting;
    return;
  }
  const TSandwormBR* own = Own();
  const int64_t wait = MicrosecondsFromSeconds(own ? own->tremorTime : 0.0f);
  // Adding the negated start gives the time passed without overflow. A tremorTime of 2.0 erupts on
  // the first update more than 2000000 microseconds after the start.
  if (!(AddMicrosecondsSaturated(GetCurrentTime(), -stepStartTime) > wait)) return;
  StopTremor();
  step = kErupting;
  TKZMoveDestination at;
  InitMoveDestination(&at);
  // Turns towards the prey before erupting; if the place cannot be resolved, the old facing stays.
  if (ResolveMoveTarget(&at, prey, character->GetEntityWorld()) >= 0 && std::isfinite(at.worldPosition.x)) {
    const TEVector3 from = sandworm::WorldPositionOf(character);
    character->SetFacingDirection(at.worldPosition.x - from.x, at.worldPosition.z - from.z);
  }
  TCEruptRequest erupt;
  erupt.target.entity = prey.entity;
  erupt.target.node = prey.node;
  erupt.target.position = TEVector3{prey.x, prey.y, prey.z};
  erupt.canTarget = own ? own->immuneTargets : 1;
  actionId = character->StartErupt(erupt);
  if (actionId < 0) actionId = -1;
  character->stateFlags |= TCharacterE::kStateInPlay;
}

namespace {
constexpr int32_t kSandwormNoSeizeLimit = -1;
}  // namespace

void TSandwormB::Grasp() {
  // Waits while a grasp or devour is still running, as HandleEvent decides what follows it.
  if (actionId != -1) return;
  TCharacterE* target = FindGraspTarget();
  if (!target) {
    BeginRest();
    return;
  }
  TMoveTarget at;
  SetMoveTargetEntity(target, &at);
  const TSandwormBR* own = Own();
  // No seize limit: the grasp may lift everyone it closes on.
  actionId = character->StartGrasp(at, own ? own->immuneTargets : 1, GraspAction(), kSandwormNoSeizeLimit);
  ClearMoveTarget(&at);
  if (actionId < 0) {
    actionId = -1;
    BeginRest();
  }
}

void TSandwormB::BeginRest() {
  // Keeps a second call from restarting the rest clock and the action.
  if (step == kResting) return;
  stepStartTime = GetCurrentTime();
  step = kResting;
  actionId = character->StartSelectedAction(GetActionSelection());
  if (actionId < 0) actionId = -1;
}

void TSandwormB::Rest() {
  const TSandwormBR* own = Own();
  const int64_t idle = MicrosecondsFromSeconds(own ? own->idleTime : 0.0f);
  // With an idleTime of 10.0 nothing happens for the first 10000000 microseconds, even if prey
  // comes within reach.
  if (AddMicrosecondsSaturated(GetCurrentTime(), -stepStartTime) < idle) return;
  TCharacterE* target = FindGraspTarget();
  // The link is also given a null target when nobody is in reach, so it does not go on naming
  // earlier prey.
  SetHostilityLinkTarget(target, &hostility);
  if (!target) {
    Hibernate();
    if (actionId < 0) actionId = -1;
    return;
  }
  step = kGrasping;
  // Gives up waiting for the rest action, since Grasp would otherwise hold back until that action
  // ended.
  actionId = -1;
}

void TSandwormB::TellPlayersInRadius(int32_t command, const void* data, int32_t size) {
  const TSandwormBR* own = Own();
  const TBehaviorPlayerCharacters& players = GetBehaviorPlayerCharacters();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  // The player callbacks may be unset, so each is tested before use, and without them nobody is
  // told.
  if (!own || !world || !players.playerCount || !players.player || !players.playerCharacter) return;
  const TEVector3 at = sandworm::WorldPositionOf(character);
  const float radius = own->tremorRadius;
  const int32_t count = players.playerCount(world);
  for (int32_t i = 0; i < count; ++i) {
    TKZEntity* player = players.player(world, i);
    TCharacterE* avatar = players.playerCharacter(world, i);
    if (!player || !avatar) continue;
    // Distance is measured to the player's character, and one standing exactly at the radius is
    // left out.
    if (!(FloatSqrt(sandworm::SquaredDistance(sandworm::WorldPositionOf(avatar), at)) < radius)) continue;
    player->SendImageCommand(command, data, size);
  }
}

void TSandwormB::StartTremor() {
  // A tremor already running is not announced or started twice.
  if (tremorActive || !character) return;
  tremorActive = 1;
  const TSandwormBR* own = Own();
  if (!own) return;
  uint8_t record[kTremorRecordSize];
  WriteTremorRecord(own->tremorShake, own->tremorTime, record);
  TellPlayersInRadius(kTremorShakeCommand, record, kTremorRecordSize);
  character->multimedia.StartMultimedia(const_cast<TMultimediaR*>(&own->tremorMultimedia), character, 0);
}

void TSandwormB::StopTremor() {
  if (!tremorActive) return;
  // Cleared first, so a further call does nothing. Stop can therefore call this in any step.
  tremorActive = 0;
  const TSandwormBR* own = Own();
  if (!own || !character) return;
  character->multimedia.StopMultimedia(const_cast<TMultimediaR*>(&own->tremorMultimedia), 0);
  TellPlayersInRadius(kTremorEndCommand, nullptr, 0);
}
