/*
 * Plays short feedback effects for an entity's multimedia list and ends them again. A start runs
 * on the simulation side, checks the owner, and then either calls a hook the game has filled in or
 * sends the live record to the image. Rumble and environment take the second path, so their real
 * work sits in the image methods. What outlives one call is kept in two slot lists, one for fades
 * and one for deformations, and the records carry only 1-based slot numbers into them. Hooks are
 * tested where they are used, so an item whose hook is empty does nothing, but the hooks have to
 * be set before the effects that need them start.
 */
#include "effects/MultimediaFeedback.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/World/KZEnvironment.h"
#include "kz/World/KZEnvironmentSet.h"
#include "kz/World/KZScene.h"
#include "render/Scene/RECamera.h"

namespace {

constexpr uint32_t kFeedbackLocalEntityClassId = 0x463033;
constexpr uint32_t kFeedbackCharacterClassId = 0x464016;
constexpr int32_t kFeedbackDebugLevel = 5;
constexpr float kNoPlace = std::numeric_limits<float>::infinity();

// Replaced as a whole by the setter, so a hook left null in a new record switches that service off
// even if an earlier record had filled it.
TMultimediaFeedbackServices g_services;
TMultimediaRumblePlayer g_rumblePlayer;

// Gives an empty reference when the class cannot be created or the registry returns an object of
// another kind. The item constructors store the result unchecked, which is why later code tests
// the link before handing it to a link hook.
TERef MakeGameObject(uint32_t classId) {
  TERef made;
  if (Failed(CreateObjectByClassId(classId, made)) || (made && !made->IsKindOf(classId))) made.ReleaseRef();
  return made;
}

bool IsLocal(TKZEntity* entity) { return entity && entity->IsKindOf(kFeedbackLocalEntityClassId); }
bool IsCharacter(TKZEntity* entity) { return entity && entity->IsKindOf(kFeedbackCharacterClassId); }

float DistanceBetween(const TEVector3& a, const TEVector3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

// Seconds as microseconds; what is no number or out of reach saturates.
int64_t Microseconds(float seconds) {
  // The product is formed in double so that long times keep their microseconds: 0.2f becomes
  // 200000 and -1.0f becomes -1000000. The limits of 9.0e18 lie inside the int64_t range of about
  // 9.22e18, so the final cast is always defined; infinities end at the limits too.
  const double us = static_cast<double>(seconds) * 1000000.0;
  // Must be tested by itself: a NaN fails both comparisons below and would reach the cast, whose
  // result is then undefined.
  if (std::isnan(us)) return 0;
  if (us >= 9.0e18) return INT64_C(9000000000000000000);
  if (us <= -9.0e18) return -INT64_C(9000000000000000000);
  return static_cast<int64_t>(us);
}

// A local image gives its current transform, so the effect follows a moving entity. With another
// kind of image, or none, the position stored in the multimedia image is used. The argument itself
// must not be null.
TEVector3 ImagePositionOf(TMultimediaI* image) {
  if (image->image && image->image->IsKindOf(TKZLocalImage::kClassId))
    return static_cast<TKZLocalImage*>(image->image)->transform.position;
  return image->imagePosition;
}

// A time property whose set keeps values of 0 and above.
void NonNegativeFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field) {
  // When Declare returns false the field stays untouched and the request is not marked as
  // answered, so the caller can go on offering its other properties.
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromFloat(*field));
  } else {
    // The comparison is written so that a NaN fails it and is stored as 0, as a negative value is.
    const float v = FloatFromPropertyWord(answer.Word());
    *field = v >= 0.0f ? v : 0.0f;
  }
  answer.Answered();
}

void ClampedFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field, float lo,
                  float hi) {
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromFloat(*field));
  } else {
    // NaN fails the first comparison and gives the lower bound. With bounds 0 and 1, a value of
    // 1.5 is stored as 1 and -2 as 0.
    const float v = FloatFromPropertyWord(answer.Word());
    *field = v > lo ? (v < hi ? v : hi) : lo;
  }
  answer.Answered();
}

// Hands back the send result, which becomes the result of the item's Start. Only a message that
// went out counts against the tick's budget.
int32_t SendStart(TMultimediaE* multimedia, const TMultimediaLiveRecord& record) {
  const TMultimediaStartPayload payload = TMultimediaE::PayloadOf(record, 0);
  const int32_t sent =
      multimedia->SendToImage(TMultimediaE::kImageStart, &payload, static_cast<int32_t>(sizeof(payload)));
  if (sent >= 0) TMultimediaE::CountImageMessage();
  return sent;
}

// Returns nothing, so the Stop methods report success whether or not the message went out. The
// owner is asked first, and no payload is built when it takes no messages.
void SendStop(TMultimediaE* multimedia, const TMultimediaLiveRecord& record) {
  if (!multimedia->OwnerTakesMessages()) return;
  const TMultimediaStartPayload payload = TMultimediaE::PayloadOf(record, 0);
  if (multimedia->SendToImage(TMultimediaE::kImageStop, &payload, static_cast<int32_t>(sizeof(payload))) >= 0)
    TMultimediaE::CountImageMessage();
}

// The environment fades the images started, by the handle in their records
// (1-based). The scene's environment manager owns them and may drop a
// finished one: a fade is used only while its manager still lists it.
// Main thread only.
std::vector<TKZEnvironmentFade*>& ImageFades() {
  static std::vector<TKZEnvironmentFade*> fades;
  return fades;
}

// Fills the first empty slot before growing the list. With slots {A, empty, B} the new fade goes
// to index 1 and gets handle 2; with three full slots it is appended and gets handle 4. Handles
// start at 1 so that 0 can mean no fade.
int32_t KeepFade(TKZEnvironmentFade* fade) {
  std::vector<TKZEnvironmentFade*>& fades = ImageFades();
  for (size_t i = 0; i < fades.size(); ++i) {
    if (!fades[i]) {
      fades[i] = fade;
      return static_cast<int32_t>(i) + 1;
    }
  }
  fades.push_back(fade);
  return static_cast<int32_t>(fades.size());
}

// A handle of 0 or one past the end finds nothing. The stored pointer may be stale, so it is
// looked up in the manager's list before it is given out; callers must not keep the result beyond
// the current call.
TKZEnvironmentFade* FadeOf(int32_t handle, TKZEnvironmentManager& manager) {
  std::vector<TKZEnvironmentFade*>& fades = ImageFades();
  if (handle < 1 || handle > static_cast<int32_t>(fades.size())) return nullptr;
  TKZEnvironmentFade* fade = fades[static_cast<size_t>(handle - 1)];
  return fade && manager.fades.IndexOf(fade) >= 0 ? fade : nullptr;
}

// Empties the slot instead of erasing it, because erasing would shift later entries and make the
// handles in other records point at the wrong fade.
void DropFade(int32_t handle) {
  std::vector<TKZEnvironmentFade*>& fades = ImageFades();
  if (handle >= 1 && handle <= static_cast<int32_t>(fades.size())) fades[static_cast<size_t>(handle - 1)] = nullptr;
}

// The deformations the simulation's records hold (1-based).
std::vector<TERef>& Deformations() {
  static std::vector<TERef> held;
  return held;
}

}  // namespace

void SetMultimediaFeedbackServices(const TMultimediaFeedbackServices& services) { g_services = services; }
const TMultimediaFeedbackServices& GetMultimediaFeedbackServices() { return g_services; }
VT_HOOK("SetMultimediaFeedbackServices", IsSetRecord(g_services))
void SetMultimediaRumblePlayer(const TMultimediaRumblePlayer& player) { g_rumblePlayer = player; }
const TMultimediaRumblePlayer& GetMultimediaRumblePlayer() { return g_rumblePlayer; }
VT_HOOK("SetMultimediaRumblePlayer", IsSetRecord(g_rumblePlayer))
TMultimediaExplosionPost g_postParticleExplosion = nullptr;
VT_HOOK("TMultimediaParticlePhysicsExplosionItem::postParticleExplosion", g_postParticleExplosion != nullptr)

TEObject* MultimediaDeformationAt(int32_t slot) {
  // Slot 0, a number out of range and an emptied slot all give null. The pointer is borrowed: the
  // list keeps the reference.
  std::vector<TERef>& held = Deformations();
  if (slot < 1 || slot > static_cast<int32_t>(held.size())) return nullptr;
  return held[static_cast<size_t>(slot - 1)].Get();
}

// Drops the references without calling removeDeformation, and slot numbering starts again from 1.
void ReleaseMultimediaDeformations() { Deformations().clear(); }

void TMultimediaFeedbackItem::NoteMisplaced(TKZEntity* owner, const char* wanted) {
  if (refusalLogged) return;
  // The flag belongs to the item and not to the owner, so a second wrong owner is not logged
  // either. Nothing here sets it back.
  refusalLogged = 1;
  DebugPrintf("Multimedia %s item on a %s: not a %s, it plays nothing", kFeedbackDebugLevel, GetKindName(),
              owner ? owner->GetClassName() : "missing owner", wanted);
}

// --- Shake -------------------------------------------------------------------------

TMultimediaShakeItem::TMultimediaShakeItem() : shake(MakeGameObject(kShakeLinkClassId)) {}

void TMultimediaShakeItem::SerializeFields(TEStorageStream* stream) {
  TMultimediaItemR::SerializeFields(stream);
  stream->SerializeEmbedded(shake.Get(), this, 40);
  // A stream without this field gives 2.0, while an item made in memory starts with the 10.0 of
  // its member initialiser.
  stream->SerializeFloatDefault(minRange, 2.0f, 41);
}

void TMultimediaShakeItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Min Range", "", &minRange);
  if (shake) answer.Object("Shake", "", shake.Get());
}

void TMultimediaShakeItem::SetOwner(TEObject* context, TMultimediaR* list) {
  TMultimediaItemR::SetOwner(context, list);
  shakeOwner = list;
}

const char* TMultimediaShakeItem::GetItemName() const { return shake ? shake->GetClassName() : ""; }

// Without a link or a hook the defaults of the record's declaration are sent.
TMultimediaShakeRecord TMultimediaShakeItem::MakeRecord() const {
  TMultimediaShakeRecord record;
  // The hook may have written part of the record before it returned false, so the defaults are put
  // back as a whole.
  if (shake && g_services.shakeRecordOf && !g_services.shakeRecordOf(shake.Get(), &record))
    record = TMultimediaShakeRecord();
  // Set after the hook, so this field is 0 whatever the hook wrote there.
  record.zero = 0.0f;
  return record;
}

// Works without the image methods: it sends the shake command straight to the player entities. The
// live record is not used, and there is nothing for Stop to undo.
int32_t TMultimediaShakeItem::Start(TMultimediaE* multimedia, TMultimediaLiveRecord*, int32_t) {
  if (TMultimediaE::IsOverBudget()) return -1;
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  if (!IsLocal(owner)) {
    NoteMisplaced(owner, "local entity");
    return -1;
  }
  TKZWorld* world = owner->GetEntityWorld();
  if (!g_services.playerCount || !g_services.playerCamera) return -1;
  const TEVector3 at = static_cast<TKZLocalEntity*>(owner)->GetWorldTransform().position;
  // Made once before the loop, so the players reached all get the same shake.
  const TMultimediaShakeRecord record = MakeRecord();
  bool reached = false;
  const int32_t players = g_services.playerCount(world);
  for (int32_t i = 0; i < players; ++i) {
    TEVector3 camera;
    TKZEntity* player = g_services.playerCamera(world, i, &camera);
    // Strictly less: with a range of 10, a camera at 9.9 is shaken and one at 10 is not. The
    // negated form also skips a distance that is NaN.
    if (!player || !(DistanceBetween(camera, at) < minRange)) continue;
    // Counts once per player reached. The budget was tested only before the loop, so a shake that
    // starts is sent to each player in range.
    TMultimediaE::CountImageMessage();
    reached = true;
    player->SendImageCommand(kImageShake, &record, static_cast<int32_t>(sizeof(record)));
  }
  // Tells whether a player was in range, not whether the command arrived; its result is not looked
  // at.
  return reached ? 0 : -1;
}

// --- Rumble ------------------------------------------------------------------------

void TMultimediaRumbleItem::SerializeFields(TEStorageStream* stream) {
  TMultimediaItemR::SerializeFields(stream);
  stream->SerializeFloatDefault(strengthLeft, 1.0f, 10);
  stream->SerializeFloatDefault(strengthRight, 1.0f, 11);
  stream->SerializeEnumDefault(&locationMode, 4, kModeLinear, 12);
  stream->SerializeFloatDefault(range, 10.0f, 13);
}

void TMultimediaRumbleItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The bounds hold only for values set through properties. Values read from a stream are not
  // limited, which is why ImageUpdate clamps them again.
  ClampedFloat(answer, "Strength Left", "Maximum strength of the left hand rumble [0..1]", &strengthLeft, 0.0f, 1.0f);
  ClampedFloat(answer, "Strength Right", "Maximum strength of the right hand rumble [0..1]", &strengthRight, 0.0f,
               1.0f);
  NonNegativeFloat(answer, "Range", "Maximum distance (in meters) from the location of the rumble at which it can be felt",
                   &range);
  answer.Enum("Location Mode", "Method to compute rumble strength depending on the origin and the camera", 0x46604d,
              &locationMode);
}

int32_t TMultimediaRumbleItem::Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) {
  // The budget comes before the mode, so an unforced start over budget fails even for the mode
  // that plays nothing.
  if (TMultimediaE::IsOverBudget() && !forced) return -1;
  if (locationMode == kModeNone) return 0;
  if (!multimedia || !record) return -1;
  return SendStart(multimedia, *record);
}

int32_t TMultimediaRumbleItem::Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) {
  // A start in this mode sent no message, so there is none to take back, and the call succeeds
  // even without a record.
  if (locationMode == kModeNone || !multimedia || !record) return 0;
  SendStop(multimedia, *record);
  return 0;
}

// Nothing is set up here; it only confirms that there is an image. The pad is driven by
// ImageUpdate alone.
int32_t TMultimediaRumbleItem::ImageStart(TMultimediaI* image, TMultimediaImageRecord*) {
  return image && image->image ? 0 : -1;
}

// Sends nothing to the pad. Each request carries its own short duration, and no new ones follow
// once the updates end.
int32_t TMultimediaRumbleItem::ImageStop(TMultimediaI* image, TMultimediaImageRecord*) {
  return image && image->image ? 0 : -1;
}

// With a range of 10 and a distance of 5, the linear mode gives 0.5 and the halving mode about
// 0.71. At a distance of 20 the linear mode gives -1, which is skipped, while the halving mode
// still gives 0.25, so that mode reaches beyond the range. Results are not clamped here.
float TMultimediaRumbleItem::StrengthAt(float distance, bool ownImage) const {
  switch (locationMode) {
    case kModeOwnEntity: return ownImage ? 1.0f : -1.0f;
    case kModeEverywhere: return 1.0f;
    case kModeInRange: return distance < range ? 1.0f : -1.0f;
    case kModeLinear: return 1.0f - distance / range;
    case kModeHalving: return std::pow(0.5f, distance / range);
    default: return -1.0f;
  }
}

// Returns 0 on every path, so a missing scene, hook or player is not reported as a failure of the
// item.
int32_t TMultimediaRumbleItem::ImageUpdate(TMultimediaI* image, TMultimediaImageRecord*) {
  if (!image || !image->scene || !g_rumblePlayer.rumbleEnabled || !g_rumblePlayer.rumble) return 0;
  // The scene has one view: its camera's.
  TKZImage* own = nullptr;
  if (!g_rumblePlayer.rumbleEnabled(image->scene, &own)) return 0;
  const TRECamera* camera = image->scene->GetCamera();
  const TEVector3 view = camera ? camera->GetPosition() : image->scene->cameraPosition;
  // The test for a null own image matters: without it a player with no controlled entity would
  // match an effect that has no image.
  const float c = StrengthAt(DistanceBetween(view, ImagePositionOf(image)), own && own == image->image);
  // Too weak to feel, or negative for out of range. The negated form also catches NaN, which a
  // range of 0 gives at a distance of 0.
  if (!(c > 0.01f)) return 0;
  // Pack data may hold any strengths and ranges: the pad takes [0, 1].
  auto pad = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };
  // In linear mode with a range of 10, a distance of 4 gives 0.6; a left strength of 0.5 then asks
  // the pad for 0.3.
  const float k = pad(c);
  g_rumblePlayer.rumble(image->scene, pad(k * pad(strengthLeft)), pad(k * pad(strengthRight)), kRequestSeconds);
  return 0;
}

// --- Face expression ---------------------------------------------------------------

TMultimediaFaceExpressionItem::TMultimediaFaceExpressionItem() : face(MakeGameObject(kFaceLinkClassId)) {}

void TMultimediaFaceExpressionItem::SerializeFields(TEStorageStream* stream) {
  TMultimediaItemR::SerializeFields(stream);
  stream->SerializeEmbedded(face.Get(), this, 40);
  stream->SerializeFloatDefault(duration, -1.0f, 41);
  stream->SerializeFloatDefault(fadeInTime, 0.2f, 42);
  stream->SerializeFloatDefault(fadeOutTime, 0.2f, 43);
}

void TMultimediaFaceExpressionItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (face) answer.Object("Link", "", face.Get());
  // Not limited to 0 and above like the environment's times, because a negative duration is a
  // legal value and the default.
  answer.Float("Duration", "", &duration);
  answer.Float("FadeInTime", "", &fadeInTime);
  answer.Float("FadeOutTime", "", &fadeOutTime);
}

void TMultimediaFaceExpressionItem::SetOwner(TEObject* context, TMultimediaR* list) {
  TMultimediaItemR::SetOwner(context, list);
  // Runs after the base class has taken the list. Without a list the hook gets a null owner
  // resource.
  if (face && g_services.attachLink) g_services.attachLink(face.Get(), list ? list->ownerResource : nullptr, context);
}

void TMultimediaFaceExpressionItem::ReleaseLinks() {
  if (face && g_services.releaseLink) g_services.releaseLink(face.Get());
}

const char* TMultimediaFaceExpressionItem::GetItemName() const {
  const char* name = face && g_services.linkName ? g_services.linkName(face.Get()) : nullptr;
  // A null name and an empty one both become the placeholder, so the item has visible text even
  // before its link is set.
  return name && name[0] ? name : "Untitled";
}

// Does not ask for the tick's budget, as no image message is sent. The result is whatever the hook
// returns. With the default times the hook receives 200000, 200000 and -1000000.
int32_t TMultimediaFaceExpressionItem::Start(TMultimediaE* multimedia, TMultimediaLiveRecord*, int32_t) {
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  if (!IsCharacter(owner)) {
    NoteMisplaced(owner, "character");
    return -1;
  }
  if (!g_services.playFace) return -1;
  return g_services.playFace(owner, face.Get(), Microseconds(fadeInTime), Microseconds(fadeOutTime),
                             Microseconds(duration));
}

int32_t TMultimediaFaceExpressionItem::Stop(TMultimediaE* multimedia, TMultimediaLiveRecord*) {
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  if (!IsCharacter(owner)) return -1;
  // The hook gets only the character and a fixed fade, not the link or the item's own fade-out
  // time. It therefore cannot tell which item started the expression.
  if (g_services.stopFace) g_services.stopFace(owner, kStopFade);
  return 0;
}

// --- Environment -------------------------------------------------------------------

TMultimediaEnvironmentItem::TMultimediaEnvironmentItem() { timingMode = kTimingTimed; }

void TMultimediaEnvironmentItem::SerializeFields(TEStorageStream* stream) {
  TMultimediaItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&environment, this, 10);
  stream->SerializeFloat(fadeIn, 11);
  stream->SerializeFloat(linger, 13);
  stream->SerializeFloat(fadeOut, 12);
  stream->SerializeEnumDefault(&filter, 4, kAllParts, 14);
}

void TMultimediaEnvironmentItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Environment", "Environment to apply while active", 0x400a002, &environment);
  NonNegativeFloat(answer, "Fade In",
                   "Amount of seconds it takes after starting to fade in the environment. Must be 0 or higher.",
                   &fadeIn);
  NonNegativeFloat(answer, "Linger",
                   "Amount of seconds the effect will stay around after being stopped. Must be 0 or higher.", &linger);
  NonNegativeFloat(answer, "Fade Out",
                   "Amount of seconds it takes after lingering to fade back to the normal environment. Must be 0 or "
                   "higher.",
                   &fadeOut);
  // The property call works on an int32_t, so the mask passes through a signed copy and is stored
  // back afterwards. The default 0x7fffffff fits without changing sign.
  int32_t mask = static_cast<int32_t>(filter);
  answer.Enum("Filter", "Filter what part of the environment set to fade apply.", 0x400a056, &mask);
  filter = static_cast<uint32_t>(mask);
}

void TMultimediaEnvironmentItem::SetOwner(TEObject* context, TMultimediaR* list) {
  TMultimediaItemR::SetOwner(context, list);
  auto* manager = dynamic_cast<TEResourceManager*>(context);
  // With a context that is no resource manager the link is not attached by this call.
  if (!manager) return;
  // The resource that holds the list stands as the link's owner; without one the item itself does.
  environment.AttachById(list && list->ownerResource ? list->ownerResource : this, manager);
}

void TMultimediaEnvironmentItem::ReleaseLinks() { environment.Detach(); }

const char* TMultimediaEnvironmentItem::GetItemName() const {
  const TEResource* target = environment.GetTarget();
  return target ? target->GetName().CStr() : "";
}

int32_t TMultimediaEnvironmentItem::Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) {
  // Comes before the owner test, so a start turned away by the budget neither logs nor uses up the
  // single refusal message.
  if (TMultimediaE::IsOverBudget() && !forced) return -1;
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  if (!IsLocal(owner)) {
    NoteMisplaced(owner, "local entity");
    return -1;
  }
  if (!record) return -1;
  return SendStart(multimedia, *record);
}

// Returns 0 once the owner is local and a record is given, even if no message was sent.
int32_t TMultimediaEnvironmentItem::Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) {
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  if (!IsLocal(owner) || !record) return -1;
  SendStop(multimedia, *record);
  return 0;
}

// Fails without touching the record when the link has no environment set or the manager gives no
// fade.
int32_t TMultimediaEnvironmentItem::ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !record || !image->scene) return -1;
  TKZEnvironmentSet* set = environment.GetSet();
  if (!set) return -1;
  TKZEnvironmentFadeRequest request;
  const char* name = GetItemName();
  std::strncpy(request.name, name, sizeof(request.name) - 1);
  request.fadeIn = Microseconds(fadeIn);
  request.hold = -1;  // until the item stops
  request.strength = 1.0f;
  // Without an image the fade gets infinite coordinates in place of a position.
  const TEVector3 at = image->image ? ImagePositionOf(image) : TEVector3{kNoPlace, kNoPlace, kNoPlace};
  request.position[0] = at.x, request.position[1] = at.y, request.position[2] = at.z;
  request.mask = static_cast<int32_t>(filter);
  TKZEnvironmentFade* fade = image->scene->GetEnvironmentManager().AddFade(request, set);
  if (!fade) return -1;
  // The record keeps the slot number and not the pointer, so later calls can find out that the
  // manager has dropped the fade.
  record->handle = KeepFade(fade);
  return 0;
}

int32_t TMultimediaEnvironmentItem::ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !record || !image->image || !image->scene) return 0;
  TKZEnvironmentManager& manager = image->scene->GetEnvironmentManager();
  // A fade that is gone is passed over quietly, and the update still returns 0.
  if (TKZEnvironmentFade* fade = FadeOf(record->handle, manager)) manager.SetFadePosition(fade, ImagePositionOf(image));
  return 0;
}

// Turns the open-ended fade into one with an end. Returns 0 only if the manager still had the
// fade.
int32_t TMultimediaEnvironmentItem::ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !record || !image->image || !image->scene) return -1;
  TKZEnvironmentManager& manager = image->scene->GetEnvironmentManager();
  TKZEnvironmentFade* fade = FadeOf(record->handle, manager);
  int32_t result = -1;
  if (fade) {
    // Lingers from now, then fades back.
    fade->fadeOutStart = fade->elapsed + Microseconds(linger);
    fade->fadeOut = Microseconds(fadeOut);
    // Written again from the item, so a filter changed since the start takes effect for the fade
    // out.
    fade->mask = static_cast<int32_t>(filter);
    result = 0;
  }
  // Done even when the fade was not found, since the slot would otherwise stay taken. Clearing the
  // handle makes a second stop find nothing and return -1.
  DropFade(record->handle);
  record->handle = 0;
  return result;
}

// --- Particle physics explosion ------------------------------------------------------

TMultimediaParticlePhysicsExplosionItem::TMultimediaParticlePhysicsExplosionItem()
    : info(MakeGameObject(kExplosionInfoClassId)) {}

// The alias is a bare pointer the item owns and has to free by hand; the info reference lets go by
// itself.
TMultimediaParticlePhysicsExplosionItem::~TMultimediaParticlePhysicsExplosionItem() { FreeAllocatedText(alias); }

void TMultimediaParticlePhysicsExplosionItem::SerializeFields(TEStorageStream* stream) {
  TMultimediaItemR::SerializeFields(stream);
  stream->SerializeEmbedded(info.Get(), this, 40);
  SerializeAlias(stream, alias, 41);
  stream->SerializeByte(attachToBone, 42);
  stream->SerializeEmbedded(&bone, this, 43);
}

void TMultimediaParticlePhysicsExplosionItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Bone", "", 0x460079, &bone);
  answer.Bool("Attach to Bone", "", &attachToBone);
  if (info) answer.Object("Physics Particle Explosion Info", "", info.Get());
}

void TMultimediaParticlePhysicsExplosionItem::SetOwner(TEObject* context, TMultimediaR* list) {
  TMultimediaItemR::SetOwner(context, list);
  if (info && g_services.attachLink) g_services.attachLink(info.Get(), list ? list->ownerResource : nullptr, context);
}

void TMultimediaParticlePhysicsExplosionItem::ReleaseLinks() {
  if (info && g_services.releaseLink) g_services.releaseLink(info.Get());
}

int32_t TMultimediaParticlePhysicsExplosionItem::Start(TMultimediaE* multimedia, TMultimediaLiveRecord*, int32_t) {
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  // A missing owner fails without a log entry here; only an owner of the wrong class is noted.
  if (!owner) return -1;
  if (!IsLocal(owner)) {
    NoteMisplaced(owner, "local entity");
    return -1;
  }
  const TKZTransform& at = static_cast<TKZLocalEntity*>(owner)->GetWorldTransform();
  // The info and the hook are tested before the call, and only a post that succeeded counts
  // against the budget. The start returns 0 either way, so a refused post does not show in the
  // result.
  if (info && g_postParticleExplosion &&
      g_postParticleExplosion(owner->GetEntityWorld(), at.position, at.rotation, info.Get(), 1.0f) >= 0)
    TMultimediaE::CountImageMessage();
  return 0;
}

// --- Deformation -------------------------------------------------------------------

TMultimediaDeformationItem::TMultimediaDeformationItem() : deformation(MakeGameObject(kDeformationLinkClassId)) {}

void TMultimediaDeformationItem::SerializeFields(TEStorageStream* stream) {
  TMultimediaItemR::SerializeFields(stream);
  stream->SerializeEmbedded(deformation.Get(), this, 10);
  // The default is passed as unsigned, so -1 is cast; read back into the signed field it is -1
  // again.
  stream->SerializeEnumDefault(&targetBone, 4, static_cast<uint32_t>(-1), 11);
}

void TMultimediaDeformationItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (deformation) answer.Member("Deformation", "Deformation to activate", 0x46415c, deformation.Get());
  answer.Enum("Target Bone", "Bone on target characters to deform towards", 0x466030, &targetBone);
}

void TMultimediaDeformationItem::SetOwner(TEObject* context, TMultimediaR* list) {
  TMultimediaItemR::SetOwner(context, list);
  TEObject* resource = list ? list->ownerResource : nullptr;
  // For another kind of resource, or none, the link is not attached by this call.
  if (deformation && resource && resource->IsKindOf(kCharacterResourceClassId) && g_services.attachLink)
    g_services.attachLink(deformation.Get(), resource, context);
}

void TMultimediaDeformationItem::ReleaseLinks() {
  // Called whatever SetOwner decided, so the hook also receives links that were never attached.
  if (deformation && g_services.releaseLink) g_services.releaseLink(deformation.Get());
}

const char* TMultimediaDeformationItem::GetItemName() const {
  const char* name = deformation && g_services.linkName ? g_services.linkName(deformation.Get()) : nullptr;
  return name ? name : "";
}

// The network test comes first, so in a network game a wrong owner is not logged. The tests all
// run before the hook, and a failed start leaves the record unchanged.
int32_t TMultimediaDeformationItem::Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) {
  if (IsNetworkGame()) return -1;
  if (TMultimediaE::IsOverBudget() && !forced) return -1;
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  if (!IsCharacter(owner)) {
    NoteMisplaced(owner, "character");
    return -1;
  }
  if (!record || !g_services.addDeformation) return -1;
  TERef made(g_services.addDeformation(owner, deformation.Get()));
  if (!made) return -1;
  std::vector<TERef>& held = Deformations();
  int32_t slot = 0;
  // Takes the first empty slot and stops there. With {A, empty, B} the slot is 2; with an empty
  // list the loop does not run and the branch below makes slot 1.
  for (size_t i = 0; i < held.size() && slot == 0; ++i)
    if (!held[i]) slot = static_cast<int32_t>(i) + 1;
  if (slot == 0) {
    held.emplace_back();
    slot = static_cast<int32_t>(held.size());
  }
  held[static_cast<size_t>(slot - 1)] = made;
  record->slotA = slot;
  // Aimed at once, so the deformation has its target before the first Update.
  if (g_services.aimDeformation) g_services.aimDeformation(owner, made.Get(), targetBone);
  return 0;
}

int32_t TMultimediaDeformationItem::Update(TMultimediaE* multimedia, TMultimediaLiveRecord* record) {
  TEObject* held = record ? MultimediaDeformationAt(record->slotA) : nullptr;
  if (!held) return -1;
  // The target bone is passed again on each update, so a change to the property reaches a running
  // deformation.
  if (g_services.aimDeformation) g_services.aimDeformation(multimedia->GetOwner(), held, targetBone);
  return 0;
}

int32_t TMultimediaDeformationItem::Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) {
  TEObject* held = record ? MultimediaDeformationAt(record->slotA) : nullptr;
  if (!held) return -1;
  // Has to come before the release below: the pointer is borrowed from the list, whose reference
  // keeps the object alive during the hook.
  if (g_services.removeDeformation && multimedia) g_services.removeDeformation(multimedia->GetOwner(), held);
  // The slot is emptied and not erased, so the numbers in other records stay right and the slot
  // can be used again. With slotA at 0, a second Stop returns -1.
  Deformations()[static_cast<size_t>(record->slotA - 1)].ReleaseRef();
  record->slotA = 0;
  return 0;
}
