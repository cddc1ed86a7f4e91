/*
 * Blends environment sets into one final set per update and hands the result to the renderer,
 * wind, sun glare, sky, water, terrain and sound. An update advances the fades, mixes outdoor with
 * indoor, then lays nearby influences, fades and the override over that, each mix going through
 * one shared accumulator. The accumulator needs a reset, then its weighted additions, then the
 * finish that divides by the total weight. A change mark on the final set decides whether the
 * colour curves go to the renderer again. Thunder timing and the reverb mix run beside the set
 * blending.
 */
#include "kz/World/KZEnvironment.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/Math/ERandom.h"
#include "kz/Core/KZCore.h"
#include "kz/Sound/KZSoundEngine.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/Terrain/KZTerrainScene.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorld.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/REScene.h"

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNoLimit = 3.0e38f;

// Not a number gives the lower bound (the blends cast the colours and bytes).
float Clamp(float v, float lo, float hi) { return v >= lo ? (v > hi ? hi : v) : lo; }
bool InMask(int32_t mask, int32_t group) { return (mask & (1 << group)) != 0; }
bool SamePosition(const TEVector3& a, const TEVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The ranges of Terrain Value 1 to 14.
constexpr float kTerrainRange[14][2] = {
    {0.0f, 1.0f},     {0.0f, kNoLimit}, {0.0f, 1.0f},  {0.0f, kNoLimit}, {0.0f, 1.0f},
    {0.0f, kNoLimit}, {0.0f, kNoLimit}, {1.0f, 64.0f}, {0.0f, 10.0f},    {0.0f, 1.0f},
    {0.0f, 1.0f},     {0.0f, 1.0f},     {0.0f, kNoLimit}, {0.0f, kNoLimit}};

// Seconds from the low 32 bits of a microsecond count, read unsigned.
float LowSeconds(int64_t microseconds) {
  return static_cast<float>(static_cast<uint32_t>(microseconds & 0xFFFFFFFF)) * 0.000001f;
}

// Straight-line distance; the influence, fade and reverb range tests all rest on it.
float Distance(const TEVector3& a, const float* b) {
  const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Weight of a place d metres away: 1 within the start, falling to 0 at the end.
float RangeWeight(float d, float start, float end) {
  // The callers have already turned away places at or beyond the end, so the quotient below stays
  // above 0. With start 10 and end 30, a place 15 metres away weighs (30 - 15) / (30 - 10) = 0.75.
  if (d <= start) return 1.0f;
  const float w = (end - d) / (end - start);
  // An endless range (infinity over infinity) weighs fully.
  return w == w ? w : 1.0f;
}

// A colour takes up three sums in the accumulator, one for each of its low three bytes; the other
// two kinds take one.
enum ValueKind : uint8_t { kFloat, kColor, kByte };

// Every blended value of a set but the shadow direction and the colour
// correction, with its group and the range Finish clamps it to.
template <class Fn>
void VisitValues(TKZEnvironmentSet& s, Fn&& fn) {
  // The order of these calls is a contract: adding and finishing both step one index through the
  // accumulator's sums in this order. A call that depended on the set's contents would shift every
  // later value into a neighbour's sum, and a new value needs room in that array.
  for (uint32_t& c : s.skyColors) fn(kEnvGroupSkyColors, kColor, &c, -kNoLimit, kNoLimit);
  fn(kEnvGroupSkyIntensity1, kFloat, &s.skyIntensity[0], -kNoLimit, kNoLimit);
  // The first entry is only a filler, since the loop starts at 1; the values at index 0 are
  // visited further down with the first sky group.
  const int32_t skyValueGroups[5] = {-1, kEnvGroupSkyValue2, kEnvGroupSkyValue3, kEnvGroupSkyValue4,
                                     kEnvGroupSkyValue5};
  for (int32_t i = 1; i < 5; ++i) {
    fn(skyValueGroups[i], kFloat, &s.skyValueA[i], -kNoLimit, kNoLimit);
    fn(skyValueGroups[i], kFloat, &s.skyValueB[i], -kNoLimit, kNoLimit);
  }
  static constexpr float kPostRange[4][2] = {{0.0f, 1.0f}, {0.0f, kNoLimit}, {0.0f, 10.0f}, {0.0f, 10.0f}};
  for (int32_t i = 0; i < 4; ++i) fn(kEnvGroupPostEffect, kFloat, &s.postEffect[i], kPostRange[i][0], kPostRange[i][1]);
  fn(kEnvGroupWind, kFloat, &s.windSpeed, 0.0f, 5.0f);
  fn(kEnvGroupWind, kFloat, &s.windDirection[0], -5.0f, 5.0f);
  fn(kEnvGroupWind, kFloat, &s.windDirection[1], -5.0f, 5.0f);
  fn(kEnvGroupWind, kFloat, &s.windFactor, 0.0f, 5.0f);
  fn(kEnvGroupShadow, kFloat, &s.shadowStrength, -kNoLimit, kNoLimit);
  fn(kEnvGroupShadow, kFloat, &s.maxLightY, -kNoLimit, kNoLimit);
  fn(kEnvGroupShadow, kColor, &s.shadowColor, -kNoLimit, kNoLimit);
  for (float* v : {&s.nearSliceStart, &s.nearSliceEnd, &s.farSliceStart, &s.farSliceEnd, &s.shadowValue1,
                   &s.shadowValue2})
    fn(kEnvGroupShadow, kFloat, v, -kNoLimit, kNoLimit);
  fn(kEnvGroupTerrain1, kColor, &s.terrainColor1, -kNoLimit, kNoLimit);
  fn(kEnvGroupTerrain1, kFloat, &s.terrainValues[0], kTerrainRange[0][0], kTerrainRange[0][1]);
  for (int32_t i = 1; i < 14; ++i)
    fn(kEnvGroupTerrain2, kFloat, &s.terrainValues[i], kTerrainRange[i][0], kTerrainRange[i][1]);
  fn(kEnvGroupTerrain2, kColor, &s.terrainColor2, -kNoLimit, kNoLimit);
  fn(kEnvGroupSun, kColor, &s.sunAdditiveColor, -kNoLimit, kNoLimit);
  fn(kEnvGroupSun, kFloat, &s.sunSize, 0.1f, 10.0f);
  fn(kEnvGroupSun, kFloat, &s.sunHeight, -100.0f, 100.0f);
  // The bounds passed for bytes and colours are not read by Finish, which has its own limits for
  // those two kinds.
  for (uint8_t& b : s.glareAdditive) fn(kEnvGroupGlare, kByte, &b, 0.0f, 20.0f);
  fn(kEnvGroupGlare, kFloat, &s.glareSize, 0.1f, 2.0f);
  for (float* v : {&s.fogStart, &s.fogEnd, &s.fogClamp}) fn(kEnvGroupFog, kFloat, v, -kNoLimit, kNoLimit);
  fn(kEnvGroupAvatarLight, kFloat, &s.avatarLightRadius, -kNoLimit, kNoLimit);
  fn(kEnvGroupAvatarLight, kColor, &s.avatarLightColor, -kNoLimit, kNoLimit);
  fn(kEnvGroupAvatarLight, kFloat, &s.avatarLightEffectSpeed, -kNoLimit, kNoLimit);
  fn(kEnvGroupAvatarLight, kFloat, &s.avatarLightEffectValue, -kNoLimit, kNoLimit);
  fn(kEnvGroupAmbient, kColor, &s.lightAmbient, -kNoLimit, kNoLimit);
  fn(kEnvGroupLight0Color, kColor, &s.light0Color, -kNoLimit, kNoLimit);
  fn(kEnvGroupLight1Color, kColor, &s.light1Color, -kNoLimit, kNoLimit);
  fn(kEnvGroupSky1, kColor, &s.skyColor[0], -kNoLimit, kNoLimit);
  fn(kEnvGroupSky1, kFloat, &s.skyValueA[0], -kNoLimit, kNoLimit);
  fn(kEnvGroupSky1, kFloat, &s.skyValueB[0], -kNoLimit, kNoLimit);
  fn(kEnvGroupSky1, kColor, &s.skyColor[2], -kNoLimit, kNoLimit);
  fn(kEnvGroupSky1, kFloat, &s.skyIntensity[2], -kNoLimit, kNoLimit);
  for (int32_t i : {1, 3, 4}) {
    fn(kEnvGroupSky2, kColor, &s.skyColor[i], -kNoLimit, kNoLimit);
    fn(kEnvGroupSky2, kFloat, &s.skyIntensity[i], -kNoLimit, kNoLimit);
  }
  for (float& v : s.light0Direction) fn(kEnvGroupLight0Direction, kFloat, &v, -kNoLimit, kNoLimit);
  for (float& v : s.light1Direction) fn(kEnvGroupLight1Direction, kFloat, &v, -kNoLimit, kNoLimit);
  fn(kEnvGroupFogColor, kColor, &s.fogColor, -kNoLimit, kNoLimit);
}

// Channel 0 is the lowest byte: for 0x00112233, channel 0 gives 0x33 and channel 2 gives 0x11.
float ColourChannel(uint32_t colour, int32_t channel) { return static_cast<float>((colour >> (8 * channel)) & 0xFF); }

// A vector of length zero comes out as zeros instead of being divided by zero.
void NormalisedInto(const float* in, float* out) {
  const float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
  for (int32_t i = 0; i < 3; ++i) out[i] = length > 0.0f ? in[i] / length : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Fades

TKZEnvironmentFadeRequest::TKZEnvironmentFadeRequest() { position[0] = position[1] = position[2] = kInfinity; }

// An infinite coordinate marks a fade without a place, which DistanceTo treats as being right at
// the listener.
TKZEnvironmentFade::TKZEnvironmentFade() { position[0] = position[1] = position[2] = kInfinity; }

namespace {

// A fade's spans come from scene messages: each is bounded (about 2,000
// years either way) so that the sums of spans and elapsed time stay in range.
constexpr int64_t kFadeSpanLimit = int64_t{1} << 56;

int64_t BoundedSpan(int64_t span) {
  return span > kFadeSpanLimit ? kFadeSpanLimit : (span < -kFadeSpanLimit ? -kFadeSpanLimit : span);
}

TKZEnvironmentFadeRequest Bounded(const TKZEnvironmentFadeRequest& request) {
  TKZEnvironmentFadeRequest bounded = request;
  bounded.delay = BoundedSpan(request.delay);
  bounded.fadeIn = BoundedSpan(request.fadeIn);
  bounded.hold = BoundedSpan(request.hold);
  bounded.fadeOut = BoundedSpan(request.fadeOut);
  return bounded;
}

}  // namespace

// Lays the phases out on one clock that starts at 0. With a delay of 1 s, a fade-in of 2 s and a
// hold of 5 s, the fade-out starts at 8 s; if it lasts 2 s, the fade is finished at 10 s.
void TKZEnvironmentFade::Start(const TKZEnvironmentFadeRequest& given, TKZEnvironmentSet* fadeSet) {
  const TKZEnvironmentFadeRequest request = Bounded(given);
  // The request's name is a fixed-size field that may be filled to its last byte, so it is copied
  // into a buffer one byte longer and terminated there.
  char text[sizeof(request.name) + 1];
  std::memcpy(text, request.name, sizeof(request.name));
  text[sizeof(request.name)] = 0;
  name = text;
  set = fadeSet;
  delay = request.delay;
  fadeIn = request.fadeIn;
  strength = request.strength;
  std::memcpy(position, request.position, sizeof(position));
  mask = request.mask;
  elapsed = 0;
  weight = 0.0f;
  previousStrength = 0.0f;
  finished = 0;
  if (request.hold >= 0) {
    fadeOutStart = request.delay + request.fadeIn + request.hold;
    fadeOut = request.fadeOut;
  } else {
    // A negative hold means no fade-out: the start of -1 keeps UpdateWeight at full weight, and
    // the fade stays listed until something else removes or restarts it.
    fadeOutStart = -1;
    fadeOut = 0;
  }
}

// Starts the clock again on a running fade while its name, set and position stay. The strength
// reached so far is worked out from the old weight and strength, so those must be read before they
// are overwritten.
void TKZEnvironmentFade::Restart(const TKZEnvironmentFadeRequest& given) {
  const TKZEnvironmentFadeRequest request = Bounded(given);
  elapsed = 0;
  delay = request.delay;
  fadeIn = 0;
  fadeOutStart = -1;
  fadeOut = 0;
  mask = request.mask;
  finished = 0;
  // A negative fade-in freezes the fade where it stands. With weight 0.5 and strength 0.8 the
  // strength becomes 0.4 at weight 1, so their product is unchanged and the requested strength is
  // ignored.
  if (request.fadeIn < 0) {
    strength = weight * strength;
    weight = 1.0f;
  } else {
    fadeIn = request.fadeIn;
    previousStrength = weight * strength;
    strength = request.strength;
    weight = 0.0f;
  }
  // The sum uses the fade's own fadeIn, which is 0 in the frozen case, so a negative request does
  // not pull the fade-out forward.
  if (request.hold >= 0) {
    fadeOutStart = fadeIn + delay + request.hold;
    fadeOut = request.fadeOut;
  }
}

// Expects elapsed to have reached the delay, which Advance checks; otherwise t - delay would be
// negative and be read as a large unsigned number. With a delay of 1 s and a fade-in of 2 s, t = 2
// s gives a weight of 0.5.
void TKZEnvironmentFade::UpdateWeight() {
  const int64_t t = elapsed;
  if (t < delay + fadeIn) {
    const float in = LowSeconds(fadeIn);
    weight = in > 0.0f ? LowSeconds(t - delay) / in : 1.0f;
  } else if (fadeOutStart < 0 || t < fadeOutStart) {
    weight = 1.0f;
  } else if (t >= fadeOutStart + fadeOut) {
    // The end is tested before the falling part, so a fade-out of length zero finishes here and
    // does not reach the division below. The finished flag makes Advance drop the fade from the
    // list.
    weight = 0.0f;
    previousStrength = 0.0f;
    finished = 1;
  } else {
    // With the fade-out starting at 8 s and lasting 2 s, t = 9.5 s gives 1 - 1.5 / 2 = 0.25.
    weight = 1.0f - LowSeconds(t - fadeOutStart) / LowSeconds(fadeOut);
    previousStrength = 0.0f;
  }
}

float TKZEnvironmentFade::DistanceTo(const TEVector3& point) const {
  // One infinite coordinate is enough to make the fade placeless; the distance of 0 then spares it
  // the range falloff unless its set's range starts below 0.
  for (float v : position)
    if (v == kInfinity) return 0.0f;
  return Distance(point, position);
}

void TKZEnvironmentFadeList::Advance(int64_t elapsedTime) {
  // Runs from the end so that removing a fade does not move an unvisited one into a place already
  // passed.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    TKZEnvironmentFade* fade = GetFade(i);
    if (!fade) continue;
    fade->elapsed += elapsedTime;
    // During the delay the weight stays as Start or Restart left it. The fade must not be touched
    // after the removal below, which may drop its last reference.
    if (fade->elapsed >= fade->delay) fade->UpdateWeight();
    if (fade->finished) RemoveAt(i);
  }
}

// ---------------------------------------------------------------------------
// Container

int32_t TKZEnvironmentSetContainer::AddInfluencer(const TEVector3& position, bool enabled, TKZEnvironmentSet* set) {
  if (!set) return E_FAIL;
  // The first free slot is reused before the arrays grow, and the other influencers keep their
  // indices. The slot and used arrays grow together, so one index is valid in both.
  size_t index = 0;
  while (index < used_.size() && used_[index]) ++index;
  if (index == used_.size()) {
    slots_.emplace_back();
    used_.push_back(0);
  }
  slots_[index] = TKZEnvironmentInfluencer{static_cast<uint8_t>(enabled ? 1 : 0), set, position};
  used_[index] = 1;
  ++usedCount_;
  return static_cast<int32_t>(index);
}

// Frees every slot at the position, while enabling changes only the first match. Positions are
// compared exactly, so the caller must pass the same coordinates that were given when adding.
void TKZEnvironmentSetContainer::RemoveInfluencersAt(const TEVector3& position) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (used_[i] && SamePosition(slots_[i].position, position)) {
      used_[i] = 0;
      // The freed slot is overwritten with an empty influencer, so it no longer names its set
      // while waiting for reuse.
      slots_[i] = TKZEnvironmentInfluencer{};
      --usedCount_;
    }
  }
}

void TKZEnvironmentSetContainer::SetInfluencerEnabled(const TEVector3& position, bool enabled) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (used_[i] && SamePosition(slots_[i].position, position)) {
      slots_[i].enabled = enabled ? 1 : 0;
      return;
    }
  }
}

const TKZEnvironmentInfluencer* TKZEnvironmentSetContainer::GetSlot(int32_t index) const {
  // A free slot answers null just as an index out of range does, so a loop over the slot count
  // must expect gaps.
  if (index < 0 || index >= GetSlotCount() || !used_[index]) return nullptr;
  return &slots_[index];
}

void TKZEnvironmentSetContainer::AddReverbZone(TKZReverbSettings* settings, const TEVector3& position) {
  if (!settings) return;
  TKZReverbData* zone = new TKZReverbData;
  zone->settings = settings;
  zone->position = position;
  reverbZones_.Add(zone);
  // The list holds the zone from here on; this gives up the reference that came from creating it.
  zone->Release();
}

void TKZEnvironmentSetContainer::RemoveReverbZoneAt(const TEVector3& position) {
  for (int32_t i = 0; i < reverbZones_.GetCount(); ++i) {
    const TKZReverbData* zone = reverbZones_.GetZone(i);
    if (zone && SamePosition(zone->position, position)) {
      // Only the first zone at the position goes, so two zones added at one place need two
      // removals.
      reverbZones_.RemoveAt(i);
      return;
    }
  }
}

void TKZEnvironmentSetContainer::SetReverbZoneEnabled(const TEVector3& position, bool enabled) {
  for (int32_t i = 0; i < reverbZones_.GetCount(); ++i) {
    TKZReverbData* zone = reverbZones_.GetZone(i);
    if (zone && SamePosition(zone->position, position)) {
      zone->enabled = enabled ? 1 : 0;
      return;
    }
  }
}

void TKZEnvironmentSetContainer::Clear() {
  slots_.clear();
  used_.clear();
  usedCount_ = 0;
  reverbZones_.SetCount(0);
}

// ---------------------------------------------------------------------------
// Accumulator

void TKZEnvironmentAccumulator::Reset(TKZEnvironmentSet* base, bool correction) {
  colorCorrection = correction ? 1 : 0;
  total = 0.0f;
  mask = 0;
  std::memset(sums_, 0, sizeof(sums_));
  shadowDirection_ = 0;
  std::memset(shadowSums_, 0, sizeof(shadowSums_));
  std::memset(tableSums_, 0, sizeof(tableSums_));
  strengthSum_ = 0.0f;
  // With a base, the first addition fills the groups outside its mask from that set; without one
  // they start from empty sums.
  base_ = base;
}

// Outside the mask the sum grows in step with the total, which keeps the average as it was. With a
// sum of 6 at total 2 the average is 3; weight 1 adds 1 * 6 / 2 = 3, and 9 / 3 is 3 again. The
// value passed in is not read in that case.
void TKZEnvironmentAccumulator::AddValue(float& sum, float value, float weight, bool inMask, bool leaveAlone) const {
  if (inMask) {
    sum += weight * value;
  } else if (!leaveAlone) {
    if (total > 0.0f)
      sum += weight * (sum / total);
    else
      sum = (weight + 1.0f) * sum;
  }
}

// Expects total to be the weight before this addition, because AddValue divides by it for the
// groups outside the mask.
void TKZEnvironmentAccumulator::AddGroups(float w, int32_t addMask, TKZEnvironmentSet& set, bool leaveOthers) {
  int32_t index = 0;
  VisitValues(set, [&](int32_t group, ValueKind kind, void* field, float, float) {
    const bool in = InMask(addMask, group);
    if (kind == kColor) {
      // The top byte of a colour is not summed, and Finish writes it as 0.
      const uint32_t colour = *static_cast<uint32_t*>(field);
      for (int32_t c = 0; c < 3; ++c) AddValue(sums_[index++], ColourChannel(colour, c), w, in, leaveOthers);
    } else if (kind == kByte) {
      AddValue(sums_[index++], static_cast<float>(*static_cast<uint8_t*>(field)), w, in, leaveOthers);
    } else {
      AddValue(sums_[index++], *static_cast<float*>(field), w, in, leaveOthers);
    }
  });
  if (InMask(addMask, kEnvGroupShadowDirection)) {
    // Only a set that overrides the direction adds one, and a single such set is enough to make
    // the result an override.
    if (set.shadowDirectionOverride) {
      const TEVector3 d = set.GetShadowDirection();
      shadowSums_[0] += w * d.x;
      shadowSums_[1] += w * d.y;
      shadowSums_[2] += w * d.z;
      shadowDirection_ = 1;
    }
  } else {
    for (float& s : shadowSums_) AddValue(s, 0.0f, w, false, leaveOthers);
  }
  // Without colour correction the 3 * 256 * 3 = 2304 table sums are skipped, which is most of the
  // work of an addition.
  if (!colorCorrection) {
    strengthSum_ = 0.0f;
    return;
  }
  const bool in = InMask(addMask, kEnvGroupColorCorrection);
  // The tables are read just below, so they are brought up to date first; outside the mask their
  // contents do not matter.
  if (in) set.colorCorrection.RebuildTables();
  const TREColorCorrectionDescriptor& cc = set.colorCorrection;
  for (int32_t g = 0; g < 3; ++g)
    for (int32_t a = 0; a < 256; ++a)
      for (int32_t c = 0; c < 3; ++c)
        AddValue(tableSums_[g][a][c], static_cast<float>((cc.tables[g][a] >> (8 * c)) & 0xFF), w, in, leaveOthers);
  // A set whose correction is disabled counts as strength 0, so blending towards it fades the
  // correction out.
  AddValue(strengthSum_, cc.enabled ? cc.strength : 0.0f, w, in, leaveOthers);
}

void TKZEnvironmentAccumulator::Add(float weight, int32_t addMask, TKZEnvironmentSet& set) {
  bool leaveOthers = false;
  // On the first addition the base supplies the groups the mask leaves out, at the same weight, so
  // that every sum belongs to the same total. Total is set to 1 only for that call, then put back
  // to 0. With weight 0.4 and a mask without fog, a base fog start of 100 leaves a sum of 40 at
  // total 0.4, which is still 100.
  if (total == 0.0f && base_) {
    total = 1.0f;
    AddGroups(weight, ~addMask & kEnvironmentAllGroups, *base_, false);
    leaveOthers = true;
    total = 0.0f;
  }
  AddGroups(weight, addMask, set, leaveOthers);
  mask |= addMask;
  // Raised last, since the sums above need the total from before this addition.
  total += weight;
}

// Writes only the groups that some addition had in its mask; the others keep what the target set
// already holds. The index still moves past them, to stay in step with the sums. If nothing was
// added the mask is empty and no group is written.
void TKZEnvironmentAccumulator::Finish(TKZEnvironmentSet& set) {
  const float factor = total == 0.0f ? 1.0f : 1.0f / total;
  int32_t index = 0;
  VisitValues(set, [&](int32_t group, ValueKind kind, void* field, float lo, float hi) {
    const bool in = InMask(mask, group);
    if (kind == kColor) {
      uint32_t colour = 0;
      for (int32_t c = 0; c < 3; ++c) {
        // Clamping before the cast keeps the conversion to an integer defined, also for a value
        // that is not a number. The fraction is cut off, not rounded.
        const float v = Clamp(sums_[index++] * factor, 0.0f, 255.0f);
        colour |= static_cast<uint32_t>(v) << (8 * c);
      }
      if (in) *static_cast<uint32_t*>(field) = colour;
    } else if (kind == kByte) {
      const float v = Clamp(sums_[index++] * factor, 0.0f, 255.0f);
      uint32_t b = static_cast<uint32_t>(v);
      // Glare bytes stop at 20: an average of 23.7 is cut to 23 and then lowered to 20.
      if (b > 20) b = 20;
      if (in) *static_cast<uint8_t*>(field) = static_cast<uint8_t>(b);
    } else {
      const float v = Clamp(sums_[index++] * factor, lo, hi);
      if (in) *static_cast<float*>(field) = v;
    }
  });
  if (InMask(mask, kEnvGroupShadowDirection)) {
    set.shadowDirectionOverride = shadowDirection_;
    // Without any overriding set the flag is cleared and the old direction stays in place, unused
    // by the flag.
    if (shadowDirection_)
      for (int32_t i = 0; i < 3; ++i) set.shadowDirection[i] = shadowSums_[i] * factor;
  }
  if (InMask(mask, kEnvGroupColorCorrection)) {
    TREColorCorrectionDescriptor& cc = set.colorCorrection;
    if (colorCorrection) {
      for (int32_t g = 0; g < 3; ++g)
        for (int32_t a = 0; a < 256; ++a) {
          uint32_t entry = 0;
          for (int32_t c = 0; c < 3; ++c)
            entry |= static_cast<uint32_t>(Clamp(tableSums_[g][a][c] * factor, 0.0f, 255.0f)) << (8 * c);
          cc.tables[g][a] = entry;
        }
    }
    const float strength = colorCorrection ? strengthSum_ * factor : 0.0f;
    // Only a different strength raises the mark here; entries that changed at equal strength do
    // not, which is why BlendAll marks the working set itself.
    if (strength != cc.strength) cc.changed = 1;
    cc.strength = strength;
    cc.enabled = strength > 0.0f ? 1 : 0;
    // The tables count as valid as they stand, whether just blended or left over while the
    // correction is off.
    cc.tablesValid = 1;
  }
}

// ---------------------------------------------------------------------------
// Manager

TKZEnvironmentManager::TKZEnvironmentManager() {
  outdoor = &defaultsSet;
  indoor = &defaultsSet;
  // A weight in range is not negative, so -1 differs from any weight collected and the first
  // comparison reports a change.
  for (int32_t i = 0; i < kMaxInfluences; ++i) influenceWeights[i] = previousInfluenceWeights[i] = -1.0f;
}

HRESULT TKZEnvironmentManager::BindEnvironment(TKZEnvironmentSetContainer* boundContainer, TKZWaterScene* water,
                                               TKZSunGlare* glare, uint32_t listener) {
  // Checked before any field is written, so a refused call leaves the earlier binding in place.
  // The container may be null; the reverb zones pointer leads into it and has to change along with
  // it.
  if (!water) return -3;
  container = boundContainer;
  reverbZones = boundContainer ? &boundContainer->GetReverbZones() : nullptr;
  waterScene = water;
  sunGlare = glare;
  soundListener = listener;
  return 0;
}

// Keeps a copy, so later edits to the given set have no effect here. Null only clears the flag;
// whether the copy or the defaults are used is chosen in ResetForMap.
void TKZEnvironmentManager::SetOutdoorSet(TKZEnvironmentSet* set) {
  outdoorPresent = set ? 1 : 0;
  if (set) outdoorCopy.CopyFrom(*set);
}

void TKZEnvironmentManager::SetIndoorSet(TKZEnvironmentSet* set) {
  indoorPresent = set ? 1 : 0;
  if (set) indoorCopy.CopyFrom(*set);
}

HRESULT TKZEnvironmentManager::ResetForMap(TKZCore* core) {
  // The fades and the override are cleared before the world is checked, so they are gone even when
  // the call answers -1.
  fades.SetCount(0);
  fades.SetCapacity(0);
  overrideBlend = 0.0f;
  overrideMask = kEnvironmentAllGroups;
  TKZWorld* world = core ? core->GetWorld() : nullptr;
  if (!world || !world->IsActive()) return -1;
  workingSet.SetDefaults();
  outdoor = outdoorPresent ? &outdoorCopy : &defaultsSet;
  indoor = indoorPresent ? &indoorCopy : &defaultsSet;
  // Comes after the two pointers are chosen, because it marks the sets they point to. The -1
  // values below then force the next blend to see every weight as different.
  MarkChanged();
  for (float& w : previousInfluenceWeights) w = -1.0f;
  previousRestWeight = previousInfluenceCount = previousOverrideBlend = -1.0f;
  return 0;
}

void TKZEnvironmentManager::SetOverrideSet(TKZEnvironmentSet* set) {
  // Null is ignored and does not clear the override; a blend of 0 does that on the normal path.
  if (!set) return;
  overrideSet.CopyBySerialization(*set);
  MarkChanged();
}

void TKZEnvironmentManager::SetOverrideBlend(float value) {
  // A value that is not a number becomes 0. The clamp also makes 1 exactly reachable, which
  // UpdateEnvironment tests for with an equality.
  value = Clamp(value, 0.0f, 1.0f);
  if (value != overrideBlend) MarkChanged();
  overrideBlend = value;
}

void TKZEnvironmentManager::MarkChanged() {
  finalSet.MarkChanged();
  overrideSet.MarkChanged();
  if (outdoor) outdoor->MarkChanged();
  if (indoor) indoor->MarkChanged();
}

void TKZEnvironmentManager::UpdateThunderStrength() {
  // Full strength until the remaining time falls to the duration, then a straight fall: 1 s left
  // of a 4 s duration gives 0.25. A duration of 0 with time left is caught here and does not reach
  // the division.
  if (thunderRemaining > thunderDuration)
    thunderStrength = 1.0f;
  else if (thunderRemaining > 0)
    thunderStrength = LowSeconds(thunderRemaining) / LowSeconds(thunderDuration);
  else
    thunderStrength = 0.0f;
}

TKZEnvironmentFade* TKZEnvironmentManager::FindFade(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < fades.GetCount(); ++i) {
    TKZEnvironmentFade* fade = fades.GetFade(i);
    // Names are compared without regard to case, and the first match in list order wins.
    if (fade && strcasecmp(fade->name.CStr(), name) == 0) return fade;
  }
  return nullptr;
}

TKZEnvironmentFade* TKZEnvironmentManager::AddFade(const TKZEnvironmentFadeRequest& request, TKZEnvironmentSet* set) {
  TKZEnvironmentFade* fade = new TKZEnvironmentFade;
  fade->Start(request, set);
  fades.Add(fade);
  fade->Release();
  // The list is what keeps the fade alive now, and Advance removes it once finished. A caller that
  // keeps the pointer should go through the functions below, which look it up in the list before
  // using it.
  return fade;
}

HRESULT TKZEnvironmentManager::RestartFadeIfListed(TKZEnvironmentFade* fade, const TKZEnvironmentFadeRequest& request) {
  if (!fade || fades.IndexOf(fade) < 0) return -1;
  fade->Restart(request);
  return 0;
}

HRESULT TKZEnvironmentManager::SetFadePosition(TKZEnvironmentFade* fade, const TEVector3& position) {
  if (!fade || fades.IndexOf(fade) < 0) return -1;
  fade->position[0] = position.x, fade->position[1] = position.y, fade->position[2] = position.z;
  return 0;
}

void TKZEnvironmentManager::BlendIndoorOutdoor() {
  TKZEnvironmentSet& out = outdoor ? *outdoor : defaultsSet;
  TKZEnvironmentSet& in = indoor ? *indoor : defaultsSet;
  // Above 0 is purely outdoor and below -1 purely indoor. Between them the weights add up to 1: a
  // balance of -0.25 takes 0.75 of the outdoor set and 0.25 of the indoor one.
  if (balance > 0.0f) {
    inOutSet.CopyFrom(out);
  } else if (balance < -1.0f) {
    inOutSet.CopyFrom(in);
  } else {
    accumulator_.Reset(nullptr, out.colorCorrection.enabled || in.colorCorrection.enabled);
    accumulator_.Add(balance + 1.0f, kEnvironmentAllGroups, out);
    accumulator_.Add(-balance, kEnvironmentAllGroups, in);
    accumulator_.Finish(inOutSet);
  }
}

int32_t TKZEnvironmentManager::CollectInfluences() {
  int32_t count = 0;
  if (!container) return 0;
  // Slots are taken in index order until the arrays are full, so with too many in range the later
  // slots drop out, not the farthest.
  for (int32_t i = 0; i < container->GetSlotCount() && count < kMaxInfluences; ++i) {
    const TKZEnvironmentInfluencer* slot = container->GetSlot(i);
    if (!slot || !slot->enabled || !slot->set) continue;
    const float position[3] = {slot->position.x, slot->position.y, slot->position.z};
    const float d = Distance(listenerPosition, position);
    if (!(d < slot->set->rangeEnd)) continue;
    influenceSets[count] = slot->set;
    // The old weight is saved before it is replaced, for BlendAll to compare. Both arrays are
    // indexed by place in this collection, not by slot.
    previousInfluenceWeights[count] = influenceWeights[count];
    influenceWeights[count] = RangeWeight(d, slot->set->rangeStart, slot->set->rangeEnd);
    ++count;
  }
  return count;
}

// Relies on CollectInfluences having just filled the first n entries and on the indoor and outdoor
// mix being ready. Each stage feeds the next, from the working set to the final set.
void TKZEnvironmentManager::BlendAll(int32_t n) {
  bool changed = static_cast<float>(n) != previousInfluenceCount;
  previousInfluenceCount = static_cast<float>(n);
  // Influence stage.
  if (n == 0) {
    workingSet.CopyFrom(inOutSet);
  } else {
    bool correction = inOutSet.colorCorrection.enabled != 0;
    for (int32_t i = 0; i < n; ++i) correction = correction || influenceSets[i]->colorCorrection.enabled;
    accumulator_.Reset(nullptr, correction);
    for (int32_t i = 0; i < n; ++i) {
      accumulator_.Add(std::min(influenceWeights[i], 1.0f), kEnvironmentAllGroups, *influenceSets[i]);
      if (influenceWeights[i] != previousInfluenceWeights[i]) changed = true;
    }
    // Influences that do not reach a total of 1 are topped up with the indoor and outdoor mix: 0.3
    // and 0.5 leave 0.2 for it. Weights of 0.8 and 0.7 leave nothing, and Finish divides by 1.5.
    if (accumulator_.total < 1.0f) {
      const float rest = 1.0f - accumulator_.total;
      if (rest != previousRestWeight) changed = true;
      previousRestWeight = rest;
      accumulator_.Add(rest, kEnvironmentAllGroups, inOutSet);
    }
    accumulator_.Finish(workingSet);
    if (correction) workingSet.MarkChanged();
  }
  // Fade stage.
  const int32_t fadeCount = fades.GetCount();
  // The fade stage runs once more after the last fade has gone, so that the final set is marked
  // changed and the renderer gets the curves without the fade.
  if (fadeCount == 0 && previousFadeCount <= 0) {
    finalSet.CopyFrom(workingSet);
  } else {
    bool correction = workingSet.colorCorrection.enabled != 0;
    for (int32_t i = 0; i < fadeCount; ++i)
      if (TKZEnvironmentFade* fade = fades.GetFade(i); fade && fade->set)
        correction = correction || fade->set->colorCorrection.enabled;
    accumulator_.Reset(&workingSet, correction);
    for (int32_t i = 0; i < fadeCount; ++i) {
      TKZEnvironmentFade* fade = fades.GetFade(i);
      if (!fade || !fade->set) continue;
      float e = fade->EffectiveStrength();
      const float d = fade->DistanceTo(listenerPosition);
      const TKZEnvironmentSet& set = *fade->set;
      if (!(e > 0.0f) || !(d < set.rangeEnd) || fade->mask == 0) continue;
      // A fade with a place weakens between the start and end of its set's range: with 10 and 30,
      // a distance of 15 leaves 0.75 of its strength.
      if (d > set.rangeStart) e *= (set.rangeEnd - d) / (set.rangeEnd - set.rangeStart);
      accumulator_.Add(std::min(e, 1.0f), fade->mask, *fade->set);
    }
    // The rest goes to the groups that some fade touched. The untouched groups already hold the
    // working set's values and only grow with the total.
    if (accumulator_.total < 1.0f) accumulator_.Add(1.0f - accumulator_.total, accumulator_.mask, workingSet);
    // Copied first because Finish writes just the touched groups; the rest must already be in the
    // final set.
    finalSet.CopyFrom(workingSet);
    accumulator_.Finish(finalSet);
    changed = true;
  }
  previousFadeCount = fadeCount;
  // Override stage.
  if (overrideBlend > 0.0f) {
    previousOverrideBlend = overrideBlend;
    accumulator_.Reset(nullptr, overrideSet.colorCorrection.enabled != 0);
    accumulator_.Add(overrideBlend, kEnvironmentAllGroups, overrideSet);
    // The final set can be both source and target, since Finish writes it only after its values
    // are in the sums.
    accumulator_.Add(1.0f - overrideBlend, kEnvironmentAllGroups, finalSet);
    accumulator_.Finish(finalSet);
  }
  if (changed) finalSet.MarkChanged();
}

int32_t TKZEnvironmentManager::CollectReverbZones() {
  int32_t count = 0;
  if (!reverbZones) return 0;
  for (int32_t i = 0; i < reverbZones->GetCount() && count < kMaxReverbZones; ++i) {
    TKZReverbData* zone = reverbZones->GetZone(i);
    if (!zone || !zone->enabled || !zone->settings) continue;
    const float position[3] = {zone->position.x, zone->position.y, zone->position.z};
    const float d = Distance(listenerPosition, position);
    if (!(d < zone->settings->rangeEnd)) continue;
    reverbSettings[count] = zone->settings;
    reverbWeights[count] = RangeWeight(d, zone->settings->rangeStart, zone->settings->rangeEnd);
    ++count;
  }
  return count;
}

void TKZEnvironmentManager::BlendReverb(int32_t n) {
  // With no zone in range the reverb is zero, not the default; the default only fills up the rest
  // when the zones together weigh less than 1.
  if (n == 0) {
    currentReverb.time = currentReverb.delay = currentReverb.damping = 0.0f;
    return;
  }
  float total = 0.0f, time = 0.0f, delay = 0.0f, damping = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float w = reverbWeights[i] < 1.0f ? reverbWeights[i] : 1.0f;
    time += w * reverbSettings[i]->time;
    delay += w * reverbSettings[i]->delay;
    damping += w * reverbSettings[i]->damping;
    total += w;
  }
  // A single zone at weight 0.4 is mixed with 0.6 of the default, so the reverb changes gradually
  // as the listener crosses the range.
  if (total < 1.0f) {
    const float rest = 1.0f - total;
    time += rest * defaultReverb.time;
    delay += rest * defaultReverb.delay;
    damping += rest * defaultReverb.damping;
    total = 1.0f;
  }
  currentReverb.SetFromSums(total, time, delay, damping);
}

HRESULT TKZEnvironmentManager::UpdateEnvironment(TKZScene* scene, const TKZSceneFrameTime& frame) {
  // Without a scene nothing moves on, not even the fades, and the call still answers 0.
  if (!scene) return 0;
  fades.Advance(frame.elapsed);
  if (overrideMask == kEnvironmentAllGroups) {
    // A full override replaces the whole result, so the other stages are skipped; the fades have
    // already advanced and are in step when the override ends.
    if (overrideBlend == 1.0f) {
      finalSet.CopyFrom(overrideSet);
    } else {
      BlendIndoorOutdoor();
      BlendAll(CollectInfluences());
    }
  } else {
    // With a partial mask the final set is not rebuilt from the indoor, outdoor, influence and
    // fade stages; the override is blended onto what it already holds.
    const bool correction = InMask(overrideMask, kEnvGroupColorCorrection);
    if (overrideChanged) {
      MarkChanged();
      overrideChanged = 0;
    }
    // For this one mask an unmarked final set is left alone until something marks it again.
    if (!(overrideMask == 0x800 && !finalSet.IsChanged())) {
      accumulator_.Reset(nullptr, correction);
      accumulator_.Add(1.0f, kEnvironmentAllGroups, finalSet);
      // The extra weight is chosen so that the override's share equals the blend: at 0.75 the rest
      // is 0.25, the weight is 3, and 3 / (1 + 3) is 0.75. The floor of 0.001 keeps the division
      // finite at a blend of 1, where the weight is about 999.
      const float rest = std::max(1.0f - overrideBlend, 0.001f);
      accumulator_.Add(1.0f / rest - 1.0f, overrideMask, overrideSet);
      accumulator_.Finish(finalSet);
      finalSet.MarkChanged();
    }
  }
  TKZCore* core = scene->GetCore();
  if (!core || core->GetCoreMode() == 0) {
    // The time left may drop below 0 for a frame; the strength is 0 then, and the next update sets
    // it back to 0.
    thunderRemaining = thunderRemaining > 0 ? thunderRemaining - frame.elapsed : 0;
    UpdateThunderStrength();
    if (thunderStrength > 0.0f && frame.currentTime >= nextThunderTime && skydome) {
      skydome->SpawnLightning(thunderStrength, scene->cameraPosition, scene);
      const float total = skydome->thunderRangeTotal;
      // Weaker thunder waits longer between flashes. At strength 1 the wait is 0.1 to 1 s; at
      // strength 0.5 with a range total of 0 the upper end is about 1.63 s.
      const float upper = (1.0f - thunderStrength) * (6.2831853f - total) * 0.2f + 1.0f;
      nextThunderTime = frame.currentTime + static_cast<int64_t>(RandomRangeFloat(0.1f, upper) * 1000000.0f);
    }
  }
  BlendReverb(CollectReverbZones());
  return 0;
}

HRESULT TKZEnvironmentManager::ApplyEnvironment(TKZScene* scene, TRERenderer* renderer) {
  TKZEnvironmentSet& f = finalSet;
  if (renderer) {
    TRERenderSettings& s = renderer->settings;
    s.clearColour = f.fogColor;
    s.fogColour = f.fogColor;
    s.fogStart = f.fogStart;
    // The renderer takes a length, not an end: a fog from 50 to 300 with a factor of 1 gives 250.
    s.fogRange = (f.fogEnd - f.fogStart) * fogDistanceFactor;
    s.fogThird = f.fogClamp;
    s.fogMode = 0;
    s.colourA = f.lightAmbient;
    // Limited again here because a full override is copied into the final set without passing
    // through Finish.
    renderer->postEffectParameters[0] = Clamp(f.postEffect[0], 0.0f, 1.0f);
    renderer->postEffectParameters[1] = std::max(f.postEffect[1], 0.0f);
    renderer->postEffectParameters[2] = Clamp(f.postEffect[2], 0.0f, 10.0f);
    renderer->postEffectParameters[3] = Clamp(f.postEffect[3], 0.0f, 10.0f);
    TREShadowSettings& shadow = renderer->shadowMaps.settings;
    shadow.strength = f.shadowStrength;
    shadow.colour = f.shadowColor;
    shadow.postProcess[0] = f.shadowValue1;
    shadow.postProcess[1] = f.shadowValue2;
    const TEVector3 light = f.GetShadowDirection();
    shadow.lightDirection[0] = light.x, shadow.lightDirection[1] = light.y, shadow.lightDirection[2] = light.z;
    renderer->shadowMaps.DeriveShadowParameters();
    shadow.nearSliceNear = f.nearSliceStart;
    shadow.nearSliceFar = f.nearSliceEnd;
    shadow.farSliceNear = f.farSliceStart;
    shadow.farSliceFar = f.farSliceEnd;
    renderer->shadowMaps.DeriveShadowParameters();
    NormalisedInto(f.light0Direction, s.directionA);
    s.colourB = f.light0Color;
    NormalisedInto(f.light1Direction, s.directionB);
    s.colourC = f.light1Color;
  }
  TREPublishedWind& wind = PublishedWind();
  wind.speed = f.windSpeed;
  wind.directionX = f.windDirection[0];
  wind.directionZ = f.windDirection[1];
  if (sunGlare) {
    // The channels are read from the third byte down, so index 0 gets bits 16 to 23. Dividing by
    // 256 keeps each below 1: 255 gives about 0.996.
    for (int32_t c = 0; c < 3; ++c) sunGlare->sunColour[c] = ColourChannel(f.sunAdditiveColor, 2 - c) / 256.0f;
    sunGlare->colourOn = (f.sunAdditiveColor & 0x00FFFFFF) != 0 ? 1 : 0;
    sunGlare->sunSize = Clamp(f.sunSize, 0.1f, 10.0f);
    sunGlare->glareSize = Clamp(f.glareSize, 0.1f, 2.0f);
    sunGlare->SetGlareTint(f.glareAdditive[0], f.glareAdditive[1], f.glareAdditive[2]);
    TEVector3 d = sunGlare->direction;
    // The glare keeps its compass heading and only its height is replaced. The flat part is
    // brought to length 1 first, so a sun height of 10 adds an equal upward part and gives 45
    // degrees. A zero flat part stays zero.
    d.y = 0.0f;
    float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length > 0.0f) d = {d.x / length, 0.0f, d.z / length};
    d.y = f.sunHeight * 0.1f;
    length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
    sunGlare->direction = d;
    sunGlare->SetSunDirection(f.light0Direction[0], f.light0Direction[2]);
  }
  if (skydome) {
    uint8_t bands[sizeof(f.skyColors)];
    std::memcpy(bands, f.skyColors, sizeof(bands));
    skydome->SetBandColours(bands);
  }
  if (waterScene) {
    for (int32_t i = 0; i < 5; ++i) {
      waterScene->skyIntensity[i] = f.skyIntensity[i];
      for (int32_t c = 0; c < 3; ++c) waterScene->skyColor[i][c] = ColourChannel(f.skyColor[i], 2 - c) / 256.0f;
      waterScene->skyValueA[i] = f.skyValueA[i];
      waterScene->skyValueB[i] = f.skyValueB[i];
    }
    waterScene->windDirection[0] = f.windDirection[0];
    waterScene->windDirection[1] = f.windDirection[1];
  }
  // The scene may be null here; only the terrain is then left out.
  if (TKZTerrainScene* terrain = scene ? scene->GetTerrainScene() : nullptr) {
    TKZTerrainLighting l;
    for (int32_t c = 0; c < 3; ++c) l.color1[c] = ColourChannel(f.terrainColor1, 2 - c) / 256.0f;
    for (int32_t i = 0; i < 14; ++i) l.values[i] = Clamp(f.terrainValues[i], kTerrainRange[i][0], kTerrainRange[i][1]);
    l.color2 = f.terrainColor2;
    terrain->SetLighting(l);
  }
  // A listener of 0 means none was bound, and the global reverb is left as it is.
  if (soundListener != 0)
    if (ISESoundEngine* engine = GetSoundEngine())
      engine->SetGlobalReverb(currentReverb.time, currentReverb.delay, currentReverb.damping);
  if (renderer) {
    // The mark is cleared only once a renderer has received the curves, so a change made while
    // there is no renderer is kept for a later call.
    if (f.IsChanged()) {
      TREColorCorrectionDescriptor& cc = f.colorCorrection;
      cc.RebuildTables();
      renderer->SetColorCurves(cc.tables[0], cc.tables[1], cc.tables[2], cc.enabled ? cc.strength : 0.0f);
      f.ClearChanged();
    }
    // Unlike the curves above, these values are copied on every call with a renderer, marked or
    // not.
    std::memcpy(renderer->curveUpdate, f.curveValues, sizeof(f.curveValues));
  }
  return 0;
}

void RegisterEnvironmentClasses() {
  RegisterEnvironmentSetClasses();
  RegisterReverbClasses();
  RegisterObjectClass<TKZEnvironmentFade>();
  RegisterObjectClass<TKZEnvironmentFadeList>();
  RegisterObjectClass<TKZEnvironmentSetContainer>();
  RegisterObjectClass<TKZEnvironmentManager>();
}
