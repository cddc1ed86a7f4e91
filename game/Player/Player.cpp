/*
 * Runs one player as a group of characters: a controlled leader, a tower with the campaign state,
 * and control, task and sweep parts that the constructor points back at their player. Activate
 * ties these to a world, and most later methods reach that world through the control, so they have
 * to cope with a null one. Each tick updates the group first, then control, tasks, alerts and
 * roster, and last the memory of recent attackers. Numbers that belong to the tower are copied out
 * between BeginRead and EndRead. The service tables installed near the end let characters, items
 * and objects question a player through plain callbacks, which check an entity's class before
 * casting it.
 */
#include "game/Player/Player.h"
#include "game/Player/PlayerClassTable.h"
#include "game/Player/PlayerTaskTargets.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Player/PlayerRoster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Player/PlayerServices.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/ObjectServices.h"
#include "game/Player/PlayerTaskTargets.h"
#include "game/Characters/Animation/LookAtTargets.h"
#include "game/Characters/States/MultimediaConditions.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Player/PlayerImage.h"
#include "game/Player/PlayerMinimap.h"
#include "game/Player/PlayerView.h"
#include "game/Player/Spells/PossessionSpell.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Settings/Records/Statistics.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Network/KZNetworkThread.h"
#include "game/Characters/Avatar/Avatar.h"
#include "game/Objects/States/TowerObject.h"
#include "game/Items/ItemReceivers.h"
#include "kz/Entity/KZView.h"
#include "kz/Entity/KZViewManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Grid/KZMoveTarget.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kPropertyTypeEntityLinkField = 0x40000A8;
constexpr uint32_t kPropertyTypeScriptTriggers = 0x400A006;

// Accepts null and answers false, so the result of GetLeader() can be passed in without a test.
bool IsAvatar(const TKZEntity* entity) { return entity && entity->IsKindOf(TAvatarE::kClassId); }

// List order decides which avatar is found when several are present. Empty entries are skipped,
// and null means the list holds no avatar.
TCharacterE* FirstAvatar(const TEObjectList& list) {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* item = list.GetItem(i);
    if (item && item->IsKindOf(TAvatarE::kClassId)) return static_cast<TCharacterE*>(item);
  }
  return nullptr;
}

// The horizontal unit facing of a rotation (its +z axis); (0, 1) when the
// axis stands upright.
TEVector2 HorizontalForward(const TEQuaternion& q) {
  // These are the x and z parts of the unit quaternion applied to (0, 0, 1). The identity (0, 0,
  // 0, 1) gives x = 0, z = 1. A quarter turn about y, with y = w = 0.7071, gives x = 2 * 0.5 = 1
  // and z = 1 - 2 * 0.5 = 0.
  const float x = 2.0f * (q.x * q.z + q.w * q.y);
  const float z = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  const float length = std::sqrt(x * x + z * z);
  // Written as a negated comparison so that a length that is not a number also takes the fallback;
  // length <= 1e-6f would let it through to the division.
  if (!(length > 1e-6f)) return {0.0f, 1.0f};
  return {x / length, z / length};
}

}  // namespace

TPlayerE::TPlayerE() : avatarKindName(kDefaultAvatarName), avatarVariantName(kDefaultAvatarName) {
  minimapManager.ownerPlayer = this;
  minimapManager.selectedQuestSource = &PlayerSelectedQuest;
  tower.owner = this;
  sweepManager.owner = this;
  control.player = this;
  taskManager.owner = this;
  cheatManager.owner = this;
  TECreateObject<TKZClientControlObject>(clientControl);
  // The client control object is created apart from the player and later handed to the world's
  // list. It reaches the control through a raw pointer into this player, which the destructor has
  // to clear.
  if (auto* object = clientControl.As<TKZClientControlObject>()) object->playerControl = &control;
}

TPlayerE::~TPlayerE() {
  LeaveWorldStatusLists(this);
  // The object is reference-counted and may outlast the player, while the control it points at is
  // a member that dies here.
  if (auto* object = clientControl.As<TKZClientControlObject>()) object->playerControl = nullptr;
}

int32_t TPlayerE::GetStoredPlayerIndex() const {
  const auto* object = clientControl.As<TKZClientControlObject>();
  // 0 is also a valid index, so a caller cannot tell a missing control object from the first
  // player.
  return object ? object->clientId : 0;
}

TSystemResourcePack* TaskSystemPack(TKZWorld* world);

void TPlayerE::SerializeFields(TEStorageStream* stream) {
  TGroupE::SerializeFields(stream);
  auto* object = clientControl.As<TKZClientControlObject>();
  int32_t index = object ? object->clientId : 0;
  // One call serves both directions: index goes in holding the current client id, and after a read
  // it holds the stored one.
  stream->SerializeIntDefault(index, 0, 65);
  if (stream->HasMode(kStorageModeRead)) {
    // The index picks the player's viewport: another value is damage.
    if (index < 0 || index > 3) {
      // A damaged index fails the stream but still leaves a usable value: a stored 4 marks the
      // failure and sets clientId to 0, so no number outside 0 to 3 reaches code that looks a
      // player up by it.
      stream->SetFailed();
      index = 0;
    }
    if (object) object->clientId = index;
  }
  stream->SerializeEmbedded(&defaultEntryPoint, this, 66);
  stream->SerializeEmbedded(&multiplayerGate, this, 67);
  stream->SerializeEmbedded(&scriptControl, this, 68);
  SerializePlayerMinimap(stream, *this, 69, 70);
}

void TPlayerE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TGroupE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("DefaultEntryPoint", "", kPropertyTypeEntityLinkField, &defaultEntryPoint);
  answer.Member("Multiplayer Vorthane Gate",
                "If set, the player will always spawn at this gate in multiplayer mode, instead of at a random gate",
                kPropertyTypeEntityLinkField, &multiplayerGate);
  answer.Member("Player Scripts", "Script Control for the player.", kPropertyTypeScriptTriggers, &scriptControl);
}

void TPlayerE::CreateView(TERef& out) {
  TERef made(new TPlayerV);
  // Drops the reference the new object was created with. The one held by the TERef remains and is
  // passed on to out, so the caller's reference is what keeps the view alive.
  made.Get()->Release();
  out = made;
}

void TPlayerE::Activate(TKZWorld* world) {
  TGroupE::Activate(world);
  // The group is activated even without a world, but everything after this needs one.
  if (!world) return;
  tower.owner = this;
  JoinWorldStatusLists(world, this);
  TakeGameFlagResource(this, world);
  control.Attach(world);
  // Both links look up their target entities in this world's entity manager. Deactivate releases
  // those targets, so a later activation has to resolve them again.
  defaultEntryPoint.Resolve(&world->GetEntityManager());
  multiplayerGate.Resolve(&world->GetEntityManager());
  cheatManager.owner = this;
  if (TCharacterE* leading = GetLeader()) {
    // A leader may already be in place before activation, so the flag is set here as well as in
    // SetLeader. Setting it twice changes nothing.
    leading->stateFlags |= TCharacterE::kStateControlled;
    // In the frame of the leader's layer: a moving walk plane's own frame,
    // else the world.
    const TKZTransform& frame = leading->GetLayerTransform();
    anchorPosition = frame.position;
    anchorDirection = HorizontalForward(frame.rotation);
    anchorNode = leading->GetNode();
    control.SetAvatar(leading);
    // A frustum the control already has is kept. The default one is placed by the leader's world
    // position, not by the layer frame used for the anchor above.
    if (!control.HasFrustum()) control.SetDefaultFrustum(leading->GetWorldTransform().position);
  }
  sweepManager.Reset();
  sweepActive = 0;
  // Marks the follower slots out of date, so they are sorted again before a slot position is given
  // out.
  formationDirty = 1;
  TKZScriptControl::Attach(world->GetScriptManager(), &scriptControl, world);
  // The stored player index is the client whose commands this player takes
  // ("PLAYER1" is player 0: its alias number is not a client).
  if (auto* object = clientControl.As<TKZClientControlObject>()) world->GetClientControlObjects().AddUnique(object);
  markerCycle.Setup(GetStoredPlayerIndex(), 0);
  // Without a resource pack the alerts keep the set-up they had before.
  if (TSystemResourcePack* pack = TaskSystemPack(world)) {
    const TPCARSMinionDamageFailed& alerts = pack->GetPlayerCombatAssistSettings().minionDamageFailed;
    minionAlerts.SetUp(alerts.alertedDuration, alerts.hintThresholdDuration, alerts.nextHintDelay, &alerts);
  }
  activatedGates.SetCount(0);
  recentAttackers.clear();
  ActivatePlayerMinimap(*this, world);
}

void TPlayerE::Deactivate() {
  // A step below may reach back here (a member leaving, a script run).
  if (deactivating_) return;
  deactivating_ = 1;
  // Holds a reference for the length of the call. The steps below drop references to and from the
  // player, and the last line still writes to a member.
  TERef keep(this);
  // The world is obtained through the control, so the client control object has to leave the
  // world's list before control.Detach() below.
  if (TKZWorld* world = control.GetWorld()) world->GetClientControlObjects().Remove(clientControl.Get());
  LeaveWorldStatusLists(this);
  taskManager.DetachAll();
  DropGameFlagResource(this);
  currentEntryPoint.ReleaseRef();
  control.Detach();
  defaultEntryPoint.target.ReleaseRef();
  multiplayerGate.target.ReleaseRef();
  scriptControl.Detach();
  DeactivatePlayerMinimap(*this);
  // Together with the two names this undoes ChangeAvatar: a script's choice of avatar does not
  // carry over into the next activation.
  avatarChanged = 0;
  avatarKindName = TEString(kDefaultAvatarName);
  avatarVariantName = TEString(kDefaultAvatarName);
  parkedMembers.SetCount(0);
  recentAttackers.clear();
  // A map activated again holds no minion of this run.
  sweepManager.Reset();
  sweepActive = 0;
  control.ResetMinionStreams();
  // The group goes last, the reverse of Activate, where it comes first. The guard flag is still
  // set, so a call back into Deactivate from here returns at once.
  TGroupE::Deactivate();
  deactivating_ = 0;
}

void TPlayerE::Update(int64_t time, int64_t elapsed) {
  UpdateGroup(elapsed);
  // Comes before the test for a passive world, so the view keeps being refreshed while the
  // simulation stands still.
  QueueViewUpdate();
  TKZWorld* world = control.GetWorld();
  // In a passive world no attacker is dropped and the recording pause does not count down. A null
  // world does not end the tick here; the parts below are still updated.
  if (world && (world->GetFlags() & TKZWorld::kFlagPassive)) return;
  control.Update(time, elapsed);
  taskManager.Update(time, elapsed);
  minionAlerts.Update(time);
  roster::UpdateRoster(*this, elapsed);
  markerCycle.Advance(time);
  // The loop header has no increment because the body picks the next iterator: erase returns the
  // one after the removed entry, and advancing an erased iterator would be invalid.
  for (auto it = recentAttackers.begin(); it != recentAttackers.end();) {
    auto* entity = it->second.entity.As<TKZEntity>();
    // Kept while it still answers the player's interaction query as
    // something to attack.
    TFocusInteraction answer;
    // The entity is tested first, so a reference that no longer yields an entity counts as not
    // attackable and its entry is removed whatever its age.
    const bool attackable = entity && QueryFocusInteraction(entity, this, false, &answer) && answer.kind == 4;
    // The age limit itself still counts as remembered: an attack recorded at 1000000 is kept at
    // 7000000, where the difference is exactly 6000000, and dropped at 7000001.
    const bool expired = time - it->second.time > kAttackerMemory || !attackable;
    it = expired ? recentAttackers.erase(it) : std::next(it);
  }
  // Any value from 0 up blocks recording and a negative one means no pause. With steps of 40, a
  // pause of 100 goes to 60, 20 and then -20, where recording opens again and the countdown stops.
  if (attackerRecordingPause >= 0) attackerRecordingPause -= elapsed;
}

void TPlayerE::Pause() {
  TGroupE::Pause();
  control.ReleaseFocus();
  control.spellManager.Cancel();
}

void TPlayerE::SetLeader(TCharacterE* member) {
  // The old leader has to be read before the group replaces it. Setting the same leader again
  // skips the clearing, so the flag never drops in between.
  if (TCharacterE* old = GetLeader(); old && old != member) old->stateFlags &= ~TCharacterE::kStateControlled;
  TGroupE::SetLeader(member);
  if (member) {
    member->stateFlags |= TCharacterE::kStateControlled;
    if (IsAvatar(member)) static_cast<TAvatarE*>(member)->keepAvatarData = avatarChanged ? 0 : 1;
  }
  QueueViewUpdate();
}

bool TPlayerE::IsMemberActive(TCharacterE* member) {
  // The leader passes without the group's own test. The call must stay qualified: IsValidMember is
  // overridden to call this method, so an unqualified call would recurse without end.
  return member && (member == GetLeader() || TGroupE::IsValidMember(member));
}

void TPlayerE::AddMember(TCharacterE* member) {
  TGroupE::AddMember(member);
  formationDirty = 1;
  QueueViewUpdate();
}

void TPlayerE::SortFollowers() { roster::ArrangeFormation(*this); }

void TPlayerE::RemoveMember(TCharacterE* member) {
  // The group's removal runs first and the tests below look at the resulting list, so a character
  // that is still listed keeps its place in the sweep and in the control.
  TGroupE::RemoveMember(member);
  // A minion that left keeps no place in the sweep.
  if (member && member->IsKindOf(TMinionE::kClassId) && !ListContainsEntity(&members.members, member))
    sweepManager.RemoveMinion(static_cast<TMinionE*>(member));
  // The control keeps no pointer to a character that left the player.
  if (member && member == control.GetAvatar() && !ListContainsEntity(&members.members, member))
    control.SetAvatar(nullptr);
  formationDirty = 1;
  QueueViewUpdate();
}

TCharacterE* TPlayerE::GetAvatar() const {
  if (TCharacterE* leading = GetLeader(); IsAvatar(leading)) return leading;
  if (TCharacterE* found = FirstAvatar(members.members)) return found;
  return FirstAvatar(parkedMembers);
}

int32_t TPlayerE::GetAvatarId() const {
  // The answer can differ from GetAvatar(): with avatars A and B listed in that order and B
  // leading, GetAvatar() returns B while this returns the id of A.
  TCharacterE* found = FirstAvatar(members.members);
  if (!found) found = FirstAvatar(parkedMembers);
  return found ? found->id : 0;
}

int32_t TPlayerE::GetMaxMinions() {
  TCharacterE* leading = GetLeader();
  if (!leading) return 0;
  // The minion bonus applies only under an avatar leader. With a tower maximum of 20 and a bonus
  // of 5 an avatar gets 25, while another leader gets alternativeMaximum unchanged.
  if (!IsAvatar(leading)) return alternativeMaximum;
  tower.GetLock().BeginRead();
  const int32_t base = tower.tower.maxMinions;
  tower.EndRead();
  return SaturatedAdd(base, minionBonus);
}

void TPlayerE::ChangeAvatar(const char* kindName, const char* variantName) {
  // While this is set, SetLeader clears keepAvatarData on an avatar that becomes leader. A null
  // name below turns into an empty string, not into the default name.
  avatarChanged = 1;
  avatarKindName = TEString(kindName ? kindName : "");
  avatarVariantName = TEString(variantName ? variantName : "");
}

void TPlayerE::QueueViewUpdate() {
  TKZWorld* world = control.GetWorld();
  TKZSimulationViewManager* views = world ? world->GetSimulationViews() : nullptr;
  // Refreshed from the entity at the next publish, under the views' lock.
  if (views && view.Get()) views->QueueViewUpdate(view.As<TKZView>());
}

void TPlayerE::RecordAttacker(TKZEntity* attacker, int64_t now) {
  if (!attacker || attackerRecordingPause >= 0) return;
  // The map is keyed by entity id, so a repeated attack refreshes the existing entry and its time
  // and does not add a second one.
  Attacker& entry = recentAttackers[attacker->id];
  entry.entity = attacker;
  entry.time = now;
  lastAttackerRecord = now;
}

bool TPlayerE::IsRecentAttacker(const TKZEntity* attacker) const {
  if (!attacker) return false;
  const auto found = recentAttackers.find(attacker->id);
  // The id alone is not enough: the entry must still refer to this very entity. Age is not checked
  // here, so an entry counts until Update removes it.
  return found != recentAttackers.end() && found->second.entity.Get() == attacker;
}

void TPlayerE::GetDefendList(std::vector<TKZEntity*>* out) {
  if (!out) return;
  for (const auto& [id, entry] : recentAttackers) {
    (void)id;
    // Entities are appended without clearing the list first. An inactive attacker is left out of
    // the answer but stays in the map.
    if (auto* entity = entry.entity.As<TKZEntity>(); entity && entity->IsActive()) out->push_back(entity);
  }
}

void TPlayerE::RememberAttacker(TKZEntity* attacker) {
  TKZWorld* world = control.GetWorld();
  RecordAttacker(attacker, world ? world->GetCurrentTime() : 0);
}

TKZLocalEntity* TPlayerE::GetViewEntity() const {
  if (auto* current = viewEntity.As<TKZLocalEntity>()) return current;
  return defaultViewEntity.As<TKZLocalEntity>();
}

void TPlayerE::RequestPositionalSound(TEObject* set, int32_t playerId, const TEVector3& position) {
  pendingSound.set = set;
  pendingSound.playerId = playerId;
  pendingSound.position = position;
}

void TPlayerE::SetViewRanges(const float ranges[4]) {
  // The parameter is really a pointer, so the language does not check its size; the caller must
  // supply four floats.
  for (int32_t i = 0; i < 4; ++i) viewRanges[i] = ranges[i];
}

float TPlayerE::GetViewRange(int32_t sizeClass) const {
  return sizeClass >= 0 && sizeClass < 4 ? viewRanges[sizeClass] : -1.0f;
}

int32_t TPlayerE::SetViewRadius(float radius) {
  TKZWorld* world = control.GetWorld();
  TKZSimulationViewManager* views = world ? world->GetSimulationViews() : nullptr;
  TKZSharedViewManager* shared = views ? views->GetShared() : nullptr;
  auto* object = clientControl.As<TKZClientControlObject>();
  if (!shared || !object) return -1;
  const float radii[4] = {radius, radius, radius, radius};
  // The view is found by the client id from the control object, not by playerNumber, and one
  // radius fills all four slots.
  return shared->SetPlayerViewRadii(object->clientId, radii);
}

bool& MatchWon() {
  // Created as false on the first call and kept for the life of the process, so it does not reset
  // with a new map. Callers write it through the returned reference.
  static bool won = false;
  return won;
}

void RegisterPlayerClasses() {
  // The game's class table holds the player and its script control; alone
  // (in tests) they are registered here.
  uint32_t base = 0;
  // The lookup serves only to see whether the class is known; the base id it writes is not used.
  // Registering after a failed lookup alone avoids a second registration.
  if (Failed(GetBaseClassId(TPlayerE::kClassId, &base))) RegisterObjectClass<TPlayerE>();
  if (Failed(GetBaseClassId(TPlayerSC::kClassId, &base))) RegisterObjectClass<TPlayerSC>();
  RegisterPlayerViewClasses();
  RegisterPlayerPartClasses();
  RegisterPlayerTaskClasses();
  RegisterPlayerSweepClasses();
  RegisterPlayerClassTable();
}

bool PlayerCameraDirection(TGroupE* group, TEVector3* out) {
  // The pointed bones feed the eye point and the hook-ups the simulation
  // reads, and a camera is known only to its own station: in a network game
  // no look-at follows a camera, so every station poses alike.
  if (IsNetworkGame()) return false;
  if (!group || !group->IsKindOf(TPlayerE::kClassId)) return false;
  const TPlayerControl::CameraState& camera = static_cast<TPlayerE*>(group)->control.camera;
  // The height is dropped and the rest is not brought to unit length: a forward of (0.6, 0.8, 0)
  // gives (0.6, 0, 0). On a false return out is left untouched.
  const float x = camera.forward.x;
  const float z = camera.forward.z;
  // A direction target of zero length (or no number) would turn the bones
  // towards nothing.
  if (!camera.valid || !std::isfinite(x) || !std::isfinite(z) || (x == 0.0f && z == 0.0f)) return false;
  *out = {x, 0.0f, z};
  return true;
}

void InstallPlayerCharacterServices() {
  InstallPlayerTaskCalls();
  InstallPlayerMinionCalls();
  InstallPlayerMachineCalls();
  InstallEvilPresenceCalls();
  task_targets::InstallPlayerSendTargetCalls();
  InstallPlayerMinimapReveal();
  TLookAtServices lookAt;
  lookAt.cameraDirection = &PlayerCameraDirection;
  SetLookAtServices(lookAt);
  TMultimediaPlayerCalls multimedia;
  multimedia.spellChargeState = [](TEObject* player) -> int32_t {
    if (!player || !player->IsKindOf(TPlayerE::kClassId)) return -1;
    const TPlayerSpellManager& spells = static_cast<TPlayerE*>(player)->control.spellManager;
    // -1 covers both an object that is no player and a player whose spell manager has no control.
    return spells.GetControl() ? spells.GetChargeState() : -1;
  };
  multimedia.selectedMinionType = [](TEObject* player) -> int32_t {
    // 0xFFFF is also the initial value of selectedColour, so no player and no selection yet look
    // the same to the caller.
    return player && player->IsKindOf(TPlayerE::kClassId) ? static_cast<TPlayerE*>(player)->selectedColour : 0xFFFF;
  };
  SetMultimediaPlayerCalls(multimedia);
  TBehaviorPlayerServices behaviors;
  behaviors.playerAvatar = [](TKZEntity* player) -> TCharacterE* {
    return player && player->IsKindOf(TPlayerE::kClassId) ? static_cast<TPlayerE*>(player)->GetAvatar() : nullptr;
  };
  behaviors.minionTypeUnlocked = [](TKZEntity* player, int32_t type) {
    return player && player->IsKindOf(TPlayerE::kClassId) &&
           static_cast<TPlayerE*>(player)->GetTower().tower.IsMinionTypeUnlocked(type);
  };
  behaviors.controlsMachine = [](TKZEntity* player) {
    return player && player->IsKindOf(TPlayerE::kClassId) &&
           static_cast<TPlayerE*>(player)->control.controlMode == TPlayerControl::kModeMachine;
  };
  behaviors.storeMinion = [](TKZEntity* player, TCharacterE* minion) {
    return player && player->IsKindOf(TPlayerE::kClassId) ? static_cast<TPlayerE*>(player)->GetTower().StoreMinion(minion)
                                                           : -1;
  };
  // A minion that died in the player's service goes to the tower's graveyard.
  behaviors.reportDeadMinion = [](TKZEntity* player, TCharacterE* minion, int32_t kind, TKZEntity* killer) {
    if (player && player->IsKindOf(TPlayerE::kClassId))
      static_cast<TPlayerE*>(player)->GetTower().StoreDeadMinion(minion, kind, killer);
  };
  SetBehaviorPlayerServices(behaviors);
  // The items' part of the player: whose character it is, its avatar and
  // the character it acts through (potions, pick-ups).
  TItemPlayerServices items = GetItemPlayerServices();
  // The item table is fetched and amended, so entries not assigned here go back as they were. The
  // object table below is handled the same way, while the tables above start from their defaults.
  items.playerOf = [](TKZEntity* character) -> TKZEntity* {
    if (!character || !character->IsCharacter()) return nullptr;
    TGroupE* group = static_cast<TCharacterE*>(character)->GetGroup();
    // A minion outside any group can still belong to a player, so its owning group is tried. This
    // happens only when there is no group at all: a minion in a group that is no player gives
    // null.
    if (!group && character->IsKindOf(TMinionE::kClassId))
      group = static_cast<TMinionE*>(character)->GetOwningPlayerGroup();
    return group && group->IsKindOf(TPlayerE::kClassId) ? group : nullptr;
  };
  items.avatarOf = [](TKZEntity* player) -> TKZEntity* {
    return player && player->IsKindOf(TPlayerE::kClassId) ? static_cast<TPlayerE*>(player)->GetAvatar() : nullptr;
  };
  items.controlledCharacterOf = [](TKZEntity* player) -> TKZEntity* {
    return player && player->IsKindOf(TPlayerE::kClassId) ? static_cast<TPlayerE*>(player)->control.GetActingCharacter()
                                                          : nullptr;
  };
  SetItemPlayerServices(items);
  // A possess barrier ends the possession of the minion its player holds.
  TObjectServices objects = GetObjectServices();
  objects.endPossession = [](TKZEntity* minion) {
    if (!minion || !minion->IsKindOf(TMinionE::kClassId)) return;
    auto* possessed = static_cast<TMinionE*>(minion);
    TPlayerE* player = task_targets::PlayerOf(possessed);
    // Control is released only if this minion is the one the player holds, so another possession
    // goes on undisturbed. EndPossess below runs either way, even when the minion has no player.
    if (player && player->control.possessedCharacter.Get() == possessed) player->control.SetPossessed(nullptr);
    possessed->EndPossess();
  };
  objects.playerOf = items.playerOf;
  // Narrower than playerOf: a minion gives null here even when it belongs to a player.
  objects.avatarPlayer = [](TKZEntity* entity) -> TKZEntity* {
    if (!entity || !entity->IsKindOf(TAvatarE::kClassId)) return nullptr;
    TGroupE* group = static_cast<TAvatarE*>(entity)->GetGroup();
    return group && group->IsKindOf(TPlayerE::kClassId) ? group : nullptr;
  };
  objects.playerTower = [](TKZEntity* player) -> TPlayerTower* {
    return player && player->IsKindOf(TPlayerE::kClassId) ? &static_cast<TPlayerE*>(player)->GetTower() : nullptr;
  };
  objects.addPendingAction = [](TKZEntity* player, int32_t action, TKZEntity* object) {
    if (!player || !player->IsKindOf(TPlayerE::kClassId)) return;
    // The record holds its own reference to the object until the actions run. The action number is
    // not checked here; RunPendingActions passes over those it does not handle.
    TPlayerE::PendingAction pending;
    pending.action = action;
    pending.entity = object;
    static_cast<TPlayerE*>(player)->pendingActions.push_back(std::move(pending));
  };
  objects.setAutoActivated = [](TKZEntity* player, TKZEntity* object, bool add) {
    if (!player || !player->IsKindOf(TPlayerE::kClassId) || !object) return;
    std::vector<TERef>& list = static_cast<TPlayerE*>(player)->autoActivatedObjects;
    // Searching by identity first makes repeated calls harmless: adding an object twice keeps one
    // entry, and removing one that is not listed does nothing.
    auto at = std::find_if(list.begin(), list.end(), [object](const TERef& held) { return held.Get() == object; });
    if (add && at == list.end()) list.emplace_back(object);
    if (!add && at != list.end()) list.erase(at);
  };
  // A guard marker's script assignment: the minion leaves its task (unless
  // kept) and joins its player's guard task on the marker.
  objects.assignGuard = [](TKZEntity* marker, TKZEntity* minion, bool keep) {
    if (!marker || !minion || !minion->IsKindOf(TMinionE::kClassId)) return false;
    auto* guard = static_cast<TMinionE*>(minion);
    TPlayerE* player = task_targets::PlayerOf(guard);
    if (!player) return false;
    if (auto* current = guard->task.As<TPlayerTask>()) {
      // With keep set, a minion that already has a player task stays with it and the answer is
      // false. A minion without a task is assigned whatever keep says.
      if (keep) return false;
      current->RemoveMinion(guard);
    }
    TMoveTarget target;
    SetMoveTargetEntity(marker, &target);
    TPlayerTask* task = player->taskManager.FindOrCreateTask(TGuardMarkerOE::kGuardKind, target);
    if (!task) return false;
    task->AddMinion(guard);
    return true;
  };
  SetObjectServices(objects);
}

void TPlayerE::RunPendingActions() {
  // An action may queue others: those wait for the next sequence.
  std::vector<PendingAction> due;
  due.swap(pendingActions);
  for (PendingAction& pending : due) {
    auto* tower = pending.entity.As<TTowerOE>();
    // An entry with another action, or whose tower is gone or inactive, is dropped with the local
    // list and not tried again.
    if (pending.action == TTowerOE::kPendingActionOpen && tower && tower->IsActive()) tower->OpenForPlayer(this, true);
  }
}

// ---------------------------------------------------------------------------
// The avatar's questions.

float TPlayerE::GetCorruptionPercent() {
  ICampaignWorld* world = tower.world;
  // The settings come from the tower's world and are null without one. They are fetched before the
  // lock is taken, so the lock covers only the tower's own state.
  const TGameplayRS* settings = world ? world->GetGameplaySettings() : nullptr;
  tower.GetLock().BeginRead();
  const float percent = tower.tower.CorruptionPercent(settings);
  tower.EndRead();
  return percent;
}

int32_t TPlayerE::GetGold() {
  // The value is copied while the read is open and returned after it ends. A return between the
  // two calls would leave the read open, and the other tower getters follow the same order.
  tower.GetLock().BeginRead();
  const int32_t gold = tower.tower.gold;
  tower.EndRead();
  return gold;
}

float TPlayerE::GetPlayerMaxMana() {
  tower.GetLock().BeginRead();
  const float mana = tower.tower.maxMana;
  tower.EndRead();
  return mana;
}

bool TPlayerE::GetPlayerMaxHitPoints(float* out) {
  if (!out) return false;
  tower.GetLock().BeginRead();
  *out = tower.tower.maxHitPoints;
  tower.EndRead();
  return true;
}

bool TPlayerE::IsAvatarSkillEnabled(const char* name, int32_t level) {
  tower.GetLock().BeginRead();
  // The found skill is reduced to a yes or no while the read is open, so no pointer into the
  // tower's list is used after EndRead.
  const bool enabled = tower.tower.enabledSkills.Find(name, level) != nullptr;
  tower.EndRead();
  return enabled;
}

void TPlayerE::OnAvatarKilled(bool byAnotherPlayer) {
  control.ResetControl();
  tower.OnAvatarDied(byAnotherPlayer);
}

void TPlayerE::OnMemberEvent(TCharacterE* member, const TCActionEvent& event) {
  if (event.kind != TCActionEvent::kStopRequest || !member || !member->IsKindOf(TMinionE::kClassId)) return;
  const int32_t colour = MinionColourIndex(static_cast<TMinionE*>(member)->GetMinionKind());
  // A negative index means the minion's kind has no colour, and the counters are kept per colour,
  // so such a request is not counted.
  if (colour < 0) return;
  player_services::UpdateTowerCounterB(*this, colour, 1);
}
