/*
 * Keeps a character attached to a transportable object while it is picked up, carried and lowered.
 * FillRequest stores the target and attach index, and Start adds two pick-up pose tracks and
 * succeeds only if the attach point is found. Each Update then places the character at that point,
 * derives the leg animation from the distance this moved it, blends the two poses by the position
 * of the grip and follows the object's stage with the matching media. The resource supplies the
 * animations, media and tuning values and turns the grip position into a blend. Stop fades the
 * tracks and clears the state for the next request.
 */
#include "game/Actions/Items/TransportActions.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/Transportables.h"
#include "game/Settings/Records/AttachPoints.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

constexpr uint32_t kLinkType = 0x410801;
constexpr uint32_t kStageMediaType = 0x460753;
// Pose weights below this are set to exactly 0, so rounding leaves no trace of a pose that should
// be gone.
constexpr float kWeightFloor = 0.00001f;
// Bones a minion's pick-up pose leaves to the leg animation.
constexpr const char* kLegBones[] = {"R_Hip", "R_Knee", "R_Ankle", "R_Ball", "L_Hip", "L_Knee", "L_Ankle", "L_Ball"};

// A set of the named float stores max(value, 0) (a value that is not a
// number stores 0).
void NonNegativeFloat(TEPropertyAnswer& answer, const TEPropertyRequest* request, const char* name,
                      const char* description, float* field) {
  answer.Float(name, description, field);
  // AccessProperty calls this whichever property is asked for, so the name test limits the clamp
  // to the one being set. The negated comparison is also true for a value that is not a number,
  // which a plain "less than 0" would let through.
  if (answer.IsSet() && request->name && std::strcmp(request->name, name) == 0 && !(*field >= 0.0f)) *field = 0.0f;
}

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEVector3 Rotated(const TEQuaternion& rotation, const TEVector3& axis) {
  TEVector3 out = axis;
  QuaternionRotateVector(rotation, axis, &out);
  return out;
}

void FadeSlot(TCharacterE* character, int32_t slot, int64_t fade) {
  // An empty slot is skipped, so callers need not know whether a track is playing.
  if (TRETrackAM* track = character->GetMixer()->GetTrack(slot))
    character->GetMixer()->animationMixer.FadeOutTrack(track, fade);
}

}  // namespace

// ---------------------------------------------------------------------------
// Resource.

void TCTransportActionR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  // The last argument numbers the field in the stream. The numbers 52 and 54 are not used here,
  // and an added field needs a number of its own.
  stream->SerializeFloatDefault(speed, 1.0f, 50);
  stream->SerializeEmbedded(&forwardLeg, this, 51);
  stream->SerializeEmbedded(&rightwardLeg, this, 53);
  stream->SerializeEmbedded(&pickUpLowest, this, 55);
  stream->SerializeEmbedded(&pickUpHighest, this, 56);
  stream->SerializeFloatDefault(lowestHands, 0.1f, 57);
  stream->SerializeFloatDefault(highestHands, 1.5f, 58);
  stream->SerializeFloatDefault(forwardHandOffset, 0.5f, 59);
  stream->SerializeFloatDefault(walkChangeDelay, 0.4f, 60);
  stream->SerializeEmbedded(&pickingUpMedia, this, 61);
  stream->SerializeEmbedded(&carryingMedia, this, 62);
  stream->SerializeEmbedded(&loweringMedia, this, 63);
  stream->SerializeFloatDefault(attachOffset, 0.0f, 64);
  stream->SerializeBoolDefault(fixedAnimationSpeed, false, 65);
}

void TCTransportActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  NonNegativeFloat(answer, request, "Speed (m/period)", "", &speed);
  answer.Member("Forward Leg Animation", "The forward leg animation.", kLinkType, &forwardLeg);
  answer.Member("Rightward Leg Animation", "The rightwards leg enimation.", kLinkType, &rightwardLeg);
  answer.Member("Pick-up (Lowest) Animation", "The pick-up animation (lowest pose).", kLinkType,
                &pickUpLowest);
  answer.Member("Pick-up (Highest) Animation", "The pick-up animation (highest pose).", kLinkType,
                &pickUpHighest);
  // Unlike speed and delay, these three accept any number, negative ones included. GetPoseBlend
  // deals with equal heights itself.
  answer.Float("Pick-up Lowest Hands Height", "The lowest locaton of the character's hands.", &lowestHands);
  answer.Float("Pick-up Highest Hands Height", "The highest locaton of the character's hands.", &highestHands);
  answer.Float("Pick-up Forward Hand Offset", "The forward offset location of the character's hands.",
               &forwardHandOffset);
  NonNegativeFloat(answer, request, "Walk Animation Change Delay (>= 0.0) (s)",
                   "The amount of time to delay before allowing to change the walking animation (this is used to "
                   "buffer for very fast animation switches).",
                   &walkChangeDelay);
  answer.Member("Multi-Media: Picking Up", "Will be played while the character is picking-up the transportable.",
                kStageMediaType, &pickingUpMedia);
  answer.Member("Multi-Media: Carrying", "Will be played while the character is carrying the transportable.",
                kStageMediaType, &carryingMedia);
  answer.Member("Multi-Media: Lowering", "Will be played while the character is lowering the transportable.",
                kStageMediaType, &loweringMedia);
  answer.Float("Attach Offset",
               "The spacing distance between the character and the attach points (this is in the forward direction "
               "of the attach point).",
               &attachOffset);
  answer.Bool("Fixed Animation Speed",
              "If this flag is set then the animation speed remains fixed (otherwise it will be matched to the speed "
              "of the pushable object).",
              &fixedAnimationSpeed);
}

void TCTransportActionR::CreateActionEntity(TERef& out) {
  auto* action = new TCTransportAE;
  if (!action) return;
  // Once out refers to the entity, the reference from its creation is given up, which leaves out
  // as the holder.
  out = action;
  action->Release();
}

void TCTransportActionR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCCustomAR::ResolveLinks(newOwner, table);
  if (!table) return;
  // The same four links are listed in ReleaseLinks, and the two lists have to stay equal.
  for (TREAnimationLink* link : {&forwardLeg, &rightwardLeg, &pickUpLowest, &pickUpHighest})
    link->Attach(newOwner, table, nullptr);
}

void TCTransportActionR::ReleaseLinks() {
  TCCustomAR::ReleaseLinks();
  for (TREAnimationLink* link : {&forwardLeg, &rightwardLeg, &pickUpLowest, &pickUpHighest}) link->Detach();
}

void TCTransportActionR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  for (const char* name : {"Forwards", "Rightwards", "Pick-up Lowest", "Pick-up Highest", "Pick-up Multi-Media",
                           "Carry Multi-Media", "Put-down Multi-Media"})
    names->Add(name, 0);
}

void TCTransportActionR::EditorPreview(TEObject* preview) {
  switch (previewPhase) {
    case kPhaseForward: PreviewAnimation(GetLinkedAnimation(forwardLeg), preview); break;
    case kPhaseRightward: PreviewAnimation(GetLinkedAnimation(rightwardLeg), preview); break;
    case kPhaseLowest: PreviewAnimation(GetLinkedAnimation(pickUpLowest), preview); break;
    case kPhaseHighest: PreviewAnimation(GetLinkedAnimation(pickUpHighest), preview); break;
    case kPhasePickUpMedia:
    case kPhaseCarryMedia:
    case kPhasePutDownMedia: PreviewMultimedia(preview); break;
    default: DebugWrite(1, "Preview select: invalid index."); break;
  }
}

// Follows the property's rule, so a value that is not a number also becomes 0. With speed 0,
// StepLegs cannot match the legs to the movement and holds them still unless the animation speed
// is fixed.
void TCTransportActionR::SetSpeed(float value) { speed = value >= 0.0f ? value : 0.0f; }

void TCTransportActionR::SetWalkChangeDelay(float value) { walkChangeDelay = value >= 0.0f ? value : 0.0f; }

// Gives 0 for the lowest pose and 1 for the highest. Hands level with or above the grip give 0;
// otherwise the full distance to the grip is measured, not just the height. With limits 0.1 and
// 1.5 and a grip 0.8 straight above the hands, the result is (0.8 - 0.1) / 1.4 = 0.5, while a
// distance of 2.0 is clamped to 1.
float TCTransportActionR::GetPoseBlend(const TEVector3& hands, const TEVector3& grip) const {
  float a = lowestHands;
  if (hands.y < grip.y) {
    const float dx = grip.x - hands.x, dy = grip.y - hands.y, dz = grip.z - hands.z;
    a = FloatSqrt(dx * dx + dy * dy + dz * dz);
  }
  // Equal limits would divide by zero below.
  if (highestHands == lowestHands) return 0.0f;
  const float b = (a - lowestHands) / (highestHands - lowestHands);
  return b <= 0.0f ? 0.0f : (b >= 1.0f ? 1.0f : b);
}

// Other stages have no media, and SetStage then passes the null on as the primary multimedia.
TMultimediaR* TCTransportActionR::GetStageMultimedia(int32_t stage) {
  switch (stage) {
    case TTransportableOE::kStagePickingUp: return &pickingUpMedia;
    case TTransportableOE::kStageCarrying: return &carryingMedia;
    case TTransportableOE::kStageLowering: return &loweringMedia;
    default: return nullptr;
  }
}

// A link that is unresolved or leads to another kind of resource gives null, and Start then leaves
// that pose out.
TREAnimationResource* TCTransportActionR::GetLinkedAnimation(TREAnimationLink& link) const {
  TEResource* found = link.GetResource();
  return found && found->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(found)
                                                                   : nullptr;
}

// ---------------------------------------------------------------------------
// Running transport.

TCTransportAE::~TCTransportAE() { ReleasePoseTracks(0); }

// Clears the target too, so FillRequest has to call it before it stores the new one, and Stop
// calls it last.
void TCTransportAE::Reset() {
  target.Clear();
  attachIndex = -1;
  attachDirection = {0.0f, 0.0f, 0.0f};
  walkDirection = kWalkNone;
  ReleasePoseTracks(0);
  walkDelay = 0.0f;
  lastStage = 0;
  legPhase = 0.0f;
  firstUpdate = true;
}

// With a fade of 0 the references are simply dropped. With a longer one each track is told to fade
// first, while its reference is still held.
void TCTransportAE::ReleasePoseTracks(int64_t fade) {
  for (TERef* held : {&lowPose, &highPose}) {
    if (auto* track = held->As<TRETrackAM>(); track && fade > 0 && character)
      character->GetMixer()->animationMixer.FadeOutTrack(track, fade);
    held->ReleaseRef();
  }
}

// The record's value is the index of the attach point. A request that does not fit is refused
// before Reset, so the current state survives it.
int32_t TCTransportAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCTargetValueRequest>(request, kActionRequestTargetValue);
  if (!record) return -1;
  Reset();
  target = record->target;
  attachIndex = record->value;
  return 0;
}

// Success is cleared together with the request to stop, so a transport that is cut short or loses
// its object does not keep the success flag set by Start.
void TCTransportAE::MarkStopped() {
  runningFlags = static_cast<uint8_t>((runningFlags & ~kActionSucceeded) | kActionStopRequested);
}

bool TCTransportAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  MarkStopped();
  return true;
}

// Looked up anew by each caller, since the object can vanish during the action. One without a
// manager counts as gone.
TTransportableOE* TCTransportAE::GetTransportable() const {
  TEObject* entity = target.entity.Get();
  if (!entity || !entity->IsKindOf(TTransportableOE::kClassId)) return nullptr;
  auto* transportable = static_cast<TTransportableOE*>(entity);
  return transportable->manager ? transportable : nullptr;
}

// A point counts only while the character's child tracker still has a request for attachIndex. The
// record is cleared first, so early returns leave it null; it can also be set while the point
// itself is null.
TAttachPoint* TCTransportAE::FindAttachPoint(TATCELockInfo** record) const {
  if (record) *record = nullptr;
  TAttachTrackerChildE* child = character ? GetChildTracker(character) : nullptr;
  if (!child) return nullptr;
  TATCELockInfo* found = child->FindRequest(attachIndex);
  TAttachPoint* point = found ? child->GetAttachPoint(attachIndex) : nullptr;
  if (record) *record = found;
  return point;
}

int32_t TCTransportAE::Start(const int64_t* now) {
  if (const int32_t started = TCActionE::Start(now); started < 0) return started;
  runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
  lastStage = 0;
  firstUpdate = true;
  // A random phase for the leg animation, used whenever StepLegs starts one, so that several
  // carriers need not step in unison.
  legPhase = RandomUnit();
  if (!character) return -1;
  FadeSlot(character, kLegTrack, kTrackFade);
  FadeSlot(character, kActionTrack, kTrackFade);
  TCTransportActionR* transport = GetTransport();
  TREAnimationMixer& mixer = character->GetMixer()->animationMixer;
  const bool minion = character->IsKindOf(kMinionClassId);
  // Both poses start together at time 0 and keep running side by side; Update only shifts the
  // weight between them. If one cannot be added its reference is skipped here, and Update tests
  // for that.
  for (auto [link, held] : {std::pair{&transport->pickUpLowest, &lowPose}, std::pair{&transport->pickUpHighest, &highPose}}) {
    TREAnimationResource* animation = transport->GetLinkedAnimation(*link);
    if (!animation || mixer.AddTrack(*held, animation, 3) < 0) continue;
    auto* track = held->As<TRETrackAM>();
    if (!track) continue;
    track->SetLocalTime(0);
    track->SetSpeed(1.0f);
    mixer.StartTrack(track, 0);
    if (!minion) continue;
    // Only minions get these bone weights; for other characters the poses keep the weights the
    // mixer gave them.
    mixer.SetBoneWeight("Root", track, 0.5f);
    for (const char* bone : kLegBones) mixer.SetBoneWeight(bone, track, 0.0f);
  }
  walkDelay = 0.0f;
  walkDirection = kWalkNone;
  if (TAttachPoint* point = FindAttachPoint(nullptr)) {
    // The direction is copied only once, so later turns of the point move the character but do not
    // change its facing. The success flag is raised nowhere else in the start.
    attachDirection = point->direction;
    runningFlags |= kActionSucceeded;
    return 0;
  }
  runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
  return -1;
}

bool TCTransportAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  const bool first = firstUpdate;
  firstUpdate = false;
  if (!character) return false;
  character->ScheduleUpdate(character->localTime);
  if (runningFlags & kActionStopRequested) return false;
  TTransportableOE* transportable = GetTransportable();
  TATCELockInfo* record = nullptr;
  TAttachPoint* point = transportable ? FindAttachPoint(&record) : nullptr;
  // Losing the object, the request or the point ends the transport at once.
  if (!point || !record) {
    MarkStopped();
    return false;
  }
  TCTransportActionR* transport = GetTransport();

  // Placed at the point, facing along the direction it had at the start.
  const TEVector3 at = GetPointAlongAttachDirection(*point, transport->attachOffset);
  // Read before the character is moved; the difference between this and the new position is the
  // step that drives the legs.
  const TEVector3 before = character->GetWorldTransform().position;
  TKZTransform placed;
  placed.position = at;
  placed.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  const float flatX = attachDirection.x, flatZ = attachDirection.z;
  // Only the horizontal part counts. Direction (0, 0, 1) gives angle 0 and (1, 0, 0) gives a
  // quarter turn, while a purely vertical direction keeps the unrotated state instead of asking
  // for an undefined angle.
  if (flatX != 0.0f || flatZ != 0.0f) QuaternionRotationY(&placed.rotation, std::atan2(flatX, flatZ));
  character->SetWorldTransform(placed, true);
  // Carriers stand off the node grid.
  if (character->nodeLayer != -1) OccupyNode(false, nullptr);

  // The first placement may pull the character over from wherever it stood, and that jump must not
  // count as a walking step.
  if (!first) {
    const float seconds = elapsed ? static_cast<float>(*elapsed) * 0.000001f : 0.0f;
    if (StepLegs(at, before, seconds) < 0) {
      MarkStopped();
      return false;
    }
  }

  // The pick-up pose follows the height of the grip.
  const TEVector3 forward = Rotated(placed.rotation, {0.0f, 0.0f, 1.0f});
  const float reach = transport->forwardHandOffset;
  // With the character at (2, 0, 3), facing along z, and a reach of 0.5, the hands are taken to be
  // at (2, 0, 3.5).
  const TEVector3 hands = {at.x + forward.x * reach, at.y + forward.y * reach, at.z + forward.z * reach};
  TEVector3 grip;
  transportable->GetGripPoint(hands, &grip, character->GetScale());
  // An unusable grip height falls back to the lowest pose instead of spreading into the weights.
  const float blend = std::isfinite(grip.y) ? transport->GetPoseBlend(hands, grip) : 0.0f;
  const int64_t mixerTime = character->GetMixer()->animationMixer.GetCurrentTime();
  const float low = 1.0f - blend;
  // The two weights add up to 1 apart from the floor: a blend of 0.25 gives 0.75 to the low pose
  // and 0.25 to the high one. Setting them at the mixer's current time applies them without a
  // fade.
  if (auto* track = lowPose.As<TRETrackAM>()) track->SetWeightAtTime(mixerTime, low < kWeightFloor ? 0.0f : low);
  if (auto* track = highPose.As<TRETrackAM>())
    track->SetWeightAtTime(mixerTime, blend < kWeightFloor ? 0.0f : blend);

  SetStage(transportable->stage);
  return true;
}

void TCTransportAE::SetStage(int32_t stage) {
  // Update calls this every time, so without the test the stage's media would be set again at each
  // update.
  if (stage == lastStage) return;
  lastStage = stage;
  SetPrimaryMultimedia(GetTransport()->GetStageMultimedia(stage), 0);
}

// Picks the leg animation from the direction of the last step and its speed from the length of
// that step. Negative only when the leg animation cannot be blended in, which makes Update end the
// transport.
int32_t TCTransportAE::StepLegs(const TEVector3& at, const TEVector3& before, float seconds) {
  TCTransportActionR* transport = GetTransport();
  TTransportableOE* transportable = GetTransportable();
  const int32_t stage = transportable ? transportable->stage : 0;
  TEVector3 moved = {at.x - before.x, at.y - before.y, at.z - before.z};
  if (stage == TTransportableOE::kStagePickingUp || stage == TTransportableOE::kStageLowering ||
      character->IsFloating())
    moved.y = 0.0f;
  const TEQuaternion& rotation = character->GetWorldTransform().rotation;
  const TEVector3 forward = Rotated(rotation, {0.0f, 0.0f, 1.0f});
  const TEVector3 side = Rotated(rotation, {1.0f, 0.0f, 0.0f});
  TCharacterMixer* mixer = character->GetMixer();

  walkDelay -= seconds;
  // A chosen direction is held until the delay runs out, which keeps small jitters from switching
  // animations; standing still is left at once. With a delay of 0.4 and updates of 0.15 seconds,
  // the third update reaches -0.05 and chooses again.
  if (walkDelay <= 0.0f || walkDirection == kWalkNone) {
    const float along = Dot(moved, forward), across = Dot(moved, side);
    int32_t direction = kWalkNone;
    if (along != 0.0f || across != 0.0f) {
      // The larger part wins and a tie goes to forward or backward: 0.03 along and -0.05 across
      // means left.
      if (std::fabs(along) >= std::fabs(across))
        direction = along > 0.0f ? kWalkForward : kWalkBackward;
      else
        direction = across > 0.0f ? kWalkRight : kWalkLeft;
    }
    // Legs with a fixed speed keep walking forward even when the object stands still.
    if (direction == kWalkNone && transport->fixedAnimationSpeed) direction = kWalkForward;
    if (direction != walkDirection) {
      walkDirection = direction;
      if (direction == kWalkNone) {
        FadeSlot(character, kLegTrack, kLegStopFade);
      } else {
        TCTrackBlendParams params;
        params.animation = transport->GetLinkedAnimation(
            direction == kWalkForward || direction == kWalkBackward ? transport->forwardLeg : transport->rightwardLeg);
        params.weight = 1.0f;
        params.fade = kLegFade;
        // Equal limits make the animation start at exactly this phase.
        params.phaseMin = params.phaseMax = legPhase;
        if (mixer->BlendTrackAnimation(kLegTrack, params, nullptr) < 0) return -1;
      }
    }
    // The delay restarts after every choice, even when the direction stayed the same.
    walkDelay = transport->walkChangeDelay;
  }

  // Without elapsed time there is no speed to compute, and the division below would be by zero.
  if (seconds > 0.0f) {
    float legSpeed = 0.0f;
    if (transport->fixedAnimationSpeed) {
      legSpeed = 1.0f;
    } else if ((stage == TTransportableOE::kStagePickingUp || stage == TTransportableOE::kStageCarrying) &&
               transport->speed != 0.0f) {
      // Moving 0.06 in 0.05 seconds is 1.2 per second, and with speed 1.5 the legs run at 0.8. In
      // the lowering stage this branch is not taken and the legs rest at 0.
      legSpeed = FloatSqrt(Dot(moved, moved)) / seconds / transport->speed;
      if (!(legSpeed >= 0.0f)) legSpeed = 0.0f;
    }
    // Backward and left have no animations of their own; they play the forward and rightward ones
    // in reverse.
    if (walkDirection == kWalkBackward || walkDirection == kWalkLeft) legSpeed = -legSpeed;
    mixer->SetTrackSpeed(kLegTrack, legSpeed);
  }
  return 0;
}

void TCTransportAE::Stop(const int64_t* now) {
  if (character) {
    FadeSlot(character, kLegTrack, kTrackFade);
    FadeSlot(character, kActionTrack, kTrackFade);
  }
  // The pose tracks must fade here, because Reset below releases them with a fade of 0. Stage 0
  // then replaces the stage's media before the base stops.
  ReleasePoseTracks(kTrackFade);
  SetStage(0);
  TCCustomAE::Stop(now);
  Reset();
}
