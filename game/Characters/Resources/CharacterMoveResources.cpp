// The movement action resources' stored fields, properties and the path
// move resource's query test.
#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "base/Text/EString.h"
#include "render/Models/REAnimation.h"

namespace {

// Stores, edits and matches the movement and turn action resources. The serializing and property
// methods call their base class before handling their own fields, so base fields come first in
// both. Links are read as stored fields, bound in ResolveLinks once a resource table is given, and
// unbound in ReleaseLinks; clip lookups and durations rely on that binding. The stream writes
// straight into the fields, while editor sets on the old-style turn pass through clamping setters.
bool Setting(const TEPropertyAnswer& answer, const TEPropertyRequest* request, const char* name) {
  return answer.IsSet() && request->name && std::strcmp(request->name, name) == 0;
}

// The rotation of the track at the time: its compressed samples when it has
// them, else its rotation keys blended.
bool TrackRotation(const TREAnimation* track, int64_t time, TEQuaternion* out) {
  if (track->compressed.Sample(out, time)) return true;
  return EvaluateRotation(out, time, &track->rotation, true);
}

// The rotation's turn about the vertical axis.
float Yaw(const TEQuaternion& q) {
  // The result lies between -pi and pi, so larger turns wrap. A quarter turn has y = w = 0.7071,
  // which gives atan2(1, 0) = 1.5708.
  return std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}

}  // namespace

// Takes the size of the turn from the end of the MOTION track and its sign from the middle. Near a
// half turn the end yaw may come out as pi or -pi, while the middle is near a quarter turn and its
// sign is clear: end 3.14 with middle -1.57 gives -3.14. Without a clip, a track or an end
// rotation, the previous angle stands.
float ComputeTurnAngle(const TREAnimationResource* animation, float previous) {
  // Worked out once, on the first call; a hash of 0 is replaced by 1, so FindAnimation is never
  // handed 0 here.
  static const uint32_t motionHash = [] {
    const uint32_t hash = HashStringDjb2("MOTION");
    return hash == 0 ? 1u : hash;
  }();
  if (!animation) return previous;
  const int32_t index = FindAnimation("MOTION", &animation->animations, motionHash);
  const TREAnimation* track = index >= 0 ? animation->animations.GetAnimation(index) : nullptr;
  if (!track) return previous;
  TEQuaternion atEnd = {0.0f, 0.0f, 0.0f, 1.0f}, atHalf = {0.0f, 0.0f, 0.0f, 1.0f};
  if (!TrackRotation(track, track->duration, &atEnd)) return previous;
  // The result is not tested: an atHalf still at identity has yaw 0, which leaves the angle
  // positive.
  TrackRotation(track, track->duration / 2, &atHalf);
  const float angle = std::fabs(Yaw(atEnd));
  return Yaw(atHalf) < 0.0f ? -angle : angle;
}

// The base resolves the links first, because GetAnimation depends on them. The stored turnAngle
// goes in as the fallback and survives when the clip gives no angle.
void TCTurnAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCCustomAR::ResolveLinks(newOwner, table);
  turnAngle = ComputeTurnAngle(GetAnimation(), turnAngle);
}

void TCCustomMoveAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&footsteps, this, 19);
}

void TCCustomMoveAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (Setting(answer, request, "MM Footstep")) return;  // get only
  answer.Member("MM Footstep", "Media used for footsteps", kPropertyTypeMultimedia, &footsteps);
}

// The last argument of each call is the field's number in the record, so renumbering a field
// changes the stored form.
void TCMoveAR::SerializeFields(TEStorageStream* stream) {
  TCCustomMoveAR::SerializeFields(stream);
  stream->SerializeEmbedded(&animation, this, 20);
  stream->SerializeEmbedded(&animationUp, this, 21);
  stream->SerializeFloat(speed, 22);
  stream->SerializeEnum(&mode, 4, 23);
  stream->SerializeEnum(&weaponMask, 4, 24);
  stream->SerializeEnum(&type, 4, 25);
  stream->SerializeEnum(&direction, 4, 26);
  stream->SerializeEmbedded(&upperBody, this, 27);
}

void TCMoveAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomMoveAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The three links are handed out to be edited in place, never replaced.
  if (!Setting(answer, request, "Animation")) answer.Member("Animation", "", 0x410801, &animation);
  if (!Setting(answer, request, "AnimationUp")) answer.Member("AnimationUp", "", 0x410801, &animationUp);
  if (!Setting(answer, request, "AnimationUpperBody")) answer.Member("AnimationUpperBody", "", 0x400203, &upperBody);
  answer.Float("Speed (m/period)", "", &speed);
  answer.Enum("Mode", "", 0x464303, &mode);
  answer.Enum("Direction", "", 0x464305, &direction);
  answer.Enum("Type", "", 0x464304, &type);
  // The cast edits the mask in place through an int32_t pointer, so weaponMask has to stay 32 bits
  // wide.
  answer.Enum("Weapons", "", 0x466002, reinterpret_cast<int32_t*>(&weaponMask));
}

// A null table still runs the base step but attaches none of the three links.
void TCMoveAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  animation.Attach(newOwner, table, nullptr);
  animationUp.Attach(newOwner, table, nullptr);
  upperBody.AttachAnimation(newOwner, table);
}

void TCMoveAR::ReleaseLinks() {
  animationUp.Detach();
  animation.Detach();
  upperBody.DetachAnimation();
  TCActionR::ReleaseLinks();
}

bool TCMoveAR::MatchesQuery(const TCActionQuery& query) const {
  if (!TCActionR::MatchesQuery(query)) return false;
  if (!WeaponMaskFits(weaponMask, query.weaponKind)) return false;
  // Direction 4 in the query accepts whatever direction the resource has. A resource with
  // direction 2 passes for queries 2 and 4 and fails for 1; the mode below has no such wildcard.
  if (query.direction != direction && query.direction != 4) return false;
  return query.mode == mode;
}

// The class test guards the downcast: an empty link or a target of another class gives null.
TREAnimationResource* TCMoveAR::GetAnimation() const {
  TEResource* target = const_cast<TREAnimationLink&>(animation).GetResource();
  return target && target->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(target)
                                                                    : nullptr;
}

int64_t TCMoveAR::GetAnimationDuration() {
  const TREAnimationResource* clip = GetAnimation();
  if (!clip) return 0;
  // A stored speed is taken as it stands: keep the product convertible.
  const double product = static_cast<double>(clip->duration) * static_cast<double>(speed);
  // NaN is the one value unequal to itself, and it has no integer form, so it counts as no
  // duration.
  if (!(product == product)) return 0;
  // Converting a double beyond the int64_t range is undefined, and that range ends near 9.22e18,
  // hence the limits at 9e18. The fraction is dropped: duration 1001 at speed 1.5 gives 1501.
  return static_cast<int64_t>(product < -9e18 ? -9e18 : (product > 9e18 ? 9e18 : product));
}

// ---------------------------------------------------------------------------
// The old-style turn resource.

void TCTurnOldAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // Turn type 1 is folded into 0 here so that it is never written; the same test at the end
  // catches a 1 just read.
  if (turnType == 1) turnType = 0;
  stream->SerializeFloat(speed, 22);
  stream->SerializeEnum(&turnType, 4, 23);
  stream->SerializeFloatDefault(startMoment, 0.0f, 25);
  stream->SerializeEmbedded(&turnLeft, this, 26);
  stream->SerializeEmbedded(&turnRight, this, 27);
  stream->SerializeFloatDefault(endMoment, 0.0f, 28);
  if (turnType == 1) turnType = 0;
}

void TCTurnOldAR::SetSpeed(float value) {
  if (value < 0.0f) value = 0.01f;
  if (value > 9.0f) value = 9.0f;
  speed = value;
}

// Together with SetEndMoment this keeps 0 <= start <= end <= 1. Each setter is bounded by the
// other's current value, so order matters: to move 0.2..0.4 to 0.6..0.8 set the end first, or the
// start stops at 0.4.
void TCTurnOldAR::SetStartMoment(float value) {
  if (value < 0.0f) value = 0.0f;
  if (value > endMoment) value = endMoment;
  startMoment = value;
}

void TCTurnOldAR::SetEndMoment(float value) {
  if (value < startMoment) value = startMoment;
  if (value > 1.0f) value = 1.0f;
  endMoment = value;
}

void TCTurnOldAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (!Setting(answer, request, "Animation Left")) answer.Member("Animation Left", "", 0x400203, &turnLeft);
  if (!Setting(answer, request, "Animation Right")) answer.Member("Animation Right", "", 0x400203, &turnRight);
  // The clamped floats go through their setters.
  struct Clamped {
    const char* name;
    float* field;
    void (TCTurnOldAR::*set)(float);
  };
  const Clamped clamped[] = {{"Speed (rad/sec)", &speed, &TCTurnOldAR::SetSpeed},
                             {"Start Moment[0..1]", &startMoment, &TCTurnOldAR::SetStartMoment},
                             {"End Moment[0..1]", &endMoment, &TCTurnOldAR::SetEndMoment}};
  for (const Clamped& c : clamped) {
    // Compares pointers, not text: c refers into the same array, so this holds for the second
    // entry alone and places Type between the speed and the moments.
    if (c.name == clamped[1].name) answer.Enum("Type", "", 0x46600a, &turnType);
    // The answer works on a copy, so an unclamped value never reaches the field; the setter then
    // stores the limited one.
    float staged = *c.field;
    answer.Float(c.name, "", &staged);
    if (Setting(answer, request, c.name)) (this->*c.set)(staged);
  }
}

void TCTurnOldAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  turnLeft.AttachAnimation(newOwner, table);
  turnRight.AttachAnimation(newOwner, table);
}

void TCTurnOldAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  turnLeft.DetachAnimation();
  turnRight.DetachAnimation();
}

// The left clip alone decides the duration, and speed plays no part, unlike in TCMoveAR.
int64_t TCTurnOldAR::GetAnimationDuration() {
  const TREAnimationResource* clip = GetTurnLeftAnimation();
  return clip ? clip->duration : 0;
}
