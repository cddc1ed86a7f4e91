// The game entity resources: the resource base's fields and links, its
// global settings, the detection settings and the attach point preview.
#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Models/REModelResource.h"

namespace {

// Type ids passed with the enum properties below, so that a request can tell which enum a value
// belongs to. The line-of-sight id serves two properties, the NPC and the minion override.
constexpr uint32_t kPropertyTypeImpactMaterial = 0x466020;
constexpr uint32_t kPropertyTypeVisibilityParticipation = 0x466024;
constexpr uint32_t kPropertyTypeSignificance = 0x46c018;
constexpr uint32_t kPropertyTypeLockoutGroup = 0x460145;
constexpr uint32_t kPropertyTypeLineOfSightMode = 0x4600b8;

}  // namespace

// The base's fields go first, then this class's own. In the calls of this file the last argument
// is the field's number and the one before it the value taken when the field is absent, so a
// lock-out group missing from the stream reads as 0.
void TLocalEntityGlobalMultiplayerResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEnumDefault(&lockoutGroup, 4, 0, 40);
}

// The base handles the request first; the answer object then wraps the same request and value, and
// each call on it offers one property by its label.
void TLocalEntityGlobalMultiplayerResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Special Lock-out Group ID",
               "In multiplayer: if not set to 'undefined' then only the specified group is allowed to interact "
               "with the object (spawning task, inflicting damage, etc.).",
               kPropertyTypeLockoutGroup, &lockoutGroup);
}

// Field numbers count per class: 40 is also used by the multiplayer settings, which are embedded
// here as field 46. Changing a number would lose the value in data already stored under it.
void TLocalEntityGlobalResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&occlusionFading, this, 40);
  stream->SerializeEnumDefault(&playerVisibility, 4, 1, 42);
  stream->SerializeByteDefault(alwaysShowIcon, 0, 43);
  stream->SerializeEmbedded(&minimapMarker, this, 44);
  // The default is 1, so an entity whose data omits this field has its walkplane drawn; the same
  // goes for blocking massive projectiles, while the icon flag defaults to 0.
  stream->SerializeByteDefault(walkplaneOnScanner, 1, 45);
  stream->SerializeEmbedded(&multiplayer, this, 46);
  stream->SerializeByteDefault(blockMassiveProjectiles, 1, 47);
  // An absent significance takes the document's default.
  int32_t significanceDefault = 0;
  // Without a provider the default stays 0. A failed lookup sets it back to 0, so nothing the call
  // may have left in the variable can reach the field.
  if (TEStorageDefaults* defaults = stream->GetDefaultProvider())
    if (!defaults->GetIntDefault("Significance", &significanceDefault)) significanceDefault = 0;
  // This default is known only at run time, so the lookup has to come before this call.
  stream->SerializeEnumDefault(&significance, 4, static_cast<uint32_t>(significanceDefault), 48);
}

void TLocalEntityGlobalResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Minimap Marker", "Marker to show on the minimap for this entity.", &minimapMarker);
  answer.Enum("Player Visibility Test Participation",
               "How the entity will participate when the player wants to determine if other entities are visible "
               "to him.",
               kPropertyTypeVisibilityParticipation, &playerVisibility);
  answer.Bool("Always show icon", "If true, this local entity should always show its icon.", &alwaysShowIcon);
  answer.Bool("Walkplane on scanner",
              "If true, this local entity will have its walkplane drawn on the scanner in the level editor.",
              &walkplaneOnScanner);
  answer.Enum("Significance", "Significance level (for look at)", kPropertyTypeSignificance,
               &significance);
  answer.Object("Multiplayer", "Generic multiplayer related settings.", &multiplayer);
  answer.Bool("Block Massive Projectiles",
              "If true then massive projectiles are blocked, false will let them pass even if there is "
              "intersection.",
              &blockMassiveProjectiles);
}

// Both overrides default to 0, while the core position is serialized without a default.
void TLocalEntityDetectionR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeVector3(lineOfSightCore, 20);
  stream->SerializeEnumDefault(&npcModeOverride, 4, 0, 21);
  stream->SerializeEnumDefault(&minionModeOverride, 4, 0, 22);
}

void TLocalEntityDetectionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector3("Primary Fixed Line-Of-Sight Core",
                 "The position of the primary fixed line-of-sight core (ray-cast will be fired at this position).",
                 &lineOfSightCore);
  answer.Enum("Line-of-sight Mode Override (NPC)",
               "Use this to override the line-of-sight testing modes of the observer (for NPCs other than "
               "minions).",
               kPropertyTypeLineOfSightMode, &npcModeOverride);
  answer.Enum("Line-of-sight Mode Override (Minion)",
               "Use this to override the line-of-sight testing modes of the observer (for minions).",
               kPropertyTypeLineOfSightMode, &minionModeOverride);
}

void TLocalEntityResource::SerializeFields(TEStorageStream* stream) {
  TKZLocalEntityResource::SerializeFields(stream);
  stream->SerializeString(screenName, 25);
  stream->SerializeEnumDefault(&impactMaterial, 4, 0, 26);
  stream->SerializeEmbedded(&localizedScreenName, this, 28);
  stream->SerializeEmbedded(&global, this, 29);
}

void TLocalEntityResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZLocalEntityResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Screen Name", "", &screenName);
  answer.Member("Localized Screen Name", "", kPropertyTypeLocalizedText, &localizedScreenName);
  answer.Enum("Impact Material Type", "Material type used for impacts", kPropertyTypeImpactMaterial,
               &impactMaterial);
  answer.Object("Global", "Additional global resources.", &global);
}

// The base resolves first and its result is what the caller gets, but the text and the marker are
// still set up when the base reports failure.
HRESULT TLocalEntityResource::ResolveLinks() {
  const HRESULT result = TKZLocalEntityResource::ResolveLinks();
  // Without a text table of its own the string reads the game's default one.
  localizedScreenName.Translate();
  global.minimapMarker.AttachToCandidates(&global, GetMinimapMarkerResources());
  return result;
}

// Mirrors ResolveLinks in reverse: the marker is detached before the base drops its own links.
HRESULT TLocalEntityResource::ReleaseLinks() {
  global.minimapMarker.Detach();
  return TKZLocalEntityResource::ReleaseLinks();
}

namespace {

// Moves p by d times length. The result lies exactly length away only if d is a unit vector; d is
// not normalised here.
TEVector3 Along(const TEVector3& p, const TEVector3& d, float length) {
  return {p.x + d.x * length, p.y + d.y * length, p.z + d.z * length};
}

// A capsule as its axis and four lines along its sides.
void DrawCapsuleLines(TREDebugRenderer* renderer, const TRECapsule& capsule, uint32_t colour) {
  // halfAxis reaches from the centre to one end, so the ends are centre minus and plus halfAxis.
  // With centre (0,5,0) and halfAxis (0,2,0), a is (0,3,0) and b is (0,7,0).
  const TEVector3 a = {capsule.centre.x - capsule.halfAxis.x, capsule.centre.y - capsule.halfAxis.y,
                       capsule.centre.z - capsule.halfAxis.z};
  const TEVector3 b = {capsule.centre.x + capsule.halfAxis.x, capsule.centre.y + capsule.halfAxis.y,
                       capsule.centre.z + capsule.halfAxis.z};
  // Lengthened by the radius at both ends to reach the tips of the round caps: with the ends above
  // and radius 1 the line runs from y = 2 to y = 8. The offsets follow the fixed Y axis, and the
  // side lines X and Z, so the outline fits an upright capsule.
  renderer->DrawLine(Along(a, {0, -1, 0}, capsule.radius), Along(b, {0, 1, 0}, capsule.radius), colour, 0);
  const TEVector3 sides[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const TEVector3& side : sides)
    renderer->DrawLine(Along(a, side, capsule.radius), Along(b, side, capsule.radius), colour, 0);
}

}  // namespace

// Checks the tracker's points against the model, places copies of them, draws each one and then
// the volumes built from them. The model comes from GetModel(); the one passed in is ignored. The
// scale goes to both the placing and the volumes so that they agree, but the marker lengths stay
// fixed.
void TLocalEntityResource::DrawAttachPointPreview(TREDebugRenderer* renderer, int64_t time, float scale,
                                                  bool markers, const TREModelResource*) {
  TREModelResource* previewModel = GetModel();
  TAttachTrackerR* tracker = GetAttachTrackerResource();
  if (!renderer || !previewModel || !tracker || tracker->points.GetCount() == 0) return;
  // Points that no longer match the model are reported and not drawn, since their node indices
  // could not be relied on for placing.
  if (!ValidateAttachPoints(previewModel, &tracker->points)) {
    TEString message;
    message.Format("Resource '%s'", GetName().CStr());
    // The second name is added only if it isn't empty, giving for example: Resource 'a'/'b':
    // Attach-points resource is out-of-sync!
    if (GetSecondName().CStr()[0]) message.AppendCString("/'").Append(GetSecondName()).AppendCString("'");
    message.AppendCString(": Attach-points resource is out-of-sync!");
    DebugWrite(4, message.CStr());
    return;
  }
  // The placing works on copies, so the resource's own points keep their values. Only name, node
  // and type are copied; position and direction are read after the update below.
  TAttachPointList placed;
  for (int32_t i = 0; i < tracker->points.GetCount(); ++i) {
    const TAttachPoint* source = tracker->points.GetPoint(i);
    auto* point = new TAttachPoint;
    point->name = source->name;
    point->nodeIndex = source->nodeIndex;
    point->type = source->type;
    placed.Add(point);
    // Gives up the reference held since new. The list keeps the point alive from here on, so this
    // must follow Add.
    point->Release();
  }
  UpdateAttachPointsFromModel(previewModel, nullptr, &placed, nullptr, scale);
  // Called once per draw, ahead of the loop, so that the blink state is advanced a single time
  // whatever the number of points.
  const bool blink = tracker->UpdateSelectionBlink(time);
  for (int32_t i = 0; i < placed.GetCount(); ++i) {
    const TAttachPoint* point = placed.GetPoint(i);
    // The copies were added in the tracker's order without skipping any, so index i means the same
    // point in both lists.
    const bool centre = i == tracker->centreIndex;
    uint32_t upright = centre ? 0xFF00 : 0xFFFF;
    const uint32_t line = centre ? 0xFF : 0x80FF;
    // Overrides the centre colour too, but only in the lit phase of the blink; otherwise the
    // selected point looks like the others.
    if (i == tracker->selectedPoint && blink) upright = 0xFFFFFF;
    renderer->DrawLine(point->position, Along(point->position, {0, 1, 0}, 1.0f), upright, 0);
    if (markers) {
      // Half the arm length: 0.75 to either side makes a flat cross 1.5 units wide.
      const float h = 1.5f * 0.5f;
      renderer->DrawLine(Along(point->position, {-1, 0, 0}, h), Along(point->position, {1, 0, 0}, h), line, 0);
      renderer->DrawLine(Along(point->position, {0, 0, -1}, h), Along(point->position, {0, 0, 1}, h), line, 0);
    } else {
      // The centre's direction is drawn 50 times its vector's length, the other points' just once,
      // so the centre's heading stands out.
      renderer->DrawLine(point->position, Along(point->position, point->direction, centre ? 50.0f : 1.0f), line, 0);
    }
  }
  TREPositionRotation owner;
  std::vector<TAttachVolumePreview> previews;
  // A negative result means failure and leaves out the volumes only; the point lines are already
  // drawn by then.
  if (tracker->BuildVolumePreview(&placed, &owner, scale, &previews) < 0) return;
  for (const TAttachVolumePreview& preview : previews) {
    DrawCapsuleLines(renderer, preview.outer, 0xFF);
    if (preview.innerEnabled) DrawCapsuleLines(renderer, preview.inner, 0xFF);
    renderer->DrawLine(preview.arcCentre, preview.tip, 0xFF, 0);
  }
}
