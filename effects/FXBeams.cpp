/*
 * Animates lightning as chains of jittered segments and sword trails as ribbons of ageing samples,
 * then passes both to a sink as batches of records. The managers drive everything: Update changes
 * beams and samples, Render only reads them, and a beam is drawn only after an Update has rebuilt
 * it. An effect and its lightning or trail point at each other, so Detach clears both directions.
 * A detached lightning loses its beams at once, while a detached trail stays in its manager's list
 * until its samples have run out. The random draws of all beams come from one shared state.
 */
#include "effects/FXBeams.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "effects/FXManager.h"
#include "render/Effects/RELightning.h"
#include "render/Frame/RERenderer.h"

namespace {

TEVector3 BeamAdd(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 BeamSub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 BeamScale(const TEVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float BeamDot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TEVector3 BeamCross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float BeamLength(const TEVector3& a) { return std::sqrt(BeamDot(a, a)); }
// Unit length; a zero vector stays zero.
TEVector3 BeamUnit(const TEVector3& a) {
  const float l = BeamLength(a);
  return l > 0.0f ? BeamScale(a, 1.0f / l) : a;
}
bool BeamIsZero(const TEVector3& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
// v turned about the unit axis by the angle.
TEVector3 BeamTurn(const TEVector3& v, const TEVector3& axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Rodrigues' rotation formula: the part of v along the axis is kept and the rest turns, which
  // holds only for an axis of unit length. A quarter turn of (1, 0, 0) about (0, 1, 0) gives (0,
  // 0, -1).
  return BeamAdd(BeamAdd(BeamScale(v, c), BeamScale(BeamCross(axis, v), s)), BeamScale(axis, BeamDot(axis, v) * (1.0f - c)));
}
void BeamCopy(float out[3], const TEVector3& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// The lightning's colour: white for 0; the alpha, or 128 for 0, times the
// intensity, at most 255.
uint32_t LightningColour(const TFXLightningSegmentSettings& s, float intensity) {
  // Colour and alpha fall back separately. 0x40ff0000 at intensity 0.5 has alpha 64, scaled to 32,
  // and gives 0x20ff0000; a word of 0 at intensity 1 gives 0x80ffffff.
  const uint32_t rgb = (s.color & 0xffffffu) == 0 ? 0xffffffu : (s.color & 0xffffffu);
  const uint32_t a = (s.color >> 24) == 0 ? 128u : (s.color >> 24);
  const float scaled = static_cast<float>(a) * intensity;
  // The negated test also sends NaN to 0. Limiting before the cast matters because converting a
  // float outside the integer's range is undefined.
  const uint32_t alpha = !(scaled > 0.0f) ? 0u : (scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled));
  return (alpha << 24) | rgb;
}

// Shifts [a, b] by whole steps so that a lands in [low, low + step).
void ShiftInto(float* a, float* b, float low, float step) {
  // Both values move by the same amount, so their distance is kept and b may end past the range.
  // With low 0 and step 2, the pair -2.5 and -1.5 has k = -2 and becomes 1.5 and 2.5.
  const float k = std::floor((*a - low) / step);
  // An infinite or NaN quotient leaves both values as they were.
  if (!std::isfinite(k)) return;
  *a -= k * step;
  *b -= k * step;
}

// The lightning's own generator (main thread): presentation never draws
// from a thread's generator, which the simulation may share.
uint32_t g_lightningRandom = 0x4c49u;

// A uniform value in [low, high].
float LightningRange(float low, float high) {
  const float unit = RandomUnitFromState(&g_lightningRandom);
  return low + unit * (high - low);
}

}  // namespace

// Beams share this state, so the values one beam gets depend also on the draws made by those
// updated before it.
void SeedLightningRandom(uint32_t state) { g_lightningRandom = state; }

// --- Drawing into the renderer ---------------------------------------------------------

void TFXRendererBeamSink::BeginLightningBatch(const TEVector3& emitter) {
  if (renderer_) renderer_->lightning.buffer.BeginEffectBatch(emitter);
}
void TFXRendererBeamSink::AddLightningSegment(const TRELightningSegment& segment) {
  if (renderer_) renderer_->lightning.buffer.AddLightningSegment(segment);
}
void TFXRendererBeamSink::EndLightningBatch() {
  if (renderer_) renderer_->lightning.buffer.EndLightningBatch();
}
// False without a renderer too, so TFXSwordTrail::Render returns before it opens a batch.
bool TFXRendererBeamSink::TrailsEnabled() const { return renderer_ && renderer_->swordTrails.enabled; }
void TFXRendererBeamSink::BeginTrailBatch(const TEVector3& emitter) {
  if (renderer_) renderer_->swordTrails.buffer.BeginEffectBatch(emitter);
}
void TFXRendererBeamSink::AddTrailSample(const TEVector3& farPoint, const float* farColour, const float* nearColour,
                                         const float* texture, const TEVector3& nearPoint) {
  if (renderer_)
    renderer_->swordTrails.buffer.AddSwordTrailSample(farPoint, farColour, nearColour, texture[0], texture[1],
                                                      texture[2], texture[3], nearPoint);
}
void TFXRendererBeamSink::EndTrailBatch() {
  if (renderer_) renderer_->swordTrails.buffer.EndSwordTrailBatch();
}

// --- Lightning beams -------------------------------------------------------------------

void TFXLightningBeam::Update(const TFXLightningEnds& ends) {
  const TFXLightningSettings& s = *settings;
  const float dt = ends.seconds;
  // An idle of 0 or more means waiting, a negative one means the beam is running. A new beam
  // starts with both idle and remaining at -1, so its first Update only sets the idle time, and
  // the earliest rebuild comes one Update later.
  if (idle >= 0.0f) {
    idle -= dt;
    if (idle < 0.0f) {
      Rebuild(ends);
      total = remaining = LightningRange(s.minLife, s.maxLife);
    }
    return;
  }
  remaining -= dt;
  if (remaining < 0.0f) {
    idle = s.minIdleTime < s.maxIdleTime ? LightningRange(s.minIdleTime, s.maxIdleTime) : 0.0f;
    return;
  }
  const int32_t n = segmentList.GetCount();
  if (n == 0) return;
  // Fades linearly over the life: 0.1 s left of 0.4 s gives 0.25. The test keeps a life of 0 from
  // dividing by zero.
  const float intensity = total > 0.0f ? remaining / total : 0.0f;
  // The loop never changes the first segment's sides, so these two directions stay the fixed
  // measure of what counts as sideways for the whole chain.
  const TEVector3 n1 = segmentList.At(0)->side1, n2 = segmentList.At(0)->side2;
  for (int32_t i = 0; i < n; ++i) {
    TFXLightningBeamSegment& segment = *segmentList.At(i);
    segment.startIntensity = segment.endIntensity = intensity;
    // The last segment's end is left out, so the beam stays attached to its end point while the
    // inner joints drift.
    if (i + 1 < n) {
      const TEVector3 d = BeamSub(segment.end, segment.start);
      const TEVector3 out = BeamAdd(BeamScale(n1, BeamDot(d, n1)), BeamScale(n2, BeamDot(d, n2)));
      // Moves the joint further along the sideways part of its own segment. A sideways part of 2
      // with widening 0.5 and a step of 0.1 s moves it by 0.1.
      segment.end = BeamAdd(segment.end, BeamScale(out, s.widening * dt));
    }
    if (i > 0) {
      // The previous end has already moved in this pass, so taking it over closes the gap. This
      // comes after the widening above, which still measures from the old start.
      segment.start = segmentList.At(i - 1)->end;
      const TEVector3 dir = BeamUnit(BeamSub(segment.end, segment.start));
      // The order matters: side2 comes from the old side1, then side1 from the new side2. The
      // result is the old side1 without its part along the new direction, so the strip turns as
      // little as possible.
      segment.side2 = BeamUnit(BeamCross(segment.side1, dir));
      segment.side1 = BeamUnit(BeamCross(dir, segment.side2));
      segment.direction = dir;
    }
    segment.corner1 = BeamAdd(segment.start, segment.side1);
    segment.corner2 = BeamAdd(segment.start, segment.side2);
  }
}

void TFXLightningBeam::Rebuild(const TFXLightningEnds& ends) {
  const TFXLightningSettings& s = *settings;
  const int32_t n = segmentList.GetCount();
  const TEVector3 S = ends.start, E = ends.end;
  const TEVector3 L = BeamSub(E, S);
  const float lengthL = BeamLength(L);
  // Ends that coincide would divide by zero below, and the negated test rejects NaN as well.
  // Returning before the count rises lets Render tell that no shape was built.
  if (n == 0 || !(lengthL > 0.0f)) return;
  ++rebuilds;
  const TEVector3 u = BeamScale(L, 1.0f / lengthL);
  TEVector3 D = ends.direction;
  if (BeamIsZero(D)) D = u;
  const TEVector3 initial = BeamUnit(D);
  const float step = lengthL / static_cast<float>(n);
  for (int32_t i = 0; i < n; ++i) {
    TFXLightningBeamSegment& segment = *segmentList.At(i);
    if (i == 0) {
      segment.start = S;
      // Takes whichever of the y and z axes the direction leans on less, so the cross product does
      // not vanish. For (0, -1, 0) that is the z axis, giving (-1, 0, 0).
      const TEVector3 axis = std::fabs(D.y) < std::fabs(D.z) ? TEVector3{0.0f, 1.0f, 0.0f} : TEVector3{0.0f, 0.0f, 1.0f};
      TEVector3 first = BeamUnit(BeamCross(initial, axis));
      if (BeamIsZero(first)) first = BeamUnit(BeamCross(initial, {1.0f, 0.0f, 0.0f}));
      const TEVector3 second = BeamUnit(BeamCross(initial, first));
      // A full turn in radians. Later segments copy these sides and are offset along side2, so
      // this one draw chooses the plane of the whole zigzag.
      const float angle = LightningRange(0.0f, 6.2831855f);
      segment.side1 = BeamUnit(BeamTurn(first, initial, angle));
      segment.side2 = BeamUnit(BeamTurn(second, initial, angle));
    } else {
      const TFXLightningBeamSegment& previous = *segmentList.At(i - 1);
      segment.start = previous.end;
      segment.side1 = previous.side1;
      segment.side2 = previous.side2;
    }
    // How far the chain has strayed from the start point along side2, with a sign that tells the
    // direction.
    const float lateral = BeamDot(BeamSub(segment.start, S), segment.side2);
    float memory = s.directionMemory;
    float offset;
    const TFXLightningSegmentSettings& shape = s.startSettings;
    // Past the limit, the offset points back against the stray and the memory of the last segment
    // is dropped. With a limit of 1, sizes 0.5 to 1.5 and a draw of 0.5, a stray of 1.2 gives an
    // offset of -1.
    if (std::fabs(lateral) >= shape.minForceBigOffset) {
      const float size = shape.minBigOffset + LightningRange(0.0f, 1.0f) * (shape.maxBigOffset - shape.minBigOffset);
      offset = lateral > 0.0f ? -size : size;
      memory = 0.0f;
    } else {
      const float sign = LightningRange(-1.0f, 1.0f) < 0.0f ? -1.0f : 1.0f;
      offset = sign * (shape.minSegmentOffset +
                       LightningRange(0.0f, 1.0f) * (shape.maxSegmentOffset - shape.minSegmentOffset));
    }
    TEVector3 direction = initial;
    if (i > 0) {
      const TFXLightningBeamSegment& previous = *segmentList.At(i - 1);
      TEVector3 p = BeamSub(previous.end, previous.start);
      const float along = BeamDot(p, u);
      // Scaled to advance exactly 1 along the line from start to end, so a steep previous segment
      // does not slow the chain. A segment at right angles to that line has no such scale and is
      // replaced by the line's direction.
      p = along != 0.0f ? BeamScale(p, 1.0f / along) : u;
      // A memory of 0 follows the given direction, a memory of 1 carries on along the previous
      // segment.
      direction = BeamAdd(BeamScale(D, 1.0f - memory), BeamScale(p, memory));
    }
    // The sum is not brought back to unit length, so the sideways shift is offset times length:
    // 0.5 over a length of 2 moves the end by 1.
    direction = BeamAdd(direction, BeamScale(segment.side2, offset));
    segment.direction = direction;
    // With a step of 2 and a randomness of 0.2 the length lies between 1.6 and 2.4. The lengths
    // need not add up to the whole distance; the correction below absorbs the difference.
    const float length =
        step * LightningRange(1.0f - s.segmentSizeRandomness, 1.0f + s.segmentSizeRandomness);
    segment.end = BeamAdd(segment.start, BeamScale(direction, length));
  }
  // The closing error spread along the chain: it ends exactly at E.
  const TEVector3 err = BeamSub(segmentList.At(n - 1)->end, E);
  for (int32_t i = 0; i < n; ++i) {
    TFXLightningBeamSegment& segment = *segmentList.At(i);
    // A segment's end moves by the same share as the next one's start, so joints stay closed. With
    // 4 segments the first joint moves by a quarter of the error, the second by half.
    segment.start = BeamSub(segment.start, BeamScale(err, static_cast<float>(i) / static_cast<float>(n)));
    // The last end is assigned directly, so rounding cannot leave it beside the target.
    segment.end = i + 1 == n ? E : BeamSub(segment.end, BeamScale(err, static_cast<float>(i + 1) / static_cast<float>(n)));
  }
  // The texture row across the strip.
  const int32_t m = s.textureIndex;
  float v0, v1;
  // Indices 0 to 3 are rows an eighth high in the first half of the texture, 4 and 5 are rows a
  // quarter high in the second half. Index 2 covers 0.25 to 0.375, index 5 covers 0.75 to 1.
  if (m > 3) {
    v0 = 0.5f + static_cast<float>(m - 4) * 0.25f;
    v1 = v0 + 0.25f;
  } else {
    v0 = static_cast<float>(m) * 0.125f;
    v1 = v0 + 0.125f;
  }
  // Along the strip: the repeating first two thirds of the texture, the tip
  // in the last third.
  const float T = s.textureTiling;
  const float fn = static_cast<float>(n);
  // Chosen so that the chain's end falls on a whole number, which lets the tip finish exactly at
  // the texture's edge. For 8 segments and a tiling of 0.25 it is floor(1.75) - 2 = -1, and the
  // end lies at 1.
  const float t = std::floor((fn - 1.0f) * T) - fn * T;
  for (int32_t i = 0; i < n; ++i) {
    TFXLightningBeamSegment& segment = *segmentList.At(i);
    float a = t + static_cast<float>(i) * T, b = t + static_cast<float>(i + 1) * T;
    // Segments with at least one full tile after them repeat within [0, 2), the rest go into [2,
    // 3). For 8 segments at 0.25, segments 0 to 3 repeat and 4 to 7 form the tip, the last running
    // from 2.75 to 3.
    if (static_cast<float>(n - i - 1) * T >= 1.0f)
      ShiftInto(&a, &b, 0.0f, 2.0f);
    else
      ShiftInto(&a, &b, 2.0f, 1.0f);
    segment.across[0] = v0;
    segment.across[1] = v1;
    // Three tiles cover the texture once, in reverse: 0 maps to 1 and 3 maps to 0.
    segment.along[0] = 1.0f - a / 3.0f;
    segment.along[1] = 1.0f - b / 3.0f;
  }
}

TRELightningSegment MakeLightningSegment(const TFXLightningBeamSegmentList& segments, int32_t index,
                                         const TFXLightningSettings& settings) {
  const int32_t n = segments.GetCount();
  const TFXLightningBeamSegment& own = *segments.At(index);
  // At either end of the chain a segment stands in for its missing neighbour, so the joint there
  // uses its own sides.
  const TFXLightningBeamSegment& before = *segments.At(index > 0 ? index - 1 : index);
  const TFXLightningBeamSegment& after = *segments.At(index + 1 < n ? index + 1 : index);
  const float w = settings.beamWidth;
  TRELightningSegment out{};
  BeamCopy(out.start, own.start);
  BeamCopy(out.end, own.end);
  // Both segments at a joint add the same pair of sides, so their offsets agree and the strips
  // meet without a gap.
  BeamCopy(out.firstOffsetStart, BeamScale(BeamUnit(BeamAdd(before.side1, own.side1)), w));
  BeamCopy(out.firstOffsetEnd, BeamScale(BeamUnit(BeamAdd(own.side1, after.side1)), w));
  BeamCopy(out.secondOffsetStart, BeamScale(BeamUnit(BeamAdd(before.side2, own.side2)), w));
  BeamCopy(out.secondOffsetEnd, BeamScale(BeamUnit(BeamAdd(own.side2, after.side2)), w));
  out.u0 = own.across[0];
  out.u1 = own.across[1];
  out.vStart = own.along[0];
  out.vEnd = own.along[1];
  out.startColour = LightningColour(settings.startSettings, own.startIntensity);
  out.endColour = LightningColour(settings.startSettings, own.endIntensity);
  return out;
}

// --- Lightning ---------------------------------------------------------------------------

TFXLightning::~TFXLightning() { beams.SetCount(0); }

void TFXLightning::Bind(TFXEffect* owner, TFXLightningSettings* chosen) {
  settings = chosen;
  settingsHold = chosen;
  effect = owner;
  if (owner) owner->lightning = this;
  // Drops the beams of an earlier Bind, so binding again replaces them instead of adding to them.
  beams.SetCount(0);
  if (!chosen) return;
  // Limited to 0 to 64 beams, whatever the settings ask for.
  const int32_t count = chosen->beams > 0 ? (chosen->beams < 64 ? chosen->beams : 64) : 0;
  const int32_t n = chosen->DrawnSegments();
  for (int32_t b = 0; b < count; ++b) {
    TERef made;
    made.Adopt(new TFXLightningBeam);
    auto* beam = made.As<TFXLightningBeam>();
    beam->settings = chosen;
    for (int32_t i = 0; i < n; ++i) {
      TERef segment;
      segment.Adopt(new TFXLightningBeamSegment);
      beam->segmentList.Add(segment.Get());
    }
    beams.Add(beam);
  }
}

void TFXLightning::Detach() {
  // Clears the effect's pointer only if it still leads here, so a lightning bound to the effect
  // later keeps its link. It must run before the reference is dropped, as the owner is found
  // through it.
  if (auto* owner = effect.As<TFXEffect>(); owner && owner->lightning == this) owner->lightning = nullptr;
  effect = nullptr;
  beams.SetCount(0);
}

TFXLightningEnds TFXLightning::Ends(float seconds) const {
  TFXLightningEnds ends;
  ends.seconds = seconds;
  // Until a start is set, the defaults of TFXLightningEnds stand: from 10 above the origin
  // straight down to it.
  if (EndsSet()) {
    ends.start = start;
    ends.direction = direction;
    ends.end = end;
  }
  return ends;
}

TFXLightning* TFXLightningManager::Create(TFXEffect* effect, TFXLightningSettings* settings) {
  TERef made;
  made.Adopt(new TFXLightning);
  auto* lightning = made.As<TFXLightning>();
  lightning->Bind(effect, settings);
  lightnings.Add(lightning);
  // The list keeps the object alive; the caller's pointer is good only until Remove or Clear.
  return lightning;
}

void TFXLightningManager::Remove(TFXLightning* lightning) {
  for (int32_t i = lightnings.GetCount() - 1; i >= 0; --i) {
    if (lightnings.At(i) != lightning) continue;
    // Detached while the list still holds it, since removing it may release the last reference. A
    // pointer not in the list changes nothing.
    lightning->Detach();
    lightnings.RemoveAt(i);
    return;
  }
}

void TFXLightningManager::Clear() {
  for (int32_t i = 0; i < lightnings.GetCount(); ++i)
    if (TFXLightning* lightning = lightnings.At(i)) lightning->Detach();
  lightnings.SetCount(0);
}

void TFXLightningManager::Update(float seconds) {
  lastSeconds = seconds;
  for (int32_t i = 0; i < lightnings.GetCount(); ++i) {
    TFXLightning* lightning = lightnings.At(i);
    if (!lightning) continue;
    // Read once per lightning, so its beams all run between the same ends this frame.
    const TFXLightningEnds ends = lightning->Ends(seconds);
    for (int32_t b = 0; b < lightning->beams.GetCount(); ++b) lightning->beams.At(b)->Update(ends);
  }
}

void TFXLightningManager::Render(IFXBeamSink* sink) {
  if (!sink || lightnings.GetCount() == 0) return;
  TFXLightning* first = lightnings.At(0);
  sink->BeginLightningBatch(first ? first->Ends(0.0f).start : TEVector3{0.0f, 10.0f, 0.0f});
  for (int32_t i = 0; i < lightnings.GetCount(); ++i) {
    const TFXLightning* lightning = lightnings.At(i);
    if (!lightning || !lightning->settings) continue;
    for (int32_t b = 0; b < lightning->beams.GetCount(); ++b) {
      const TFXLightningBeam* beam = lightning->beams.At(b);
      // A beam can be in its visible time without a shape, because Update draws a life even when
      // Rebuild found the ends equal. Its segments would then still hold their default positions.
      if (!beam->IsVisible() || beam->rebuilds == 0) continue;
      for (int32_t s = 0; s < beam->segmentList.GetCount(); ++s)
        sink->AddLightningSegment(MakeLightningSegment(beam->segmentList, s, *lightning->settings));
    }
  }
  sink->EndLightningBatch();
}

// --- Sword trails ------------------------------------------------------------------------

TFXSwordTrail::~TFXSwordTrail() { samples.SetCount(0); }

void TFXSwordTrail::AddSample(const TEVector3& farPoint, const TEVector3& nearPoint, float lifetime) {
  if (dying || !(lifetime > 0.0f)) return;
  TERef made;
  made.Adopt(new TFXSwordTrailSegment);
  auto* sample = made.As<TFXSwordTrailSegment>();
  sample->farPoint = farPoint;
  sample->nearPoint = nearPoint;
  // A sample keeps the trail's opacity at its birth, and Update multiplies it by the current one.
  sample->creationOpacity = sample->opacity = opacity;
  sample->lifetime = lifetime;
  samples.Add(sample);
}

void TFXSwordTrail::Update(float seconds) {
  if (seconds == 0.0f) return;
  // Falls linearly and stops at 0: from 1, a step of 0.1 s leaves 0.5.
  if (dying) opacity = opacity - kDyingFadePerSecond * seconds > 0.0f ? opacity - kDyingFadePerSecond * seconds : 0.0f;
  for (int32_t i = samples.GetCount() - 1; i >= 0; --i) {
    TFXSwordTrailSegment& sample = *samples.At(i);
    if (sample.alive) {
      sample.age += seconds;
      if (sample.age >= sample.lifetime) sample.alive = 0;
      sample.opacity = opacity * sample.creationOpacity;
      // Living samples lead on to the next older one; the first expired one, whether from this
      // frame or an earlier one, ends the walk.
      if (sample.alive) continue;
    }
    // The first expired sample stays as the oldest; the older ones go.
    if (samples.GetCount() >= 2) {
      // Counts down so that each removal leaves the lower indices valid. If sample 2 of 5 is the
      // first expired, 1 and 0 go and three remain. A trail whose samples have all expired is cut
      // to one here and emptied by the next Update.
      for (int32_t j = i - 1; j >= 0; --j) samples.RemoveAt(j);
    } else {
      samples.SetCount(0);
    }
    return;
  }
}

void TFXSwordTrail::Render(IFXBeamSink* sink) const {
  const int32_t n = samples.GetCount();
  // Requiring two samples also keeps the division by n - 1 below from dividing by zero.
  if (!sink || n < 2 || !settings || !sink->TrailsEnabled()) return;
  sink->BeginTrailBatch(samples.At(0)->nearPoint);
  auto channels = [](uint32_t word, float out[4]) {
    // The word holds alpha in the top byte, then red, green and blue. 0x80ff0000 becomes 1, 0, 0
    // and an alpha of about 0.5.
    out[0] = static_cast<float>((word >> 16) & 0xff) / 255.0f;
    out[1] = static_cast<float>((word >> 8) & 0xff) / 255.0f;
    out[2] = static_cast<float>(word & 0xff) / 255.0f;
    out[3] = static_cast<float>(word >> 24) / 255.0f;
  };
  float startTop[4], startBottom[4], endTop[4], endBottom[4];
  channels(settings->startSettings.top, startTop);
  channels(settings->startSettings.bottom, startBottom);
  channels(settings->endSettings.top, endTop);
  channels(settings->endSettings.bottom, endBottom);
  for (int32_t i = 0; i < n; ++i) {
    const TFXSwordTrailSegment& sample = *samples.At(i);
    // Runs from 1 at the oldest sample to 0 at the newest, so the end colours lie at the tail and
    // the start colours at the blade. Three samples give 1, 0.5 and 0.
    const float f = 1.0f - static_cast<float>(i) / static_cast<float>(n - 1);
    float farColour[4], nearColour[4];
    for (int32_t c = 0; c < 4; ++c) {
      farColour[c] = endTop[c] * f + startTop[c] * (1.0f - f);
      nearColour[c] = endBottom[c] * f + startBottom[c] * (1.0f - f);
    }
    // Only alpha carries the fade; the colour channels stay as blended.
    farColour[3] *= sample.opacity;
    nearColour[3] *= sample.opacity;
    sink->AddTrailSample(sample.farPoint, farColour, nearColour, sample.texture, sample.nearPoint);
  }
  sink->EndTrailBatch();
}

void TFXSwordTrail::Detach() {
  if (auto* owner = effect.As<TFXEffect>(); owner && owner->trail == this) owner->trail = nullptr;
  effect = nullptr;
  // From here AddSample refuses new points and Update fades the trail. The samples stay, so the
  // ribbon remains visible while it fades.
  dying = 1;
}

TFXSwordTrail* TFXSwordTrailManager::Create(TFXEffect* effect, TFXSwordTrailSettings* settings, TFXManager* owner) {
  TERef made;
  made.Adopt(new TFXSwordTrail);
  auto* trail = made.As<TFXSwordTrail>();
  trail->settings = settings;
  // Keeps the settings alive for a trail that outlasts its effect, since Render still reads their
  // colours.
  trail->settingsHold = settings;
  trail->manager = owner;
  trail->effect = effect;
  if (effect) effect->trail = trail;
  trails.Add(trail);
  return trail;
}

void TFXSwordTrailManager::Clear() {
  for (int32_t i = 0; i < trails.GetCount(); ++i)
    if (TFXSwordTrail* trail = trails.At(i)) trail->Detach();
  // Empties the list at once, so trails cleared this way vanish from the manager without fading.
  trails.SetCount(0);
}

void TFXSwordTrailManager::Update(float seconds) {
  for (int32_t i = 0; i < trails.GetCount(); ++i) trails.At(i)->Update(seconds);
  // Runs backwards so that a removal does not shift trails still to be checked. A trail that is
  // not dying stays even without samples, as its effect may add more.
  for (int32_t i = trails.GetCount() - 1; i >= 0; --i)
    if (trails.At(i)->dying && trails.At(i)->samples.GetCount() == 0) trails.RemoveAt(i);
}

void TFXSwordTrailManager::Render(IFXBeamSink* sink) const {
  // Each trail opens and closes its own batch, unlike the lightnings, which share one.
  for (int32_t i = 0; i < trails.GetCount(); ++i) trails.At(i)->Render(sink);
}

void RegisterBeamClasses() {
  RegisterObjectClass<TFXLightningSegmentSettings>();
  RegisterObjectClass<TFXSwordTrailSegmentSettings>();
  RegisterObjectClass<TFXLightningBeamSegment>();
  RegisterObjectClass<TFXLightningBeamSegmentList>();
  RegisterObjectClass<TFXLightningBeam>();
  RegisterObjectClass<TFXLightningBeamList>();
  RegisterObjectClass<TFXLightning>();
  RegisterObjectClass<TFXLightningList>();
  RegisterObjectClass<TFXLightningManager>();
  RegisterObjectClass<TFXSwordTrailSegment>();
  RegisterObjectClass<TFXSwordTrailSegmentList>();
  RegisterObjectClass<TFXSwordTrail>();
  RegisterObjectClass<TFXSwordTrailList>();
  RegisterObjectClass<TFXSwordTrailManager>();
}
