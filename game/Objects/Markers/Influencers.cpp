/*
 * Carries an influencer's values from resource or entity through its view to its image, which
 * enters them in the scene's environment container. Values travel by copy: CopyFromEntity fills
 * the view and ApplyToImage fills the image, while enabling and disabling take a shorter way as
 * image commands. The environment image merges a linked set with the entity's ranges on entering a
 * scene; the reverb image has no link to follow and registers the settings it was given. Both
 * images remember the container and the position they registered with, and Unregister needs the
 * two together.
 */
#include "game/Objects/Markers/Influencers.h"

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "kz/World/KZEnvironment.h"
#include "kz/World/KZScene.h"

namespace {

constexpr int32_t kEnvironmentLinkField = 50;
constexpr int32_t kRangeStartField = 63;
constexpr int32_t kRangeEndField = 64;
constexpr int32_t kResourceReverbField = 50;
constexpr int32_t kEntityReverbField = 60;
constexpr uint32_t kPropertyTypeEnvironmentLink = 0x400a002;
constexpr uint32_t kPropertyTypeReverbSettings = 0x400203;

// The library's manager comes first; the resource's owner is asked when there is no library or the
// library has no manager. The kind test must precede the cast, as an owner may be some other
// object. The result is null when neither way leads to a manager.
TEResourceManager* InfluencerManagerOf(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  TEResourceManager* manager = library ? library->GetManager() : nullptr;
  if (!manager && resource->GetOwner() && resource->GetOwner()->IsKindOf(TEResourceManager::kClassId))
    manager = static_cast<TEResourceManager*>(resource->GetOwner());
  return manager;
}

// Where the image stands now.
TEVector3 InfluencerImagePosition(const TKZLocalImage& image) { return image.transform.position; }

// The command reaches the image when the object has a view, or will get one.
void PostInfluencerCommand(TKZEntity* entity, int32_t command) { entity->SendImageCommand(command, nullptr, 0); }

// Copies value by value, so the rest of the target object keeps its state. Each reverb step from
// resource to image goes through here, so a setting left out of this list would not reach the
// sound of the scene.
void CopyReverbValues(TKZReverbSettings& to, const TKZReverbSettings& from) {
  to.time = from.time;
  to.delay = from.delay;
  to.damping = from.damping;
  to.rangeStart = from.rangeStart;
  to.rangeEnd = from.rangeEnd;
}

}  // namespace

// --- Environment influencer ---------------------------------------------------------------

TEnvironmentInfluencerR::TEnvironmentInfluencerR() { environment.SetNotifyTarget(this); }

void TEnvironmentInfluencerR::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectR::SerializeFields(stream);
  stream->SerializeEmbedded(&environment, this, kEnvironmentLinkField);
}

void TEnvironmentInfluencerR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Environment", "", kPropertyTypeEnvironmentLink, &environment);
}

// The base class resolves first and its result is returned unchanged: the outcome of attaching the
// environment does not show in it. A link left without a set is met later, in EnterScene.
HRESULT TEnvironmentInfluencerR::ResolveLinks() {
  const HRESULT result = TMarkerObjectR::ResolveLinks();
  environment.AttachById(this, InfluencerManagerOf(this));
  return result;
}

HRESULT TEnvironmentInfluencerR::ReleaseLinks() {
  const HRESULT result = TMarkerObjectR::ReleaseLinks();
  environment.Detach();
  return result;
}

HRESULT TEnvironmentInfluencerR::CreateEntity(TERef& out) {
  TECreateObject<TEnvironmentInfluencerE>(out);
  return out ? S_OK : E_FAIL;
}

void TEnvironmentInfluencerE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeFloatDefault(rangeStart, kOwnRange, kRangeStartField);
  stream->SerializeFloatDefault(rangeEnd, kOwnRange, kRangeEndField);
}

void TEnvironmentInfluencerE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Range Start", "", &rangeStart);
  answer.Float("Range End", "", &rangeEnd);
  // The set has written the entity alone. The queued view brings the new range to the image by way
  // of CopyFromEntity, ApplyToImage and ApplyRanges.
  if (answer.IsSetOf("Range Start") || answer.IsSetOf("Range End")) QueueEntityView();
}

void TEnvironmentInfluencerE::CreateView(TERef& out) { TECreateObject<TEnvironmentInfluencerV>(out); }

void TEnvironmentInfluencerE::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  QueueEntityView();
}

void TEnvironmentInfluencerE::OnEnabled() {
  PostInfluencerCommand(this, kInfluencerCommandEnable);
  TMarkerObjectE::OnEnabled();
}

void TEnvironmentInfluencerE::OnDisabled() {
  PostInfluencerCommand(this, kInfluencerCommandDisable);
  TMarkerObjectE::OnDisabled();
}

void TEnvironmentInfluencerV::CreateImage(TERef& out) { TECreateObject<TEnvironmentInfluencerI>(out); }

void TEnvironmentInfluencerV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TMarkerObjectV::CopyFromEntity(refresh, entity);
  // The parameter is the general entity type, so the kind is tested before the cast. On null or
  // another kind the view keeps the ranges it had.
  if (!entity || !entity->IsKindOf(TEnvironmentInfluencerE::kClassId)) return;
  auto* influencer = static_cast<TEnvironmentInfluencerE*>(entity);
  rangeStart = influencer->rangeStart;
  rangeEnd = influencer->rangeEnd;
}

void TEnvironmentInfluencerV::ApplyToImage(int32_t update, TKZImage* image) {
  TMarkerObjectV::ApplyToImage(update, image);
  if (image && image->IsKindOf(TEnvironmentInfluencerI::kClassId))
    static_cast<TEnvironmentInfluencerI*>(image)->ApplyRanges(rangeStart, rangeEnd);
}

// Both tests also settle values that are not numbers: such a start becomes 0, and such an end
// counts as negative. Before a set has been copied, ranges of -1 and -1 are held as 0 and -1, and
// the negative end tells EnterScene that none was given. After copying a set whose end is 40, the
// same call gives 0 and 40.
void TEnvironmentInfluencerI::ApplyRanges(float start, float end) {
  set.rangeStart = start > 0.0f ? start : 0.0f;
  // A refresh after the copy keeps the set's own end for a negative one: the
  // registered entry would otherwise stop contributing at every refresh.
  set.rangeEnd = copied && !(end >= 0.0f) ? ownRangeEnd : end;
}

void TEnvironmentInfluencerI::EnterScene(TKZScene* scene) {
  TMarkerObjectI::EnterScene(scene);
  if (!scene) return;
  auto* own = resource && resource->IsKindOf(TEnvironmentInfluencerR::kClassId)
                  ? static_cast<TEnvironmentInfluencerR*>(resource)
                  : nullptr;
  // Null here covers three cases: no resource, a resource of another class, and a link that has no
  // set. The message therefore has to allow for a missing resource and prints an empty name for
  // it.
  TKZEnvironmentSet* linked = own ? own->environment.GetSet() : nullptr;
  if (!linked) {
    TEString text;
    text.Format("Invalid link to environment set in Environment Influencer with resource name \"%s\"",
                resource ? resource->GetName().CStr() : "");
    DebugWrite(kDebugWarning, text.CStr());
    return;
  }
  // The ranges are read out first because CopyFrom overwrites them along with the rest of the set.
  // Holding 0 and -1 and copying a set that runs from 5 to 40 gives 0 to 40: the start is not
  // negative and is put back, the end is negative and the copied one stays. ownRangeEnd takes the
  // 40 before any override, for later refreshes.
  const float start = set.rangeStart;
  const float end = set.rangeEnd;
  set.CopyFrom(*linked);
  ownRangeEnd = set.rangeEnd;
  copied = 1;
  if (start >= 0.0f) set.rangeStart = start;
  if (end >= 0.0f) set.rangeEnd = end;
  // An earlier registration must go before registeredPosition and registry are overwritten, since
  // removal looks the entry up by the old position in the old container.
  Unregister();
  // Kept apart from the transform, which may change while the image is registered; removing and
  // switching the entry both need the position it was added with.
  registeredPosition = InfluencerImagePosition(*this);
  registry = &scene->GetEnvironmentContainer();
  // A negative result means that the set was not taken. Clearing registry then makes IsRegistered
  // false and turns Unregister and HandleCommand into no-ops for this image.
  if (registry->AddInfluencer(registeredPosition, enabled != 0, &set) < 0) registry = nullptr;
}

// A null registry marks the image as not registered, so repeated calls do nothing. This lets
// EnterScene and LeaveScene both call it without checking first.
void TEnvironmentInfluencerI::Unregister() {
  if (!registry) return;
  registry->RemoveInfluencersAt(registeredPosition);
  registry = nullptr;
}

void TEnvironmentInfluencerI::LeaveScene() {
  TMarkerObjectI::LeaveScene();
  Unregister();
}

void TEnvironmentInfluencerI::HandleCommand(int32_t command, const void* data, int32_t length) {
  TMarkerObjectI::HandleCommand(command, data, length);
  // There is no entry to switch before registration. A command that comes early is not lost for
  // the entry, as EnterScene passes the enabled state of that moment to AddInfluencer.
  if (!registry) return;
  if (command == kInfluencerCommandEnable) registry->SetInfluencerEnabled(registeredPosition, true);
  if (command == kInfluencerCommandDisable) registry->SetInfluencerEnabled(registeredPosition, false);
}

// --- Reverb influencer --------------------------------------------------------------------

void TReverbInfluencerR::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectR::SerializeFields(stream);
  stream->SerializeEmbedded(&reverb, this, kResourceReverbField);
}

void TReverbInfluencerR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Reverb Settings", "", kPropertyTypeReverbSettings, &reverb);
}

HRESULT TReverbInfluencerR::CreateEntity(TERef& out) {
  TECreateObject<TReverbInfluencerE>(out);
  return out ? S_OK : E_FAIL;
}

void TReverbInfluencerE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  stream->SerializeEmbedded(&reverb, this, kEntityReverbField);
}

void TReverbInfluencerE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Reverb Settings", "", kPropertyTypeReverbSettings, &reverb);
}

void TReverbInfluencerE::CreateView(TERef& out) { TECreateObject<TReverbInfluencerV>(out); }

// The environment entity answers false to IsHiddenMarker itself; this class leaves the answer to
// the base, so the view depends on it.
uint32_t TReverbInfluencerE::GetPresenceFlags() { return IsHiddenMarker() ? 0 : kPresenceView; }

// From here on the values are the entity's own, with their own stored field and property. Nothing
// later in this class reads the resource's settings again. A resource of another kind, or none,
// leaves the settings as they were.
void TReverbInfluencerE::OnSpawned() {
  TMarkerObjectE::OnSpawned();
  if (resource && resource->IsKindOf(TReverbInfluencerR::kClassId))
    CopyReverbValues(reverb, static_cast<TReverbInfluencerR*>(resource)->reverb);
}

// Queued after the base class has activated, so that the view picks up the entity's current
// settings.
void TReverbInfluencerE::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  QueueEntityView();
}

void TReverbInfluencerE::OnEnabled() {
  PostInfluencerCommand(this, kInfluencerCommandEnable);
  TMarkerObjectE::OnEnabled();
}

void TReverbInfluencerE::OnDisabled() {
  PostInfluencerCommand(this, kInfluencerCommandDisable);
  TMarkerObjectE::OnDisabled();
}

void TReverbInfluencerV::CreateImage(TERef& out) { TECreateObject<TReverbInfluencerI>(out); }

void TReverbInfluencerV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TMarkerObjectV::CopyFromEntity(refresh, entity);
  if (entity && entity->IsKindOf(TReverbInfluencerE::kClassId))
    CopyReverbValues(reverb, static_cast<TReverbInfluencerE*>(entity)->reverb);
}

// Both ends are kind-checked on the way, here for the image and in CopyFromEntity for the entity,
// so a mismatch leaves the receiver's settings alone.
void TReverbInfluencerV::ApplyToImage(int32_t update, TKZImage* image) {
  TMarkerObjectV::ApplyToImage(update, image);
  if (image && image->IsKindOf(TReverbInfluencerI::kClassId))
    CopyReverbValues(static_cast<TReverbInfluencerI*>(image)->reverb, reverb);
}

void TReverbInfluencerI::EnterScene(TKZScene* scene) {
  TMarkerObjectI::EnterScene(scene);
  if (!scene) return;
  // As with the environment image, the old zone is removed while registeredPosition still holds
  // the key it was added under.
  Unregister();
  registeredPosition = InfluencerImagePosition(*this);
  registry = &scene->GetEnvironmentContainer();
  registry->AddReverbZone(&reverb, registeredPosition);
}

// Clearing registry after the removal keeps a second call from taking away another zone that
// stands at the same position.
void TReverbInfluencerI::Unregister() {
  if (!registry) return;
  registry->RemoveReverbZoneAt(registeredPosition);
  registry = nullptr;
}

void TReverbInfluencerI::LeaveScene() {
  TMarkerObjectI::LeaveScene();
  Unregister();
}

void TReverbInfluencerI::HandleCommand(int32_t command, const void* data, int32_t length) {
  TMarkerObjectI::HandleCommand(command, data, length);
  // Once the image has left the scene, registry is null and a late command changes nothing.
  if (!registry) return;
  if (command == kInfluencerCommandEnable) registry->SetReverbZoneEnabled(registeredPosition, true);
  if (command == kInfluencerCommandDisable) registry->SetReverbZoneEnabled(registeredPosition, false);
}

void RegisterInfluencerClasses() {
  RegisterObjectClass<TEnvironmentInfluencerR>();
  RegisterObjectClass<TEnvironmentInfluencerE>();
  RegisterObjectClass<TReverbInfluencerR>();
  RegisterObjectClass<TReverbInfluencerE>();
}

void RegisterInfluencerSupportClasses() {
  RegisterObjectClass<TEnvironmentInfluencerV>();
  RegisterObjectClass<TEnvironmentInfluencerI>();
  RegisterObjectClass<TReverbInfluencerV>();
  RegisterObjectClass<TReverbInfluencerI>();
}
