/*
 * Saves, edits and previews the settings of a mouse trap; the springing of the trap on a victim is
 * not done here. The settings form a tree: the trap embeds its baits and option groups, and saving
 * and property access go down it from the trap. Links have to be attached through ResolveLinks
 * before the preview can find its model and animations. DrawPreview then picks one bait, samples
 * its attach bone with a temporary animation mixer, collects line segments in the bones model's
 * space and hands the list to the renderer. Default values appear in the serializers as well as in
 * the Reset methods and member initialisers, so a changed default has to be changed in each place.
 */
#include "game/Objects/MouseTrap.h"

#include <algorithm>
#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Values/DebugLineList.h"
#include "render/Models/REMixer.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr uint32_t kPropertyTypeResourceLink = 0x410801;

// A float property whose set keeps the value within [low, high].
void ClampedFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field, float low,
                  float high) {
  // Stops here when Declare does not ask for an answer, so the field is neither read out nor
  // written.
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  // A get hands out the field as it stands, and the limits apply on a set. With limits 0 and 180,
  // setting 200 stores 180 and setting -5 stores 0.
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    *field = std::clamp(FloatFromPropertyWord(answer.Word()), low, high);
  answer.Answered();
}

// The largest finite float, used as an upper limit so that in effect the lower limit alone counts.
constexpr float kNoLimit = 3.402823466e38f;

// Preview colours and sizes.
constexpr uint32_t kForwardColour = 0xFFFFFF;
constexpr uint32_t kApproachColour = 0x00FF00;
constexpr uint32_t kStandColour = 0x0000FF;
constexpr uint32_t kVictimColour = 0xFF0000;
// The figure's points span 0 to 1 in height, so this factor is also its height in world units.
constexpr float kHumanoidScale = 1.8f;
constexpr float kDegreesToRadians = 0.017453292f;

// Arc segments per side for a sector of that half-angle.
int32_t ArcSegments(float radians) {
  // Stored angles are not limited: clamp before converting (NaN gives 1).
  const float n = radians * 2.857143f;
  // Written as a negated comparison because a NaN fails every comparison and so ends up here, as
  // does a narrow or negative angle. At least one segment is then drawn, and the division by the
  // count in AppendSector stays valid.
  if (!(n >= 1.0f)) return 1;
  // The limit is tested before the conversion, since converting a float too large for an int32_t
  // is undefined. The factor gives one segment per 0.35 radians, rounded down: 90 degrees is 1.571
  // radians, which gives 4.49 and so 4 segments; 180 degrees gives 8.
  return n >= 16.0f ? 16 : static_cast<int32_t>(n);
}

// The length is a true distance only if the direction has unit length, which BuildPreview ensures
// by normalising its forward vector before deriving the others from it.
TEVector3 Along(const TEVector3& from, const TEVector3& direction, float length) {
  return {from.x + direction.x * length, from.y + direction.y * length, from.z + direction.z * length};
}

// Arcs of the radius round the centre from the direction to both sides up
// to the half-angle.
void AppendSector(TCDebugLineList* list, const TEVector3& centre, const TEVector3& direction, float radius,
                  float halfAngleDegrees, uint32_t colour) {
  const float radians = halfAngleDegrees * kDegreesToRadians;
  const int32_t n = ArcSegments(radians);
  // Both sides start from the central direction, so the two arcs join there into one. The straight
  // edges from the centre are not drawn.
  for (const float side : {1.0f, -1.0f}) {
    TEVector3 previous = Along(centre, direction, radius);
    for (int32_t k = 1; k <= n; ++k) {
      TEVector3 turned;
      // Turns the original direction by a growing angle rather than turning the last result again,
      // so rounding errors do not build up. A half-angle of 90 degrees has 4 segments and yields
      // points at 22.5, 45, 67.5 and 90 degrees on each side.
      RotateVector3AboutY(direction, &turned, side * radians * static_cast<float>(k) / static_cast<float>(n));
      const TEVector3 next = Along(centre, turned, radius);
      AppendDebugSegment(list, previous, next, colour);
      previous = next;
    }
  }
}

// A stick figure one unit tall facing +z, scaled and moved by the frame.
void AppendHumanoid(TCDebugLineList* list, const TEMatrix4x4& frame, uint32_t colour) {
  // The segments below refer to these points by index, so inserting or reordering a point means
  // renumbering them.
  static const TEVector3 kPoints[] = {
      {-0.1f, 0.0f, 0.0f},   {0.1f, 0.0f, 0.0f},    // feet
      {0.0f, 0.5f, 0.0f},                           // hips
      {0.0f, 0.85f, 0.0f},   {0.0f, 1.0f, 0.0f},    // neck, top of the head
      {-0.15f, 0.82f, 0.0f}, {0.15f, 0.82f, 0.0f},  // shoulders
      {-0.25f, 0.55f, 0.0f}, {0.25f, 0.55f, 0.0f},  // hands
      {0.0f, 0.93f, 0.0f},   {0.0f, 0.93f, 0.12f},  // the face's direction
  };
  // In order: two legs, trunk, head, shoulder line, two arms, and the short stub along +z that
  // shows which way the figure faces.
  static const int32_t kSegments[][2] = {{0, 2}, {1, 2}, {2, 3}, {3, 4}, {5, 6}, {5, 7}, {6, 8}, {9, 10}};
  for (const auto& segment : kSegments) {
    TEVector3 ends[2];
    for (int32_t e = 0; e < 2; ++e) {
      const TEVector3& p = kPoints[segment[e]];
      // The point is scaled before the frame is applied, so the frame's position is not scaled
      // with it and the feet stay at the frame's origin height.
      TransformPoint(frame, {p.x * kHumanoidScale, p.y * kHumanoidScale, p.z * kHumanoidScale}, &ends[e]);
    }
    AppendDebugSegment(list, ends[0], ends[1], colour);
  }
}

}  // namespace

// The numbers 40 to 43 identify the fields in stored data; existing numbers must keep their
// meaning or saved traps read wrongly. Values pass through here without the limits that
// AccessProperty applies.
void TCMouseTrapCheeseConstraintsR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(activationRadius, 1.0f, 40);
  stream->SerializeFloatDefault(approachOffsetAngle, 0.0f, 41);
  stream->SerializeFloatDefault(maxApproachAngle, 90.0f, 42);
  stream->SerializeFloatDefault(maxForwardAngle, 90.0f, 43);
}

void TCMouseTrapCheeseConstraintsR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  ClampedFloat(answer, "Activation Radius (>= 0.0) (m)",
               "The victim needs to be within this distance in order for the trap to spring.", &activationRadius, 0.0f,
               kNoLimit);
  // The one angle here without limits: it is a signed turn of the bone's forward direction about
  // the vertical axis, not a tolerance, so negative values are meaningful.
  answer.Float("Approach Direction Offset Angle (degrees)",
               "This is the angle is used to define the victim approach direction. This direction is simply defined "
               "by rotating the bone forward direction (rotation are in the XZ plane).",
               &approachOffsetAngle);
  // The angle is measured to one side of the approach direction, so the upper limit of 180 already
  // covers the full circle.
  ClampedFloat(answer, "Max. Victim Approach Angle (>= 0.0) (degrees)",
               "The maximum allowed angle between the victim's pivot and the approach direction vector.",
               &maxApproachAngle, 0.0f, 180.0f);
  ClampedFloat(answer, "Max. Victim Forward Angle (>= 0.0f) (degrees)",
               "The maximum allowed angle between the victim's forward direction and the bone position.",
               &maxForwardAngle, 0.0f, 180.0f);
}

void TCMouseTrapCheeseConstraintsR::Reset() {
  activationRadius = 1.0f;
  approachOffsetAngle = 0.0f;
  maxApproachAngle = 90.0f;
  maxForwardAngle = 90.0f;
}

void TCMouseTrapCheeseVictimReleaseR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&mode, 4, 0, 40);
}

// The mode's type constant is the class's own. Two other settings classes use the same constant
// name with a different value, so moving such a line between classes changes the property type it
// declares.
void TCMouseTrapCheeseVictimReleaseR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Release Mode", "How the victim should be release from the trap once the animation is finished.",
              kPropertyTypeMode, &mode);
}

void TCMouseTrapTriggerConstraintsR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&mode, 4, 0, 40);
}

void TCMouseTrapTriggerConstraintsR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Can Each Cheese Trigger The Trap",
              "This setting defines how many of the cheese baits can be triggered at once.", kPropertyTypeMode, &mode);
}

void TCMouseTrapTriggerResetR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&mode, 4, 0, 40);
  stream->SerializeFloatDefault(minDelay, 0.0f, 41);
  stream->SerializeFloatDefault(maxDelay, 0.0f, 42);
}

void TCMouseTrapTriggerResetR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "How a cheese bait should reset itself once activated.", kPropertyTypeMode, &mode);
  // Declared by hand instead of through ClampedFloat because a set may have to change the other
  // delay too.
  if (answer.Declare("Min. Delay (>= 0.0) (s)",
                     "The minimum delay duration before the bait will be able to trap a new victim.",
                     kPropertyTypeFloat)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(minDelay));
    } else {
      // Negative input becomes 0 first, then the maximum is raised if needed. With delays 1 and 2,
      // setting the minimum to 3 leaves 3 and 3.
      minDelay = std::max(FloatFromPropertyWord(answer.Word()), 0.0f);
      if (minDelay > maxDelay) maxDelay = minDelay;
    }
    answer.Answered();
  }
  if (answer.Declare("Max. Delay (>= 0.0) (s)",
                     "The maximum delay duration before the bait will be able to trap a new victim.",
                     kPropertyTypeFloat)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromFloat(maxDelay));
    } else {
      // The mirror case: with delays 1 and 2, setting the maximum to 0.5 pulls the minimum down
      // and leaves 0.5 and 0.5.
      maxDelay = std::max(FloatFromPropertyWord(answer.Word()), 0.0f);
      if (maxDelay < minDelay) minDelay = maxDelay;
    }
    answer.Answered();
  }
}

// The defaults 5 and 2.0 are repeated in TCMouseTrapR::Reset, which sets these fields directly
// because this class has no Reset of its own.
void TCMouseTrapBehaviorControlR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&priorityMode, 4, 5, 40);
  stream->SerializeFloatDefault(maxStartDuration, 2.0f, 41);
}

void TCMouseTrapBehaviorControlR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Priority Mode",
              "The priority of the slave behavior (use this to override less important behaviors that might "
              "currently be running on the victim.",
              kPropertyTypePriorityMode, &priorityMode);
  ClampedFloat(answer, "Max. Start Duration",
               "The maximum amount of time it may take for the slave behavior to start running on the victim. If it "
               "fails to do so then the victim will be rejected for a whileduring which it will not trigger the trap.",
               &maxStartDuration, 0.0f, kNoLimit);
}

void TCMouseTrapPreviewR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(cheeseNumber, -1, 40);
  stream->SerializeByteDefault(showHumanoids, 1, 41);
}

void TCMouseTrapPreviewR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The number is not limited on input; DrawPreview checks it and draws nothing for a value
  // outside the bait array, which is how -1 switches the preview off.
  answer.Int("Cheese Number (-1 if none)", "The number of the cheese/bait that should be previewed.", &cheeseNumber);
  answer.Bool("Show Humanoids", "Show example humanoids.", &showHumanoids);
}

// The nested settings are embedded with this bait as their owner and keep their own field numbers,
// so the 40 inside the constraints does not clash with the 40 used here.
void TCMouseTrapCheeseR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(enabled, 0, 40);
  stream->SerializeEmbedded(&constraints, this, 41);
  stream->SerializeEmbedded(&victimControlAnimation, this, 42);
  stream->SerializeString(attachBoneName, 43);
  stream->SerializeEmbedded(&victimTrappedAnimation, this, 44);
  stream->SerializeEnumDefault(&attachMode, 4, 0, 45);
  stream->SerializeIntDefault(attachBone, -1, 46);
  stream->SerializeFloatDefault(attachDuration, 0.5f, 47);
  stream->SerializeEmbedded(&victimRelease, this, 48);
}

void TCMouseTrapCheeseR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Enabled", "Indicates if this lure is used or not.", &enabled);
  answer.Object("Trigger Constraints", "Constraints that define how and when the trap will be triggered.",
                &constraints);
  answer.Member("Victim Control Animation",
                "The position and orientation of the victim that has sprung the trap is defined by this animation. "
                "The first frame of this animation is also used to determine the location of the trap.",
                kPropertyTypeResourceLink, &victimControlAnimation);
  answer.Text("Victim Control Animation Attach Bone Name",
              "The victim will be attached to this bone in the control animation while the trap is being sprung. "
              "This bone also indicates the location and orientation of the trap.",
              &attachBoneName);
  answer.Member("Victim Trapped Animation",
                "This animation will be played on the victim when it has fallen into the trap (the animation will be "
                "looped).",
                kPropertyTypeResourceLink, &victimTrappedAnimation);
  answer.Enum("Victim Trapped Attach Mode", "How the victim should be attached to the control animation.",
              kPropertyTypeAttachMode, &attachMode);
  // This bone is chosen on the victim and is separate from the bone name above, which is looked up
  // in the bones model and places the trap.
  answer.Enum("Victim Trapped Attach Bone", "Which victim bone to use to attach with the victim control animation.",
              kPropertyTypeBone, &attachBone);
  answer.Float("Attach To Animation Bone Duration (> 0.0) (s)",
               "How long it will take to synchronize the start pose of the victim with the animation bone to which it "
               "will be attached (the synchronization starts as soon as the animations start).",
               &attachDuration);
  answer.Object("Victim Release",
                "How the victim should be release once the trap has been sprung and the animation has been completed.",
                &victimRelease);
}

// The constructor runs this too, so a new bait and a reset one hold the same values. Clearing the
// bone name alone is enough to make FindAttachBone, and with it the preview, report -1.
void TCMouseTrapCheeseR::Reset() {
  enabled = 0;
  constraints.Reset();
  victimControlAnimation.SetTarget(nullptr);
  victimTrappedAnimation.SetTarget(nullptr);
  attachBoneName.Clear();
  attachMode = 0;
  attachBone = -1;
  attachDuration = 0.5f;
  victimRelease.mode = 0;
}

int32_t TCMouseTrapCheeseR::FindAttachBone(const TREModelResource* model) const {
  if (!model || attachBoneName.IsEmpty()) return -1;
  return model->frameSet.FindFrame(attachBoneName.CStr());
}

// Poses the model with a mixer that lives for this call alone, so no running animation is
// disturbed and nothing is cached: each call builds and evaluates the pose again.
int32_t TCMouseTrapCheeseR::SampleAttachBone(const TREModelResource* model, int64_t time, TEMatrix4x4* out) {
  const int32_t bone = FindAttachBone(model);
  TEResource* target = victimControlAnimation.GetResource();
  // A null model is covered by the bone test, as FindAttachBone returns -1 for it; the uses of the
  // model below rely on that. The class check has to come before the cast to an animation.
  if (bone < 0 || !out || !target || !target->IsKindOf(TREAnimationResource::kClassId)) return -1;
  TREAnimationMixer mixer;
  mixer.referenceFrameSet = &model->frameSet;
  TERef held;
  // A new track starts at a random point; the preview must not move the
  // thread's sequence, and sets the time itself.
  const uint32_t state = GetRandomState();
  const int32_t added = mixer.AddTrack(held, static_cast<TREAnimationResource*>(target), 0);
  SeedRandom(state);
  auto* track = held.As<TRETrackAM>();
  if (added < 0 || !track) return -1;
  // Replaces the random start position, so that the same time gives the same pose. It must come
  // after AddTrack, which creates the track.
  track->SetLocalTime(time);
  track->SetWeight(1.0f);
  // Updates at the mixer's own current time, so that the pose is evaluated without moving the
  // clock on from the time just set.
  mixer.Update(mixer.GetCurrentTime(), false, 255);
  return mixer.ComputeFrameModelMatrixAnimated(out, &model->frameSet, bone) < 0 ? -1 : 0;
}

int32_t TCMouseTrapCheeseR::GetTrapTransform(const TREModelResource* model, TEMatrix4x4* out) {
  return SampleAttachBone(model, 0, out);
}

int32_t TCMouseTrapCheeseR::BuildPreview(const TREModelResource* model, bool humanoids, int64_t editorTime,
                                         TCDebugLineList* list) {
  TEMatrix4x4 trap;
  // The transform is fetched before the first append, which is what leaves the list untouched on
  // failure.
  if (!list || GetTrapTransform(model, &trap) < 0) return -1;
  // Row 3 of the matrix holds the position and row 2 the forward direction.
  const TEVector3 origin = {trap.m[3][0], trap.m[3][1], trap.m[3][2]};
  const float r = constraints.activationRadius;
  // The bone's forward direction flattened onto the ground.
  TEVector3 forward = {trap.m[2][0], 0.0f, trap.m[2][2]};
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  // A bone pointing almost straight up or down has no usable direction on the ground. Falling back
  // to +z avoids dividing by a length near 0.
  if (length < 0.001f)
    forward = {0.0f, 0.0f, 1.0f};
  else
    forward = {forward.x / length, 0.0f, forward.z / length};
  TEVector3 approach;
  // With an offset of 0 the approach direction equals the forward direction.
  RotateVector3AboutY(forward, &approach, constraints.approachOffsetAngle * kDegreesToRadians);
  list->centre = origin;

  // Twice as long as the approach line, so its outer half still shows when both point the same
  // way.
  AppendDebugSegment(list, origin, Along(origin, forward, 2.0f * r), kForwardColour);
  AppendDebugSegment(list, origin, Along(origin, approach, r), kApproachColour);
  AppendSector(list, origin, approach, r, constraints.maxApproachAngle, kApproachColour);

  // The victim stands out along the approach direction, facing the trap.
  const TEVector3 stand = Along(origin, approach, 2.5f * r);
  // With an approach of (0, 0, 1) and a radius of 1, the victim stands at z + 2.5 and faces (0, 0,
  // -1), back towards the trap.
  const TEVector3 facing = {-approach.x, 0.0f, -approach.z};
  AppendDebugSegment(list, stand, Along(stand, facing, 0.75f * r), kStandColour);
  AppendSector(list, stand, facing, 0.75f * r, constraints.maxForwardAngle, kStandColour);
  // The constraint lines alone count as a complete preview, hence success.
  if (!humanoids) return 0;

  // Rows: right, up, forward, position.
  TEMatrix4x4 standing;
  MatrixIdentity(&standing);
  // Turns the identity about the vertical axis so that its forward row equals the facing
  // direction; the right row is the cross product of up and forward, which keeps the matrix a pure
  // rotation. Facing (0, 0, -1) gives a right row of (-1, 0, 0). The up row stays as the identity
  // set it.
  standing.m[0][0] = facing.z;
  standing.m[0][2] = -facing.x;
  standing.m[2][0] = facing.x;
  standing.m[2][2] = facing.z;
  standing.m[3][0] = stand.x;
  standing.m[3][1] = stand.y;
  standing.m[3][2] = stand.z;
  AppendHumanoid(list, standing, kStandColour);

  // Without an animation the duration becomes 0, and the test below then skips the animated
  // figure.
  TEResource* target = victimControlAnimation.GetResource();
  const int64_t duration = target && target->IsKindOf(TREAnimationResource::kClassId)
                               ? GetAnimationListDuration(&static_cast<TREAnimationResource*>(target)->animations)
                               : 0;
  TEMatrix4x4 pose;
  // The duration is tested first, which also prevents a remainder by 0. The clock is wrapped twice
  // so that a negative time still lands inside the animation: with a duration of 1000000, a time
  // of 2300000 gives 300000 and -250000 gives 750000. If sampling fails, just this figure is left
  // out and the call still succeeds.
  if (duration > 0 && SampleAttachBone(model, ((editorTime % duration) + duration) % duration, &pose) == 0)
    AppendHumanoid(list, pose, kVictimColour);
  return 0;
}

// The preview settings are left out on purpose of the stored fields, so they do not survive a
// save.
void TCMouseTrapR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(initiallyEnabled, 0, 40);
  stream->SerializeEmbedded(&victimFilter, this, 41);
  stream->SerializeEmbedded(&bonesModel, this, 42);
  stream->SerializeEmbedded(&triggerConstraints, this, 43);
  stream->SerializeEmbedded(&triggerReset, this, 44);
  stream->SerializeEmbedded(&behaviorControl, this, 45);
  // A bait's field number is 100 plus its index, so bait 3 is field 103. Reordering the array
  // would assign saved baits to other slots.
  for (int32_t i = 0; i < kCheeseCount; ++i) stream->SerializeEmbedded(&cheeses[i], this, 100 + i);
}

void TCMouseTrapR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The array is sized by the bait count, so raising that count without adding names would leave
  // null pointers here.
  static const char* const kCheeseNames[kCheeseCount] = {"Cheese #0", "Cheese #1", "Cheese #2", "Cheese #3",
                                                         "Cheese #4", "Cheese #5", "Cheese #6", "Cheese #7"};
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Initially Enabled",
              "This flag indicates if the trap is initially enabled (the state of the trap can be modified later on "
              "using script commands for example.",
              &initiallyEnabled);
  answer.Member("Bones Model",
                "The model that contains all the bones that are used to place the cheese baits and move the victims "
                "around when the trap has sprung.",
                kPropertyTypeResourceLink, &bonesModel);
  for (int32_t i = 0; i < kCheeseCount; ++i)
    answer.Object(kCheeseNames[i], "How a character is lured to the trap and how it will be sprung.", &cheeses[i]);
  answer.Object("Cheese Bait Activation Restrictions",
                "The general restrictions that should be applied to the cheese baits (e.g.: if they can all be "
                "activated at once or only one at a time).",
                &triggerConstraints);
  answer.Object("Cheese Bait Reset Delay",
                "How a cheese bait should reset itself (getting ready for the next victim.", &triggerReset);
  answer.Object("Behavior Control", "How the slave behavior on the victim should be controlled.", &behaviorControl);
  // Offered for editing like the other groups although SerializeFields does not write it.
  answer.Object("Preview", "The various preview settings.", &preview);
}

// Also run by the constructor. The preview is not touched, so a bait chosen for preview stays
// chosen across a reset.
void TCMouseTrapR::Reset() {
  initiallyEnabled = 0;
  victimFilter.kindBits = 0;
  bonesModel.SetTarget(nullptr);
  triggerConstraints.mode = 0;
  triggerReset.mode = 0;
  triggerReset.minDelay = 0.0f;
  triggerReset.maxDelay = 0.0f;
  behaviorControl.priorityMode = 5;
  behaviorControl.maxStartDuration = 2.0f;
  for (TCMouseTrapCheeseR& cheese : cheeses) cheese.Reset();
}

// Baits are resolved whether or not they are enabled. After a failure the links attached so far
// stay attached: if bait 2's trapped animation fails, the bones model, baits 0 and 1 and bait 2's
// control animation remain, and baits 3 to 7 are not tried. ReleaseLinks detaches them.
HRESULT TCMouseTrapR::ResolveLinks(TEObject* owner, TEResourceManager* resources, TELibrary* library) {
  HRESULT result = bonesModel.Attach(owner, resources, library);
  for (int32_t i = 0; i < kCheeseCount && result >= 0; ++i) {
    result = cheeses[i].victimControlAnimation.Attach(owner, resources, library);
    if (result >= 0) result = cheeses[i].victimTrappedAnimation.Attach(owner, resources, library);
  }
  return result;
}

// Detaches the model and both animations of each bait without tracking which were attached, so it
// also serves after a ResolveLinks that stopped early.
void TCMouseTrapR::ReleaseLinks() {
  bonesModel.Detach();
  for (TCMouseTrapCheeseR& cheese : cheeses) {
    cheese.victimControlAnimation.Detach();
    cheese.victimTrappedAnimation.Detach();
  }
}

int32_t TCMouseTrapR::DrawPreview(const TCMouseTrapPreviewContext& context) {
  const int32_t number = preview.cheeseNumber;
  TEResource* target = bonesModel.GetResource();
  // The number is checked before it indexes the bait array, and the class before the cast to a
  // model. The bait's enabled flag plays no part, so a disabled bait can be previewed as well.
  if (!context.renderer || number < 0 || number >= kCheeseCount || !target ||
      !target->IsKindOf(TREModelResource::kClassId))
    return 0;
  TCDebugLineList list;
  // The list is local and uninitialised by this code until the reset, which therefore has to come
  // before BuildPreview appends to it.
  ResetDebugLineList(&list);
  // A bait without a trap transform is reported as 0 segments drawn, not as an error.
  if (cheeses[number].BuildPreview(static_cast<TREModelResource*>(target), preview.showHumanoids != 0,
                                   context.editorTime, &list) < 0)
    return 0;
  return DrawDebugLineList(list, context.renderer, context.placement);
}
