// The live minion: command states, task holds and the task slot memory,
// remount delay, blinking, stealth, its view and image, and the services
// the attach tracker and the entity filter ask of minions.
#include "game/Characters/Minions/Minion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/System/EHooks.h"
#include "game/Characters/Minions/MinionInternal.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/ItemActionServices.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

// Each entry is tested for null before it is called in this file, so until the table is filled a
// minion can be activated, mounted and deactivated without any task code behind it.
TMinionTaskCalls g_minionTaskCalls;
TMinionOutfitRoomReturn g_outfitRoomReturn = nullptr;

// Both formulas in GetLevelPercent meet this cap exactly: a brown sum of 30 gives 100 + 8700 / 29
// = 400, and level 10 of another colour gives 100 + 900 / 3 = 400.
constexpr int32_t kMinionLevelPercentCap = 400;
// The wait before a minion that got on a mount may mount again. No setting
// of the packs names it, so a mounted minion may mount again at once.
constexpr float kMinionRemountDelaySeconds = 0.0f;

int32_t MinionItemPowerLevel(TKZEntity* item) {
  // An empty equipment slot and an unset power level service both count as 0, so GetLevelPercent
  // can add the result without a test.
  const auto powerLevel = GetItemActionOperations().powerLevel;
  return item && powerLevel ? powerLevel(item) : 0;
}



// Seconds as a time span to wait: NaN and negative give 0, a huge value the
// longest span the clock holds.
int64_t MinionWaitFromSeconds(float seconds) {
  // The negated comparison is what catches NaN, since every ordered comparison with NaN is false;
  // `seconds <= 0.0f` would let it through to the conversion.
  if (!(seconds > 0.0f)) return 0;
  return MicrosecondsFromSeconds(seconds);
}

int64_t MinionClockLaterBy(int64_t clock, int64_t span) {
  // Adds with saturation, so a huge wait cannot wrap into the past. The test subtracts instead of
  // adding because signed overflow is undefined; for the same reason the clock must not be
  // negative.
  return span > std::numeric_limits<int64_t>::max() - clock ? std::numeric_limits<int64_t>::max() : clock + span;
}

}  // namespace

void SetMinionOutfitRoomReturn(TMinionOutfitRoomReturn giveBack) { g_outfitRoomReturn = giveBack; }
VT_HOOK("SetMinionOutfitRoomReturn", g_outfitRoomReturn != nullptr)
void SetMinionTaskCalls(const TMinionTaskCalls& calls) { g_minionTaskCalls = calls; }
const TMinionTaskCalls& GetMinionTaskCalls() { return g_minionTaskCalls; }
VT_HOOK("SetMinionTaskCalls", g_minionTaskCalls.kind != nullptr)

TMinionE::TMinionE() {
  // Infinity in the destination stands for no remembered target; HasRememberedTarget tests for it.
  const float none = std::numeric_limits<float>::infinity();
  rememberedDestination = {none, none, none};
  // A value above zero means the minion is blinking and holds the seconds left; zero or below
  // means it is not.
  blinkTime = -1.0f;
}

void TMinionE::CreateView(TERef& out) { out.Adopt(new TMinionV); }

static_assert(kKeepsOwnOccupancy<TMinionE> && TMinionE::kClassId == kMinionClassId);
// The exact type is compared, not the kind, so an object of a derived class gives false here.
bool TMinionE::KeepsOwnOccupancyTest() const { return typeid(*this) == typeid(TMinionE); }

int32_t TMinionE::GetMinionKind() const {
  const TCharacterR* own = GetCharacterResource();
  // A minion without a resource reports kind 0. Blinking and stealth ask for kBlue and kGreen
  // through this method, so they depend on the resource's colour alone.
  return own ? own->minionColour : 0;
}

int32_t TMinionE::GetColourIndex() const {
  switch (GetMinionKind()) {
    case kBrown:
      return 0;
    case kRed:
      return 1;
    case kGreen:
      return 2;
    case kBlue:
      return 3;
    default:
      return kNoColourIndex;
  }
}

// Browns grow with level plus the power of weapon and helmet, the others with level alone. A brown
// of level 5 with items of 3 and 2 has a sum of 10, so 2700 / 29 = 93 and the result is 193. A
// level 2 red gets 100 + 100 / 3 = 133. Integer division drops the fraction, and only the upper
// end is clamped.
int32_t TMinionE::GetLevelPercent() const {
  const int32_t level = GetMinionLevel();
  int32_t percent;
  if (GetMinionKind() == kBrown) {
    const int32_t weapon = MinionItemPowerLevel(items.GetEquipped(TCItems::kSlotWeapon));
    const int32_t helmet = MinionItemPowerLevel(items.GetEquipped(TCItems::kSlotHelmet));
    percent = 100 + ((level + weapon + helmet) * 300 - 300) / 29;
  } else {
    percent = 100 + (level * 100 - 100) / 3;
  }
  return std::min(percent, kMinionLevelPercentCap);
}

TGroupE* TMinionE::GetOwningPlayerGroup() const {
  // Null covers both no group and a group that is not a player's, so callers use the result as
  // their test for belonging to a player.
  auto* own = group.As<TGroupE>();
  return own && own->IsPlayerGroup() ? own : nullptr;
}

// ---- Update and lifecycle -------------------------------------------------------------

void TMinionE::Notify(TENotifyMessage* message) {
  TCharacterE::Notify(message);
  if (!message || message->code != kMessageDamaged) return;
  // Damage ends a running blink at once. blinkWanted is left alone, so UpdateBlink starts a new
  // blink at the next update if the minion is still moving.
  if (blinkTime > 0.0f) {
    blinkTime = -1.0f;
    StopBlink();
  }
  TEObject* attacker = message->sender;
  TGroupE* player = GetOwningPlayerGroup();
  // Only characters are remembered as attackers, and only for a player's minion that is controlled
  // or following; damage with no sender or from another kind of object stops here.
  if (!player || !attacker || !attacker->IsKindOf(TCharacterE::kClassId)) return;
  if ((stateFlags & kStateControlled) || commandState == kCommandFollow)
    player->RememberAttacker(static_cast<TKZEntity*>(attacker));
}

void TMinionE::Update(int64_t time, int64_t elapsed) {
  TCharacterE::Update(time, elapsed);
  UpdateSpeedBoost(time);
  // A negative elapsed time counts as 0, so the delay can only shrink, and it stops at 0.
  if (remountDelay > 0) remountDelay = std::max<int64_t>(0, remountDelay - std::max<int64_t>(0, elapsed));
  UpdateBlink(elapsed);
  UpdateCommandMultimedia();
  UpdateStealth(time);
  // Drops the reference to the remembered task once its time is over; GetRememberedTaskSlot checks
  // the expiry itself and does not rely on this having run.
  if (taskSlotMemory.expiry != kNever && localTime >= taskSlotMemory.expiry) ForgetTaskSlot();
}

void TMinionE::Activate(TKZWorld* world) {
  TCharacterE::Activate(world);
  stateFlags |= kStateOutOfPlayerList;
  // Must follow the base activation: SetCommandState turns any state into kCommandNone while
  // IsActive() is false.
  SetCommandState(kCommandFollow);
  // In a match the minion carries its resource's balance effect.
  if (const TMinionR* own = IsNetworkGame() ? MinionResourceOf(GetCharacterResource()) : nullptr) {
    const std::vector<TEObject*> mods = {const_cast<TCMultiplayerBalanceBuffEffectR*>(&own->multiplayerMods)};
    effects.AddEffectsFromResources(&mods, nullptr);
  }
}

void TMinionE::Deactivate() {
  // The task is told first, while the minion still links to it. The link is tested again below, so
  // this works whether or not the call has already cleared it.
  if (TEObject* holding = task.Get(); holding && g_minionTaskCalls.removeMinion) g_minionTaskCalls.removeMinion(holding, this);
  commandState = kCommandNone;
  if (task) SetPlayerTask(nullptr);
  // The room is handed back before the reference is released, because `room` is a plain pointer
  // that does not keep the entity alive.
  if (auto* room = outfitRoom.As<TKZEntity>(); room && g_outfitRoomReturn) g_outfitRoomReturn(room);
  outfitRoom.ReleaseRef();
  ForgetTaskSlot();
  TCharacterE::Deactivate();
}

// ---- Command state --------------------------------------------------------------------

void TMinionE::SetCommandState(int32_t state) {
  // An inactive minion can hold no command, whatever state was asked for.
  if (!IsActive()) state = kCommandNone;
  // Setting the current state again does nothing: no multimedia is stopped, the followers are not
  // sorted again and a sweep keeps its remembered target.
  if (state == commandState) return;
  const TMinionR* own = MinionResourceOf(GetCharacterResource());
  // The multimedia of the state being left is stopped while commandState still names it. That of
  // the new state is not started here; UpdateCommandMultimedia drives it on each update.
  if (own && commandState == kCommandFollow) multimedia.Stop(&own->callBackMultimedia, 0);
  if (own && commandState == kCommandSent) multimedia.Stop(&own->sendMultimedia, 0);
  commandState = state;
  if (state == kCommandFollow) {
    // Sorting comes after commandState is written, so the group finds this minion already
    // following.
    if (TGroupE* player = GetOwningPlayerGroup()) player->SortFollowers();
  } else if (state == kCommandSweep) {
    ClearRememberedTarget();
  }
}

void TMinionE::UpdateCommandMultimedia() {
  const TMinionR* own = MinionResourceOf(GetCharacterResource());
  if (!own) return;
  if (commandState == kCommandFollow) multimedia.DriveByTime(&own->callBackMultimedia);
  if (commandState == kCommandSent) multimedia.DriveByTime(&own->sendMultimedia);
}

// ---- Tasks ----------------------------------------------------------------------------

void TMinionE::SetPlayerTask(TEObject* newTask) {
  TEObject* old = task.Get();
  if (old == newTask) return;
  // Holds the old task until the method returns, since replacing the link could otherwise drop its
  // last reference while the code below still runs.
  TERef keep(old);
  task = newTask;
  // The task as a whole counts as one hold, taken on going from none to some and given back on the
  // way out. From null to A adds one, from A to B changes nothing, from B to null releases it.
  if (!old && newTask) AddTaskHold();
  if (old && !newTask) ReleaseTaskHold();
  // The remembered slot survives only when the new task is the one it was remembered for. Leaving
  // a task or joining another forgets it, so a slot to be kept over a gap has to be remembered
  // after the task is cleared.
  if (taskSlotMemory.task.Get() != newTask) ForgetTaskSlot();
}

void TMinionE::AddTaskHold() {
  // The count stops at 255 instead of wrapping to 0, which would make a held minion look free.
  if (taskHolds < 0xFF) ++taskHolds;
  // Only the first hold changes whether the minion is free, so further holds skip the list
  // refresh.
  if (taskHolds != 1) return;
  if (TGroupE* player = GetOwningPlayerGroup()) {
    player->SetMinionListRefresh();
    // Taking a task ends a sweep. The direct write matches what SetCommandState would do here, as
    // leaving a sweep stops no multimedia and kCommandNone has no entry step.
    if (commandState == kCommandSweep) commandState = kCommandNone;
  }
}

void TMinionE::ReleaseTaskHold() {
  // A release without a matching hold is ignored; decrementing 0 would wrap and leave the minion
  // held.
  if (taskHolds == 0) return;
  if (--taskHolds != 0) return;
  if (TGroupE* player = GetOwningPlayerGroup()) {
    // The release time is stamped only when the last hold goes and only for a minion in a player's
    // group.
    lastReleaseTime = GetEntityWorldTime();
    player->SetMinionListRefresh();
  }
}

bool TMinionE::IsFree() { return taskHolds == 0 && IsUnderPlayerControl(); }

bool TMinionE::IsUnderPlayerControl() {
  const char* mode = GetBehaviorModeName();
  // No behaviour mode at all counts as being under control; only the two named modes take the
  // minion away from the player, and IsFree then gives false even with no holds.
  return !mode || (std::strcmp(mode, "LURED") != 0 && std::strcmp(mode, "CORRUPT") != 0);
}

void TMinionE::RememberTaskSlot(int64_t delay, int32_t slot, TEObject* slotTask) {
  // A negative delay becomes 0, which expires at once because the readers compare with >=.
  taskSlotMemory.expiry = MinionClockLaterBy(localTime, std::max<int64_t>(0, delay));
  taskSlotMemory.slot = slot;
  taskSlotMemory.task = slotTask;
}

int32_t TMinionE::GetRememberedTaskSlot(const TEObject* slotTask) const {
  // The slot is valid only for the very task it was remembered for and only before the expiry; a
  // null task never matches, even though an empty memory also holds null.
  if (!slotTask || taskSlotMemory.task.Get() != slotTask || taskSlotMemory.expiry == kNever ||
      localTime >= taskSlotMemory.expiry)
    return -1;
  return taskSlotMemory.slot;
}

void TMinionE::ForgetTaskSlot() {
  taskSlotMemory.expiry = kNever;
  taskSlotMemory.slot = -1;
  taskSlotMemory.task.ReleaseRef();
}

void TMinionE::ClearRememberedTarget() {
  const float none = std::numeric_limits<float>::infinity();
  rememberedDestination = {none, none, none};
  rememberedValue = 0;
  rememberedTarget.Clear();
}

// Looking at x is enough, as the constructor and ClearRememberedTarget write infinity to all three
// coordinates together.
bool TMinionE::HasRememberedTarget() const { return !std::isinf(rememberedDestination.x); }

// ---- Mounting -------------------------------------------------------------------------

int32_t TMinionE::CreateMountContext(TERef& out) {
  out.Adopt(new TCMinionMountContext);
  return out ? 0 : -1;
}

int32_t TMinionE::PrepareMountContext(TEObject* context, TKZEntityResource* current, TKZEntityResource* mounted) {
  if (!context || !current || !mounted || !context->IsKindOf(TCMinionMountContext::kClassId)) return -1;
  // The base class fills its share of the context first; if it fails, the mitigation mode is left
  // unset.
  if (TCharacterE::PrepareMountContext(context, current, mounted) < 0) return -1;
  const int32_t mode =
      mounted->IsKindOf(TMountedMinionR::kClassId) ? static_cast<TMountedMinionR*>(mounted)->extra.mitigationMode : 0;
  // Modes outside 0 to 2 are refused here, before the mount takes place; OnMounted accepts the
  // same range.
  if (mode < 0 || mode > 2) return -1;
  static_cast<TCMinionMountContext*>(context)->mitigationMode = mode;
  return 0;
}

int32_t TMinionE::OnMounted(TEObject* context) {
  const auto* minionContext =
      context && context->IsKindOf(TCMinionMountContext::kClassId) ? static_cast<TCMinionMountContext*>(context) : nullptr;
  // Without a minion context the mode is 0, which mounts without linking the life of rider and
  // mount.
  const int32_t mode = minionContext ? minionContext->mitigationMode : 0;
  if (mode == 1 || mode == 2) {
    TKZEntity* mount = mountTarget.As<TKZEntity>();
    // A mode of 1 or 2 needs a mount to link to. Failure returns before the remount delay is set
    // and before any multimedia is fired.
    if (!mount || lifeTracker.LinkTracker(mount, mode) < 0) return -1;
  } else if (mode != 0) {
    return -1;
  }
  SetRemountDelaySeconds(kMinionRemountDelaySeconds);
  const TCharacterR* own = GetCharacterResource();
  if (own && own->IsKindOf(TMountedMinionR::kClassId))
    multimedia.Fire(&static_cast<const TMountedMinionR*>(own)->extra.becomeMountedMultimedia);
  return 0;
}

void TMinionE::SetRemountDelaySeconds(float seconds) { remountDelay = MinionWaitFromSeconds(seconds); }

void TMinionE::BlockAttachFor(float seconds) {
  // Negative and NaN times are ignored; 0 passes and blocks until the present local time.
  if (!(seconds >= 0.0f)) return;
  const int64_t until = MinionClockLaterBy(localTime, MinionWaitFromSeconds(seconds));
  int64_t& noAttachBefore = greenTimers[2];
  // A block can be lengthened but not shortened. With local time at 10 s, a block of 5 s ends at
  // 15 s; another of 2 s at 11 s would end at 13 s and changes nothing.
  if (noAttachBefore == kNever || noAttachBefore < until) noAttachBefore = until;
}

bool TMinionE::MatchesMountFilter(int32_t filter) const {
  // Filter 0 matches no minion, 2 only those riding and 3 only those not riding. Any other value,
  // 1 included, matches all.
  switch (filter) {
    case 0:
      return false;
    case 2:
      return riddenCharacter.Get() != nullptr;
    case 3:
      return riddenCharacter.Get() == nullptr;
    default:
      return true;
  }
}

// ---- Blinking and stealth ---------------------------------------------------------

void TMinionE::UpdateBlink(int64_t elapsed) {
  if (GetMinionKind() != kBlue) return;
  const TMinionR* own = MinionResourceOf(GetCharacterResource());
  // While the blink is wanted, each update with movement sets the time back to the full wear-off
  // time, and standing still counts it down. With a wear-off of 2 s and updates of 0.5 s, the
  // blink ends on the fourth idle update.
  if (blinkWanted) {
    if (!IsMovementIdle()) {
      if (!(blinkTime > 0.0f)) StartBlink();
      blinkTime = own ? own->blinkWearOffTime : 0.0f;
    } else if (blinkTime > 0.0f) {
      // Elapsed time is in microseconds, blinkTime in seconds.
      blinkTime -= static_cast<float>(elapsed) * 1e-6f;
      if (blinkTime <= 0.0f) StopBlink();
    }
  } else if (blinkTime > 0.0f) {
    // When the blink is no longer wanted it ends at once, without waiting for the wear-off time.
    // The value is set below zero so that this branch runs once.
    blinkTime = -1.0f;
    StopBlink();
  }
  if (!own) return;
  if (blinkTime > 0.0f) {
    multimedia.DriveByTime(&own->blinkMultimedia);
    multimedia.DriveByTime(&own->blinkStartMultimedia);
  } else {
    multimedia.DriveByTime(&own->blinkStopMultimedia);
  }
}

void TMinionE::StartBlink() {
  ++blinkStarts;
  const TMinionR* own = MinionResourceOf(GetCharacterResource());
  if (!own) return;
  multimedia.Start(&own->blinkMultimedia, this, 0);
  multimedia.Start(&own->blinkStartMultimedia, this, 0);
  // The stop multimedia of an earlier blink may still be playing, so it is ended when the new one
  // starts; StopBlink does the reverse.
  multimedia.Stop(&own->blinkStopMultimedia, 0);
  TObserverFadeRecord fade;
  // Despite its name, blinkFadeSpeed is used as a duration in seconds: a larger value makes a
  // slower fade.
  fade.duration = MinionWaitFromSeconds(own->blinkFadeSpeed);
  // Friendly, neutral and hostile observers all get the same alpha.
  fade.friendly = fade.neutral = fade.hostile = own->blinkAlpha;
  SendImageCommand(TCharacterI::kCommandObserverFade, &fade, static_cast<int32_t>(sizeof fade));
}

// Does not touch blinkTime, so callers first bring it to zero or below; otherwise IsBlinking would
// still report true.
void TMinionE::StopBlink() {
  const TMinionR* own = MinionResourceOf(GetCharacterResource());
  if (!own) return;
  multimedia.Stop(&own->blinkMultimedia, 0);
  multimedia.Stop(&own->blinkStartMultimedia, 0);
  multimedia.Start(&own->blinkStopMultimedia, this, 0);
  TObserverFadeRecord fade;
  fade.duration = MinionWaitFromSeconds(own->blinkFadeSpeed);
  fade.friendly = fade.neutral = fade.hostile = 1.0f;
  SendImageCommand(TCharacterI::kCommandObserverFade, &fade, static_cast<int32_t>(sizeof fade));
}

void TMinionE::UpdateStealth(int64_t now) {
  const TMinionRS* settings = GetMinionKind() == kGreen ? MinionSettingsOfResource(GetCharacterResource()) : nullptr;
  const TMinionStealthRS* stealth = settings ? settings->GetStealthGroup(GetMinionLevel()) : nullptr;
  // All conditions must hold on every update, through the wait as well as during the action. The
  // first update on which one fails interrupts the stealth and discards the wait.
  if (stealth && (stateFlags & kStateControlled) && IsIdle() && CanEnterStealth()) {
    // The random delay is drawn once per wait; drawing it on each update would keep moving the
    // moment stealth begins.
    if (stealthTime == kNever) {
      const float delay = RandomRangeFloat(stealth->minDelay, stealth->maxDelay);
      stealthTime = MinionClockLaterBy(now, MinionWaitFromSeconds(delay));
    }
    // stealthAction holds the sequence number of the running action, and -1 means none. If no
    // action results, or the action ends while the conditions still hold, the next update tries
    // again without a new delay.
    if (now >= stealthTime && stealthAction == -1) stealthAction = StartStealth();
    return;
  }
  if (stealthAction != -1) {
    // Cleared before the interrupt is queued, so the end event of the interrupted action no longer
    // matches in OnActionEnded.
    stealthAction = -1;
    QueueInterruptAction();
  }
  stealthTime = kNever;
}

// ---- Image and names ------------------------------------------------------------------

int32_t TMinionE::DescribeAppearance(TMinionAppearance* out) {
  const TCharacterR* own = GetCharacterResource();
  if (!out || !own) return -1;
  out->level = GetMinionLevel();
  // A mounted minion is described by its rider's resource, not its own. The rider's look is found
  // by name, through the mappingName of the current appearance.
  if (own->IsKindOf(TMountedMinionR::kClassId)) {
    auto& ridingLink = const_cast<TMountedMinionR*>(static_cast<const TMountedMinionR*>(own))->extra.ridingMinion;
    TEResource* rider = ridingLink.GetResource();
    // The level has already been written at this point, so after a result of -1 the record may be
    // partly filled and must not be used.
    if (!rider || !rider->IsKindOf(TMinionR::kClassId)) return -1;
    auto* riderResource = static_cast<TMinionR*>(rider);
    const TCAppearance* current = own->FindAppearance(appearanceId);
    const int32_t mapped = current ? riderResource->FindAppearanceByName(current->mappingName.CStr()) : -1;
    TEObject* riderLook = mapped >= 0 ? riderResource->appearances.list.GetItem(mapped) : nullptr;
    out->resourceId = riderResource->GetId();
    // A look with no counterpart on the rider gives appearance -1 but still counts as success, so
    // callers have to expect -1 here.
    out->appearanceId = riderLook ? static_cast<TCAppearance*>(riderLook)->id : -1;
    return 0;
  }
  out->resourceId = own->GetId();
  out->appearanceId = appearanceId;
  return 0;
}

void TMinionE::LeaveFootprint() {
  // Only a controlled minion of a player's group sends the footprint message to nodes; any other
  // leaves the plain footprint of the character.
  if (!(stateFlags & kStateControlled) || !GetOwningPlayerGroup()) {
    TCharacterE::LeaveFootprint();
    return;
  }
  LeaveFootprintTellingNodes(kMessageFootprint);
}

// The flash lives in the image: HandleCommand sets it to 1, UpdateFrame lets it fade and
// ComputeTintColour brightens the colour by it.
void TMinionE::FlashImage() { SendImageCommand(kImageFlash, nullptr, 0); }

void TMinionE::OnKnockedOff() {
  if (IsDead()) return;
  QueueInterruptAction();
}

void TMinionE::GetMinionName(TELocalizedString& out, int32_t index, int32_t type) {
  TEString key;
  switch (type) {
    case kRed:
      key.AppendCString("MINION_NAMES@RED@");
      break;
    case kGreen:
      key.AppendCString("MINION_NAMES@GREEN@");
      break;
    case kBlue:
      key.AppendCString("MINION_NAMES@BLUE@");
      break;
    // Kinds other than the three above, unknown ones included, take the brown names.
    default:
      key.AppendCString("MINION_NAMES@BROWN@");
      break;
  }
  // The index ends the key, so type kRed with index 7 looks up MINION_NAMES@RED@7.
  key.AppendInt(index);
  out.SetKey(key.CStr());
  out.Translate();
}

// ---- View and image ---------------------------------------------------------------------

void TMinionV::CreateImage(TERef& out) { out.Adopt(new TMinionI); }

void TMinionV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TCharacterV::CopyFromEntity(refresh, entity);
  auto* minion = entity && entity->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(entity) : nullptr;
  TGroupE* player = minion ? minion->GetOwningPlayerGroup() : nullptr;
  // Both values have neutral defaults, so the view also works for a minion without a player or
  // resource: -1 turns the team tint off, and a factor of all ones multiplies each channel by 1.
  playerIndex = player ? player->GetPlayerIndex() : -1;
  const TMinionR* own = minion ? MinionResourceOf(minion->GetCharacterResource()) : nullptr;
  colourFactor = own ? own->colourFactor : 0xFFFFFFFFu;
}

void TMinionV::ApplyToImage(int32_t update, TKZImage* image) {
  TCharacterV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TMinionI::kClassId)) return;
  auto* minion = static_cast<TMinionI*>(image);
  minion->playerIndex = playerIndex;
  minion->colourFactor = colourFactor;
}

void TMinionI::UpdateFrame(const TKZImageFrameRecord& frame) {
  TCharacterI::UpdateFrame(frame);
  // Falls by 1 per second of frame time, so a flash lasts one second. It may end slightly below
  // zero, which the tests for > 0 treat as over.
  if (flash > 0.0f) flash -= static_cast<float>(frame.elapsed) * 0.000001f;
}

void TMinionI::HandleCommand(int32_t command, const void* data, int32_t length) {
  TCharacterI::HandleCommand(command, data, length);
  if (command == TMinionE::kImageFlash) flash = 1.0f;
}

// The player with index 0 keeps the untinted colours even in a network game; only the other
// players' minions are told apart by tint.
bool TMinionI::UsesTeamTint() const { return GetNetworkedFlag() && playerIndex != -1 && playerIndex != 0; }

void TMinionI::ComputeTintColour(float rgb[3]) const {
  // The channels are scaled in place and the alpha byte is not used. A factor of 0xFF804020
  // multiplies red by 128 / 255, green by 64 / 255 and blue by 32 / 255, about 0.50, 0.25 and
  // 0.13.
  if (UsesTeamTint()) {
    // The factor is packed 0xAARRGGBB.
    rgb[0] *= static_cast<float>((colourFactor >> 16) & 0xFF) / 255.0f;
    rgb[1] *= static_cast<float>((colourFactor >> 8) & 0xFF) / 255.0f;
    rgb[2] *= static_cast<float>(colourFactor & 0xFF) / 255.0f;
  }
  // The multiplier runs from 3 at a full flash through 2 at half to 1 at the end, so the colour
  // returns without a jump. Channels are not clamped and can exceed 1.
  if (flash > 0.0f)
    for (int32_t i = 0; i < 3; ++i) rgb[i] *= 2.0f * flash + 1.0f;
}

void TMinionI::GetDrawColor(float out[4]) const {
  // The base class has to fill the colour first, because the tint multiplies what is already
  // there. Only the first three values are changed; alpha stays as the character set it.
  TCharacterI::GetDrawColor(out);
  ComputeTintColour(out);
}

// ---- Services ---------------------------------------------------------------------------

void InstallMinionServices() {
  TAttachMinionServices services;
  services.minionType = [](TKZEntity* minion) -> int32_t {
    // Entities that are not minions get 0, the same answer as a minion without a resource.
    return minion && minion->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(minion)->GetMinionKind() : 0;
  };
  services.knockedOff = [](TKZEntity* minion) {
    if (minion && minion->IsKindOf(TMinionE::kClassId)) static_cast<TMinionE*>(minion)->OnKnockedOff();
  };
  SetAttachMinionServices(services);
}

// ---- Multimedia, dismounting, action events ----------------------------------------------

namespace {

// The minion's own items beside the character's: what it plays on getting
// off, the boost's three and, riding, what it plays on getting on.
template <typename Fn>
void ForEachMinionItemList(const TCharacterR* resource, Fn&& fn) {
  // StartMultimedia and StopMultimedia both walk this one list, so an item added here is started
  // and stopped alike.
  const TMinionR* own = MinionResourceOf(resource);
  if (!own) return;
  fn(own->becomeDismountedMultimedia);
  fn(own->speedBoost.startMultimedia);
  fn(own->speedBoost.continuationMultimedia);
  fn(own->speedBoost.endMultimedia);
  if (own->IsKindOf(TMountedMinionR::kClassId)) fn(static_cast<const TMountedMinionR*>(own)->extra.becomeMountedMultimedia);
}

}  // namespace

void TMinionE::StartMultimedia() {
  TCharacterE::StartMultimedia();
  ForEachMinionItemList(GetCharacterResource(), [this](const TMultimediaR& items) { multimedia.Start(&items, this, 0); });
}

void TMinionE::StopMultimedia() {
  // The reverse order of StartMultimedia: the minion's own items stop before the character's.
  ForEachMinionItemList(GetCharacterResource(), [this](const TMultimediaR& items) { multimedia.Stop(&items, 0); });
  TCharacterE::StopMultimedia();
}

void TMinionE::OnDismounted() {
  SetRemountDelaySeconds(kMinionRemountDelaySeconds);
  if (TEObject* holding = task.Get()) {
    // Removal could drop the last reference to the task, so it is held until the minion has been
    // added again.
    TERef keep(holding);
    // Leaving and rejoining makes the task take the minion in anew, now that it is no longer
    // mounted.
    if (g_minionTaskCalls.removeMinion) g_minionTaskCalls.removeMinion(holding, this);
    if (g_minionTaskCalls.addMinion) g_minionTaskCalls.addMinion(holding, this);
  }
  if (const TMinionR* own = MinionResourceOf(GetCharacterResource())) multimedia.Fire(&own->becomeDismountedMultimedia);
}

void TMinionE::OnActionEnded(const TCActionEvent& event) {
  TCharacterE::OnActionEnded(event);
  // The sequence number keeps the end of any other action from clearing the stealth.
  // OnActionSucceeded does the same, and whichever event comes first frees UpdateStealth to start
  // again.
  if (event.sequenceNumber == stealthAction) stealthAction = -1;
}

void TMinionE::OnActionSucceeded(const TCActionEvent& event) {
  TCharacterE::OnActionSucceeded(event);
  if (event.sequenceNumber == stealthAction) stealthAction = -1;
}

// ---- Possession, resurrection, drowning ------------------------------------------------

namespace {

// The heal of a possession: the amount in the message's first word.
void NotifyPossessedHeal(TCharacterE* character, float amount) {
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = TLifeTrackerE::kMessageHeal;
  intptr_t word = 0;
  // Copies the bits of the float, not its value converted to an integer, so the receiver has to
  // copy them back the same way. The word starts at 0 because it can be wider than a float, and
  // its other bytes would otherwise be undefined.
  std::memcpy(&word, &amount, sizeof amount);
  message.words[0] = word;
  character->Notify(&message);
}

}  // namespace

void TMinionE::AddEvilPresenceSource() {
  TCharacterE::AddEvilPresenceSource();
  // Life and defences are computed before the heal is sent, so the heal works on the figures that
  // apply under possession.
  UpdateLifeAndDefenses();
  if (const TMinionR* own = MinionResourceOf(GetCharacterResource())) NotifyPossessedHeal(this, own->possessedHitPoints);
  // A ridden mount shares the possession, but its heal comes from its own resource, and only if
  // that is a mountable character's.
  if (auto* mount = riddenCharacter.As<TCharacterE>()) {
    mount->UpdateLifeAndDefenses();
    const TCharacterR* mountKind = mount->GetCharacterResource();
    if (mountKind && mountKind->IsKindOf(TMountableCharacterR::kClassId))
      NotifyPossessedHeal(mount, static_cast<const TMountableCharacterR*>(mountKind)->possessedHitPoints);
  }
  SetMinimapMarker(kPossessedMarker);
  QueueViewUpdate(this);
}

void TMinionE::RemoveEvilPresenceSource() {
  TCharacterE::RemoveEvilPresenceSource();
  UpdateLifeAndDefenses();
  // The mount is computed again as well, since AddEvilPresenceSource changed it together with the
  // rider.
  if (auto* mount = riddenCharacter.As<TCharacterE>()) mount->UpdateLifeAndDefenses();
  QueueViewUpdate(this);
}

int32_t TMinionE::StartTaskAtLocation(const TCLocation& location) {
  TEObject* holding = task.Get();
  const auto& calls = g_minionTaskCalls;
  // Only a blue resurrect task is passed on to the behaviour; a minion holding any other task, or
  // none, starts with null.
  TEObject* resurrectTask = holding && calls.kind && calls.kind(holding) == kTaskBlueResurrect ? holding : nullptr;
  const int32_t result = calls.startTaskBehaviorAt ? calls.startTaskBehaviorAt(this, location, resurrectTask) : -1;
  // A minion whose behaviour cannot be started is killed, and this includes the case where the
  // start call is not set. Callers must expect it to be dead after a negative result.
  if (result < 0) Kill();
  return result;
}

int32_t TMinionE::QueueResurrectedBehavior() {
  TCBehavior* resurrected = behaviorManager.FindLastBehavior(kResurrectedBehaviorClassId);
  // Refuses with -1 when the behaviour is already running or queued, so repeated calls cannot
  // stack it.
  if (!resurrected || behaviorManager.IsRunningOrQueued(resurrected)) return -1;
  return behaviorManager.QueueBehavior(resurrected);
}

bool TMinionE::HasDrownBehavior() const {
  // Blues never count as able to drown, even if their behaviour manager holds the behaviour.
  return GetMinionKind() != kBlue && behaviorManager.FindLastBehavior(kDrownBehaviorClassId) != nullptr;
}

int32_t TMinionE::GetPlayerTaskId() const {
  TEObject* holding = task.Get();
  // The result is -1 both without a task and without the call, so callers cannot tell the two
  // apart.
  if (!holding || !g_minionTaskCalls.taskId) return -1;
  return g_minionTaskCalls.taskId(holding);
}

int32_t TMinionE::GetChampionLevel() const {
  TEObject* holding = task.Get();
  if (!holding || !g_minionTaskCalls.championLevel) return 0;
  // The level is asked per colour; a kind without a colour passes kNoColourIndex on to the call.
  return g_minionTaskCalls.championLevel(holding, GetColourIndex());
}

bool TCharacterE::IsBlinking() {
  // Answers for every character: the kind is checked before the cast, so one that is not a minion
  // gives false.
  return IsKindOf(TMinionE::kClassId) && static_cast<TMinionE*>(this)->blinkTime > 0.0f;
}
