/*
 * Ties an event number to its script name, archive field and embedded trigger, so that Raise can
 * run the right trigger from the number alone. The constructor registers the triggers with the
 * control and the destructor takes them out again. The picking half builds an oriented box from
 * the image's transform and its resource's spacing, then offers the ray's hit distance to the pick
 * result.
 */
#include "game/Minions/FormationScript.h"

#include "base/Math/EMatrix.h"
#include "base/Storage/EStorageStream.h"
#include "game/Minions/FormationResource.h"
#include "kz/Entity/KZOctreeGrid.h"
#include "render/Geometry/REOrientedBox.h"

namespace {

// Indexed by the Event enum. A name moved here would go to another event's trigger, and the field
// table below has to keep the same order.
const char* const kFormationEventNames[TFormationSC::kEventCount] = {
    "On Enemy Contact",         "On Enemy Contact Lost",    "On End Of Path Reached",
    "On High Morale Regained",  "On Morale Becomes Low",    "On Formation Broken",
    "On Reformed After Broken", "On Follow Target Lost",    "On Auto Charge Target Lost",
    "On Too Few Formation Members"};

// Fields by trigger order: the seventh and eighth swap 21 and 22.
constexpr int32_t kFormationEventFields[TFormationSC::kEventCount] = {15, 16, 17, 18, 19, 20, 22, 21, 23, 24};

}  // namespace

TFormationSC::TFormationSC() {
  for (int32_t i = 0; i < kEventCount; ++i) {
    triggers[i].owner = this;
    triggers[i].name = kFormationEventNames[i];
    AddTrigger(&triggers[i]);
  }
}

TFormationSC::~TFormationSC() {
  if (GetScriptManager()) Detach();
  // The triggers are members of this object, so the list must not hold their addresses once it is
  // gone.
  for (TKZScriptTrigger& trigger : triggers) GetTriggers().Remove(&trigger);
}

void TFormationSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  for (int32_t i = 0; i < kEventCount; ++i) stream->SerializeEmbedded(&triggers[i], this, kFormationEventFields[i]);
}

void TFormationSC::CreateInstance(TERef& out) {
  TERef made;
  made.Adopt(new TFormationSC);
  out = made;
}

int32_t TFormationSC::FieldOf(int32_t event) {
  return event >= 0 && event < kEventCount ? kFormationEventFields[event] : -1;
}

int32_t TFormationSC::Raise(int32_t event) {
  if (event < 0 || event >= kEventCount) return 0;
  TKZScriptTriggerArgs args;
  args.entity = subject;
  return triggers[event].Execute(&args, nullptr);
}

void TFormationV::CreateImage(TERef& out) { TECreateObject<TFormationI>(out); }

void TFormationI::GetMarkerBox(TREOrientedBox* out) const {
  const auto* kind =
      resource && resource->IsKindOf(TFormationR::kClassId) ? static_cast<const TFormationR*>(resource) : nullptr;
  const float s = kind ? kind->spacing : 1.0f;
  TEVector3 right, heading;
  QuaternionRotateVector(transform.rotation, {1.0f, 0.0f, 0.0f}, &right);
  QuaternionRotateVector(transform.rotation, {0.0f, 0.0f, 1.0f}, &heading);
  const TEVector3& p = transform.position;
  out->axes[0] = right;
  out->axes[1] = {0.0f, 1.0f, 0.0f};
  out->axes[2] = heading;
  // Extents are half sizes, and the centre lies 2 spacings back along the heading, so the front
  // face passes through the origin. With spacing 1.5 the box is 7.5 wide and 6 deep, reaching from
  // 0 to 6 m behind; the added 1 in height puts its bottom at the origin's level.
  out->extents[0] = 2.5f * s;
  out->extents[1] = 1.0f;
  out->extents[2] = 2.0f * s;
  out->centre = {p.x - heading.x * 2.0f * s, p.y - heading.y * 2.0f * s + 1.0f, p.z - heading.z * 2.0f * s};
}

void TFormationI::PickTest(const TKZPickProbe& probe, TKZPickResult* result) {
  if (!result) return;
  TREOrientedBox box;
  GetMarkerBox(&box);
  float t = 0.0f;
  if (!OrientedBoxIntersectRay(box, probe.origin, probe.direction, &t)) return;
  if (t < result->distance) {
    result->object = this;
    result->distance = t;
  }
  if (t < result->secondDistance) {
    result->secondObject = this;
    result->secondDistance = t;
  }
}
