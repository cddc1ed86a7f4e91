/*
 * Makes characters inside a volume around the owner stumble back. EnterWorld starts a countdown
 * and puts the component on the scheduler unless it is in triggered mode; ScheduledTick runs the
 * countdown and Trigger serves the triggered mode, and both end in StumblePass. That pass places
 * the volume, collects what is inside, drops what the group, contact mode and filter rules
 * exclude, and calls the stumble hook for the rest. Volume, strength, interval and filter are read
 * from the resource at each use, while countdown and last tick time belong to the component.
 */
#include "game/Components/Stumble.h"

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"

TStumbleComponentR::TStumbleComponentR() {
  filter.modeFlags = TEntityFilter::kModeInvert;
  // The mode flags were written directly, so anything the filter has cached no longer matches
  // them.
  filter.ResetCache();
}

void TStumbleComponentR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  stream->SerializeEmbedded(&volume, this, 30);
  stream->SerializeEmbedded(&hookUp, this, 31);
  stream->SerializeFloatDefault(interval, 0.2f, 32);
  stream->SerializeFloatDefault(strength, 1.0f, 33);
  stream->SerializeByteDefault(affectEnemyContactMode, 0, 34);
  stream->SerializeIntDefault(mode, kContinuous, 35);
  stream->SerializeByteDefault(affectsGroupMembers, 0, 36);
  stream->SerializeEmbedded(&filter, this, 37);
  // The embedded filter may just have been loaded with new criteria, so results cached for the old
  // ones must go.
  filter.ResetCache();
}

bool TStumbleComponentR::OwnerIsCharacterResource() const {
  return ownerResource && ownerResource->IsKindOf(kCharacterResourceClassId);
}

void TStumbleComponentR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Drive Back Strength (0-1)", "Strength of the stumble effect", &strength);
  if (answer.IsSet()) strength = strength < 0.0f ? 0.0f : strength > 1.0f ? 1.0f : strength;
  answer.Float("Damage Interval (s)",
               "Period to wait between doing stumble damage in seconds (in continuous/character move mode)",
               &interval);
  // NaN fails the comparison too and becomes the minimum. A positive interval is what lets the
  // countdown in ScheduledTick start again above zero.
  if (answer.IsSet() && !(interval >= kMinimumInterval)) interval = kMinimumInterval;
  answer.Bool("Affect Enemy Contact Mode", "Does the component affect characters in Enemy Contact Mode?",
              &affectEnemyContactMode);
  answer.Object("Volume", "Volume of the component's area of effect", &volume);
  answer.Object("Hook Up", "How the area of affect hooks up to the owner entity", &hookUp);
  // The enum property writes straight into the mode, so the old one is kept to restore it when the
  // change is refused. A mode that was already character move is left as it is.
  const int32_t before = mode;
  answer.Enum("Mode", "Mode that determines when the stumble component deals damage", kPropertyTypeMode, &mode);
  if (answer.IsSet() && mode == kCharacterMove && before != kCharacterMove && !OwnerIsCharacterResource()) {
    DebugPrintf("Can't set component mode! Owner is not a character!", 2);
    mode = before;
  }
  answer.Object("Entity Filter", "Filter that controls what kind of entities we want to affect", &filter);
  // Offered only here because StumblePass looks at the group only when the owner is a character.
  if (OwnerIsCharacterResource())
    answer.Bool("Affects Group Members", "Will the component affect other character's in the owner's group?",
                &affectsGroupMembers);
}

HRESULT TStumbleComponentR::CreateComponent(TERef& out) {
  out.Adopt(new TStumbleComponentE);
  return out ? 0 : -1;
}

void TStumbleComponentR::GetTypeText(TEString& out) { out = "Stumbler"; }

TStumbleComponentR* TStumbleComponentE::GetStumbleResource() const {
  return resource && resource->IsKindOf(TStumbleComponentR::kClassId) ? static_cast<TStumbleComponentR*>(resource)
                                                                       : nullptr;
}

void TStumbleComponentE::EnterWorld() {
  TLocalEntityComponentE::EnterWorld();
  TStumbleComponentR* r = GetStumbleResource();
  if (!r) return;
  // The random start spreads the passes of stumblers that enter together over different ticks. The
  // number is drawn before the mode is tested, so a triggered stumbler uses one as well; moving
  // the draw would change the random sequence for later users.
  countdown = r->interval * RandomUnit();
  lastTime = GetComponentWorldTime(this);
  if (r->mode == TStumbleComponentR::kTriggered || (flags & kFlagScheduled)) return;
  if (!entity || !entity->manager || entity->HasFlags(TKZEntity::kFlagLeaving)) return;
  entity->manager->GetComponentScheduler().AddComponent(this);
}

void TStumbleComponentE::ScheduledTick(int64_t time) {
  TLocalEntityComponentE::ScheduledTick(time);
  const float dt = static_cast<float>(time - lastTime) * 0.000001f;
  // Updated before the early returns, so time spent disabled or standing still is not charged to
  // the countdown afterwards.
  lastTime = time;
  TStumbleComponentR* r = GetStumbleResource();
  if (!r || !IsEnabled() || !entity) return;
  if (r->mode == TStumbleComponentR::kCharacterMove) {
    const TComponentCharacterServices& services = GetComponentCharacterServices();
    if (!entity->IsCharacter() || !services.movementState) return;
    const int32_t state = services.movementState(entity);
    // In the other states the countdown is held, not reset, and goes on from the same point once
    // the character moves again.
    if (state != 1 && state != 2) return;
  } else if (r->mode != TStumbleComponentR::kContinuous) {
    return;
  }
  countdown -= dt;
  if (!(countdown < 0.0f)) return;
  // Adding the interval keeps the overshoot, so the average rate stays right. With interval 0.2, a
  // countdown of 0.05 and a tick of 0.1 s, it falls to -0.05 and restarts at 0.15.
  countdown += r->interval;
  // After a tick longer than the interval the missed passes are dropped. A tick of 0.5 s from 0.05
  // gives -0.45, then -0.25, and the countdown restarts at the full 0.2 with a single pass.
  if (countdown < 0.0f) countdown = r->interval;
  StumblePass();
}

void TStumbleComponentE::Trigger() {
  TLocalEntityComponentE::Trigger();
  TStumbleComponentR* r = GetStumbleResource();
  if (r && r->mode == TStumbleComponentR::kTriggered) StumblePass();
}

namespace {

// The point of the segment nearest to p.
TEVector3 NearestOnSegment(const TEVector3& start, const TEVector3& segment, const TEVector3& p) {
  const float lengthSq = segment.x * segment.x + segment.y * segment.y + segment.z * segment.z;
  // A segment without length keeps t at 0, which gives its start point and avoids a division by
  // zero.
  float t = 0.0f;
  if (lengthSq > 0.0f)
    t = ((p.x - start.x) * segment.x + (p.y - start.y) * segment.y + (p.z - start.z) * segment.z) / lengthSq;
  if (!(t > 0.0f)) t = 0.0f;
  // Points beyond an end map to that end. For a segment from the origin to (4, 0, 0), the point
  // (5, 1, 0) gives t = 1.25, cut to 1, so the result is (4, 0, 0).
  if (t > 1.0f) t = 1.0f;
  return {start.x + segment.x * t, start.y + segment.y * t, start.z + segment.z * t};
}

}  // namespace

// Returns 0 both when nobody stumbled and when the pass could not run, so a caller cannot tell the
// two apart.
int32_t TStumbleComponentE::StumblePass() {
  TStumbleComponentR* r = GetStumbleResource();
  if (!r || !entity || !entity->IsKindOf(TKZLocalEntity::kClassId)) return 0;
  auto* owner = static_cast<TKZLocalEntity*>(entity);
  THookUpContext context;
  context.entity = owner;
  TPlacedVolume placed;
  if (PlaceVolume(&r->volume, &r->hookUp, &context, &placed) < 0) return 0;
  TEObjectList found;
  if (CollectInVolume(placed, owner, nullptr, &found) < 0) return 0;
  const TComponentCharacterServices& services = GetComponentCharacterServices();
  TKZEntity* ownGroup = nullptr;
  // Stays null when the owner is no character, when members are to be affected, or without the
  // group hook; null switches off the group test in the loop.
  if (owner->IsCharacter() && !r->affectsGroupMembers && services.group) ownGroup = services.group(owner);
  if (!services.stumbleBack) return 0;
  // References to the owner here and to the item in the loop keep both alive while the stumble
  // hook runs.
  TERef held(owner);
  int32_t stumbled = 0;
  for (int32_t i = 0; i < found.GetCount(); ++i) {
    TERef item(found.GetItem(i));
    auto* character = item.As<TKZLocalEntity>();
    if (!character || !character->IsCharacter()) continue;
    if (ownGroup && services.group && services.group(character) == ownGroup) continue;
    // Without the contact mode hook nobody is left out for this reason.
    if (!r->affectEnemyContactMode && services.contactMode && services.contactMode(character) == 2) continue;
    if (!r->filter.Accepts(character)) continue;
    TEVector3 source = placed.centre;
    // In a long capsule the centre can be far from the character, so the stumble starts from the
    // nearest point of the capsule's segment instead.
    if (placed.type == TDDCRVolume::kCapsule)
      source = NearestOnSegment(placed.start, placed.segment, character->GetWorldTransform().position);
    // A negative result means the hook did not make the character stumble, so it is not counted.
    if (services.stumbleBack(character, source, r->strength) >= 0) ++stumbled;
  }
  return stumbled;
}

void RegisterStumbleClasses() {
  RegisterObjectClass<TStumbleComponentR>();
  RegisterObjectClass<TStumbleComponentE>();
}
