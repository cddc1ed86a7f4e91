/*
 * Carries a minimap marker's position, heading, visibility and quest from its resource and the
 * tracked entity to the image that shows it. The marker entity recomputes its values from its
 * target at each update and queues its view when one has changed; the view copies them and later
 * writes them into the image's marker state. A separate link class finds a marker in a list of
 * candidates, and a per-entity override can replace the marker or its visibility. The quest list
 * finder and the image state access are functions installed from outside, and without them the
 * steps that need them are skipped.
 */
#include "game/Entity/Core/MinimapMarker.h"

#include <cmath>

#include "base/Math/EMath.h"
#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/Entity/KZLocalEntity.h"
#include "render/Resources/RETextureResource.h"

namespace {
// Plain pointers that own nothing and stay null until their setters are called. A list or function
// set here must remain valid for as long as it is installed.
const TEResourceList* g_markerResources = nullptr;
TMinimapQuestListFinder g_questListFinder = nullptr;
TMinimapMarkerStateAccess g_stateAccess = nullptr;

// A link that leads to no resource, or to one that is not a texture, gives null, so callers of
// GetFixedImage and GetPulseImage must expect it.
TRETextureResource* TextureOf(TRETextureLink& link) {
  TEResource* resource = link.GetResource();
  return resource && resource->IsKindOf(TRETextureResource::kClassId) ? static_cast<TRETextureResource*>(resource)
                                                                        : nullptr;
}
}  // namespace

float MarkerDegreesToRadians(int32_t degrees) { return static_cast<float>(degrees) * 0.017453292f; }

// The read multiplies in double precision: 359 degrees stored read back as
// 358.
int32_t MarkerRadiansToDegrees(float radians) { return static_cast<int32_t>(static_cast<double>(radians) * 57.29578); }

// ---------------------------------------------------------------------------
// Marker resource.

TMinimapMarkerR::TMinimapMarkerR() {
  fixedImage.SetOwner(this);
  pulseImage.SetOwner(this);
}

void TMinimapMarkerR::SerializeFields(TEStorageStream* stream) {
  TKZEntityResource::SerializeFields(stream);
  stream->SerializeEmbedded(&fixedImage, this, 101);
  // The rotation is stored in radians, although its property is shown and edited in whole degrees.
  stream->SerializeFloatDefault(rotation, 0.0f, 103);
  stream->SerializeFloatDefault(scale, 1.0f, 104);
  stream->SerializeByteDefault(rotateWithEntity, 1, 105);
  stream->SerializeByteDefault(fixedOrientation, 0, 106);
  stream->SerializeEmbedded(&pulseImage, this, 107);
  stream->SerializeByteDefault(visible, 1, 108);
  stream->SerializeByteDefault(sticky, 0, 109);
  stream->SerializeEmbedded(&quest, this, 110);
  stream->SerializeByteDefault(aboveFog, 0, 111);
}

void TMinimapMarkerR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZEntityResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Fixed Image", "Fixed image to use for the marker icon", 0x410801, &fixedImage);
  // The degrees pass through a uint32_t both ways so that the sign survives in a wider word: -90
  // is handed out as 0xFFFFFFA6 and a set turns that back into -90. Fractions of a degree are lost
  // in a get, because the property is an int.
  if (answer.Declare("Rotation", "Rotation of the marker in degrees", kPropertyTypeInt)) {
    if (answer.IsGet())
      answer.SetWord(static_cast<uintptr_t>(static_cast<uint32_t>(MarkerRadiansToDegrees(rotation))));
    else
      rotation = MarkerDegreesToRadians(static_cast<int32_t>(static_cast<uint32_t>(answer.Word())));
    answer.Answered();
  }
  answer.Float("Scale", "Scale of the marker", &scale);
  answer.Bool("Rotate with Entity",
              "True for a rotation relative to entity angle, False for a fixed rotation as specified",
              &rotateWithEntity);
  answer.Bool("Fixed Orientation",
              "True to display the marker with a fixed orientation, False to rotate the marker as the map rotates",
              &fixedOrientation);
  answer.Member("Pulse Image", "Image to use for a pulse effect on the marker", 0x410801, &pulseImage);
  answer.Bool("Visible", "True to show the marker by default, False to hide it.", &visible);
  answer.Bool("Sticky", "True to sticky the marker at the edge of the compass.", &sticky);
  answer.Member("Quest", "Specific quest that must be selected in order to see this marker on the map.",
                kPropertyTypeSettingsLink, &quest);
  answer.Bool("Above Fog", "True to show the marker above the fog, regardless if the area has been explored.",
              &aboveFog);
}

HRESULT TMinimapMarkerR::ResolveLinks() {
  const HRESULT result = TKZEntityResource::ResolveLinks();
  TELibrary* library = GetLibrary();
  // Without a library the manager stays null and the images are attached with both null.
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  fixedImage.Attach(this, manager, library);
  pulseImage.Attach(this, manager, library);
  // The quest is resolved only when a finder is installed and returns a list. The result returned
  // is the base class's alone, so a quest left unresolved does not show in it.
  if (g_questListFinder)
    if (TESettingsList* quests = g_questListFinder(this)) quest.Resolve(quests);
  return result;
}

HRESULT TMinimapMarkerR::ReleaseLinks() {
  const HRESULT result = TKZEntityResource::ReleaseLinks();
  // The notify targets are cleared first, so that they receive no message from the detaching that
  // follows.
  fixedImage.SetNotifyTarget(nullptr);
  pulseImage.SetNotifyTarget(nullptr);
  fixedImage.Detach();
  pulseImage.Detach();
  quest.Unresolve();
  return result;
}

HRESULT TMinimapMarkerR::CreateEntity(TERef& out) {
  TECreateObject<TMinimapMarkerE>(out);
  // Success is judged by whether the reference was filled; -1 is negative and so counts as a
  // failed HRESULT.
  return out ? 0 : -1;
}

TRETextureResource* TMinimapMarkerR::GetFixedImage() { return TextureOf(fixedImage); }

TRETextureResource* TMinimapMarkerR::GetPulseImage() { return TextureOf(pulseImage); }

// ---------------------------------------------------------------------------
// Marker entity.

HRESULT TMinimapMarkerE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TKZEntity::BindResource(newResource);
  // Each successful bind to a marker resource overwrites the entity's visibility with the
  // resource's default, so a visibility of its own has to be set after binding. Any other resource
  // leaves it alone.
  if (result >= 0 && newResource && newResource->IsKindOf(TMinimapMarkerR::kClassId))
    visible = static_cast<TMinimapMarkerR*>(newResource)->visible;
  return result;
}

TMinimapMarkerE::~TMinimapMarkerE() {
  // The view can outlive the entity through other references and would keep a dangling pointer. It
  // is cleared only if it still names this entity, since the view may have been given another one.
  if (auto* own = view.As<TKZView>(); own && own->entity == this) own->entity = nullptr;
}

TMinimapMarkerR* TMinimapMarkerE::GetMarkerResource() const {
  return resource && resource->IsKindOf(TMinimapMarkerR::kClassId) ? static_cast<TMinimapMarkerR*>(resource)
                                                                    : nullptr;
}

void TMinimapMarkerE::CreateView(TERef& out) { TECreateObject<TMinimapMarkerV>(out); }

void TMinimapMarkerE::Update(int64_t /*time*/, int64_t /*elapsed*/) {
  if (Track()) QueueEntityView();
  // The marker polls its target: every update schedules the next one, in a chain that Activate
  // starts. The view is queued only when Track reports a change.
  ScheduleUpdate(0);
}

bool TMinimapMarkerE::Track() {
  // The old values are kept because the members are rebuilt from scratch below. The same input
  // gives the same floats, so an exact comparison is enough to tell a marker at rest.
  const float lastX = x, lastZ = z, lastRotation = rotation;
  TMinimapMarkerR* marker = GetMarkerResource();
  rotation = marker ? marker->rotation : 0.0f;
  x = 0.0f;
  z = 0.0f;
  // Without a usable target the marker lies at 0, 0 with only the resource's rotation.
  if (target && target->IsKindOf(TKZLocalEntity::kClassId)) {
    const TKZTransform& transform = static_cast<TKZLocalEntity*>(target)->GetWorldTransform();
    x = transform.position.x;
    z = transform.position.z;
    if (marker && marker->rotateWithEntity) {
      const TEVector3 forward = QuaternionAxisZ(transform.rotation);
      // The arc cosine covers only 0 to pi, so the sign of x tells the two sides apart: facing (1,
      // 0, 0) gives about 1.571 and facing (-1, 0, 0) about -1.571. The clamping keeps a z
      // slightly beyond 1 from rounding within the function's range. The sum with the resource's
      // rotation is not wrapped and can pass pi.
      float heading = ClampedAcos(forward.z);
      if (forward.x < 0.0f) heading = -heading;
      rotation += heading;
    }
  }
  return x != lastX || z != lastZ || rotation != lastRotation;
}

void TMinimapMarkerE::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  // Queued here without asking Track, which reports only changes: a marker whose values already
  // match would otherwise not send its view on activation.
  QueueEntityView();
  ScheduleUpdate(0);
}

void TMinimapMarkerE::Deactivate() {
  // The target is forgotten, so a marker that is activated again needs it set anew before it can
  // follow anything.
  target = nullptr;
  TKZEntity::Deactivate();
}

// ---------------------------------------------------------------------------
// Marker view.

void SetMinimapMarkerStateAccess(TMinimapMarkerStateAccess access) { g_stateAccess = access; }

// Null stands for no image, no installed access function or an image for which that function has
// no state; ApplyToImage then writes nothing.
TMinimapMarkerState* GetMinimapMarkerState(TKZImage* image) {
  return image && g_stateAccess ? g_stateAccess(image) : nullptr;
}

void TMinimapMarkerV::CreateImage(TERef& out) { CreateObjectByClassId(kMinimapMarkerImageClassId, out); }

void TMinimapMarkerV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TKZView::CopyFromEntity(refresh, entity);
  if (!entity || !entity->IsKindOf(TMinimapMarkerE::kClassId)) return;
  auto* marker = static_cast<TMinimapMarkerE*>(entity);
  x = marker->x;
  z = marker->z;
  rotation = marker->rotation;
  visible = marker->visible;
  // The entity's own quest wins. Only when that link has no target is the resource's quest taken,
  // and if neither has one the view holds a null target and the id -1.
  const TESettingsLink* link = &marker->quest;
  if (!link->target)
    if (TMinimapMarkerR* markerResource = marker->GetMarkerResource()) link = &markerResource->quest;
  questTarget = link->target;
  questId = link->target ? link->target->id : -1;
}

void TMinimapMarkerV::ApplyToImage(int32_t update, TKZImage* image) {
  TKZView::ApplyToImage(update, image);
  TMinimapMarkerState* state = GetMinimapMarkerState(image);
  if (!state) return;
  // Values come from the view's own copy, not from the entity, so CopyFromEntity must have run for
  // them to be current.
  state->x = x;
  state->z = z;
  state->rotation = rotation;
  state->visible = visible;
  state->quest.target = questTarget;
  state->quest.id = questId;
}

// ---------------------------------------------------------------------------
// Marker link.

void TMinimapMarkerLink::AttachToCandidates(TEObject* owner, const TEResourceList* candidates) {
  SetOwner(owner);
  // Cleared first, so that a search that finds nothing leaves no marker from an earlier list.
  marker_ = nullptr;
  if (!candidates) return;
  int32_t found = -1;
  // The id is tried before the name, from the end of the list, so the last of several equal ids
  // wins. An id of -1 means none and ends the loop before its first step.
  for (int32_t i = candidates->GetCount() - 1; i >= 0 && found < 0 && GetResourceId() != -1; --i) {
    const TEResource* resource = candidates->GetResource(i);
    if (resource && resource->GetId() == GetResourceId()) found = i;
  }
  if (found < 0 && GetTargetName().CStr()[0]) found = candidates->IndexOfName(GetTargetName().CStr());
  TEResource* resource = found >= 0 ? candidates->GetResource(found) : nullptr;
  // The kind is checked only after the search. An id that matches a resource of the wrong kind
  // therefore gives no marker, and the name is not tried in its place.
  if (resource && resource->IsKindOf(GetTargetClassId())) marker_ = resource;
}

HRESULT TMinimapMarkerLink::Detach() {
  marker_ = nullptr;
  return TKZResourceLink::Detach();
}

// ---------------------------------------------------------------------------
// Per-entity override.

TMinimapMarkerER::TMinimapMarkerER() { overrideMarker.SetNotifyTarget(this); }

void TMinimapMarkerER::SerializeFields(TEStorageStream* stream) {
  stream->SerializeEmbedded(&overrideMarker, this, 108);
  stream->SerializeEnumDefault(&overrideVisible, 4, kUseMarker, 109);
}

void TMinimapMarkerER::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  const bool set = answer.IsSet();
  bool touched = false;
  if (answer.IsSetOf("Override Marker") || answer.IsSetOf("Override Visible")) touched = true;
  answer.Member("Override Marker", "Override marker for this entity (none = use resource settings)", 0x400A002,
                &overrideMarker);
  answer.Enum("Override Visible", "Override default marker visible setting for this entity", 0x46603F,
              &overrideVisible);
  // The refresh waits until both properties have been handled, so the entity sees the new values.
  // Reading a property, or setting another one, does not cause it.
  if (set && touched) RefreshEntity();
}

void TMinimapMarkerER::Notify(TENotifyMessage* message) {
  TEObject::Notify(message);
  // Changes that reach the link by another way than the property are caught here. The sender is
  // compared so that messages from other objects do not refresh the entity.
  if (message && message->sender == &overrideMarker &&
      (message->code == kLinkChanged || message->code == kLinkCleared))
    RefreshEntity();
}

void TMinimapMarkerER::RefreshEntity() {
  // Before an entity is set, or with one that is not a TLocalEntity, there is nothing to refresh
  // and the change just stays stored.
  if (entity && entity->IsKindOf(TLocalEntity::kClassId)) static_cast<TLocalEntity*>(entity)->RefreshMinimapMarker();
}

// The override decides only when it is kShown or kHidden; otherwise the value passed in comes back
// unchanged. With kHidden an ownVisible of 1 gives 0, with kUseMarker it stays 1.
uint8_t TMinimapMarkerER::ApplyVisible(uint8_t ownVisible) const {
  if (overrideVisible == kShown) return 1;
  if (overrideVisible == kHidden) return 0;
  return ownVisible;
}

// ---------------------------------------------------------------------------
// Marker data and lookups.

void TMarkerData::SerializeFields(TEStorageStream* stream) {
  stream->SerializeFloatDefault(x, 0.0f, 20);
  stream->SerializeFloatDefault(z, 0.0f, 21);
  // The default of -1 means no marker, which fits FindMinimapMarkerById: it answers null for
  // negative ids.
  stream->SerializeIntDefault(markerId, -1, 22);
}

void SetMinimapMarkerResources(const TEResourceList* list) { g_markerResources = list; }

const TEResourceList* GetMinimapMarkerResources() { return g_markerResources; }

TMinimapMarkerR* FindMinimapMarkerById(const TEResourceList* list, int32_t id) {
  if (!list || id < 0) return nullptr;
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    TEResource* resource = list->GetResource(i);
    // The kind belongs to the match here, so a resource of another kind with the same id is passed
    // over and the search goes on towards the front. Of several markers with the id the last one
    // is returned.
    if (resource && resource->GetId() == id && resource->IsKindOf(TMinimapMarkerR::kClassId))
      return static_cast<TMinimapMarkerR*>(resource);
  }
  return nullptr;
}

// The finder is read when a marker resource resolves its links, so it must be installed before
// that; resources resolved earlier are not gone through again.
void SetMinimapQuestListFinder(TMinimapQuestListFinder finder) { g_questListFinder = finder; }

void RegisterMinimapMarkerClasses() { RegisterObjectClass<TMinimapMarkerE>(); }
