// Mounting and dismounting: the rider's side, run at the end of its update,
// and the least mount, minion and behaviour classes it talks to.
#include "game/Characters/Items/Mounting.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "render/Models/REModelResource.h"
#include "game/Characters/Resources/Appearance.h"
#include "kz/Entity/KZResourceChangeRequest.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kDeadActionClassId = 0x464414;  // TCDeadAE

TCharacterE* MountingAsCharacter(TEObject* object) {
  return object && object->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(object) : nullptr;
}

TKZResourceChangeRequest MountRequest(const char* reason) {
  TKZResourceChangeRequest request;
  request.name = reason;
  // Both directions of the change use these flags, so life, resists and mana are treated alike on
  // mounting and dismounting.
  request.keepLife = request.takeResists = request.keepMana = 1;
  return request;
}

// The holder owns the new object, and the returned pointer is valid only as long as the holder
// keeps it.
template <class T>
T* MakeBehavior(TERef& out) {
  out.Adopt(new T);
  return out.As<T>();
}

}  // namespace

// ---------------------------------------------------------------------------
// The least classes.

void TCatchMountBR::CreateBehavior(TERef& out) { MakeBehavior<TCatchMountB>(out); }

static_assert(kKeepsOwnOccupancy<TMountableCharacterE>);
// The exact type is compared, so a class derived from the mount answers false until it overrides
// this itself.
bool TMountableCharacterE::KeepsOwnOccupancyTest() const { return typeid(*this) == typeid(TMountableCharacterE); }

HRESULT TMountableCharacterR::CreateEntity(TERef& out) {
  out.Adopt(new TMountableCharacterE);
  return out ? 0 : -1;
}

namespace {

constexpr uint32_t kMountPropertyTypeTask = 0x400203;
constexpr uint32_t kMountPropertyTypeScript = 0x466008;
constexpr uint32_t kMountPropertyTypeMultimedia = 0x460753;
constexpr uint32_t kMountPropertyTypeMountableBy = 0x4600E5;
constexpr uint32_t kMountPropertyTypeMinionLink = 0x400A002;

// A null manager, or one of another class, gives null, which callers treat as having no settings.
TSystemResourcePack* MountSystemPackOf(TEResourceManager* manager) {
  auto* game = dynamic_cast<TResourceManager*>(manager);
  return game ? game->GetSystemPack() : nullptr;
}

}  // namespace

TMountableCharacterR::TMountableCharacterR() { riders.owner = this; }

// The numbers identify the fields in stored data, so a field keeps its number and a new one needs
// an unused number. The base fields come first.
void TMountableCharacterR::SerializeFields(TEStorageStream* stream) {
  TCharacterR::SerializeFields(stream);
  stream->SerializeEmbedded(&riders, this, 200);
  stream->SerializeEmbedded(&catchMountTask, this, 201);
  stream->SerializeEmbedded(&onMountedScript, this, 202);
  stream->SerializeEmbedded(&onDismountedScript, this, 203);
  stream->SerializeEmbedded(&becomeDismountedMultimedia, this, 204);
  stream->SerializeFloatDefault(possessedHitPoints, 10.0f, 205);
}

void TMountableCharacterR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCharacterR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Catch Mount Task", "These task settings will be used for spawning the catch mount task.",
                kMountPropertyTypeTask, &catchMountTask);
  answer.Member("Global Script OnMountedByRider", "This script will be executed when a rider mounts me.",
                kMountPropertyTypeScript, &onMountedScript);
  answer.Member("Global Script OnDismountedByRider", "This script will be executed when a rider dismounts me.",
                kMountPropertyTypeScript, &onDismountedScript);
  answer.Member("Become Dismounted Multimedia",
                "Multimedia that is played while right after the character becomes dismounted.",
                kMountPropertyTypeMultimedia, &becomeDismountedMultimedia);
  answer.Float("PossessedHP (mod)", "bonus hitpoints while the character is possessed", &possessedHitPoints);
}

HRESULT TMountableCharacterR::ResolveLinks() {
  const HRESULT result = TCharacterR::ResolveLinks();
  if (result < 0) return result;
  const HRESULT riderResult = riders.ResolveLinks(this, GetResourceManager());
  if (riderResult < 0) return riderResult;
  // The list is built anew each time, so resolving twice does not double the entries. It comes
  // after riders.ResolveLinks because it copies the targets that call has resolved.
  beingMounted.clear();
  for (int32_t i = 0; i < riders.attributes.GetCount(); ++i) {
    const TMCBeingMountedAttr* attribute = riders.attributes.GetAttribute(i);
    if (!attribute) continue;
    BeingMountedEntry entry;
    entry.type = attribute->mountableBy;
    entry.resource = attribute->morphTarget.GetTarget();
    beingMounted.push_back(std::move(entry));
  }
  // Without a system pack the priority link stays unresolved, and that is no error.
  if (TSystemResourcePack* pack = MountSystemPackOf(GetResourceManager()))
    catchMountTask.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
  becomeDismountedMultimedia.ResolveLinks(this, GetResourceManager());
  return result;
}

// Both release steps run even if the first one fails. When both fail, the riders' error is the one
// returned.
HRESULT TMountableCharacterR::ReleaseLinks() {
  becomeDismountedMultimedia.ReleaseLinks();
  beingMounted.clear();
  catchMountTask.priorityLink.Unresolve();
  const HRESULT riderResult = riders.ReleaseLinks();
  const HRESULT result = TCharacterR::ReleaseLinks();
  return riderResult < 0 ? riderResult : result;
}

// Types 1 to 4 stand for the single bits 1, 2, 4 and 8, so a minion kind of 4 matches an entry of
// type 3. The first match decides, even if its link has no usable target.
TCharacterR* TMountableCharacterR::FindMountedResource(int32_t minionKind) const {
  static constexpr int32_t kKindOfType[] = {0, 1, 2, 4, 8};
  for (const BeingMountedEntry& entry : beingMounted) {
    // A type outside the table ends the whole search and not just this entry, and it keeps the
    // index below in range.
    if (entry.type > 4 || entry.type < 0) return nullptr;
    // Type 0 matches no minion, not even one whose kind is 0.
    if (entry.type == 0 || kKindOfType[entry.type] != minionKind) continue;
    TEObject* target = entry.resource.Get();
    return target && target->IsKindOf(TCharacterR::kClassId) ? static_cast<TCharacterR*>(target) : nullptr;
  }
  return nullptr;
}

namespace {
// Stays null until a runner is installed; until then RunMountScript does nothing.
TMountScriptRunner g_mountScriptRunner = nullptr;

// The scripts come from the resource, so they are shared by all mounts of that kind, unlike the
// triggers on a mount's own script control.
void RunMountScript(TMountableCharacterE* mount, bool mounted, TCharacterE* rider) {
  const TCharacterR* own = mount->GetCharacterResource();
  if (!g_mountScriptRunner || !own || !own->IsKindOf(TMountableCharacterR::kClassId)) return;
  const auto* kind = static_cast<const TMountableCharacterR*>(own);
  g_mountScriptRunner(mount, mounted ? kind->onMountedScript : kind->onDismountedScript,
                      mounted ? "OnMountedByRider" : "OnDismountedByRider", rider);
}
}  // namespace

void SetMountScriptRunner(TMountScriptRunner runner) { g_mountScriptRunner = runner; }
VT_HOOK("SetMountScriptRunner", g_mountScriptRunner != nullptr)

// ---------------------------------------------------------------------------
// The mount.

TMountableCharacterESC::TMountableCharacterESC()
    : onMountedByRider(this, "OnMountedByRider"), onDismountedByRider(this, "OnDismountedByRider") {
  // The triggers are members of this control and the list only refers to them, so the destructor
  // has to take them out again.
  AddTrigger(&onMountedByRider);
  AddTrigger(&onDismountedByRider);
}

TMountableCharacterESC::~TMountableCharacterESC() {
  // The triggers go with the control, not with the list's reference.
  Detach();
  GetTriggers().Remove(&onMountedByRider);
  GetTriggers().Remove(&onDismountedByRider);
}

void TMountableCharacterESC::SerializeFields(TEStorageStream* stream) {
  TCharacterESC::SerializeFields(stream);
  stream->SerializeEmbedded(&onMountedByRider, this, 100);
  stream->SerializeEmbedded(&onDismountedByRider, this, 101);
}

void TMountableCharacterESC::CreateInstance(TERef& out) { TECreateObject<TMountableCharacterESC>(out); }

void TMountableCharacterESC::Renew(TERef& holder) { TECreateObject<TMountableCharacterESC>(holder); }

void TMountableCharacterV::CreateImage(TERef& out) { TECreateObject<TMountableCharacterI>(out); }

TMountableCharacterE::TMountableCharacterE() {
  // Someone may still hold the control made by the base class, so its pointer back to this
  // character is cut before the mount's own control takes its place.
  if (TCharacterESC* old = GetCharacterScriptControl()) old->character = nullptr;
  TECreateObject<TMountableCharacterESC>(scriptControl);
  if (TCharacterESC* control = GetCharacterScriptControl()) control->character = this;
}

void TMountableCharacterE::CreateView(TERef& out) { TECreateObject<TMountableCharacterV>(out); }

// The value 2 says that a rider sits on it; MountTarget compares with exactly this value to refuse
// a second one.
int32_t TMountableCharacterE::IsMounted() { return rider ? 2 : TCharacterE::IsMounted(); }

// Only a minion with a resource has a mounted form. Its minionColour is the kind looked up in the
// mount's list, and null makes PerformMount give up before it changes anything.
TCharacterR* TMountableCharacterE::GetMorphTarget(TCharacterE* newRider) {
  if (!newRider || !newRider->IsKindOf(kMinionClassId) || !newRider->GetCharacterResource()) return nullptr;
  TEObject* own = GetResource();
  if (!own || !own->IsKindOf(TMountableCharacterR::kClassId)) return nullptr;
  return static_cast<TMountableCharacterR*>(own)->FindMountedResource(newRider->GetCharacterResource()->minionColour);
}

namespace {

TCBehaviorMode* FindResourceMode(TCharacterE* character, const char* name) {
  TCharacterR* own = character->GetCharacterResource();
  if (!own) return nullptr;
  // A name that is not listed gives a negative index and so null, which lets callers keep the
  // present mode.
  const int32_t index = FindModeIndexByName(own->behaviorResources.modes, name);
  return index >= 0 ? own->behaviorResources.GetMode(index) : nullptr;
}

// The mode the character's resource starts it in.
TCBehaviorMode* FindInitialMode(TCharacterE* character) {
  TCharacterR* own = character->GetCharacterResource();
  return own ? FindDefaultMode(&own->behaviorResources) : nullptr;
}

}  // namespace

// Takes back what AcceptRider did without firing the dismount event. The flag makes sure that the
// parked count and the freeze are lowered once at most, and only if they were raised.
void TMountableCharacterE::UndoAccept() {
  if (heldByRider_) {
    heldByRider_ = 0;
    LowerParkedCount();
    Unfreeze();
  }
  // The pose source is the rider's own mixer, so it is cut before the reference to the rider goes.
  mixer.SetPoseSource(nullptr);
  rider.ReleaseRef();
  leader.ReleaseRef();
}

int32_t TMountableCharacterE::AcceptRider(TCharacterE* newRider) {
  if (!newRider || rider) return -1;
  // Scripts run inside this call and may release either character; both are held until it returns.
  TERef keepRider(newRider);
  TERef keepMount(this);
  // Rider and leader are set before the event fires, so its scripts already find the mount
  // occupied.
  rider = newRider;
  leader = newRider;
  int32_t result = mixer.SetPoseSource(&newRider->mixer);
  bool enslaved = false;
  if (result >= 0) {
    // From here on the mount is parked and frozen for its rider. This flag records that, and
    // UndoAccept and ReleaseRider read it to undo both.
    heldByRider_ = 1;
    ++freezeCount;
    RaiseParkedCount();
    // A mount whose resource lists no slave mode is ridden in the mode it
    // is in.
    if (TCBehaviorMode* slave = FindResourceMode(this, kSlaveModeName)) {
      result = behaviorManager.SetMode(slave);
      enslaved = result >= 0;
    }
  }
  if (result >= 0) {
    FireMountedByRider(newRider);
    // The event's scripts may kill the rider or take it out of the world:
    // it never rode, and the mount is free again.
    if (rider.Get() != newRider || newRider->IsDead() || !newRider->IsInWorld()) result = -1;
  }
  // The rider is compared again, because a script may already have released it through
  // ReleaseRider; undoing then would touch a mount that is free or has another rider.
  if (result < 0 && rider.Get() == newRider) UndoAccept();
  // Only a mount that was switched to the slave mode, and has no rider now, goes back to its
  // initial mode.
  if (result < 0 && enslaved && !rider)
    if (TCBehaviorMode* initial = FindInitialMode(this)) (void)behaviorManager.SetMode(initial);
  return result < 0 ? result : 0;
}

// With a park time of 0 the mount returns to its initial mode at once. With a positive one
// ParkAfterDismount takes over and the initial mode is not set here.
void TMountableCharacterE::ReleaseRider(int64_t parkTime) {
  if (!rider || !IsActive()) return;
  TERef keepMount(this);
  // The rider goes first: a rider that leaves the world during the event
  // asks again, and finds nothing more to release.
  TERef leftByRef(rider.Get());
  rider.ReleaseRef();
  auto* leftBy = leftByRef.As<TCharacterE>();
  // The mount takes the rider's final placement, so it stands where it was left.
  CopyPlacementFrom(leftBy);
  if (!IsMovementIdle()) {
    ResetMovementToIdle();
    QueueInterruptAction();
  }
  // A mount that is dying keeps its death action; ending all actions would cut it off.
  if (!actionControl.IsCurrentActionOfClass(kDeadActionClassId)) {
    actionControl.EndAllActions();
    behaviorManager.FlushQueue();
  }
  mixer.SetPoseSource(nullptr);
  // The flag is read and cleared before anything is lowered, so a nested call cannot give the same
  // hold back twice.
  const bool held = heldByRider_ != 0;
  heldByRider_ = 0;
  if (held) Unfreeze();
  // With a park time the count stays raised until ParkAfterDismount has run, so the mount does not
  // become active for a moment in between.
  if (held && parkTime <= 0) LowerParkedCount();
  RequestNodeCheck();
  FireDismountedByRider(leftBy);
  // The leader goes after the event, so that its scripts can still ask whom the mount followed.
  leader.ReleaseRef();
  if (const TCharacterR* own = GetCharacterResource(); own && own->IsKindOf(TMountableCharacterR::kClassId)) {
    const TMultimediaR& dismounted = static_cast<const TMountableCharacterR*>(own)->becomeDismountedMultimedia;
    if (dismounted.GetCount() > 0) multimedia.Start(&dismounted, this, 0);
  }
  if (parkTime > 0) {
    (void)ParkAfterDismount(leftBy, parkTime);
    if (held) LowerParkedCount();
    return;
  }
  if (TCBehaviorMode* initial = FindInitialMode(this)) (void)behaviorManager.SetMode(initial);
}

// After a death every delay becomes -1, so a late request from a rider or catcher cannot open the
// mount again.
void TMountableCharacterE::SetDismountDelay(int64_t delay) { remountDelay = blockedByDeath_ ? -1 : delay; }

void TMountableCharacterE::SetRemountDelay(float seconds) {
  // NaN gives 0; past the range saturates.
  SetDismountDelay(seconds < 0.0f ? -1 : MicrosecondsFromSeconds(seconds));
}

// Such a behaviour can be running, waiting in the queue or listed among the manager's own, so all
// three places are searched.
bool TMountableCharacterE::HasAnyParkedMountBehavior(TCharacterE* character) {
  if (!character) return false;
  const TCBehaviorManager& manager = character->behaviorManager;
  if (TCBehavior* running = manager.GetRunning(); running && running->IsKindOf(kParkedMountBehaviorClassId))
    return true;
  for (int32_t i = 0; i < manager.GetQueueCount(); ++i) {
    TEObject* queued = manager.GetQueueEntry(i).behavior.Get();
    if (queued && queued->IsKindOf(kParkedMountBehaviorClassId)) return true;
  }
  for (int32_t i = 0; i < manager.behaviors.GetCount(); ++i) {
    TEObject* own = manager.behaviors.GetItem(i);
    if (own && own->IsKindOf(kParkedMountBehaviorClassId)) return true;
  }
  return false;
}

void TMountableCharacterE::Update(int64_t time, int64_t elapsed) {
  TCharacterE::Update(time, elapsed);
  // The mount follows after its own update, so whatever placement that update gave it is replaced
  // by the rider's.
  if (auto* carrying = rider.As<TCharacterE>()) CopyPlacementFrom(carrying);
  // Only a positive delay counts down, so -1 stays as the lasting block. It stops at 0: 500000
  // left with 600000 elapsed gives 0. Negative elapsed time counts as none.
  if (remountDelay > 0) remountDelay = std::max<int64_t>(0, remountDelay - std::max<int64_t>(0, elapsed));
}

void TMountableCharacterE::Deactivate() {
  // Nothing of a ride crosses a map restart: the rider that still rides
  // it lets it go, and what it held the mount by goes.
  if (rider) {
    TERef keep(this);
    TERef leftBy(rider.Get());
    // The mount lets go first. When ClearMountState then reaches ReleaseRiddenMount, the mount no
    // longer names this rider, so no dismount event fires during the restart.
    UndoAccept();
    if (auto* was = leftBy.As<TCharacterE>(); was && was->riddenCharacter.Get() == this) was->ClearMountState();
  }
  catcher.ReleaseRef();
  TCharacterE::Deactivate();
}

// Rider and catcher are sent off while the mount still lives, before the base class starts the
// death.
void TMountableCharacterE::DieFromDamage(TKZEntity* killer, const TCHitRecord* record, const TCHitRecord* extra) {
  TDismountBehaviorContext leave;
  leave.kind = 1;
  Dismount(-1.0f, &leave);
  // Dismount reaches the delay only through a rider or catcher, so a mount with neither is blocked
  // here. The flag then keeps later delays from lifting the block.
  remountDelay = -1;
  blockedByDeath_ = 1;
  TCharacterE::DieFromDamage(killer, record, extra);
}

int32_t TMountableCharacterE::Resurrect(TKZEntity* source, const TKZNode& node, float fraction) {
  // The block goes first, so delays set during the resurrection count again.
  blockedByDeath_ = 0;
  return TCharacterE::Resurrect(source, node, fraction);
}

void TMountableCharacterE::OnVacuumProjectileHit(TKZEntity* projectile, TKZEntity* owner) {
  // While someone rides, the hit belongs to the rider and the mount itself is not affected.
  if (auto* carrying = rider.As<TCharacterE>()) {
    carrying->OnVacuumProjectileHit(projectile, owner);
    return;
  }
  TCharacterE::OnVacuumProjectileHit(projectile, owner);
}

bool TMountableCharacterE::IsNotMountedOrKnockedBack() { return TCharacterE::IsNotMountedOrKnockedBack() && !rider; }

void TMountableCharacterE::GetMultiplayerDefenses(TDefenseValues* values) {
  TCharacterE::GetMultiplayerDefenses(values);
  auto* carrying = rider.As<TCharacterE>();
  TEObject* own = GetResource();
  if (!values || !carrying || !carrying->IsKindOf(kMinionClassId) || !own ||
      !own->IsKindOf(TMountableCharacterR::kClassId))
    return;
  // The bonus needs a minion rider that is being controlled. With the default of 10, a maximum
  // life of 50 becomes 60.
  if (carrying->stateFlags & kStateControlled)
    values->maximumLife += static_cast<TMountableCharacterR*>(own)->possessedHitPoints;
}

void TMountableCharacterE::FireMountedByRider(TCharacterE* by) { FireRiderTrigger(true, by); }

void TMountableCharacterE::FireDismountedByRider(TCharacterE* by) { FireRiderTrigger(false, by); }

void TMountableCharacterE::FireRiderTrigger(bool mounted, TCharacterE* by) {
  // The resource's script runs first, then the trigger of this particular mount.
  RunMountScript(this, mounted, by);
  if (auto* control = scriptControl.As<TMountableCharacterESC>()) {
    // The trigger is a member of the control and its scripts may replace that control, so it is
    // held while they run.
    TERef keep(control);
    TKZScriptTriggerArgs args;
    args.entity = this;
    args.other = by;
    (mounted ? control->onMountedByRider : control->onDismountedByRider).Execute(&args, nullptr);
  }
}

bool TMountableCharacterE::MayBeMountedBy(TLocalEntity* asker) {
  if (!asker || !IsLockoutAllowedForWorld(asker, this) || !IsInteractable()) return false;
  TEObject* own = GetResource();
  // An existing rider, or a mount that cannot be mounted at the moment, refuses everyone before
  // the hostility is looked at.
  if (!own || !own->IsKindOf(TMountableCharacterR::kClassId) || rider || !CanBeMountedNow()) return false;
  const TMCBeingMountedR& riders = static_cast<TMountableCharacterR*>(own)->riders;
  // The hostility towards the asker picks the switch: 0 neutral, 1 friendly, 2 hostile. Any other
  // value is refused.
  switch (GetHostility(asker)) {
    case 0:
      return riders.byNeutrals != 0;
    case 1:
      return riders.byFriendlies != 0;
    case 2:
      return riders.byHostiles != 0;
    default:
      return false;
  }
}

int32_t TMountableCharacterE::ListInteractionsFor(TLocalEntity* actor, TEIntList* list) {
  const int32_t answer = TCharacterE::ListInteractionsFor(actor, list);
  if (answer < 0) return answer;
  auto* asking = actor && actor->IsCharacter() ? static_cast<TCharacterE*>(actor) : nullptr;
  // Someone who already rides is not offered a second mount. An error of the base class has
  // returned before this, leaving the list as it was.
  if (asking && !asking->riddenCharacter && MayBeMountedBy(asking)) list->Add(kInteractionMount);
  return answer;
}

int32_t TMountableCharacterE::QueryComponentInteraction(const TaskRequest& request, TaskDetail* out) {
  auto* player = request.group && request.group->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(request.group)
                                                                            : nullptr;
  TCharacterE* controlled = player ? player->GetLeader() : nullptr;
  // Without a leader the first member of the group stands in for the player.
  if (!controlled && player && player->GetMemberCount() > 0) controlled = player->GetMember(0);
  if (!out || !controlled || !MayBeMountedBy(controlled)) return TCharacterE::QueryComponentInteraction(request, out);
  // The cast holds because MayBeMountedBy has just checked the class of this resource.
  const TTaskResource& task = static_cast<TMountableCharacterR*>(GetResource())->catchMountTask;
  out->interaction = kInteractionMount;
  out->prioritySet = task.priorityLink.GetSet();
  out->spawnRadius = task.spawnRadius;
  out->sweepEnabled = task.sweepEnabled;
  return 0;
}

// ---------------------------------------------------------------------------
// The rider.

int32_t TCharacterE::SetMountTarget(TKZEntity* target) {
  // A target already set is not replaced; the second request is refused.
  if (!target || mountTarget) return -1;
  mountTarget = target;
  return 0;
}

int32_t TCharacterE::CreateMountContext(TERef& out) {
  out.Adopt(new TCMountContext);
  return out ? 0 : -1;
}

// Only checks that everything needed is there. A rider without a mounted form fails here, while it
// is still unchanged.
int32_t TCharacterE::PrepareMountContext(TEObject* context, TKZEntityResource* current, TKZEntityResource* mounted) {
  return context && current && mounted ? 0 : -1;
}

int32_t TCharacterE::CreateDismountContext(TERef& out) {
  out.Adopt(new TCDismountContext);
  return out ? 0 : -1;
}

// Must run before the resource is changed, because afterwards GetResource would answer the mounted
// form and the way back would be lost.
int32_t TCharacterE::StoreResourceRef(TEObject* context) {
  auto* kept = context && context->IsKindOf(TCDismountContext::kClassId) ? static_cast<TCDismountContext*>(context)
                                                                         : nullptr;
  if (!kept) return -1;
  kept->resource = GetResource();
  return 0;
}

int32_t TCharacterE::MountTarget(TEObject* context, uint8_t* flag) {
  (void)context;
  if (flag) *flag = 0;
  TCharacterE* mount = mountTarget.As<TCharacterE>();
  if (!mount) return -1;
  // A mount that carries a rider refuses a second one; asked first, so that
  // the refused rider neither moves nor takes the mount from its rider's
  // members.
  if (mount->IsMounted() == 2) return -1;
  // A move still under way is completed first, so that it does not carry on from the mount's
  // placement.
  CompleteNodeMove();
  CopyPlacementFrom(mount);
  // The mount becomes a member before it accepts. If it then refuses, PerformMount takes the
  // membership back.
  AddEntityMember(&members, mount);
  return mount->AcceptRider(this);
}

// The float height is renewed even if the frame map cannot be built; the result tells only about
// the map.
int32_t TCharacterE::RestoreMotion() {
  const int32_t result = BuildMountFrameMap();
  UpdateFloatHeight();
  return result < 0 ? result : 0;
}

// The steps run from harmless to lasting: contexts first, then the resource, then the mount.
// riddenCharacter is set only after all of them have succeeded, so a failure on the way does not
// leave the character marked as riding.
void TCharacterE::PerformMount() {
  TERef keepTarget(mountTarget.Get());
  TCharacterE* mount = mountTarget.As<TCharacterE>();
  TKZWorld* world = GetEntityWorld();
  // 1. The mounted resource for a minion rider.
  TKZEntityResource* mounted = nullptr;
  if (mount && mount->IsKindOf(TMountableCharacterE::kClassId))
    mounted = static_cast<TMountableCharacterE*>(mount)->GetMorphTarget(this);
  // 2. The mount context (released on every way out).
  TERef context;
  if (CreateMountContext(context) < 0) return;
  if (PrepareMountContext(context.Get(), GetResource(), mounted) < 0) return;
  // 3. The resource for the way back; 4.
  if (CreateDismountContext(mountContext) < 0) return;
  if (StoreResourceRef(mountContext.Get()) < 0) return;
  if (OnMountContextStored(context.Get()) < 0) return;
  // 5. The mounted resource. A refused change leaves the rider as it was,
  // with no way back to keep.
  const TKZResourceChangeRequest mounting = MountRequest("Mounting");
  if (ChangeResource(&mounting, world, mounted) < 0) {
    ClearMountState();
    return;
  }
  // 6. Onto the mount. A refusal after the resource change takes the
  // rider back to its own resource: it must not walk as a rider without a
  // mount.
  uint8_t flag = 0;
  if (MountTarget(context.Get(), &flag) < 0 || OnMounted(context.Get()) < 0) {
    // MountTarget may have refused before the mount became a member, so ownership is checked
    // first.
    if (mount && mount->memberOwner == this) RemoveEntityMember(mount, this);
    auto* kept = mountContext.As<TCDismountContext>();
    TERef back(kept ? kept->resource.Get() : nullptr);
    const TKZResourceChangeRequest dismounting = MountRequest("Dismounting");
    if (back) ChangeResource(&dismounting, world, back.As<TKZEntityResource>());
    ClearMountState();
    return;
  }
  // 7 and 8.
  riddenCharacter = mountTarget.Get();
  RestoreMotion();
}

// A mount only passes the request on. A rider starts its dismount step, and a character still
// trying to catch a mount has that behaviour aborted.
void TCharacterE::Dismount(float delaySeconds, const TDismountBehaviorContext* parameters) {
  // A mount hands the request to its rider and to its catcher.
  if (IsKindOf(TMountableCharacterE::kClassId)) {
    auto* mount = static_cast<TMountableCharacterE*>(this);
    // Rider and catcher are both held beforehand, since the first dismount may make the mount drop
    // either reference.
    TERef keepRider(mount->rider.Get());
    TERef keepCatcher(mount->catcher.Get());
    if (auto* carrying = keepRider.As<TCharacterE>()) carrying->Dismount(delaySeconds, parameters);
    if (auto* catching = keepCatcher.As<TCharacterE>(); catching && catching != keepRider.Get())
      catching->Dismount(delaySeconds, parameters);
    return;
  }
  // Negative blocks remounting for good; a delay that is no number counts
  // as 0 (MicrosecondsFromSeconds saturates and maps NaN to 0).
  const int64_t delay = delaySeconds < 0.0f ? -1 : MicrosecondsFromSeconds(delaySeconds);
  if (TCharacterE* mount = riddenCharacter.As<TCharacterE>()) {
    // A dismount already under way is not started again, and its delay and parameters stay as they
    // were.
    if (mountMode != 0) return;
    mount->SetDismountDelay(delay);
    TERef made;
    // The parameters are copied into an object of their own, because a caller may pass a local
    // one, as DieFromDamage does, and the step may still need them later.
    made.Adopt(new TDismountBehaviorContext);
    auto* context = made.As<TDismountBehaviorContext>();
    if (parameters) {
      context->kind = parameters->kind;
      context->reference = parameters->reference.Get();
      context->from.entity = parameters->from.entity.Get();
      context->from.node = parameters->from.node;
      context->from.position = parameters->from.position;
      context->to.entity = parameters->to.entity.Get();
      context->to.node = parameters->to.node;
      context->to.position = parameters->to.position;
      context->delay = parameters->delay;
      context->carriesGateCount = parameters->carriesGateCount;
    } else {
      context->kind = 1;
    }
    // The context and the mode are both in place before the step runs, since FinishDismount reads
    // its delay from the context.
    dismountContext = made;
    mountMode = 1;
    RunDismountStep();
    return;
  }
  dismountContext.ReleaseRef();
  TCatchMountB* catcher = nullptr;
  // A running catch is preferred; the queue is searched only if there is none, and the first one
  // found is taken.
  if (TCBehavior* running = behaviorManager.GetRunning(); running && running->IsKindOf(TCatchMountB::kClassId))
    catcher = static_cast<TCatchMountB*>(running);
  for (int32_t i = 0; !catcher && i < behaviorManager.GetQueueCount(); ++i) {
    TEObject* queued = behaviorManager.GetQueueEntry(i).behavior.Get();
    if (queued && queued->IsKindOf(TCatchMountB::kClassId)) catcher = static_cast<TCatchMountB*>(queued);
  }
  if (!catcher) return;
  if (TCharacterE* mount = MountingAsCharacter(catcher->target.entity.Get())) mount->SetDismountDelay(delay);
  // The behaviour is only marked and not removed here, which keeps the manager's queue unchanged.
  catcher->abort = 1;
}

bool TCharacterE::IsInertCorpse() {
  if (!IsDead()) return false;
  // A gibbed body counts without looking at how it died; any other corpse needs a death setup of
  // kind 8 or 16.
  if (stateFlags & kStateGibbed) return true;
  const auto* setup = deadSetup.As<TDeadBSetupInfo>();
  return setup && (setup->deathKind == 8 || setup->deathKind == 16);
}

// Several holders can park the character at once. Only the first one switches it inactive: with
// two raises and one lowering the count is 1 and it stays so.
void TCharacterE::RaiseParkedCount() {
  if (parkedCount++ != 0) return;
  stateFlags &= ~kStateActive;
  UpdateFootprints();
}

void TCharacterE::LowerParkedCount() {
  // A lowering without a matching raise is ignored, so the count does not go below zero.
  if (parkedCount <= 0) return;
  if (--parkedCount != 0) return;
  stateFlags |= kStateActive;
  UpdateFootprints();
}

// Follows kStateActive, so it has to be called after the flag has changed.
void TCharacterE::UpdateFootprints() {
  if (stateFlags & kStateActive) {
    footprint.flags |= TCFootprint::kWanted | TCFootprint::kRecompute;
    footprint.Refresh();
    return;
  }
  // An inactive character occupies no ground: the wanted bit goes and the list of cells is
  // emptied.
  footprint.flags &= ~TCFootprint::kWanted;
  footprint.cells.RemoveRange(footprint.cells.GetCount(), 0);
}

// Stops the rider's movement and ends the membership. The mount itself still names its rider until
// ReleaseRiddenMount.
int32_t TCharacterE::ReleaseMount(TEObject* context) {
  (void)context;
  if (!IsMovementIdle()) ResetMovementToIdle();
  QueueInterruptAction();
  ResetMotion(true);
  if (TKZEntity* mount = riddenCharacter.As<TKZEntity>(); mount && mount->memberOwner == this)
    RemoveEntityMember(mount, this);
  return 0;
}

void TCharacterE::ReleaseRiddenMount(int64_t delay) {
  // A character that rides nothing gets null here and the call does nothing, so ClearMountState
  // can be called at any time.
  TCharacterE* mount = MountingAsCharacter(riddenCharacter.Get());
  // Only the mount this character rides: a mount that took another rider
  // keeps it.
  auto* mountable = mount && mount->IsKindOf(TMountableCharacterE::kClassId) ? static_cast<TMountableCharacterE*>(mount)
                                                                            : nullptr;
  if (mountable && mountable->rider.Get() != this) return;
  if (mount) mount->ReleaseRider(delay);
}

int32_t TCharacterE::FinishDismount(TEObject* context) {
  (void)context;
  auto* parameters = dismountContext.As<TDismountBehaviorContext>();
  // Runs while riddenCharacter and dismountContext are still set, as both are read here. A missing
  // or negative delay counts as 0.
  ReleaseRiddenMount(parameters && parameters->delay > 0 ? parameters->delay : 0);
  ApplyPendingSnap();
  posture = 0;
  // Mode 1 marks the requested dismount and mode 2 the completed change, so the step runs a second
  // time with the rider back in its own form.
  mountMode = 2;
  RunDismountStep();
  mountFrameMap.clear();
  // The map is needed only while riding, so its memory is given back as well.
  mountFrameMap.shrink_to_fit();
  return 0;
}

int32_t TCharacterE::PerformDismount(TKZWorld* world) {
  auto* context = mountContext.As<TCDismountContext>();
  // Without a stored context there is no resource to go back to, and the call fails before
  // anything has changed.
  if (!context) return -1;
  // The callbacks below may clear mountContext; the context and its resource are held until the
  // change is done.
  TERef keep(context);
  TERef back(context->resource.Get());
  OnBeforeDismount();
  ReleaseMount(context);
  const TKZResourceChangeRequest request = MountRequest("Dismounting");
  const int32_t result = ChangeResource(&request, world, back.As<TKZEntityResource>());
  // Refused, the rider keeps its mounted form; the caller's ClearMountState
  // still frees the mount.
  if (result < 0) return result;
  // Comes before riddenCharacter is released, because it finds the mount to let go through that
  // reference.
  FinishDismount(context);
  mountContext.ReleaseRef();
  riddenCharacter.ReleaseRef();
  // Measured only now, when the character has its own resource again and no longer counts as
  // riding.
  UpdateFloatHeight();
  OnDismounted();
  return 0;
}

// The state is cleared whatever the result. After a success the mount is already gone, so only the
// context, the mode and the pending mark are left to reset.
void TCharacterE::PerformDismountStep() {
  PerformDismount(GetEntityWorld());
  ClearMountState();
}

// Dismounts at once, without the waiting step. With nothing ridden and nothing pending it answers
// 0 and changes nothing.
int32_t TCharacterE::ForceDismount() {
  if (riddenCharacter) dismountPending = 1;
  if (!dismountPending) return 0;
  TERef made;
  made.Adopt(new TDismountBehaviorContext);
  made.As<TDismountBehaviorContext>()->kind = 4;
  dismountContext = made;
  const int32_t result = PerformDismount(GetEntityWorld());
  ClearMountState();
  return result;
}

void TCharacterE::ClearMountState() {
  // A rider that stops riding any other way (taken out of the world, say)
  // lets its mount go: the mount thaws and takes another rider.
  ReleaseRiddenMount(0);
  // The mount had to be released above, while riddenCharacter still named it; the references go
  // only now.
  mountContext.ReleaseRef();
  riddenCharacter.ReleaseRef();
  dismountContext.ReleaseRef();
  mountMode = 0;
  dismountPending = 0;
}

int32_t TCharacterE::UpdateFloatHeight() {
  if (floatState) floatState->floatHeight = GetFloatHeight();
  return 0;
}

void TCharacterE::Unfreeze() {
  // Only the step from 1 to 0 sets the flag, so with two freezes the first call leaves the
  // character inactive.
  if (freezeCount-- == 1) stateFlags |= kStateActive;
}

// Finds the rider's own model while it wears the mounted form. The present appearance's mapping
// name is looked up in the resource kept for the way back, and null means there is no counterpart.
TREModelResource* TCharacterE::GetMountedModel(int32_t flag) {
  auto* context = mountContext.As<TCDismountContext>();
  auto* look = appearance.As<TCAppearance>();
  if (!riddenCharacter || !context || !look || look->mappingName.IsEmpty()) return nullptr;
  auto* kept = context->resource.As<TCharacterR>();
  const TCAppearance* own = kept ? kept->FindAppearanceByMappingName(look->mappingName.CStr()) : nullptr;
  return own ? kept->GetAppearanceModel(own->id, GetArmorKind(), flag) : nullptr;
}

int32_t TCharacterE::BuildMountFrameMap() {
  mountFrameMap.clear();
  if (!riddenCharacter) {
    mountFrameMap.shrink_to_fit();
    return 0;
  }
  // Without the rider's own model the map stays empty, and CopyPoseToView then hands out no poses
  // for the ride.
  TREModelResource* own = GetMountedModel(0);
  if (!own) return -1;
  TREModelResource* mounted = GetModelResource();
  if (!mounted) return -1;
  const TREModelFrameSet& from = mounted->frameSet;
  // Entry i belongs to frame i of the mounted model and holds the index of the frame with the same
  // name in the rider's own model. If frame 1 is named like the own frame 5, entry 1 is 5.
  for (int32_t i = 0; i < from.GetCount(); ++i) mountFrameMap.push_back(own->frameSet.FindFrame(from.GetFrame(i).name));
  return 0;
}

// The record points at the caller's matrix and at the mixer's poses, so it must not outlive
// either.
void TCharacterE::GetPlacementRecord(PlacementRecord* out, TEMatrix4x4* matrix) {
  if (!out || !matrix) return;
  GetWorldMatrix(matrix);
  out->scale = GetScale();
  out->matrix = matrix;
  out->poseCount = mixer.poseMatrices.GetCount();
  out->poses = out->poseCount >= 1 ? mixer.poseMatrices.GetMatrices() : nullptr;
}

void TCharacterE::CopyPoseToView(std::vector<TEMatrix4x4>* poses) {
  if (!poses) return;
  // Emptied before anything can fail, so a character without poses leaves an empty list and not
  // the last picture's.
  poses->clear();
  PlacementRecord record;
  TEMatrix4x4 matrix;
  GetPlacementRecord(&record, &matrix);
  if (!record.poses) return;
  if (!riddenCharacter) {
    poses->assign(record.poses, record.poses + record.poseCount);
    return;
  }
  // Riding: each frame of the own model takes the mounted model's matrix of
  // the matching frame; a frame nothing maps to keeps the identity (a zero
  // matrix would collapse its vertices to the origin).
  int32_t highest = -1;
  // The result needs one matrix more than the highest target. The map {2, -1, 0} gives three: pose
  // 0 goes to place 2, pose 2 to place 0, and place 1 keeps the identity.
  for (int32_t target : mountFrameMap) highest = target > highest ? target : highest;
  poses->assign(static_cast<size_t>(highest + 1), IdentityMatrix());
  for (size_t i = 0; i < mountFrameMap.size(); ++i) {
    const int32_t target = mountFrameMap[i];
    // The map may be longer than the current pose, so entries without a matrix are skipped, as are
    // frames without a counterpart.
    if (target >= 0 && static_cast<int32_t>(i) < record.poseCount) (*poses)[static_cast<size_t>(target)] = record.poses[i];
  }
}

// ---- Links to minion resources -------------------------------------------------------------

uint32_t TMinionLinkR::GetTargetClassId() { return kTargetClassId; }

// Tests the same class id that GetTargetClassId reports, so both have to change together.
bool TMinionLinkR::AcceptsResource(TEResource* resource) {
  return resource && resource->IsKindOf(kTargetClassId);
}

uint32_t TMountedMinionLinkR::GetTargetClassId() { return kTargetClassId; }

bool TMountedMinionLinkR::AcceptsResource(TEResource* resource) {
  return resource && resource->IsKindOf(kTargetClassId);
}

// ---- Who may ride a mount ------------------------------------------------------------------

TMCBeingMountedAttr::TMCBeingMountedAttr() {
  // The link reports to this attribute and is owned by it, which ties it to the attribute's
  // address.
  morphTarget.SetNotifyTarget(this);
  morphTarget.SetOwner(this);
}

void TMCBeingMountedAttr::SerializeFields(TEStorageStream* stream) {
  stream->SerializeString(name, 40);
  // The default 0 is the type FindMountedResource passes over, so an attribute without a stored
  // kind admits no minion.
  stream->SerializeIntDefault(mountableBy, 0, 41);
  stream->SerializeEmbedded(&morphTarget, this, 42);
}

void TMCBeingMountedAttr::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "The name of this attribute.", &name);
  answer.Enum("Mountable By", "By which minion this character can be mounted.", kMountPropertyTypeMountableBy,
              &mountableBy);
  answer.Member("Mounted Minion Morph Target",
                "When the character is mounted it will be partially be replaced with a new character. This link "
                "defines by which character resource it is replaced.",
                kMountPropertyTypeMinionLink, &morphTarget);
}

// An entry of another class answers null, like an empty one, and callers have to skip it.
TMCBeingMountedAttr* TMCBeingMountedAttrList::GetAttribute(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TMCBeingMountedAttr::kClassId) ? static_cast<TMCBeingMountedAttr*>(item) : nullptr;
}

// Stops at the first link that fails and leaves the later ones unattached; ReleaseLinks goes over
// the whole list again.
HRESULT TMCBeingMountedAttrList::ResolveLinks(TEResourceManager* manager) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TMCBeingMountedAttr* attribute = GetAttribute(i);
    if (!attribute) continue;
    // The morph target is a pack link: its stored id names the kind.
    const HRESULT result = attribute->morphTarget.AttachById(attribute, manager);
    if (result < 0) return result;
  }
  return 0;
}

// A failure does not stop the loop, so the remaining links are still detached. The first error is
// the one returned.
HRESULT TMCBeingMountedAttrList::ReleaseLinks() {
  HRESULT first = 0;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TMCBeingMountedAttr* attribute = GetAttribute(i);
    const HRESULT result = attribute ? attribute->morphTarget.Detach() : 0;
    if (result < 0 && first >= 0) first = result;
  }
  return first;
}

void TMCBeingMountedR::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&attributes, this, 40);
  // The defaults are 1, so stored data without these fields lets friendlies, neutrals and hostiles
  // ride alike.
  stream->SerializeByteDefault(byFriendlies, 1, 41);
  stream->SerializeByteDefault(byNeutrals, 1, 42);
  stream->SerializeByteDefault(byHostiles, 1, 43);
}

void TMCBeingMountedR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  answer.Bool("Can Be Mounted By Friendlies",
              "True if the character can be mounted by friendly masters, false if not.", &byFriendlies);
  answer.Bool("Can Be Mounted By Neutrals", "True if the character can be mounted by neutrals masters, false if not.",
              &byNeutrals);
  answer.Bool("Can Be Mounted By Hostiles", "True if the character can be mounted by hositle masters, false if not.",
              &byHostiles);
}

HRESULT TMCBeingMountedR::ResolveLinks(TEObject* owningResource, TEResourceManager* manager) {
  // The owner is set before the links are resolved, so it is known even if that fails.
  owner = owningResource;
  return attributes.ResolveLinks(manager);
}

HRESULT TMCBeingMountedR::ReleaseLinks() { return attributes.ReleaseLinks(); }
