/*
 * Runs a column of fire through its timed phases and defines the resource settings those phases
 * read. Activation starts the lead-in; from then on Update spends the elapsed microseconds on the
 * current phase, and ChangePhase does the leaving and entering: it stops the old multimedia, loads
 * timeLeft and starts the new one. During the sustain phase Hit passes damage to the target's life
 * tracker, and the phase ends at its maximum, or from its minimum on once stopEarly is set. The
 * damage values are read on entering the sustain phase, so setting them later doesn't change the
 * hits.
 */
#include "game/Objects/Props/FlamePillar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Props/Flammable.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kPillarMultimediaType = 0x460753;
TFlamePillarOE::BurningQuery g_pillarBurningQuery = nullptr;

// A float the editor sets through the rule.
template <class Rule>
void RuledFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field, Rule rule) {
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsSet()) {
    float set = 0.0f;
    // The float travels as the bits of a 32-bit word, so it is copied and not converted: 1.0 is
    // the word 0x3F800000.
    const uint32_t bits = static_cast<uint32_t>(answer.Word());
    std::memcpy(&set, &bits, sizeof set);
    rule(set);
  } else {
    uint32_t bits = 0;
    std::memcpy(&bits, field, sizeof bits);
    answer.SetWord(bits);
  }
  answer.Answered();
}

// Testing for greater than zero also catches NaN, which fails the comparison: -2.5 and NaN give 0,
// 1.5 stays.
float NotBelowZero(float seconds) { return seconds > 0.0f ? seconds : 0.0f; }

void PhaseDuration(TEPropertyAnswer& answer, float* duration) {
  RuledFloat(answer, "Duration (>= 0.0) (s)", "The duration of this state.", duration,
             [duration](float v) { *duration = NotBelowZero(v); });
}

}  // namespace

void TFlamePillarOE::SetBurningQuery(BurningQuery query) { g_pillarBurningQuery = query; }
VT_HOOK("TFlamePillarOE::SetBurningQuery", g_pillarBurningQuery != nullptr)

// --- Phase settings ----------------------------------------------------------------------

void TFlamePillarOLeadInR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The 1.0 here equals the member's initial value in the class; change the two together.
  stream->SerializeFloatDefault(duration, 1.0f, 30);
  stream->SerializeEmbedded(&multimedia, this, 31);
}

void TFlamePillarOLeadInR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  PhaseDuration(answer, &duration);
  answer.Member("Multimedia", "The multimedia that will be played during this state.", kPillarMultimediaType,
                &multimedia);
}

void TFlamePillarODecayR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(duration, 1.0f, 30);
  stream->SerializeEmbedded(&multimedia, this, 31);
}

void TFlamePillarODecayR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  PhaseDuration(answer, &duration);
  answer.Member("Multimedia", "The multimedia that will be played during this state.", kPillarMultimediaType,
                &multimedia);
}

void TFlamePillarOSustainR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(minimum, 1.0f, 30);
  stream->SerializeFloatDefault(maximum, 5.0f, 31);
  stream->SerializeEmbedded(&multimedia, this, 32);
}

// The newest setting wins: with 1 and 5 stored, a minimum of 7 makes both 7, and -1 gives 0 and 5.
// SetMaximum mirrors this, so a maximum of 0.5 would lower both to 0.5.
void TFlamePillarOSustainR::SetMinimum(float seconds) {
  minimum = seconds < 0.0f ? 0.0f : seconds;
  if (minimum > maximum) maximum = minimum;
}

void TFlamePillarOSustainR::SetMaximum(float seconds) {
  maximum = seconds < 0.0f ? 0.0f : seconds;
  if (maximum < minimum) minimum = maximum;
}

void TFlamePillarOSustainR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  RuledFloat(answer, "Min. Duration (>= 0.0) (s)", "The minimum duration of this state.", &minimum,
             [this](float v) { SetMinimum(v); });
  RuledFloat(answer, "Max. Duration (>= 0.0) (s)", "The maximum duration of this state.", &maximum,
             [this](float v) { SetMaximum(v); });
  answer.Member("Multimedia", "The multimedia that will be played during this state.", kPillarMultimediaType,
                &multimedia);
}

// --- Resource ----------------------------------------------------------------------------

void TFlamePillarOR::SerializeFields(TEStorageStream* stream) {
  TObjectR::SerializeFields(stream);
  stream->SerializeEmbedded(&leadIn, this, 70);
  stream->SerializeEmbedded(&sustain, this, 71);
  stream->SerializeEmbedded(&decay, this, 72);
}

void TFlamePillarOR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TObjectR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("State: Lead-in", "All properties for state: lead-in", kPropertyTypeObject, &leadIn);
  answer.Member("State: Sustain", "All properties for state: sustain.", kPropertyTypeObject, &sustain);
  answer.Member("State: Decay", "All properties for state: decay.", kPropertyTypeObject, &decay);
}

HRESULT TFlamePillarOR::CreateEntity(TERef& out) {
  TECreateObject<TFlamePillarOE>(out);
  return out ? S_OK : E_FAIL;
}

void TFlamePillarOR::CreatePreviewData(TERef& out) { TECreateObject<TFlamePillarORPD>(out); }

// --- Entity ------------------------------------------------------------------------------

TFlamePillarOR* TFlamePillarOE::GetPillarResource() const {
  // The class is checked before the cast. A pillar with no resource, or one of another kind, gets
  // null here, and ChangePhase then works with zero durations and no multimedia.
  return resource && resource->IsKindOf(TFlamePillarOR::kClassId) ? static_cast<TFlamePillarOR*>(resource) : nullptr;
}

void TFlamePillarOE::CreateView(TERef& out) { TECreateObject<TFlamePillarOV>(out); }
void TFlamePillarOV::CreateImage(TERef& out) { TECreateObject<TFlamePillarOI>(out); }

const TMultimediaR* TFlamePillarOE::PhaseMedia(int32_t which) const {
  TFlamePillarOR* r = GetPillarResource();
  if (!r) return nullptr;
  switch (which) {
    case kLeadIn:
      return &r->leadIn.multimedia;
    case kSustain:
      return &r->sustain.multimedia;
    case kDecay:
      return &r->decay.multimedia;
    default:
      return nullptr;
  }
}

void TFlamePillarOE::Activate(TKZWorld* world) {
  TObjectE::Activate(world);
  ScheduleNow();
  ChangePhase(kLeadIn);
}

// Takes over the target's position alone and keeps the rest of the pillar's transform. Without a
// target that is a TKZLocalEntity the pillar stays where it is.
void TFlamePillarOE::FollowTarget() {
  auto* followed = target.As<TKZEntity>();
  if (!followed || !followed->IsKindOf(TKZLocalEntity::kClassId)) return;
  TKZTransform at = GetWorldTransform();
  at.position = static_cast<TKZLocalEntity*>(followed)->GetWorldTransform().position;
  SetWorldTransform(at, true);
}

// A target without a life tracker takes no hit and adds nothing to hitsDealt. The scaling works on
// a copy, so damagePerSecond keeps its value for the next hit.
void TFlamePillarOE::Hit(float factor) {
  auto* victim = target.As<TKZEntity>();
  if (!victim || !victim->IsKindOf(TLocalEntity::kClassId)) return;
  TLifeTrackerE* tracker = static_cast<TLocalEntity*>(victim)->GetOwnLifeTracker();
  if (!tracker) return;
  TDamageValues hit;
  hit.Assign(damagePerSecond);
  hit.ScaleKeepingOne(factor);
  tracker->ApplyDamage(this, &hit, kDamageKind, true);
  ++hitsDealt;
}

void TFlamePillarOE::DealTicks(int64_t elapsed) {
  if (elapsed <= 0) return;
  tickCountdown -= elapsed;
  // One hit per update, sized for the tick's quarter second.
  Hit(4.0f);
  tickCountdown = kDamageTick;
}

// Asking for the current phase does nothing, so its timer and multimedia don't restart. Otherwise
// the old phase is left first, while the phase field still names the multimedia to stop.
void TFlamePillarOE::ChangePhase(int32_t next) {
  if (next == phase) return;
  TFlamePillarOR* r = GetPillarResource();
  switch (phase) {
    case kSustain:
      if (tickCountdown > 0) {
        const float seconds = static_cast<float>(static_cast<double>(tickCountdown) * 0.000001);
        Hit(1.0f / seconds);
      }
      tickCountdown = 0;
      [[fallthrough]];
    case kLeadIn:
    case kDecay:
      if (const TMultimediaR* media = PhaseMedia(phase)) multimedia.Stop(media, 0);
      break;
    default:
      break;
  }
  phase = next;
  switch (next) {
    case kLeadIn:
      // Both fields get the same length because Update reports phaseLength - timeLeft as progress:
      // 1 s with 250000 left is 750000 of 1000000.
      timeLeft = phaseLength = r ? FireSecondsToMicros(r->leadIn.duration) : 0;
      FollowTarget();
      break;
    case kSustain: {
      const float seconds = r ? r->sustain.maximum : 0.0f;
      timeLeft = FireSecondsToMicros(seconds);
      phaseLength = -1;
      damagePerSecond.Assign(damage);
      // Spreads the whole damage over the maximum duration: 50 over 5 s make 10 per second. A
      // maximum of 0 leaves the values unscaled and avoids dividing by zero.
      if (seconds > 0.0f) damagePerSecond.Scale(1.0f / seconds);
      tickCountdown = kDamageTick;
      break;
    }
    case kDecay:
      timeLeft = phaseLength = r ? FireSecondsToMicros(r->decay.duration) : 0;
      break;
    case kFinished: {
      // Leaving the root may drop the last reference; the update goes on.
      TERef self(this);
      if (manager) manager->GetRoot().RemoveEntity(this);
      return;
    }
    default:
      return;
  }
  if (const TMultimediaR* media = PhaseMedia(next)) multimedia.Start(media, this, 0);
}

void TFlamePillarOE::Update(int64_t time, int64_t elapsed) {
  TERef self(this);
  TObjectE::Update(time, elapsed);
  multimedia.AddTime(elapsed);
  int64_t left = elapsed > 0 ? elapsed : 0;
  TFlamePillarOR* r = GetPillarResource();
  // Each pass either stays in its phase or hands the overshoot on; at most
  // four phases follow one another.
  for (int32_t pass = 0; pass < 4 && phase >= kLeadIn && phase <= kDecay; ++pass) {
    const TMultimediaR* media = PhaseMedia(phase);
    const TEVector3& at = GetWorldTransform().position;
    if (phase == kLeadIn || phase == kDecay) {
      FollowTarget();
      timeLeft -= left;
      if (timeLeft > 0) {
        if (media) {
          multimedia.PostItemPosition(media, &multimedia, at.x, at.y, at.z);
          multimedia.DriveByTime(media);
          multimedia.DriveByProgress(media, phaseLength - timeLeft, phaseLength, 0);
        }
        break;
      }
      // What the phase overran goes to the next one: 20000 left and a step of 50000 give -30000,
      // so the next pass charges 30000 to the new phase.
      left = -timeLeft;
      ChangePhase(phase == kLeadIn ? kSustain : kFinished);
      continue;
    }
    // Sustain.
    if (auto* victim = target.As<TKZEntity>()) {
      FollowTarget();
      DealTicks(left);
      TLifeTrackerE* tracker =
          victim->IsKindOf(TLocalEntity::kClassId) ? static_cast<TLocalEntity*>(victim)->GetLifeTracker() : nullptr;
      // A target without a tracker, without life or already burning ends the phase early. The flag
      // isn't cleared again, so the pillar still stops at its minimum if the condition passes.
      if (!tracker || tracker->life <= 0.0f || (g_pillarBurningQuery && g_pillarBurningQuery(victim))) stopEarly = 1;
    }
    timeLeft -= left;
    if (timeLeft <= 0) {
      left = -timeLeft;
      ChangePhase(kDecay);
      continue;
    }
    // Time spent is the maximum less what is left: 5 s with 3800000 left makes 1200000, which is
    // past a minimum of 1 s. When minimum and maximum are equal the timer runs out first, and
    // stopEarly changes nothing.
    const int64_t spent = (r ? FireSecondsToMicros(r->sustain.maximum) : 0) - timeLeft;
    if (stopEarly && spent >= (r ? FireSecondsToMicros(r->sustain.minimum) : 0)) {
      // Nothing of this step is carried over, so the decay starts with its full duration.
      left = 0;
      ChangePhase(kDecay);
      continue;
    }
    if (media) {
      multimedia.PostItemPosition(media, &multimedia, at.x, at.y, at.z);
      multimedia.DriveByTime(media);
    }
    break;
  }
  if (phase != kFinished) ScheduleNow();
}

void RegisterFlamePillarSupportClasses() { RegisterObjectClass<TFlamePillarOLinkR>(); }

void RegisterFlamePillarClasses() {
  RegisterObjectClass<TFlamePillarOLeadInR>();
  RegisterObjectClass<TFlamePillarOSustainR>();
  RegisterObjectClass<TFlamePillarODecayR>();
  RegisterObjectClass<TFlamePillarORPD>();
  RegisterObjectClass<TFlamePillarOR>();
  RegisterObjectClass<TFlamePillarOE>();
  RegisterObjectClass<TFlamePillarOV>();
  RegisterObjectClass<TFlamePillarOI>();
}
