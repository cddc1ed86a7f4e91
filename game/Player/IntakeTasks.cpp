/*
 * Each of three player tasks joins a minion and forces a behaviour onto it, and that behaviour
 * runs as a small state machine. Start begins a walk, Update and HandleEvent move the state on,
 * and RequestStop ends the run early. The two sides meet in actionId: Update polls it to see
 * whether an action is still pending, and HandleEvent matches incoming events against it. The
 * transform path also carries a reserved converter charge, which is either spent on arrival or
 * given back once.
 */
#include "game/Player/IntakeTasks.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Characters/Movement/MoveRequests.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Components/PackSeconds.h"
#include "game/Machines/SacrificialAltar.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/Player.h"
#include "game/Player/PushTask.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSearchRecord.h"
#include "kz/World/KZWorld.h"

namespace intaketasks {

// Zero stands for no character or no resource, so callers can pass a null character and use the
// result unchecked.
int32_t KindBitOf(TCharacterE* character) {
  const TCharacterR* own = character ? character->GetCharacterResource() : nullptr;
  return own ? own->minionColour : 0;
}

// Also true for a taskId of -1 and for a character that is no minion: a behaviour with no task to
// belong to counts as having lost it, and its Update then requests a stop.
bool ChangedTask(TCharacterE* character, int32_t taskId) {
  TMinionE* minion = KindCast<TMinionE>(character);
  return taskId == -1 || !minion || minion->GetPlayerTaskId() != taskId;
}

// The converter's measure of a node: x and z halved (integers), the layer
// times 3 as its height.
TEVector3 CoarsePoint(const TKZNode& node) {
  // The halving is done on integers before the cast, so odd coordinates lose their half: a node at
  // x 7, layer 2, z 10 gives (3, 6, 5).
  return {static_cast<float>(node.x / 2), static_cast<float>(node.layer * 3), static_cast<float>(node.z / 2)};
}

// The result stays squared, so a limit compared with it has to be squared too, as SpawnOne does
// with kSpawnClearance.
float SquaredDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// A move action to the nodes around the point; its id, -1 when none.
int32_t WalkTowards(TCharacterE* character, const TEVector3& point, float radius) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!world) return -1;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  TKZMoveTargetQuery query;
  query.point = point;
  query.outerRadius = radius;
  if (world->GetNodeManagerObject().CollectMoveTargets(query, &search.targets) < 0) return -1;
  search.lookAt = point;
  const int32_t id = character->StartMoveAction(search);
  // Every negative result becomes -1, because Pending and the event handlers test for that one
  // value only.
  return id < 0 ? -1 : id;
}

bool Pending(TCharacterE* character, int32_t actionId) {
  // An id of -1 is never pending, so the character is not touched for it; with any other id the
  // character must not be null.
  return actionId != -1 && character->actionControl.IsActionPending(actionId);
}

// A jump of mode 2 to the point between the two heights.
int32_t JumpTo(TCharacterE* character, const TEVector3& point, float low, float high) {
  TCMoveRequest jump;
  InitMoveRequest(&jump);
  jump.arcMode = 2;
  jump.targetKind = kMoveTargetKindPosition;
  jump.targetPosition = point;
  // A height that is not finite is replaced: low 2 with an infinite high gives 2 to 2, and two
  // infinite heights give 0 to 0. The minimum has to be settled first, since the maximum falls
  // back on it.
  jump.minimumHeight = std::isfinite(low) ? low : 0.0f;
  jump.maximumHeight = std::isfinite(high) ? high : jump.minimumHeight;
  const int32_t id = character->StartJumpAction(jump, nullptr);
  return id < 0 ? -1 : id;
}

// Does nothing for a character that is in no world. Both callers hold a TERef to the character
// first, so it outlives its own removal.
void RemoveFromWorld(TCharacterE* character) {
  if (TKZWorld* world = character->GetEntityWorld()) world->GetEntityManager().GetRoot().RemoveEntity(character);
}

int32_t MakeFromResources(TKZWorld* world, int32_t type, TERef& out) {
  auto* resources = world ? dynamic_cast<TResourceManager*>(world->GetResourceManager()) : nullptr;
  return resources ? resources->CreateMinionOfType(type, out) : -1;
}

// SpawnOne calls through this pointer without a null check, which holds because
// SetConvertedMinionMaker puts the default in place of null.
TConvertedMinionMaker g_maker = &MakeFromResources;

// The common pattern's removal: the forced list emptied (when not empty)
// around the base removal, before it or after it.
void DropForced(TMinionE* minion) {
  if (minion && minion->behaviorManager.forced.GetCount() > 0) minion->behaviorManager.ClearForced();
}

}  // namespace intaketasks

using namespace intaketasks;

void SetConvertedMinionMaker(TConvertedMinionMaker maker) { g_maker = maker ? maker : &MakeFromResources; }
TConvertedMinionMaker GetConvertedMinionMaker() { return g_maker; }

// ---- Transform ---------------------------------------------------------------

bool TTransformPT::IsTargetValid() {
  auto* converter = target.entity.As<TMinionConverterOE>();
  return converter && converter->IsActive();
}

// The behaviour is made and bound before the base adds the minion, so a converter without a free
// charge turns the minion away before it has joined anything.
int32_t TTransformPT::AddMinion(TMinionE* minion) {
  if (!minion) return -1;
  TERef made;
  made.Adopt(new TTransformPB);
  auto* behavior = made.As<TTransformPB>();
  // Reset clears the target, the converter and the reserved flag, so it has to run before Bind
  // fills them in.
  behavior->Reset(minion);
  if (!behavior->Bind(target)) return -1;
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) {
    // Not joined: the charge goes back, the converter as it was.
    behavior->RequestStop(nullptr);
    behavior->Update(0, 0);
    return result;
  }
  TEObjectList forced;
  forced.Add(behavior);
  minion->behaviorManager.ForceBehaviors(forced);
  return 0;
}

void TTransformPT::RemoveMinion(TMinionE* minion) {
  DropForced(minion);
  TPlayerTask::RemoveMinion(minion);
}

// Covers a behaviour that is dropped before any Update could reach kGaveUp or kDone: its reserved
// charge still returns to the converter.
TTransformPB::~TTransformPB() { GiveChargeBack(); }

// Forgets the converter and the reserved flag without returning the charge, so GiveChargeBack has
// to run first, as Reset does.
void TTransformPB::ClearFields() {
  ClearMoveTarget(&target);
  converter = nullptr;
  kind = 0;
  slotReserved = 0;
  state = kWalking;
  retries = 0;
  actionId = -1;
  readyTime = 0;
  reportedKind = 0xffff;
}

void TTransformPB::Reset(TCharacterE* owner) {
  GiveChargeBack();
  TPlayerTaskB::Reset(owner);
  ClearFields();
}

TMinionConverterOE* TTransformPB::GetConverter() const { return converter.As<TMinionConverterOE>(); }

// The flag is cleared before the converter is called, so repeated calls return one charge at most:
// giving up and then being destroyed gives back one, not two. If the converter is gone, only the
// flag changes.
void TTransformPB::GiveChargeBack() {
  if (!slotReserved) return;
  slotReserved = 0;
  if (TMinionConverterOE* own = GetConverter()) own->GiveChargeBack();
}

bool TTransformPB::Bind(const TMoveTarget& taskTarget) {
  TEObject* entity = taskTarget.entity.Get();
  if (!entity || !entity->IsKindOf(TMinionConverterOE::kClassId)) return false;
  auto* own = static_cast<TMinionConverterOE*>(entity);
  // The last check that can refuse, so a false return has nothing to undo.
  if (!own->ReserveCharge()) return false;
  converter = own;
  AssignMoveTarget(&target, taskTarget);
  kind = KindBitOf(character);
  // The report names the kind that went in.
  reportedKind = kind;
  slotReserved = 1;
  return true;
}

// Looks among the nodes around the converter for those the character can stand on, takes the one
// nearest to the character and starts a move to that single node. On -1 actionId keeps its old
// value; it changes only once a move has started.
int32_t TTransformPB::WalkIn() {
  TMinionConverterOE* own = GetConverter();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!own || !world) return -1;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  TKZNodeList near;
  nodes.CollectNodesInRadius(own->GetWorldTransform().position, kWalkRadius, &near, nullptr);
  const TEVector3 here = character->GetWorldTransform().position;
  int32_t best = -1;
  float bestDistance = 0.0f;
  for (int32_t i = 0; i < near.GetCount(); ++i) {
    if (!character->CanStandAt(near[i])) continue;
    const float distance = SquaredDistance(here, CoarsePoint(near[i]));
    // The test for -1 lets the first usable node in at any distance. On a tie the earlier node
    // stays.
    if (best == -1 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best == -1) return -1;
  TKZMoveSearchRecord search;
  ConstructMoveSearch(&search);
  ConfigureMoveTargetList(&search, character);
  TKZMoveTargetPoint point;
  TEVector3 at = {0.0f, 0.0f, 0.0f};
  // Coarse points only rank the nodes; the move itself gets the node's position from the node
  // manager.
  nodes.GetNodePosition(near[best], &at);
  SetMoveTargetPointLocation(at, near[best], &point);
  search.targets.Add(point);
  search.lookAt = own->GetWorldTransform().position;
  const int32_t id = character->StartMoveAction(search);
  if (id < 0) return -1;
  actionId = id;
  return 0;
}

int32_t TTransformPB::Start(TCharacterE* owner) {
  const int32_t result = TPlayerTaskB::Start(owner);
  if (result < 0) return result;
  release = 0;
  if (WalkIn() < 0) {
    reportedKind = KindBitOf(character);
    // The charge is still reserved after a failed start. It goes back when the behaviour gives up,
    // is reset or is destroyed.
    return -1;
  }
  state = kWalking;
  return 0;
}

void TTransformPB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  // In kDone the charge is already spent, so a late request must not lead back to kGaveUp. From
  // any other state the next Update finishes the behaviour and returns the charge, even when the
  // minion is already inside.
  if (state != kDone) state = kGaveUp;
}

int32_t TTransformPB::SpawnOne() {
  TMinionConverterOE* own = GetConverter();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!own || !world || MinionKindSlot(own->minionType) < 0) return -1;
  const TKZNodeManager& nodes = world->GetNodeManagerObject();
  const TEVector3 centre = own->GetWorldTransform().position;
  TKZNodeList around;
  nodes.CollectNodesInRadius(centre, kSpawnRadius, &around, nullptr);
  TKZNodeList usable;
  for (int32_t i = 0; i < around.GetCount(); ++i) {
    if (!character->CanStandAt(around[i])) continue;
    // Compares squares, here against 9: a node whose coarse point is 2 off in x and 2 in z gives 8
    // and is dropped, while one 3 off in x alone gives 9 and stays.
    if (SquaredDistance(centre, CoarsePoint(around[i])) < kSpawnClearance * kSpawnClearance) continue;
    usable.Add(around[i]);
  }
  if (usable.GetCount() == 0) return -1;
  const TKZNode landing = usable[RandomIndex(usable.GetCount())];
  TERef made;
  if (g_maker(world, own->minionType, made) < 0) return -1;
  auto* spawned = made.As<TCharacterE>();
  if (!spawned) return -1;
  // The new minion takes over the node of the one that went in but starts at the converter's
  // position, from where it jumps to the landing node.
  spawned->SetNode(character->GetNode());
  spawned->worldTransform.position = centre;
  spawned->layerTransform.position = centre;
  TMinionE* minion = KindCast<TMinionE>(character);
  auto* player = minion ? minion->group.As<TPlayerE>() : nullptr;
  // Into the world first: entering it binds a character to the group its
  // id names, which would drop the player set before.
  if (world->GetEntityManager().GetRoot().AddEntity(spawned) < 0) return -1;
  if (player) player->AddMember(spawned);
  TCMoveRequest jump;
  InitMoveRequest(&jump);
  jump.arcMode = 2;
  jump.targetKind = kMoveTargetKindNode;
  jump.targetNode = landing;
  jump.minimumHeight = own->flyOutHeightMin;
  jump.maximumHeight = own->flyOutHeightMax;
  spawned->StartJumpAction(jump, nullptr);
  // Reached once for each minion placed, so a multiplier of 3 with every spawn succeeding counts
  // three conversions of the kind that went in.
  if (player) player->CountConversion(reportedKind);
  return 0;
}

void TTransformPB::Update(int64_t now, int64_t elapsed) {
  (void)elapsed;
  if (!character) return;
  // Removing the character further down can let go of this behaviour too; the reference keeps it
  // alive until the call returns.
  TERef keep(this);
  if (ChangedTask(character, taskId) && !(flags & kFlagStopRequested)) RequestStop(nullptr);
  TMinionConverterOE* own = GetConverter();
  switch (state) {
    case kWalking:
      // A failed walk is moved to kWalkEnded by HandleEvent, so an action that is no longer
      // pending in this state is taken as an arrival.
      if (Pending(character, actionId)) break;
      actionId = own ? JumpTo(character, own->GetWorldTransform().position, own->jumpInHeightMin, own->jumpInHeightMax)
                     : -1;
      state = kJumpingIn;
      break;
    case kWalkEnded:
      // The count goes up before the test, so failures one to three each start another walk; the
      // fourth makes it 4 > 3 and gives up without calling WalkIn.
      if (++retries > kRetries || WalkIn() < 0)
        state = kGaveUp;
      else
        state = kWalking;
      break;
    case kJumpingIn:
      if (Pending(character, actionId)) break;
      // Set once on landing, then compared with the clock in kInside. With the converter gone the
      // span is that of 0 seconds.
      readyTime = now + PackSpanMicroseconds(own ? own->transformTime : 0.0f);
      state = kInside;
      break;
    case kInside: {
      if (now < readyTime) break;
      // The charge is spent: nothing goes back from here on.
      slotReserved = 0;
      state = kDone;
      release = 1;
      TERef hold(character);
      // The new minions are placed while the one that went in still names
      // the world and the nodes it could stand on; then it goes.
      if (own) {
        own->UseCharge();
        // Each call draws its own landing node, and a -1 from one does not stop the others. A
        // multiplier of zero or less makes no minion.
        for (int32_t i = 0; i < own->multiplier; ++i) SpawnOne();
      }
      RemoveFromWorld(character);
      break;
    }
    case kGaveUp:
      flags |= kFlagFinished;
      GiveChargeBack();
      break;
    case kDone:
      flags |= kFlagFinished;
      break;
    default:
      break;
  }
}

// Only a failed walk needs an event here, since Update notices the end of an action by polling.
// The new walk is left to the next Update, which runs kWalkEnded.
int32_t TTransformPB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if (event.kind == TCBehaviorEvent::kActionFailed && event.actionId == actionId && actionId != -1 &&
             state == kWalking) {
    actionId = -1;
    state = kWalkEnded;
  }
  return event.kind;
}

// ---- Absorb ------------------------------------------------------------------

bool TAbsorbPT::IsTargetValid() {
  auto* entity = target.entity.As<TLocalEntity>();
  if (!entity || !entity->IsActive()) return false;
  TEIntList offered;
  // A failed listing, like an inactive entity or an empty list, makes the target invalid.
  if (entity->ListInteractions(&offered) < 0) return false;
  for (int32_t i = 0; i < offered.GetCount(); ++i)
    if (offered.GetAt(i) == kKind) return true;
  return false;
}

int32_t TAbsorbPT::AddMinion(TMinionE* minion) {
  if (!minion) return -1;
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  // The class is checked first because static_cast checks nothing itself.
  if (TCBehavior* made = ForceNewBehavior(minion, TAbsorbPB::kClassId); made && made->IsKindOf(TAbsorbPB::kClassId))
    AssignMoveTarget(&static_cast<TAbsorbPB*>(made)->target, target);
  return 0;
}

void TAbsorbPT::RemoveMinion(TMinionE* minion) {
  // The base removal comes first in this task, so the minion is held until DropForced has used it.
  TERef keep(minion);
  TPlayerTask::RemoveMinion(minion);
  DropForced(minion);
}

void TAbsorbPB::Reset(TCharacterE* owner) {
  TPlayerTaskB::Reset(owner);
  ClearMoveTarget(&target);
  state = kNone;
  actionId = -1;
  retries = 0;
}

// Reports failure through the state alone: without an entity or a move the state becomes
// kWalkFailed, which Update or HandleEvent then acts on.
void TAbsorbPB::Walk() {
  auto* entity = target.entity.As<TLocalEntity>();
  actionId = entity ? WalkTowards(character, entity->GetWorldTransform().position, kReach) : -1;
  state = actionId == -1 ? kWalkFailed : kWalking;
}

int32_t TAbsorbPB::Start(TCharacterE* owner) {
  const int32_t result = TPlayerTaskB::Start(owner);
  if (result < 0) return result;
  release = 0;
  Walk();
  // Zero is returned even if no walk could begin; the next Update finds kWalkFailed and finishes.
  return 0;
}

void TAbsorbPB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  flags |= kFlagFinished;
}

void TAbsorbPB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!character) return;
  if (ChangedTask(character, taskId) && !(flags & kFlagStopRequested)) RequestStop(nullptr);
  if ((flags & kFlagStopRequested) || state == kWalkFailed || state == kAbsorbFailed || state == 5 ||
      state == kDone) {
    flags |= kFlagFinished;
    // A failure releases the minion. A completed absorb leaves release at the 0 that Start gave
    // it.
    if (state == kWalkFailed || state == kAbsorbFailed || state == 5) release = 1;
  }
}

int32_t TAbsorbPB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Events of other actions, and late ones of an action already replaced, are ignored here.
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  // The action is over whichever way it ended, so its id is cleared before a new action may store
  // its own.
  actionId = -1;
  if (event.kind == TCBehaviorEvent::kActionSucceeded) {
    if (state == kWalking) {
      TCLocation at;
      at.entity = target.entity.Get();
      // Arrival leads straight into the absorb action. If that cannot start, the state is
      // kAbsorbFailed and the next Update finishes, with no retry from this branch.
      const int32_t id = at.entity ? character->StartAbsorb(at) : -1;
      actionId = id < 0 ? -1 : id;
      state = actionId == -1 ? kAbsorbFailed : kAbsorbing;
    } else if (state == kAbsorbing) {
      state = kDone;
    }
  } else if (event.kind == TCBehaviorEvent::kActionFailed) {
    if (state == kWalking) state = kWalkFailed;
    if (state == kAbsorbing) state = kAbsorbFailed;
    // Walks and absorbs share one counter, and each retry starts again from the walk: two failed
    // walks and one failed absorb use up all three, and the next failure stands.
    if ((state == kWalkFailed || state == kAbsorbFailed) && retries < kRetries) {
      ++retries;
      Walk();
    }
  }
  return event.kind;
}

// ---- Sacrifice ---------------------------------------------------------------

TSacrificialAltarOE* TSacrificePT::GetAltar() const {
  TEObject* entity = target.entity.Get();
  return entity && entity->IsKindOf(TSacrificialAltarOE::kClassId) ? static_cast<TSacrificialAltarOE*>(entity)
                                                                     : nullptr;
}

bool TSacrificePT::IsTargetValid() {
  TSacrificialAltarOE* own = GetAltar();
  return own && own->IsActive();
}

int32_t TSacrificePT::AddMinion(TMinionE* minion) {
  if (!minion) return -1;
  TSacrificialAltarOE* own = GetAltar();
  TPlayerE* player = GetPlayer();
  TCharacterE* avatar = player ? player->GetAvatar() : nullptr;
  if (!own || !avatar) return -1;
  TSacrificialAltarOE::Avatar standing;
  standing.health = avatar->lifeTracker.life;
  standing.maximumHealth = avatar->lifeTracker.maximumLife;
  standing.mana = avatar->GetMana();
  standing.maximumMana = avatar->GetMaxMana();
  // Asked before the minion joins, so the count leaves it out: with two minions on the task the
  // altar is given 2. The avatar's health and mana are read afresh for each minion.
  if (!own->AcceptsSacrifice(KindBitOf(minion), GetMinionCount(), standing)) return -1;
  const int32_t result = TPlayerTask::AddMinion(minion);
  if (result < 0) return result;
  if (TCBehavior* made = ForceNewBehavior(minion, TSacrificePB::kClassId);
      made && made->IsKindOf(TSacrificePB::kClassId)) {
    auto* behavior = static_cast<TSacrificePB*>(made);
    AssignMoveTarget(&behavior->target, target);
    // The behaviour walks and jumps by this reference; without it Walk fails.
    behavior->altar = own;
  }
  return 0;
}

void TSacrificePT::RemoveMinion(TMinionE* minion) {
  DropForced(minion);
  TPlayerTask::RemoveMinion(minion);
}

void TSacrificePB::Reset(TCharacterE* owner) {
  TPlayerTaskB::Reset(owner);
  ClearMoveTarget(&target);
  altar = nullptr;
  retries = 0;
  state = kWalking;
  actionId = -1;
}

TSacrificialAltarOE* TSacrificePB::GetAltar() const { return altar.As<TSacrificialAltarOE>(); }

int32_t TSacrificePB::Walk() {
  TSacrificialAltarOE* own = GetAltar();
  actionId = own ? WalkTowards(character, own->GetWorldTransform().position, kReach) : -1;
  return actionId == -1 ? -1 : 0;
}

int32_t TSacrificePB::Start(TCharacterE* owner) {
  const int32_t result = TPlayerTaskB::Start(owner);
  if (result < 0) return result;
  // The minion leaves the task when the behaviour stops.
  release = 1;
  if (Walk() < 0) return -1;
  state = kWalking;
  return 0;
}

void TSacrificePB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  if (state != kWalking) return;
  // Takes back the release that Start set, since a cancelled walk costs no minion.
  release = 0;
  flags |= kFlagFinished;
  state = kCancelled;
}

void TSacrificePB::Update(int64_t now, int64_t elapsed) {
  (void)elapsed;
  if (!character) return;
  TERef keep(this);
  if (ChangedTask(character, taskId) && !(flags & kFlagStopRequested)) RequestStop(nullptr);
  TSacrificialAltarOE* own = GetAltar();
  switch (state) {
    case kWalking:
      if (Pending(character, actionId)) break;
      // With the altar gone there is nothing to jump onto; the next Update reaches the default
      // case and finishes.
      if (!own) {
        state = kGaveUp;
        break;
      }
      {
        TEVector3 top = own->GetWorldTransform().position;
        // The jump aims above the altar's origin: an altar at height 1 with a landHeight of 2 is
        // landed on at 3.
        top.y += own->landHeight;
        actionId = JumpTo(character, top, own->jumpInHeightMin, own->jumpInHeightMax);
      }
      state = kJumpingIn;
      break;
    case kWalkFailed:
      // The whole || expression is the condition. As the count rises first, three new walks are
      // allowed and the fourth failure gives up without trying.
      state = ++retries > kRetries || Walk() < 0 ? kGaveUp : kWalking;
      break;
    case kJumpingIn: {
      if (Pending(character, actionId)) break;
      // Set before the calls below, so a stop request or another Update arriving during them finds
      // the sacrifice already made and does not repeat it.
      state = kSacrificed;
      TMinionE* minion = KindCast<TMinionE>(character);
      TPlayerE* player = minion ? minion->group.As<TPlayerE>() : nullptr;
      // The altar is told while the character still yields its kind and, through its group, the
      // player's avatar; the kill and the removal come after.
      if (own) own->ReceiveSacrifice(KindBitOf(character), player ? player->GetAvatar() : nullptr, now);
      TERef hold(character);
      character->KillWithoutKiller();
      RemoveFromWorld(character);
      break;
    }
    // kGaveUp, kSacrificed and kCancelled all end here, one Update or more after they were set.
    default:
      flags |= kFlagFinished;
      break;
  }
}

int32_t TSacrificePB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if (event.kind == TCBehaviorEvent::kActionFailed && event.actionId == actionId && actionId != -1 &&
             state == kWalking) {
    // With the id cleared the same event cannot match twice; the retry waits for the next Update.
    actionId = -1;
    state = kWalkFailed;
  }
  return event.kind;
}

void RegisterIntakeTaskClasses() {
  RegisterObjectClass<TTransformPT>();
  RegisterObjectClass<TTransformPB>();
  RegisterObjectClass<TAbsorbPT>();
  RegisterObjectClass<TAbsorbPB>();
  RegisterObjectClass<TSacrificePT>();
  RegisterObjectClass<TSacrificePB>();
}
