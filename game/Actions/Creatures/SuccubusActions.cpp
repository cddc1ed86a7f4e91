/*
 * Two resource/action pairs built to one pattern: the resource stores animations and multimedia
 * lists in parallel arrays, and the action plays one index of them. FillRequest copies the request
 * and looks up pointers into the resource's arrays, Start plays them and computes endTime, Update
 * compares the clock with endTime, and Stop silences the multimedia, fades the track and resets
 * the fields. FillRequest has to come before Start, since Start plays whatever pointers it left.
 * The succubus action takes its duration from the request and may skip the fade; the victim action
 * runs for one animation length or loops until stopped, and fades at each Stop.
 */
#include "game/Actions/Creatures/SuccubusActions.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

constexpr int64_t kSuccubusActionsTrackFade = 200000;
// Half the succubus's track fade, and applied on each Stop rather than depending on a flag.
constexpr int64_t kVictimFade = 100000;

// One row of editor property names and help texts. The row number is also the index into the
// resource's animation and multimedia arrays, so rows and array slots have to stay in the same
// order.
struct SetProperty {
  const char* animation;
  const char* animationText;
  const char* multimedia;
  const char* multimediaText;
};

// In property order: grab, tease, start mutilating, mutilate.
const SetProperty kSuccubusSets[] = {
    {"Grab Victim Animation", "The animation that is played when grabbing the character that is being kidnapped.",
     "Grab Victim Multimedia", "Multimedia that is played while the entity is grabbing the victim."},
    {"Tease Victim Animation", "The animation that is played when teasing the kidnap victim.",
     "Tease Victim Multimedia", "Multimedia that is played while teasing the victim."},
    {"Start Mutilating Victim Animation", "The animation that is played when transitioning between teasing and mutilating.",
     "Start Mutilating Victim Multimedia", "Multimedia that is played while transitioning between teasing and mutilating."},
    {"Mutilate Victim Animation", "The animation that is played when mutilating the kidnap victim.",
     "Mutilate Victim Multimedia", "Multimedia that is played while mutilating the victim."},
};

// Rows follow the set index: 0 grabbed, 1 teased, 2 mutilated, 3 enchanted. GetPhaseNames lists
// the same order.
const SetProperty kVictimSets[] = {
    {"Being Grabbed Animation", "The animation that is played while being grabbed by the succubus.",
     "Being Grabbed Multimedia", "Multimedia that is played while the entity is being grabbing by the succubus."},
    {"Being Teased Animation", "The animation that is played when being teasing by the succubus.",
     "Being Teased Multimedia", "Multimedia that is played while being teasing by the succubus."},
    {"Being Mutilated Animation", "The animation that is played when being mutilated by the succubus.",
     "Being Mutilated Multimedia", "Multimedia that is played while being mutilated by the succubus."},
    {"Being Enchanted Animation", "The animation that is played when being enchanted by the succubus.",
     "Being Enchanted Multimedia", "Multimedia that is played while being enchanted by the succubus."},
};

// Checks the class before the downcast, so an action holding no resource, or one of another class,
// gets null instead of a wrongly typed pointer.
template <class T>
T* SuccubusActionsOwn(TActionResource* resource) {
  return resource && resource->IsKindOf(T::kClassId) ? static_cast<T*>(resource) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Succubus set.

void TCSuccubusSetAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // Stored: grab 20/21, tease 22/23, mutilate 24/25, start mutilating 26/27.
  stream->SerializeEmbedded(&animations[0], this, 20);
  stream->SerializeEmbedded(&setMultimedia[0], this, 21);
  stream->SerializeEmbedded(&animations[1], this, 22);
  stream->SerializeEmbedded(&setMultimedia[1], this, 23);
  // Stored order and array order part here: ids 24/25 belong to index 3 and ids 26/27 to index 2.
  // Turning this into a loop over the index would swap the two mutilation sets when existing data
  // is read.
  stream->SerializeEmbedded(&animations[3], this, 24);
  stream->SerializeEmbedded(&setMultimedia[3], this, 25);
  stream->SerializeEmbedded(&animations[2], this, 26);
  stream->SerializeEmbedded(&setMultimedia[2], this, 27);
  stream->SerializeEmbedded(&setMultimedia[4], this, 28);
}

void TCSuccubusSetAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Stops at 4 because the fifth set has multimedia but no animation; its single property is
  // answered after the loop.
  for (int32_t i = 0; i < 4; ++i) {
    answer.Member(kSuccubusSets[i].animation, kSuccubusSets[i].animationText, 0x400203, &animations[i]);
    answer.Member(kSuccubusSets[i].multimedia, kSuccubusSets[i].multimediaText, 0x460753, &setMultimedia[i]);
  }
  answer.Member("Enchant Projectile Multimedia", "Multimedia that is played to represent the 'enchant projectile'.",
                0x460753, &setMultimedia[4]);
}

void TCSuccubusSetAR::CreateActionEntity(TERef& out) { MakeAction<TCSuccubusSetAE>(out); }

void TCSuccubusSetAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  // The base class still resolves its own links without a table; only the attaching of animations
  // needs one.
  if (!table) return;
  for (TKZAnimationLink& link : animations) link.AttachAnimation(newOwner, table);
}

void TCSuccubusSetAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  for (TKZAnimationLink& link : animations) link.DetachAnimation();
}

void TCSuccubusSetAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  const char* const phases[] = {"Grab Victim", "Tease Victim", "Start Mutilate Victim", "Mutilate Victim",
                                "Enchant Projectile"};
  // The number stored with each name is the set index that a request carries in setIndex.
  for (int32_t i = 0; i < kSetCount; ++i) names->Add(phases[i], i);
}

// Index 4 is a valid set but yields null here, so an action asked to play it fails in Start; its
// list is reachable through GetSetMultimedia.
TKZAnimationLink* TCSuccubusSetAR::GetAnimation(int32_t set) { return set >= 0 && set < 4 ? &animations[set] : nullptr; }

TMultimediaR* TCSuccubusSetAR::GetSetMultimedia(int32_t set) {
  return set >= 0 && set < kSetCount ? &setMultimedia[set] : nullptr;
}

int32_t TCSuccubusSetAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCSuccubusSetParameters>(request, kActionRequestSuccubusSet);
  if (!record) return -1;
  SetParameters(*record);
  return 0;
}

// Reads the resource, so that has to be assigned beforehand. An index out of range or a resource
// of another class leaves null pointers and reports nothing here; Start then returns -1.
void TCSuccubusSetAE::SetParameters(const TCSuccubusSetParameters& values) {
  setIndex = values.setIndex;
  durationMode = values.durationMode;
  setDuration = values.setDuration;
  fadeOut = values.fadeOut;
  TCSuccubusSetAR* sets = SuccubusActionsOwn<TCSuccubusSetAR>(resource);
  animation = sets ? sets->GetAnimation(setIndex) : nullptr;
  setList = sets ? sets->GetSetMultimedia(setIndex) : nullptr;
}

int32_t TCSuccubusSetAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  runningFlags |= kActionSucceeded;
  // A set the resource does not have, or one without an animation, has
  // nothing to play.
  if (!animation || creature::LinkLength(*animation) < 0) return -1;
  // The mode picks only the way of playing; the end comes from setDuration alone. Mode 2 with a
  // setDuration of 500000 plays blended and still ends 500000 after the start.
  if (durationMode >= 1 && durationMode <= 3)
    PlayBlendedAnimation(animation, 0.0f, 0.0f, false);
  else
    PlayAnimationWithMotion(animation, 0.0f, 0.0f, false);
  duration = -1;
  SetPrimaryMultimedia(setList, 0);
  // Started at 1000000 with a setDuration of 500000, the set ends at 1500000. A setDuration of -1
  // is carried over as it is, because adding it to the time would give an ordinary end time just
  // before now.
  endTime = setDuration == kEndless ? kEndless : *now + setDuration;
  return 0;
}

bool TCSuccubusSetAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // The endless test has to stand beside the comparison: kEndless is -1, so by the comparison
  // alone an endless set would already be over. A finite set ends on the first update where now
  // equals or passes endTime.
  if (endTime == kEndless || *now < endTime) return true;
  runningFlags |= kActionStopRequested | kActionSucceeded;
  return false;
}

// Never refuses; its work is the side effect on fadeOut, which Stop reads later. The flag is only
// raised here, so a fade the request asked for stays even when another succubus set follows, and a
// null follower leaves the flag as it was.
bool TCSuccubusSetAE::CanBeInterruptedBy(TActionEntity* next, const int64_t*) {
  if (next && !next->IsKindOf(TCSuccubusSetAE::kClassId)) fadeOut = 1;
  return true;
}

void TCSuccubusSetAE::Stop(const int64_t* now) {
  SetPrimaryMultimedia(nullptr, 0);
  // Has to come before the resets below, which put fadeOut back to 1. With the flag at 0 the track
  // is left running for the next set to take over.
  if (fadeOut) creature::StopActionTrack(this, kSuccubusActionsTrackFade);
  setIndex = -1;
  durationMode = 0;
  setDuration = endTime = 0;
  animation = nullptr;
  setList = nullptr;
  fadeOut = 1;
  TCActionE::Stop(now);
}

// ---------------------------------------------------------------------------
// Victim set.

void TCSuccubusVictimSetAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  for (int32_t i = 0; i < kSetCount; ++i) {
    // Set i uses ids 20 + 2i and 21 + 2i, so set 2 is stored under 24 and 25. Unlike the succubus
    // set, stored order and index order agree.
    stream->SerializeEmbedded(&animations[i], this, 20 + 2 * i);
    stream->SerializeEmbedded(&setMultimedia[i], this, 21 + 2 * i);
  }
}

void TCSuccubusVictimSetAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < kSetCount; ++i) {
    answer.Member(kVictimSets[i].animation, kVictimSets[i].animationText, 0x400203, &animations[i]);
    answer.Member(kVictimSets[i].multimedia, kVictimSets[i].multimediaText, 0x460753, &setMultimedia[i]);
  }
}

void TCSuccubusVictimSetAR::CreateActionEntity(TERef& out) { MakeAction<TCSuccubusVictimSetAE>(out); }

void TCSuccubusVictimSetAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  for (TKZAnimationLink& link : animations) link.AttachAnimation(newOwner, table);
}

void TCSuccubusVictimSetAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  for (TKZAnimationLink& link : animations) link.DetachAnimation();
}

void TCSuccubusVictimSetAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  const char* const phases[] = {"Being Grabbed", "Being Teased", "Being Mutilated", "Being Enchanted"};
  for (int32_t i = 0; i < kSetCount; ++i) names->Add(phases[i], i);
}

// Succeeds for any record of the right kind, even with an index outside 0-3; the pointers are then
// null and Start is what fails.
int32_t TCSuccubusVictimSetAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCVictimSetParameters>(request, kActionRequestVictimSet);
  if (!record) return -1;
  setIndex = record->setIndex;
  loop = record->loop;
  TCSuccubusVictimSetAR* sets = SuccubusActionsOwn<TCSuccubusVictimSetAR>(resource);
  const bool inRange = sets && setIndex >= 0 && setIndex < TCSuccubusVictimSetAR::kSetCount;
  animation = inRange ? &sets->animations[setIndex] : nullptr;
  setList = inRange ? &sets->setMultimedia[setIndex] : nullptr;
  return 0;
}

int32_t TCSuccubusVictimSetAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  runningFlags |= kActionSucceeded;
  // A missing link and a link without an animation both come out as a negative length, so one test
  // covers them. A length of 0 passes, and a set played once then ends at the first update.
  const int64_t length = animation ? creature::LinkLength(*animation) : -1;
  if (length < 0) return -1;
  if (loop) {
    PlayBlendedAnimation(animation, 0.0f, 0.0f, false);
    endTime = TCSuccubusSetAE::kEndless;
  } else {
    PlayAnimation(animation, 0.0f, 0.0f);
    // Played once, the set lasts exactly its animation: a start at 1000000 with a length of 750000
    // ends at 1750000.
    endTime = *now + length;
  }
  duration = -1;
  SetPrimaryMultimedia(setList, 0);
  return 0;
}

bool TCSuccubusVictimSetAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // loop is tested first because a looped set's endTime is -1, which the comparison alone would
  // take as already past. A looped set therefore runs until something else stops it.
  return loop || *now < endTime;
}

void TCSuccubusVictimSetAE::Stop(const int64_t* now) {
  SetPrimaryMultimedia(nullptr, 0);
  // No flag guards this fade, so consecutive victim sets do not hand the track over the way
  // succubus sets can.
  creature::FadeActionTrackOut(this, kVictimFade);
  setIndex = -1;
  loop = 0;
  endTime = 0;
  animation = nullptr;
  setList = nullptr;
  TCActionE::Stop(now);
}
