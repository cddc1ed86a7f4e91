/*
 * Runs the four crew roles aboard a ship: the drummer, the oarsmen, the lookout and the one at the
 * helm. Each role pairs a resource, which stores the animations and serves the editor, with a
 * running action, which gets its ship through FillRequest before it starts. Drummer, lookout and
 * helm enter themselves in a slot of the ship at Start and leave it at Stop, while an oarsman
 * merely watches the ship. Drummer and oarsman read the ship's movement at every Update and change
 * animation when it changes. A strike travels from the ship through the installed callback to the
 * helm and the drummer, and both return to their ordinary animations by timing.
 */
#include "game/Actions/Crews/ShipCrewActions.h"

#include <cmath>
#include <initializer_list>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Machines/Ship.h"

namespace {

// In microseconds, so 0.2 s. It is the fade given to the action track when the helm action stops.
constexpr int64_t kShipCrewActionsTrackFade = 200000;
constexpr uint32_t kMinionEntity = 0x464026;  // TMinionE

// Turns the stored reference into a ship, or null when it is empty or holds something else. The
// actions keep the plain reference and ask again at each use, so every caller has to handle null.
TShipOE* ShipOf(const TERef& ship) {
  TEObject* held = ship.Get();
  return held && held->IsKindOf(TShipOE::kClassId) ? static_cast<TShipOE*>(held) : nullptr;
}

// Start times of timed phases and the later comparisons must both come from this clock, as their
// difference is what counts. Without a character it gives 0.
int64_t WorldTime(const TCActionE* action) { return action->character ? action->character->GetEntityWorldTime() : 0; }

// The duration the timed phases compare with: under a stop request the
// control's, else the stored one.
int64_t CurrentDuration(TCActionE* action) {
  return (action->runningFlags & kActionStopRequested) ? action->GetDuration() : action->duration;
}

// Drops the ship's reference to the action when it still holds this one.
void Unregister(TERef& slot, TEObject* action) {
  // Another action may have entered itself in the slot before this one stops. Clearing the slot
  // without the comparison would then throw out the successor and leave the ship without that crew
  // member.
  if (slot.Get() == action) slot.ReleaseRef();
}

template <class T>
T* ShipCrewActionsOwn(TActionResource* resource) {
  // Gives null for a missing resource or one of another kind, and the callers then play nothing
  // instead of reading fields that are not there.
  return resource && resource->IsKindOf(T::kClassId) ? static_cast<T*>(resource) : nullptr;
}

// The character's appearance becomes the one with the id (-1 when the
// resource has none such), and is applied.
void WearAppearance(TCharacterE* character, int32_t id) {
  const TCharacterR* own = character->GetCharacterResource();
  // The id has to be set before ApplyAppearance, which takes no argument and works from the
  // character. An id of -1 remains -1 whichever way the lookup goes, so restoring "no appearance"
  // works too.
  character->appearanceId = own && own->FindAppearance(id) ? id : -1;
  character->ApplyAppearance();
}

// One row of the oarsman's table. The row's position is the phase number and the index into the
// animations array, while field is the number the animation is stored under. The two orders
// differ: row 0 is stored as 38 and row 5 as 39.
struct OarProperty {
  int32_t field;
  const char* name;
  const char* text;
  const char* phase;
};

// In phase order, with the field each is stored under.
const OarProperty kOars[TCShipOarsmanAR::kAnimationCount] = {
    {38, "Left Side Inactive", "Animation for being inactive whilst sat on the left side of the ship", "Left Inactive"},
    {30, "Left Side Row Forwards", "Animation for rowing forwards whilst sat on the left side of the ship",
     "Left Forwards"},
    {31, "Left Side Row Backwards", "Animation for rowing backwards whilst sat on the left side of the ship",
     "Left Backwards"},
    {32, "Left Side Turn Left", "Animation for turning left whilst sat on the left side of the ship", "Left Turn Left"},
    {33, "Left Side Turn Right", "Animation for turning right whilst sat on the left side of the ship",
     "Left Turn Right"},
    {39, "Right Side Inactive", "Animation for being inactive whilst sat on the right side of the ship",
     "Right Inactive"},
    {34, "Right Side Row Forwards", "Animation for rowing forwards whilst sat on the Right Side of the ship",
     "Right Forwards"},
    {35, "Right Side Row Backwards", "Animation for rowing backwards whilst sat on the Right Side of the ship",
     "Right Backwards"},
    {36, "Right Side Turn Left", "Animation for turning left whilst sat on the Right Side of the ship",
     "Right Turn Left"},
    {37, "Right Side Turn Right", "Animation for turning right whilst sat on the Right Side of the ship",
     "Right Turn Right"},
};

// Numbers the phases from 0 in the order given. EditorPreview reads previewPhase by the same
// numbers, so the order of names here and the order of cases there must be changed together.
void AddPhases(TEStrings* names, std::initializer_list<const char*> phases) {
  if (!names) return;
  int32_t i = 0;
  for (const char* phase : phases) names->Add(phase, i++);
}

// Without a resource table there is nothing to resolve against, and the links are left as they
// are.
void Attach(TEObject* owner, TEResourceManager* table, std::initializer_list<TKZAnimationLink*> links) {
  if (!table) return;
  for (TKZAnimationLink* link : links) link->AttachAnimation(owner, table);
}

void Detach(std::initializer_list<TKZAnimationLink*> links) {
  for (TKZAnimationLink* link : links) link->DetachAnimation();
}

}  // namespace

// ---------------------------------------------------------------------------
// Drummer.

void TCShipDrummerAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // Each number identifies its value in the stored form, so a member must keep its number for
  // stored resources to go on reading back into the right place.
  stream->SerializeEmbedded(&idleAnimation, this, 30);
  stream->SerializeEmbedded(&normalAnimation, this, 31);
  stream->SerializeEmbedded(&boostAnimation, this, 32);
  stream->SerializeEmbedded(&struckAnimation, this, 33);
  stream->SerializeEmbedded(&normalMultimedia, this, 34);
  stream->SerializeEmbedded(&boostMultimedia, this, 35);
  stream->SerializeEmbedded(&struckMultimedia, this, 36);
  stream->SerializeString(appearanceName, 37);
}

void TCShipDrummerAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The same type code accompanies every animation link in these resources, and a second one the
  // three multimedia lists. The names are what a property is asked for by, so they act as keys as
  // well as labels.
  answer.Member("Idle Anim", "Animation to play when the ship isn't moving", 0x400203, &idleAnimation);
  answer.Member("Drum Normal Anim", "Animation to play when the ship is moving normally", 0x400203, &normalAnimation);
  answer.Member("Drum Boost Anim", "Animation to play when the ship is boosting", 0x400203, &boostAnimation);
  answer.Member("Struck Anim", "Animation to play when the minion is struck by the vorthane", 0x400203,
                &struckAnimation);
  answer.Member("Drum Normal MM", "Multimedia to play while the normal drum animation plays", 0x460753,
                &normalMultimedia);
  answer.Member("Drum Boost MM", "Multimedia to play while the boost drum animation plays", 0x460753,
                &boostMultimedia);
  answer.Member("Struck MM", "Multimedia to play when the minion is struck", 0x460753, &struckMultimedia);
  answer.Text("Appearance Name", "The name of the appearance to change to while the action is running",
              &appearanceName);
}

void TCShipDrummerAR::CreateActionEntity(TERef& out) { MakeAction<TCShipDrummerAE>(out); }

void TCShipDrummerAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  // The same four links appear in ReleaseLinks. A new animation has to be added to both lists, or
  // it would be attached and not detached.
  Attach(newOwner, table, {&idleAnimation, &normalAnimation, &boostAnimation, &struckAnimation});
}

void TCShipDrummerAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  Detach({&idleAnimation, &normalAnimation, &boostAnimation, &struckAnimation});
}

void TCShipDrummerAR::GetPhaseNames(TEStrings* names) { AddPhases(names, {"Idle", "Normal", "Boost", "Struck"}); }

void TCShipDrummerAR::EditorPreview(TEObject* preview) {
  PreviewMultimedia(preview);
  // Each drumming phase with the multimedia it plays.
  TKZAnimationLink* links[] = {&idleAnimation, &normalAnimation, &boostAnimation, &struckAnimation};
  // Runs parallel to the links above, and previewPhase indexes both. The idle phase has no
  // multimedia, so its entry is null and the plain preview is used for it.
  TMultimediaR* lists[] = {nullptr, &normalMultimedia, &boostMultimedia, &struckMultimedia};
  // The phase comes from the editor's selection and may lie outside the arrays, so it is checked
  // before either is indexed.
  if (previewPhase < 0 || previewPhase >= 4) return;
  if (lists[previewPhase])
    PreviewAnimationAndMultimedia(links[previewPhase]->GetAnimation(), preview, lists[previewPhase]);
  else
    PreviewAnimationLink(links[previewPhase], preview);
}

namespace {

// The multimedia that belongs to a drum state. Idle and kNone have none, and neither has an action
// without its resource, so null simply means there is nothing to start, advance or stop.
TMultimediaR* StateMultimedia(TCShipDrummerAR* drums, int32_t state) {
  if (!drums) return nullptr;
  switch (state) {
    case TCShipDrummerAE::kNormal:
      return &drums->normalMultimedia;
    case TCShipDrummerAE::kBoost:
      return &drums->boostMultimedia;
    case TCShipDrummerAE::kStruck:
      return &drums->struckMultimedia;
    default:
      return nullptr;
  }
}

}  // namespace

// Takes the ship from a ship request and leaves any other kind of request to the base class.
int32_t TCShipDrummerAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCShipRequest>(request, kActionRequestShip);
  if (!record) return TCActionE::FillRequest(request);
  ship = record->ship;
  return 0;
}

// The one place where the drum state changes. Asking for the current state does nothing, which
// lets Update call it every time without restarting the animation. On a real change the old
// state's multimedia is stopped, the new animation is started and its multimedia begins.
void TCShipDrummerAE::SetDrumState(int32_t state) {
  if (state == drumState) return;
  TCShipDrummerAR* drums = ShipCrewActionsOwn<TCShipDrummerAR>(resource);
  // Has to come before drumState is overwritten, because the old state is what tells which
  // multimedia is playing.
  if (TMultimediaR* leaving = StateMultimedia(drums, drumState); leaving && character)
    character->multimedia.StopMultimedia(leaving, 0);
  // Recorded even when there is no resource, so the state logic in Update keeps working without
  // anything to play.
  drumState = state;
  if (!drums) return;
  switch (state) {
    case kIdle:
      PlayBlendedAnimation(&drums->idleAnimation, 0.0f, 0.0f, false);
      break;
    case kNormal:
      PlayBlendedAnimation(&drums->normalAnimation, 0.0f, 0.0f, false);
      break;
    case kBoost:
      PlayBlendedAnimation(&drums->boostAnimation, 0.0f, 0.0f, false);
      break;
    case kStruck:
      PlayAnimation(&drums->struckAnimation, 0.0f, 0.0f);
      break;
    default:
      return;
  }
  if (TMultimediaR* entered = StateMultimedia(drums, state); entered && character)
    character->multimedia.StartMultimedia(entered, character, 0);
}

int32_t TCShipDrummerAE::Start(const int64_t* now) {
  TCActionE::Start(now);
  // Takes effect because the state is kNone before a start. Had it been left at kIdle, the call
  // would return early and no idle animation would play.
  SetDrumState(kIdle);
  if (TShipOE* boat = ShipOf(ship)) boat->drummer = this;
  if (!character) return 0;
  // Remembered before the change below, as Stop needs the id the character wore when it sat down.
  savedAppearance = character->appearanceId;
  TCShipDrummerAR* drums = ShipCrewActionsOwn<TCShipDrummerAR>(resource);
  const TCharacterR* own = character->GetCharacterResource();
  if (drums && own) {
    // The resource names the appearance by text, while the character stores an id, so the name is
    // looked up first. A negative index means there is no such name, and the character then keeps
    // its look.
    const int32_t index = own->FindAppearanceByName(drums->appearanceName.CStr());
    const TCAppearance* look = index >= 0 ? own->appearances.list.GetAppearance(index) : nullptr;
    if (look && look->id != character->appearanceId) WearAppearance(character, look->id);
  }
  // Set for minions for as long as the action runs, and cleared again in Stop.
  if (character->IsKindOf(kMinionEntity)) character->appearanceOverride = 1;
  return 0;
}

// Works in two stages: first the state is chosen from the ship, then that state's speed and
// multimedia are driven. The result is false once a stop has been requested, which is how the
// action reports that it is done.
bool TCShipDrummerAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TShipOE* boat = ShipOf(ship);
  // A struck drummer is left out of the choice. Otherwise the ship's movement would replace the
  // struck animation at the very next update.
  if (drumState != kStruck) {
    // A missing ship counts as kMoveNone and leads to idle, so the branch that reads boost is
    // reached only with a ship present.
    const int32_t movement = boat ? boat->movementState : TShipOE::kMoveNone;
    if (movement == TShipOE::kMoveNone || movement == TShipOE::kMoveInactive)
      SetDrumState(kIdle);
    else
      SetDrumState(boat->boost ? kBoost : kNormal);
  }
  TCShipDrummerAR* drums = ShipCrewActionsOwn<TCShipDrummerAR>(resource);
  // Advances the state's multimedia along the action track's animation.
  auto advance = [&](TMultimediaR* list) {
    if (!list || !character) return;
    // The triggers need the length of the animation to place themselves along it, so they wait for
    // a playing track. The time-driven part runs with or without one.
    if (TRETrackAM* track = GetPlayingActionTrack())
      character->multimedia.UpdateAnimationTriggers(list, *now - startTime, track->GetDuration(), 0);
    character->multimedia.DriveByTime(list);
  };
  switch (drumState) {
    case kIdle:
      SetAnimationSpeed(1.0f);
      break;
    // The drum follows the size of the thrust and not its sign: thrust -0.5 and 0.5 both play at
    // half speed. A hold count above 0, or no ship, stops it at speed 0.
    case kNormal:
    case kBoost:
      // The drum stands still while the ship is held.
      SetAnimationSpeed(boat && boat->holdCount <= 0 ? std::fabs(boat->thrust) : 0.0f);
      advance(StateMultimedia(drums, drumState));
      break;
    case kStruck: {
      const int64_t length = CurrentDuration(this);
      // A length of -1 is treated as no animation to wait for, so the phase ends at once.
      // Otherwise it lasts up to and including its full length. It always leaves to kBoost, but
      // the next update chooses again from the ship, so a ship that is not boosting gets normal or
      // idle drumming then.
      if (length != -1 && WorldTime(this) - struckTime <= length)
        advance(StateMultimedia(drums, kStruck));
      else
        SetDrumState(kBoost);
      break;
    }
    default:
      break;
  }
  return (runningFlags & kActionStopRequested) == 0;
}

void TCShipDrummerAE::OnStruck() {
  // A second hit while already struck does not restart the animation but does restart the clock.
  // With a length of 1 s, hits at 0 s and 0.4 s keep the drummer struck until 1.4 s.
  if (drumState != kStruck) SetDrumState(kStruck);
  struckTime = WorldTime(this);
}

// Undoes what Start and the drum states set up: the ship's slot, the running multimedia, the
// appearance and the minion flag.
void TCShipDrummerAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (TShipOE* boat = ShipOf(ship)) Unregister(boat->drummer, this);
  TCShipDrummerAR* drums = ShipCrewActionsOwn<TCShipDrummerAR>(resource);
  // Reads the state that is still current, so it must come before the reset to kNone.
  if (TMultimediaR* list = StateMultimedia(drums, drumState); list && character)
    character->multimedia.StopMultimedia(list, 0);
  // Back to the state before a start, so that SetDrumState does not mistake the first idle of a
  // later start for no change.
  drumState = kNone;
  if (!character) return;
  // Skipped when the look never changed, which avoids applying the same appearance again.
  if (savedAppearance != character->appearanceId) WearAppearance(character, savedAppearance);
  if (character->IsKindOf(kMinionEntity)) character->appearanceOverride = 0;
}

// ---------------------------------------------------------------------------
// Oarsman.

void TCShipOarsmanAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // Walks by field number, not by table row, so the animations are written in rising order from 30
  // to 39 although the table begins with 38. Every field in that range has exactly one row.
  for (int32_t field = 30; field <= 39; ++field)
    for (int32_t i = 0; i < kAnimationCount; ++i)
      if (kOars[i].field == field) stream->SerializeEmbedded(&animations[i], this, field);
}

void TCShipOarsmanAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Goes by table row, so the properties appear in phase order and animations[i] belongs to
  // kOars[i].
  for (int32_t i = 0; i < kAnimationCount; ++i) answer.Member(kOars[i].name, kOars[i].text, 0x400203, &animations[i]);
}

void TCShipOarsmanAR::CreateActionEntity(TERef& out) { MakeAction<TCShipOarsmanAE>(out); }

void TCShipOarsmanAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  for (TKZAnimationLink& link : animations) link.AttachAnimation(newOwner, table);
}

void TCShipOarsmanAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  for (TKZAnimationLink& link : animations) link.DetachAnimation();
}

void TCShipOarsmanAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  for (int32_t i = 0; i < kAnimationCount; ++i) names->Add(kOars[i].phase, i);
}

void TCShipOarsmanAR::EditorPreview(TEObject* preview) {
  PreviewMultimedia(preview);
  if (previewPhase >= 0 && previewPhase < kAnimationCount) PreviewAnimationLink(&animations[previewPhase], preview);
}

// Besides the ship, an oarsman takes the side he sits on, where any non-zero value means left. The
// side picks the half of the animation table used later.
int32_t TCShipOarsmanAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCShipRequest>(request, kActionRequestShip);
  if (!record) return TCActionE::FillRequest(request);
  ship = record->ship;
  leftSide = record->oarSide;
  return 0;
}

bool TCShipOarsmanAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TShipOE* boat = ShipOf(ship);
  const int32_t movement = boat ? boat->movementState : TShipOE::kMoveNone;
  // The animation is changed only when the movement does. Playing it on every update would keep
  // starting it over.
  if (movement != lastMovement) {
    lastMovement = movement;
    auto* oars = ShipCrewActionsOwn<TCShipOarsmanAR>(resource);
    // Each side has five animations in the order of the movement states, the left from 0 and the
    // right from 5, which requires kMoveInactive to be 1. For the right side and movement 3 the
    // index is 5 + 3 - 1 = 7, rowing backwards. The range check keeps the index within the side's
    // half, and a movement outside it leaves the current animation running.
    if (oars && movement >= TShipOE::kMoveInactive && movement <= TShipOE::kMoveTurnRight)
      PlayBlendedAnimation(&oars->animations[(leftSide ? 0 : 5) + movement - 1], 0.0f, 0.0f, false);
  }
  // Set on every update, since the ship's oar speed can change while its movement state stays the
  // same.
  if (boat && character) character->GetMixer()->SetTrackSpeed(kActionTrack, boat->oarAnimationSpeed);
  return (runningFlags & kActionStopRequested) == 0;
}

// ---------------------------------------------------------------------------
// Lookout.

void TCShipCrowsnestDudeAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&idleAnimation, this, 30);
  stream->SerializeEmbedded(&announceAnimation, this, 31);
}

void TCShipCrowsnestDudeAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Idle", "Idle animation to play", 0x400203, &idleAnimation);
  answer.Member("Announce", "Announce animation to play when somethign happens that needs to be announced", 0x400203,
                &announceAnimation);
}

void TCShipCrowsnestDudeAR::CreateActionEntity(TERef& out) { MakeAction<TCShipCrowsnestDudeAE>(out); }

void TCShipCrowsnestDudeAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  // Both links must also appear in ReleaseLinks below, which undoes this.
  Attach(newOwner, table, {&idleAnimation, &announceAnimation});
}

void TCShipCrowsnestDudeAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  Detach({&idleAnimation, &announceAnimation});
}

void TCShipCrowsnestDudeAR::GetPhaseNames(TEStrings* names) { AddPhases(names, {"Idle", "Announce"}); }

void TCShipCrowsnestDudeAR::EditorPreview(TEObject* preview) {
  PreviewMultimedia(preview);
  // Phase 0 and 1 follow the order given in GetPhaseNames. Any other number previews no animation.
  if (previewPhase == 0) PreviewAnimationLink(&idleAnimation, preview);
  if (previewPhase == 1) PreviewAnimationLink(&announceAnimation, preview);
}

int32_t TCShipCrowsnestDudeAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCShipRequest>(request, kActionRequestShip);
  if (!record) return TCActionE::FillRequest(request);
  ship = record->ship;
  return 0;
}

int32_t TCShipCrowsnestDudeAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  // A start that fails returns before the ship's slot is touched, so the ship does not hold an
  // action that never ran.
  if (started < 0) return started;
  if (TShipOE* boat = ShipOf(ship)) boat->lookout = this;
  if (auto* nest = ShipCrewActionsOwn<TCShipCrowsnestDudeAR>(resource)) PlayBlendedAnimation(&nest->idleAnimation, 0.0f, 0.0f, false);
  return started;
}

// Plays the announcement and notes the time. Update brings the idle animation back. Unlike a
// repeated hit on the drummer, a second call while announcing plays the animation again as well as
// restarting the clock.
void TCShipCrowsnestDudeAE::Announce() {
  if (auto* nest = ShipCrewActionsOwn<TCShipCrowsnestDudeAR>(resource)) PlayAnimation(&nest->announceAnimation, 0.0f, 0.0f);
  announcing = 1;
  announceTime = WorldTime(this);
}

bool TCShipCrowsnestDudeAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // The comparison is strict, so an announcement may run for its full length. A length of -1 needs
  // no special case: the elapsed time of 0 or more already exceeds it, and idle returns at the
  // next update.
  if (announcing && WorldTime(this) - announceTime > CurrentDuration(this)) {
    if (auto* nest = ShipCrewActionsOwn<TCShipCrowsnestDudeAR>(resource))
      PlayBlendedAnimation(&nest->idleAnimation, 0.0f, 0.0f, false);
    announcing = 0;
  }
  return (runningFlags & kActionStopRequested) == 0;
}

void TCShipCrowsnestDudeAE::Stop(const int64_t* now) {
  // Clears the slot only if the ship still names this action as its lookout.
  if (TShipOE* boat = ShipOf(ship)) Unregister(boat->lookout, this);
  TCActionE::Stop(now);
}

// ---------------------------------------------------------------------------
// The Vorthane at the helm.

void TCAvatarShipSteerAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&idleAnimation, this, 30);
  stream->SerializeEmbedded(&strikeAnimation, this, 31);
}

void TCAvatarShipSteerAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Idle Animation", "Normal idle animation for the avatar to play", 0x400203, &idleAnimation);
  answer.Member("Strike Drummer Animation", "Animation to play when the vorthane strikes the drummer", 0x400203,
                &strikeAnimation);
}

void TCAvatarShipSteerAR::CreateActionEntity(TERef& out) { MakeAction<TCAvatarShipSteerAE>(out); }

void TCAvatarShipSteerAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  Attach(newOwner, table, {&idleAnimation, &strikeAnimation});
}

void TCAvatarShipSteerAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  Detach({&idleAnimation, &strikeAnimation});
}

void TCAvatarShipSteerAR::GetPhaseNames(TEStrings* names) { AddPhases(names, {"Idle", "Strike"}); }

void TCAvatarShipSteerAR::EditorPreview(TEObject* preview) {
  PreviewMultimedia(preview);
  if (previewPhase == 0) PreviewAnimationLink(&idleAnimation, preview);
  if (previewPhase == 1) PreviewAnimationLink(&strikeAnimation, preview);
}

// This role takes a general entity request, not the ship request of the others. The entity is
// stored as it is, and ShipOf decides at each use whether it really is a ship.
int32_t TCAvatarShipSteerAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCEntityRequest>(request, kActionRequestEntity);
  if (!record) return TCActionE::FillRequest(request);
  ship = record->entity;
  return 0;
}

int32_t TCAvatarShipSteerAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) return started;
  if (auto* helm = ShipCrewActionsOwn<TCAvatarShipSteerAR>(resource)) PlayBlendedAnimation(&helm->idleAnimation, 0.0f, 0.0f, false);
  // From here on the ship can name this action as its helm. A failed start has already returned
  // above and leaves no entry.
  if (TShipOE* boat = ShipOf(ship)) boat->steerer = this;
  return started;
}

// Called through the callback installed at the end of the file. The flag and the time let Update
// return to idle once the strike animation has run.
void TCAvatarShipSteerAE::StrikeDrummer() {
  striking = 1;
  if (auto* helm = ShipCrewActionsOwn<TCAvatarShipSteerAR>(resource)) PlayAnimation(&helm->strikeAnimation, 0.0f, 0.0f);
  strikeTime = WorldTime(this);
}

bool TCAvatarShipSteerAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // Measures against the stored duration directly, so a stop request does not alter how long the
  // strike lasts.
  if (striking && WorldTime(this) - strikeTime > duration) {
    if (auto* helm = ShipCrewActionsOwn<TCAvatarShipSteerAR>(resource))
      PlayBlendedAnimation(&helm->idleAnimation, 0.0f, 0.0f, false);
    striking = 0;
  }
  return (runningFlags & kActionStopRequested) == 0;
}

// Besides leaving the ship's slot, this fades out the action track over 0.2 s, so whichever of the
// two animations was playing does not end abruptly.
void TCAvatarShipSteerAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (TShipOE* boat = ShipOf(ship)) Unregister(boat->steerer, this);
  creature::StopActionTrack(this, kShipCrewActionsTrackFade);
}

// Gives the ship the function that carries out a strike. The lambda captures nothing and works
// from the two objects handed to it.
void InstallShipCrewStrike() {
  TShipOE::SetCrewStrike([](TEObject* steerer, TEObject* drummer) {
    // Both sides are checked on their own, for null and for kind. With the helm empty the drummer
    // is still struck, and with no drummer the helm still plays its strike.
    if (steerer && steerer->IsKindOf(TCAvatarShipSteerAE::kClassId))
      static_cast<TCAvatarShipSteerAE*>(steerer)->StrikeDrummer();
    if (drummer && drummer->IsKindOf(TCShipDrummerAE::kClassId)) static_cast<TCShipDrummerAE*>(drummer)->OnStruck();
  });
}
