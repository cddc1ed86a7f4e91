/*
 * Watches a sphere or box in the world and reacts when entities enter or leave it. A region inside
 * TAreaWatch sits in the region manager and passes overlap tests, enters and leaves to its marker.
 * A plain marker takes these through filter, state tests and pulse limit to a network report, the
 * resource's script and the control's trigger; a non-rendering marker hides and shows entities
 * instead. Activate builds the shape and adds the region, a later move or property change rebuilds
 * it, and Deactivate takes it out. Views copy the shape from the marker, and images copy it from
 * the view.
 */
#include "game/Objects/Areas/AreaMarkers.h"

#include <cmath>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kScriptType = 0x466008;
constexpr uint32_t kFloatType = 0x400201;
constexpr uint32_t kIntType = 0x400200;
constexpr uint32_t kBoolType = 0x400206;
constexpr uint32_t kVectorType = 0x400210;
constexpr uint32_t kControlType = 0x400a006;
constexpr uint32_t kFilterType = 0x400203;
constexpr uint32_t kAnchorEnum = 0x466041;
constexpr uint32_t kLocalEntityClassId = 0x4000072;

const char* const kTypeText = "Type of the region; defines which of the geometricle variables in this entity are active.";
const char* const kSizeText[3] = {
    "The size of the bounding box in x direction if the type is amrBox, in meters.",
    "The size of the bounding box in y direction if the type is amrBox, in meters.",
    "The size of the bounding box in z direction if the type is amrBox, in meters.",
};
const char* const kAngleText = "The angle of the bounding box of the y axis if the type is amrBox, in radians.";
const char* const kOffsetText = "An offset position that will be applied to the center of the trigger area";
const char* const kPivotText =
    "The area should do collision checks with the pivot of the entities instead of their collision objects";

float Dot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TEVector3 Minus(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A float property whose set stores at least 0 and then runs `after`.
template <class F>
void NonNegativeFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field,
                      F after) {
  if (!answer.Declare(name, description, kFloatType)) return;
  if (answer.IsGet()) {
    float v = *field;
    // Cleared first, since the float fills only 4 bytes and a word may be 8 wide.
    uintptr_t word = 0;
    static_assert(sizeof(float) <= sizeof(uintptr_t));
    __builtin_memcpy(&word, &v, sizeof v);
    answer.SetWord(word);
  } else {
    const uintptr_t word = answer.Word();
    float v;
    __builtin_memcpy(&v, &word, sizeof v);
    *field = TAreaWatch::NonNegative(v);
    // Runs after the store, so a rebuild passed in sees the new value; a get doesn't trigger it.
    after();
  }
  answer.Answered();
}

// The point under the sphere centre at the entity's own height.
TEVector3 PivotOf(const TKZERegionSphere& sphere) {
  TEVector3 p = sphere.centre;
  auto* local = dynamic_cast<TKZLocalEntity*>(sphere.entity);
  // Takes off only the height of the bounding centre above the entity's position: with the sphere
  // centre at y 11 and a bounding centre 1 above the position, y becomes 10. An entity that is not
  // local keeps the sphere centre.
  if (local) p.y -= local->GetEntityBoundingSphere().centre.y - local->worldTransform.position.y;
  return p;
}

// Projects the point on each box axis and sums the squares of what sticks out past the half size.
// With half sizes of 2 and a point 5, 0 and 3 along the axes, that is 9 + 0 + 1 = 10; a point
// inside or on a face gives 0. The axes must be of unit length and at right angles.
float BoxDistanceSquared(const TREOrientedBox& box, const TEVector3& p) {
  const TEVector3 d = Minus(p, box.centre);
  const float* half = box.extents;
  float sum = 0.0f;
  for (int32_t i = 0; i < 3; ++i) {
    const float along = std::fabs(Dot(d, box.axes[i]));
    if (along > half[i]) sum += (along - half[i]) * (along - half[i]);
  }
  return sum;
}

}  // namespace

// --- Region and watch ------------------------------------------------------------------

bool TAreaRegion::Overlaps(const TKZERegionSphere& sphere) {
  // A record without an entity overlaps nothing, and neither does a region whose marker has
  // cleared the watcher in its destructor.
  return sphere.entity && watcher && watcher->AreaContains(sphere);
}
void TAreaRegion::OnEnter(TKZEntity* entity) {
  if (watcher) watcher->AreaEnter(entity);
}
void TAreaRegion::OnLeave(TKZEntity* entity) {
  if (watcher) watcher->AreaLeave(entity);
}

TAreaWatch::TAreaWatch() {
  // The editor's colour: three draws of the thread's generator, in this
  // order, so that every station advances it alike at map load.
  const uint32_t low = static_cast<uint32_t>(RandomRange(221, 238));
  const uint32_t middle = static_cast<uint32_t>(RandomRange(0, 0));
  const uint32_t high = static_cast<uint32_t>(RandomRange(238, 255));
  // Packs the draws with the first in the lowest byte: 221, 0 and 238 give 0xEE00DD.
  colour = low | (middle << 8) | (high << 16);
  filter.kindBits = TEntityFilter::kVorthane;
}

// Derives sphere, box and bounds from the marker's transform and the stored sizes. It must run
// after a change to any of them, as Contains reads the derived shapes and not the sizes, apart
// from the radius.
void TAreaWatch::Rebuild(const TKZTransform& at, bool ambient) {
  TEMatrix4x4 m;
  MatrixFromQuaternionTranslation(at.rotation, at.position, &m);
  TEVector3 centre;
  // The offset goes through the whole transform, so it turns with the marker.
  TransformPoint(m, offset, &centre);
  TEVector3 boxCentre = centre;
  // The anchor says which part of the box sits on the point: with a height of 5, a bottom anchor
  // lifts the centre by 2.5 and a top anchor lowers it by 2.5. The shift follows the world's y
  // axis and leaves the sphere alone.
  if (anchor == kAnchorBottom) boxCentre.y += 0.5f * sizeY;
  if (anchor == kAnchorTop) boxCentre.y -= 0.5f * sizeY;
  const TEVector3 half = {0.5f * sizeX, 0.5f * sizeY, 0.5f * sizeZ};
  // Half the box diagonal, so that the bounding sphere holds the box however it is turned: sizes
  // of 5, 5 and 5 give about 4.33.
  const float boxRadius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
  const float c = std::cos(angle), s = std::sin(angle);
  auto SetHalf = [this](const TEVector3& h) {
    box.extents[0] = h.x;
    box.extents[1] = h.y;
    box.extents[2] = h.z;
  };
  auto angleBox = [&]() {
    // At angle 0 the axes are x, y and minus z. The sign of the last one changes nothing in the
    // tests, which take absolute distances along the axes.
    box.axes[0] = {c, 0.0f, s};
    box.axes[1] = {0.0f, 1.0f, 0.0f};
    box.axes[2] = {s, 0.0f, -c};
    SetHalf(half);
    box.centre = boxCentre;
  };
  TRESphere bounds;
  if (ambient) {
    // Fills both shapes whatever the kind is: a Type change rebuilds nothing in ambient form, and
    // Contains then still finds numbers for the other shape.
    sphere = {centre, radius};
    angleBox();
    bounds = kind == kBoxTurnedByAngle ? TRESphere{boxCentre, boxRadius} : sphere;
  } else if (kind == kSphere) {
    sphere = {centre, radius};
    bounds = sphere;
  } else {
    if (kind == kBoxTurnedByAngle) {
      angleBox();
    } else {
      // The matrix is made from a rotation and a translation without scale, so its rows serve as
      // unit axes.
      if (kind == kBoxTurnedWithMarker)
        for (int32_t i = 0; i < 3; ++i) box.axes[i] = {m.m[i][0], m.m[i][1], m.m[i][2]};
      SetHalf(half);
      box.centre = boxCentre;
    }
    bounds = {boxCentre, boxRadius};
  }
  // The bounds have to be set before the tree is told, since the region carries them. Without a
  // tree they are just stored, ready for AddRegion.
  region.bounds = bounds;
  if (region.tree) region.tree->UpdateRegion(&region);
}

bool TAreaWatch::Contains(const TKZERegionSphere& record) const {
  if (record.IsNone()) return false;
  const bool pivot = usePivot != 0;
  const TEVector3 p = pivot ? PivotOf(record) : record.centre;
  if (kind == kSphere) {
    const TEVector3 d = Minus(p, sphere.centre);
    // An entity counts as soon as its own sphere touches: radius 10 and a record radius of 1 reach
    // 11, with exactly 11 still inside. In pivot mode the single point has to lie within 10.
    const float reach = pivot ? radius : radius + record.radius;
    return Dot(d, d) <= reach * reach;
  }
  if (kind == kBoxTurnedByAngle || kind == kBoxTurnedWithMarker) {
    // For a box, touching is not enough: a sphere of radius 1 whose centre is 1 away from a face
    // stays outside. A pivot exactly on a face is inside.
    const float distance = BoxDistanceSquared(box, p);
    return pivot ? distance == 0.0f : distance < record.radius * record.radius;
  }
  return false;
}

// Answers whether one more event may pass, and spends it in doing so, so callers run their other
// tests first. A counter of 2 gives true, true, then false for good; -1 passes without being
// counted down.
bool TAreaWatch::UsePulse(int32_t& counter) {
  if (counter == -1) return true;
  if (counter == 0) return false;
  --counter;
  return true;
}

void TAreaWatch::Start(const TKZTransform& at, TKZERegionManager* manager, bool ambient) {
  filter.ResetCache();
  // The leave count is not streamed and starts from what the enter count holds now. As enterPulses
  // is not refilled, a marker with 3 pulses that has used 2 and is started again has 1 left for
  // each.
  leavePulses = enterPulses;
  Rebuild(at, ambient);
  // Added after Rebuild, so the region comes in with its proper bounds, and only if no manager
  // owns it yet.
  if (manager && !region.owner) manager->AddRegion(&region);
}

void TAreaWatch::Stop() {
  if (region.owner) region.owner->RemoveRegion(&region);
}

// --- Script controls ---------------------------------------------------------------------

TAreaMarkerSC::TAreaMarkerSC() : onEnter(this, "OnEnter"), onLeave(this, "OnLeave") {
  AddTrigger(&onEnter);
  AddTrigger(&onLeave);
}

TAreaMarkerSC::~TAreaMarkerSC() {
  if (GetScriptManager()) Detach();
  // The triggers are members and are destroyed right after this body, so the list has to let go of
  // them first.
  GetTriggers().Remove(&onEnter);
  GetTriggers().Remove(&onLeave);
}

void TAreaMarkerSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onEnter, this, 30);
  stream->SerializeEmbedded(&onLeave, this, 31);
}

void TNonRenderingAreaMarkerSC::CreateInstance(TERef& out) { TECreateObject<TNonRenderingAreaMarkerSC>(out); }

// --- Resources ---------------------------------------------------------------------------

void TAreaMarkerOR::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectR::SerializeFields(stream);
  stream->SerializeEmbedded(&enterScript, this, 80);
  stream->SerializeEmbedded(&leaveScript, this, 81);
  stream->SerializeEnumDefault(&kind, 4, 0, 82);
  stream->SerializeFloatDefault(radius, 10.0f, 83);
  stream->SerializeFloatDefault(sizeX, 5.0f, 84);
  stream->SerializeFloatDefault(sizeY, 5.0f, 85);
  stream->SerializeFloatDefault(sizeZ, 5.0f, 86);
  stream->SerializeFloatDefault(angle, 0.0f, 87);
  stream->SerializeVector3(offset, 88);
}

void TAreaMarkerOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // A resource has no region to rebuild; its values reach a marker when OnSpawned copies them.
  auto none = [] {};
  answer.Member("Global Script OnEnter", "", kScriptType, &enterScript);
  answer.Member("Global Script OnLeave", "", kScriptType, &leaveScript);
  answer.Enum("Type", kTypeText, GetTypeEnum(), &kind);
  NonNegativeFloat(answer, "Radius", "", &radius, none);
  NonNegativeFloat(answer, "Box Size X", kSizeText[0], &sizeX, none);
  NonNegativeFloat(answer, "Box Size Y", kSizeText[1], &sizeY, none);
  NonNegativeFloat(answer, "Box Size Z", kSizeText[2], &sizeZ, none);
  NonNegativeFloat(answer, "Box Angle", kAngleText, &angle, none);
  answer.Vector3("Center Offset", kOffsetText, &offset);
}

HRESULT TAreaMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TAreaMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

HRESULT TNonRenderingAreaMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TNonRenderingAreaMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

// --- Area marker -------------------------------------------------------------------------

TAreaMarkerOE::TAreaMarkerOE() : TAreaMarkerOE(new TAreaMarkerSC) {}

// Takes over the reference to the new control, which the destructor releases. Subclasses pass
// their own kind of control here.
TAreaMarkerOE::TAreaMarkerOE(TAreaMarkerSC* ownControl) : control(ownControl) { area.region.watcher = this; }

TAreaMarkerOE::~TAreaMarkerOE() {
  // The region is a member of this object, so it has to leave its manager before the memory goes.
  area.Stop();
  area.region.watcher = nullptr;
  if (control->GetScriptManager()) control->Detach();
  control->Release();
}

TAreaMarkerOR* TAreaMarkerOE::GetAreaResource() const {
  // The class id check saves the cast in the usual case; the dynamic_cast also covers a null
  // resource, for which it gives null.
  return resource && resource->IsKindOf(TAreaMarkerOR::kClassId) ? static_cast<TAreaMarkerOR*>(resource)
         : dynamic_cast<TAreaMarkerOR*>(resource);
}

void TAreaMarkerOE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeFloatDefault(area.radius, 10.0f, 70);
  stream->SerializeEmbedded(control, this, 71);
  stream->SerializeEmbedded(&area.filter, this, 72);
  stream->SerializeIntDefault(area.enterPulses, -1, 73);
  stream->SerializeEnumDefault(&area.kind, 4, 0, 74);
  stream->SerializeFloatDefault(area.sizeX, 5.0f, 75);
  stream->SerializeFloatDefault(area.sizeY, 5.0f, 76);
  stream->SerializeFloatDefault(area.sizeZ, 5.0f, 77);
  stream->SerializeFloatDefault(area.angle, 0.0f, 78);
  stream->SerializeEnumDefault(&area.anchor, 4, TAreaWatch::kAnchorBottom, 86);
  stream->SerializeVector3(area.offset, 84);
  stream->SerializeByteDefault(area.usePivot, 0, 85);
  // Brings any non-zero byte from the stream down to 1.
  area.usePivot = area.usePivot ? 1 : 0;
}

void TAreaMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  auto rebuild = [this] { UpdateArea(); };
  NonNegativeFloat(answer, "Radius", "", &area.radius, rebuild);
  answer.Object("Area Triggers", "", control);
  answer.Object("Filter", "", &area.filter);
  if (answer.Declare("Pulse Limit (-1 = infinite)", "", kIntType)) {
    if (answer.IsGet()) {
      // Passing through 32 unsigned bits lets -1 travel as 0xFFFFFFFF, and the set below turns it
      // back into -1.
      answer.SetWord(static_cast<uintptr_t>(static_cast<uint32_t>(area.enterPulses)));
    } else {
      // A new limit restarts both counters, also on a marker that is already active.
      area.enterPulses = area.leavePulses = static_cast<int32_t>(static_cast<uint32_t>(answer.Word()));
    }
    answer.Answered();
  }
  const bool typeSet = answer.IsSetOf("Type");
  answer.Enum("Type", kTypeText, GetTypeEnum(), &area.kind);
  // Comes after Enum has stored the new kind, so the rebuild works with it. The view is queued for
  // ambient markers too, as it carries the kind.
  if (typeSet) {
    // The ambient markers rebuild the area only at the next change.
    if (!IsAmbientForm()) UpdateArea();
    QueueEntityView();
  }
  NonNegativeFloat(answer, "Box Size X", kSizeText[0], &area.sizeX, rebuild);
  NonNegativeFloat(answer, "Box Size Y", kSizeText[1], &area.sizeY, rebuild);
  NonNegativeFloat(answer, "Box Size Z", kSizeText[2], &area.sizeZ, rebuild);
  NonNegativeFloat(answer, "Box Angle", kAngleText, &area.angle, rebuild);
  const bool anchorSet = answer.IsSetOf("Box Vertical Anchor");
  answer.Enum("Box Vertical Anchor", "Where is the origin of the box applied?", GetAnchorEnum(), &area.anchor);
  const bool offsetSet = answer.IsSetOf("Center Offset");
  answer.Vector3("Center Offset", kOffsetText, &area.offset);
  if (anchorSet || offsetSet) UpdateArea();
  // Needs no rebuild, because Contains reads the flag at each test.
  answer.Bool("Use Pivot", kPivotText, &area.usePivot);
}

void TAreaMarkerOE::CreateView(TERef& out) { TECreateObject<TAreaMarkerOV>(out); }

uint32_t TAreaMarkerOE::GetTypeEnum() const {
  return IsKindOf(TNonRenderingAreaMarkerOE::kClassId) ? 0x46462d : TAreaMarkerOR::kTypeEnum;
}

uint32_t TAreaMarkerOE::GetAnchorEnum() const {
  return IsKindOf(TNonRenderingAreaMarkerOE::kClassId) ? 0x466050 : kAnchorEnum;
}

void TAreaMarkerOE::OnSpawned() {
  TMarkerObjectE::OnSpawned();
  // The resource's shape replaces the marker's own, while anchor, pivot, filter and pulses stay
  // the marker's. Nothing is rebuilt here: the numbers take effect at the next Rebuild, such as
  // the one Activate runs through Start.
  if (TAreaMarkerOR* r = GetAreaResource()) {
    area.kind = r->kind;
    area.radius = r->radius;
    area.sizeX = r->sizeX;
    area.sizeY = r->sizeY;
    area.sizeZ = r->sizeZ;
    area.angle = r->angle;
    area.offset = r->offset;
  }
}

void TAreaMarkerOE::AttachControl(TKZScriptControl* which) {
  TKZWorld* in = GetEntityWorld();
  // Without a script manager the control stays detached; RunEvent then leaves out the resource's
  // script but still fires the trigger.
  if (in && in->GetScriptManager()) TKZScriptControl::Attach(in->GetScriptManager(), which, in);
}

void TAreaMarkerOE::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  // Attached before the area starts, so scripts can run from the first enter on. Without an entity
  // manager the shape is built but the region is not added anywhere.
  AttachControl(control);
  area.Start(GetWorldTransform(), manager ? &manager->GetRegionManager() : nullptr, IsAmbientForm());
  if (view) QueueEntityView();
}

void TAreaMarkerOE::Deactivate() {
  // Once the control is detached, a leave raised while the region is removed would run no resource
  // script.
  if (control->GetScriptManager()) control->Detach();
  RemoveArea();
  TMarkerObjectE::Deactivate();
}

void TAreaMarkerOE::OnTransformChanged() {
  TMarkerObjectE::OnTransformChanged();
  UpdateArea();
}

void TAreaMarkerOE::UpdateArea() {
  area.Rebuild(GetWorldTransform(), IsAmbientForm());
  // The view holds a copy of the shape, so a new one has to be queued for the change to show.
  if (view) QueueEntityView();
}

void TAreaMarkerOE::RemoveArea() { area.Stop(); }

bool TAreaMarkerOE::AreaContains(const TKZERegionSphere& sphere) { return area.Contains(sphere); }

void TAreaMarkerOE::AreaEnter(TKZEntity* entity) {
  if (area.PassesFilter(entity)) HandleEnter(entity);
}

void TAreaMarkerOE::AreaLeave(TKZEntity* entity) {
  if (area.PassesFilter(entity)) HandleLeave(entity);
}

void TAreaMarkerOE::HandleEnter(TKZEntity* entity) {
  TKZWorld* in = GetEntityWorld();
  // A missing world does not block the event. These tests stand before the pulse, so a paused or
  // disabled marker keeps its count.
  if ((in && in->IsPassive()) || !enabled || (flags & kFlagPaused)) return;
  if (!TAreaWatch::UsePulse(area.enterPulses)) return;
  ReportEvent();
  OnEntityEnter(entity);
}

void TAreaMarkerOE::HandleLeave(TKZEntity* entity) {
  TKZWorld* in = GetEntityWorld();
  if ((in && in->IsPassive()) || !enabled || (flags & kFlagPaused)) return;
  // Leaves have their own counter: a limit of 1 allows one enter and one leave. An enter missed
  // during a pause does not hold back the later leave, so the two need not come in pairs.
  if (!TAreaWatch::UsePulse(area.leavePulses)) return;
  ReportEvent();
  OnEntityLeave(entity);
}

void TAreaMarkerOE::ReportEvent() {
  // The count goes up for each event that passed, with or without a recorder, and the recorder
  // gets the new count. The handlers call this before any script runs.
  ++events;
  if (const TKZNetValueRecorder recorder = GetNetValueRecorder(); recorder && GetNetworkedFlag())
    recorder(id, GetClassId(), events);
}

void TAreaMarkerOE::RunEvent(TKZScriptData* script, TKZScriptTrigger* trigger, const char* label,
                             TKZEntity* entity) {
  // A script may take the marker out of the world while it runs.
  TERef self(this);
  // The resource's script goes first and the control's trigger second. A marker whose resource is
  // not an area resource passes null here and has just the trigger.
  if (script && script->HasScript() && control->GetScriptManager()) control->RunScript(this, script, label, entity);
  const TKZScriptTriggerArgs args{this, entity, nullptr};
  trigger->Execute(&args, nullptr);
}

void TAreaMarkerOE::OnEntityEnter(TKZEntity* entity) {
  TAreaMarkerOR* r = GetAreaResource();
  RunEvent(r ? &r->enterScript : nullptr, &control->onEnter, "OnEnter", entity);
}

void TAreaMarkerOE::OnEntityLeave(TKZEntity* entity) {
  TAreaMarkerOR* r = GetAreaResource();
  RunEvent(r ? &r->leaveScript : nullptr, &control->onLeave, "OnLeave", entity);
}

int32_t TAreaMarkerOE::CountLivingGroupMembers(TKZEntity* group) {
  // Only a sphere can be counted; a box gives 0, as does a marker without a manager.
  if (area.kind != TAreaWatch::kSphere || !manager || !group) return 0;
  TEObjectList found;
  // Asks the octree afresh at each call instead of tracking enters and leaves, so the marker's
  // filter, pulses and enabled flag play no part in the count.
  manager->GetEntityOctree().CollectSphere(area.sphere, &found, nullptr);
  const TEntityFilterServices& services = GetEntityFilterServices();
  int32_t count = 0;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    auto* entity = dynamic_cast<TLocalEntity*>(found.GetItem(i));
    if (!entity || !entity->IsCharacter() || entity->IsDead()) continue;
    if (services.getGroup && services.getGroup(entity) == group) ++count;
  }
  return count;
}

// --- Non-rendering area marker -----------------------------------------------------------

TNonRenderingAreaMarkerOE::TNonRenderingAreaMarkerOE() : TAreaMarkerOE(new TNonRenderingAreaMarkerSC) {}

void TNonRenderingAreaMarkerOE::SerializeFields(TEStorageStream* stream) {
  // Goes past the area marker's version because offset and pivot have other ids here, 79 and 80
  // instead of 84 and 85. The anchor is not streamed at all and keeps the value it was built with.
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeFloatDefault(area.radius, 10.0f, 70);
  stream->SerializeEmbedded(control, this, 71);
  stream->SerializeEmbedded(&area.filter, this, 72);
  stream->SerializeIntDefault(area.enterPulses, -1, 73);
  stream->SerializeEnumDefault(&area.kind, 4, 0, 74);
  stream->SerializeFloatDefault(area.sizeX, 5.0f, 75);
  stream->SerializeFloatDefault(area.sizeY, 5.0f, 76);
  stream->SerializeFloatDefault(area.sizeZ, 5.0f, 77);
  stream->SerializeFloatDefault(area.angle, 0.0f, 78);
  stream->SerializeVector3(area.offset, 79);
  stream->SerializeByteDefault(area.usePivot, 0, 80);
  area.usePivot = area.usePivot ? 1 : 0;
}

void TNonRenderingAreaMarkerOE::CreateView(TERef& out) { TECreateObject<TNonRenderingAreaMarkerOV>(out); }

void TNonRenderingAreaMarkerOE::AreaEnter(TKZEntity* entity) {
  // Bypasses HandleEnter, so this marker runs no scripts, fires no trigger and reports no event;
  // its own switch takes the place of the paused flag.
  if (area.PassesFilter(entity)) HideEntity(entity);
}

void TNonRenderingAreaMarkerOE::AreaLeave(TKZEntity* entity) {
  if (area.PassesFilter(entity)) ShowEntity(entity);
}

void TNonRenderingAreaMarkerOE::HideEntity(TKZEntity* entity) {
  TKZWorld* in = GetEntityWorld();
  if ((in && in->IsPassive()) || !enabled || !on) return;
  if (!TAreaWatch::UsePulse(area.enterPulses)) return;
  // Remembered so that SetEnabled can show the entity again if the marker is switched off while it
  // is still inside.
  inside.Add(entity);
  if (auto* local = dynamic_cast<TKZLocalEntity*>(entity)) local->SetDisplayBitZero(0);
}

void TNonRenderingAreaMarkerOE::ShowEntity(TKZEntity* entity) {
  TKZWorld* in = GetEntityWorld();
  if ((in && in->IsPassive()) || !enabled || !on) return;
  if (!TAreaWatch::UsePulse(area.leavePulses)) return;
  // The list may hold the last reference, so the entity is kept alive until its display bit has
  // been set. The bit is set even for an entity that was not in the list.
  TERef held(entity);
  const int32_t at = inside.IndexOf(entity);
  if (at >= 0) inside.RemoveAt(at);
  if (auto* local = dynamic_cast<TKZLocalEntity*>(entity)) local->SetDisplayBitZero(1);
}

bool TNonRenderingAreaMarkerOE::ContainsWholly(const TRESphere& s) const {
  const TEVector3 at = worldTransform.position;
  const TEVector3 d = Minus(s.centre, at);
  const float half[3] = {0.5f * area.sizeX, 0.5f * area.sizeY, 0.5f * area.sizeZ};
  switch (area.kind) {
    case TAreaWatch::kSphere: {
      const float dd = Dot(d, d), rr = area.radius * area.radius;
      return dd <= rr && s.radius * s.radius < rr - dd;
    }
    case TAreaWatch::kBoxTurnedByAngle:
      // The whole sphere has to fit along each axis: with a half size of 2.5 and a centre 2 away,
      // a radius of 0.4 passes and 0.5 fails.
      for (int32_t i = 0; i < 3; ++i)
        if (!(std::fabs(Dot(d, area.box.axes[i])) + s.radius < half[i])) return false;
      return true;
    case TAreaWatch::kBoxTurnedWithMarker: {
      const float c[3] = {d.x, d.y, d.z};
      for (int32_t i = 0; i < 3; ++i)
        if (!(std::fabs(c[i]) + s.radius < half[i])) return false;
      return true;
    }
    default:
      return false;
  }
}

void TNonRenderingAreaMarkerOE::SetEnabled(bool switchOn) {
  // A disabled marker ignores the switch in both directions and leaves hidden entities as they
  // are.
  if (!enabled) return;
  if (switchOn) {
    // Leaves early when already on, since going further would empty the list of hidden entities.
    if (on) return;
    on = 1;
    // Entities already in the area raise no new enter when the switch flips, so they are looked up
    // below and hidden directly.
    inside.SetCount(0);
    if (!manager) return;
    TEObjectList all;
    // The call gets no count, so the last value ends the list of classes.
    const uint32_t classes[] = {kLocalEntityClassId, 0xFFFFFFFFu};
    manager->CollectEntitiesOfClasses(classes, &all);
    for (int32_t i = 0; i < all.GetCount(); ++i) {
      auto* local = dynamic_cast<TKZLocalEntity*>(all.GetItem(i));
      // The marker must not hide itself. Unlike an enter, this path asks neither the filter nor
      // the pulse counter.
      if (!local || local == this || !ContainsWholly(local->GetEntityBoundingSphere())) continue;
      inside.Add(local);
      local->SetDisplayBitZero(0);
    }
    return;
  }
  // Cleared first; from here on ShowEntity returns early for those that leave later, which is why
  // all of them are shown now.
  on = 0;
  for (int32_t i = 0; i < inside.GetCount(); ++i)
    if (auto* local = dynamic_cast<TKZLocalEntity*>(inside.GetItem(i))) local->SetDisplayBitZero(1);
  inside.SetCount(0);
}

// --- Views and images --------------------------------------------------------------------

void TAreaMarkerOV::CreateImage(TERef& out) { TECreateObject<TAreaMarkerOI>(out); }
void TNonRenderingAreaMarkerOV::CreateImage(TERef& out) { TECreateObject<TNonRenderingAreaMarkerOI>(out); }

void TAreaMarkerOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TMarkerObjectV::CopyFromEntity(refresh, entity);
  // Sphere and box are both copied, with the kind to tell which one counts, so that ApplyToImage
  // needs nothing from the marker itself.
  if (auto* marker = dynamic_cast<TAreaMarkerOE*>(entity)) {
    sphere = marker->area.sphere;
    colour = marker->area.colour;
    kind = marker->area.kind;
    box = marker->area.box;
  }
}

void TAreaMarkerOV::ApplyToImage(int32_t update, TKZImage* image) {
  TMarkerObjectV::ApplyToImage(update, image);
  if (auto* area = dynamic_cast<TAreaMarkerOI*>(image)) {
    area->sphere = sphere;
    area->colour = colour;
    area->kind = kind;
    area->box = box;
  }
}

void TAreaMarkerOI::EnterScene(TKZScene* scene) {
  TMarkerObjectI::EnterScene(scene);
  // Starts anywhere from 0 to two pi, so markers that enter together need not run in step.
  phase = RandomUnit() * 2.0f * kPi;
  lastFrame = 0;
}

void TAreaMarkerOI::AdvancePhase(int64_t now) {
  if (!AreMarkersShown() || kind != TAreaWatch::kSphere) return;
  // A lastFrame of 0 means that no frame has been seen yet, so the first one adds nothing instead
  // of the whole clock value.
  const int64_t elapsed = lastFrame ? now - lastFrame : 0;
  lastFrame = now;
  // Takes the time in microseconds and moves on by pi a second: 500000 adds half of pi. At most
  // one pi is taken off in a call, so a long gap needs several calls to come back into range.
  phase += static_cast<float>(elapsed) * 0.000001f * kPi;
  if (phase > kPi) phase -= kPi;
}

// --- Script commands and registration ----------------------------------------------------

void SetNonRenderingMarkerEnabled(TKZEntity* marker, bool on) {
  // The class check has to pass before the static_cast; null or another kind of entity is ignored.
  if (marker && marker->IsKindOf(TNonRenderingAreaMarkerOE::kClassId))
    static_cast<TNonRenderingAreaMarkerOE*>(marker)->SetEnabled(on);
}

int32_t GetLivingMembersInAreaAmount(TKZEntity* marker, TKZEntity* group) {
  constexpr uint32_t kGroupClassId = 0x460013;
  // Wrong arguments give 0, the same answer as an area without living members.
  if (!marker || !marker->IsKindOf(TAreaMarkerOE::kClassId) || !group || !group->IsKindOf(kGroupClassId)) return 0;
  return static_cast<TAreaMarkerOE*>(marker)->CountLivingGroupMembers(group);
}

void RegisterAreaMarkerSupportClasses() {
  RegisterObjectClass<TNonRenderingAreaMarkerSC>();
  RegisterObjectClass<TAreaMarkerOV>();
  RegisterObjectClass<TAreaMarkerOI>();
  RegisterObjectClass<TNonRenderingAreaMarkerOV>();
  RegisterObjectClass<TNonRenderingAreaMarkerOI>();
}

// Calls the support registration as well, so one call covers both groups.
void RegisterAreaMarkerClasses() {
  RegisterObjectClass<TAreaMarkerOR>();
  RegisterObjectClass<TAreaMarkerOE>();
  RegisterObjectClass<TNonRenderingAreaMarkerOR>();
  RegisterObjectClass<TNonRenderingAreaMarkerOE>();
  RegisterAreaMarkerSupportClasses();
}
