/*
 * A morph is driven from two sides: HandleEvent starts the multimedia once the interrupt queued by
 * Start has ended, and Update times it and then swaps the characters through ReplaceCharacter. The
 * phase field links the two, so an event or update that comes in the wrong phase does nothing. The
 * swap can take this behaviour's own character out of the world, which is why it works on held
 * references and locals. The spawning behaviour is simpler: it waits for one action id and
 * finishes with it.
 */
#include "game/Behaviors/Reactions/MorphBehaviors.h"

#include <cmath>
#include <string>

#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZWorld.h"

namespace {

TKZScriptControl* MorphScriptControlOf(TEObject* control) {
  return control && control->IsKindOf(TKZScriptControl::kClassId) ? static_cast<TKZScriptControl*>(control)
                                                                    : nullptr;
}

TKZEntityManagerRoot* MorphRootOf(TCharacterE* character) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  return world ? &world->GetEntityManager().GetRoot() : nullptr;
}

}  // namespace

double MorphSeconds(float stored) {
  return std::isfinite(stored) && stored >= 0.0f ? static_cast<double>(stored) : 0.0;
}

// ---------------------------------------------------------------------------
// Morph.

TMorphB::~TMorphB() = default;

// The lookup goes through the bound character's own resource, so the behaviour needs a character
// first. The three fields are written only after both lookups succeeded, and a refused call keeps
// an earlier target.
bool TMorphB::SetMorphTarget(int32_t resourceId, int32_t appearanceId, TGroupE* group) {
  TCharacterR* own = character ? character->GetCharacterResource() : nullptr;
  TEResourceManager* resources = own ? own->GetResourceManager() : nullptr;
  TEResource* found = resources ? resources->FindResourceById(resourceId) : nullptr;
  if (!found || !found->IsKindOf(TCharacterR::kClassId)) return false;
  auto* resource = static_cast<TCharacterR*>(found);
  TCAppearance* appearance = resource->FindAppearance(appearanceId);
  if (!appearance) return false;
  target = resource;
  targetAppearance = appearance;
  joinGroup = group;
  return true;
}

bool TMorphB::CanStart() {
  if (!TCBehavior::CanStart()) return false;
  return target && targetAppearance;
}

int32_t TMorphB::Start(TCharacterE* owner) {
  if (!target || !targetAppearance) return -1;
  const int32_t started = TCBehavior::Start(owner);
  if (started < 0 || !character) return started;
  interruptId = character->QueueInterruptAction();
  morphPhase = kWaitingForInterrupt;
  morphStart = 0;
  playing = nullptr;
  return started;
}

void TMorphB::Stop() {
  // playing is set only once the multimedia has started, so a stop while still waiting for the
  // interrupt leaves the multimedia alone, and a second stop finds nothing to do.
  if (playing && character) {
    if (TCharacterR* own = character->GetCharacterResource())
      character->multimedia.Stop(&own->morphInfo.multimedia, 0);
  }
  playing = nullptr;
  interruptId = -1;
  TCBehavior::Stop();
}

int32_t TMorphB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  // Failure and success both count, since either means that the interrupt has ended. The phase
  // test keeps a repeated event from starting the multimedia again.
  if ((event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
      event.actionId == interruptId && morphPhase == kWaitingForInterrupt && character) {
    morphPhase = kMorphing;
    // Without a resource the phase has still moved on; Update then takes a morph time of 0 and
    // goes on to the replacement.
    if (TCharacterR* own = character->GetCharacterResource()) {
      character->multimedia.StartMultimedia(&own->morphInfo.multimedia, character, 0);
      playing = &own->morphInfo.multimedia;
    }
  }
  return event.kind;
}

void TMorphB::Update(int64_t now, int64_t elapsed) {
  (void)elapsed;
  if (!character) return;
  if (morphPhase == kMorphing) {
    TCharacterR* own = character->GetCharacterResource();
    if (own) character->multimedia.DriveByTime(&own->morphInfo.multimedia);
    if (morphStart == 0) {
      morphStart = now;
    } else {
      const double seconds = own ? MorphSeconds(own->morphInfo.morphTime) : 0.0;
      // Times are in microseconds and the test is strict: with a morph time of 2.0 and a start at
      // 1000000, an update at 3000000 still waits and the next later one replaces. The update that
      // takes the start time never replaces, even for a time of 0.
      if (static_cast<double>(now - morphStart) / 1000000.0 > seconds) morphPhase = kReplaceNow;
    }
  }
  // The update that finds the time over falls through to here and replaces in the same call.
  if (morphPhase != kReplaceNow) return;
  // Held: taking the old character out of the world may stop and drop this
  // behaviour from inside the replacement.
  TERef self(this);
  ReplaceCharacter();
  // Once, whatever the removal did to this behaviour meanwhile; the phase
  // leaves 2 so that no later update replaces again.
  if ((flags & kFlagRunning) && !(flags & kFlagStopRequested)) RequestStop(nullptr);
  morphPhase = kWaitingForInterrupt;
  morphStart = 0;
}

// The old character leaves before the new one is spawned, and the new one gets its group, name,
// transform and node before it enters, so the two are never in the world together.
bool TMorphB::ReplaceCharacter() {
  TCharacterE* old = character;
  TKZEntityManagerRoot* root = MorphRootOf(old);
  if (!old || !root || !target || !targetAppearance) return false;
  // Keeps the old character alive once the world has let go of it: it is still read below, and put
  // back if the spawn fails.
  TERef heldOld(old);
  // Everything the new character takes over is read before the old one
  // leaves the world: its removal may stop this behaviour.
  const std::string name = old->alias ? old->alias : "";
  const TKZTransform transform = old->GetWorldTransform();
  const TKZNode node = old->GetNode();
  TMoveTarget home;
  AssignMoveTarget(&home, old->GetHomePosition());
  TGroupE* oldGroup = old->GetGroup();
  TERef heldOldGroup(oldGroup);
  const bool wasLeader = oldGroup && oldGroup->GetLeader() == old;
  // The group and the target are plain uncounted pointers in the behaviour, so they are held here
  // for the length of the swap.
  TERef heldJoin(joinGroup);
  TERef heldTarget(target);
  TCAppearance* appearance = targetAppearance;
  TCharacterR* resource = target;

  root->RemoveEntity(old);
  TERef made;
  if (resource->SpawnWithAppearance(appearance, made) < 0 || !made.As<TCharacterE>()) {
    // Back as it was, name and group untouched.
    root->AddEntity(old);
    return false;
  }
  auto* fresh = made.As<TCharacterE>();
  // Freed only after the spawn has succeeded, because the failure path returns the old character
  // with its name. The copy in name serves the new one.
  FreeAllocatedText(old->alias);
  CopyScriptVariables(MorphScriptControlOf(fresh->GetScriptControl()), MorphScriptControlOf(old->GetScriptControl()));
  CopyScriptVariables(&fresh->lifeTracker.scriptControl, &old->lifeTracker.scriptControl);
  // A requested group wins over the old one. When both are the same, adding before removing keeps
  // a group of one from being emptied in between.
  TGroupE* joined = heldJoin.As<TGroupE>() ? heldJoin.As<TGroupE>() : oldGroup;
  if (joined) joined->AddMember(fresh);
  if (oldGroup) oldGroup->RemoveMember(old);
  if (wasLeader) {
    // Leadership is given in the group the new character ended up in, which may be the requested
    // one instead of the old.
    if (TGroupE* freshGroup = fresh->GetGroup()) freshGroup->SetLeader(fresh);
  }
  SetAliasText(fresh->alias, name.c_str());
  fresh->SetWorldTransform(transform, true);
  fresh->SetNode(node);
  AssignMoveTarget(&fresh->homeLocation, home);
  root->AddEntity(fresh);
  return true;
}

// ---------------------------------------------------------------------------
// Spawning.

int32_t TSpawningB::Start(TCharacterE* owner) {
  const int32_t result = TCBehavior::Start(owner);
  if (result < 0 || !character) return result;
  actionId = character->StartSpawnAnimation();
  // Any negative answer is stored as -1, the value HandleEvent takes for no action.
  if (actionId == -1 || actionId < 0) {
    actionId = -1;
    RequestStop(nullptr);
    return -1;
  }
  started = 1;
  return result;
}

// Finishes at once for any caller; the spawn animation is not interrupted here.
void TSpawningB::RequestStop(TCBehavior* next) {
  (void)next;
  NoteStopRequest();
  flags |= kFlagFinished;
}

int32_t TSpawningB::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (actionId == -1 || event.actionId != actionId) return event.kind;
  if (event.kind == TCBehaviorEvent::kActionFailed || (event.kind == TCBehaviorEvent::kActionSucceeded && started))
    RequestStop(nullptr);
  return event.kind;
}

// ---------------------------------------------------------------------------

int32_t RequestCharacterMorph(TCharacterE* character, int32_t resourceId, int32_t appearanceId, TGroupE* group) {
  if (!character || resourceId < 0 || appearanceId < 0 || character->IsKindOf(TAvatarE::kClassId)) return -1;
  TERef made;
  TECreateObject<TMorphB>(made);
  auto* morph = made.As<TMorphB>();
  if (!morph) return -1;
  // Binding comes before the target, because SetMorphTarget refuses while there is no character to
  // look the resource up through.
  morph->Reset(character);
  if (!morph->SetMorphTarget(resourceId, appearanceId, group)) return -1;
  return character->behaviorManager.QueueBehavior(morph) < 0 ? -1 : 0;
}
