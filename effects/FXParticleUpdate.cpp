// Particle simulation and drawing: one pass per rendered frame over an
// effect's record tree. Everything random after emission derives from the
// record's three stored numbers and its fixed seed.
#include <climits>
#include <cmath>
#include <cstring>

#include "effects/FXManager.h"

namespace {

// Caps the work of one ghost trail per frame: the loop in Draw runs from 0 to this count, whatever
// imageMax the data holds.
constexpr int32_t kMaxGhostCopies = 1024;

// One step of a linear congruential generator. The unsigned arithmetic wraps and the mask keeps 31
// bits. It stores nothing, so the same seed gives the same pick every frame; Mix(0) is 12345.
uint32_t Mix(uint32_t state) { return (12345u - state * 1043968403u) & 0x7FFFFFFFu; }

// Float to integer, truncated toward zero and clamped to the 32-bit range.
int32_t Trunc(double value) {
  // A NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (value != value) return 0;
  if (value <= -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// x mod n with n at least 1.
int64_t Mod(uint32_t x, int64_t n) { return n < 1 ? 0 : static_cast<int64_t>(x % static_cast<uint64_t>(n)); }

// 1 - trunc((high - low) x -10000): the modulus of the random modes, at least 1.
int64_t RandomModulus(float low, float high) {
  // Counts the steps of 0.0001 in the range, both ends included. For 0.25 to 0.75 the product is
  // -5000 and the modulus 5001, so callers add 0 to 0.5 to the low end. A reversed range ends at
  // modulus 1, which always picks the low end.
  const int64_t n = 1 - static_cast<int64_t>(Trunc((static_cast<double>(high) - low) * -10000.0));
  return n < 1 ? 1 : n;
}

// Start value, speed and acceleration each get their own random share of a delta, then the sum
// follows p + vt + at²/2.
float Law(float p, float dp, float ra, float v, float dv, float rb, float a, float da, float rc, float t) {
  return (p + dp * ra) + (v + dv * rb) * t + 0.5f * (a + da * rc) * t * t;
}

TEVector3 Add(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Reports a vector without direction through `zero` and returns it unchanged. The negated test in
// it also catches a NaN length.
TEVector3 Normalised(const TEVector3& v, bool* zero) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  *zero = !(length > 0.0f);
  if (*zero) return v;
  return {v.x / length, v.y / length, v.z / length};
}

// The particle's offset from the effect at time t, by Move Mode.
TEVector3 MotionOffset(const TFXAbstractSettings& s, const TFXParticle& p, float t) {
  // Three stored numbers serve nine terms, so each axis takes them in another order. That order
  // fixes the path of a given particle, and changing it changes how existing effects look.
  const float x = Law(s.position.x, s.positionDelta.x, p.r1, s.velocity.x, s.velocityDelta.x, p.r2, s.acceleration.x,
                      s.accelerationDelta.x, p.r3, t);
  const float y = Law(s.position.y, s.positionDelta.y, p.r2, s.velocity.y, s.velocityDelta.y, p.r1, s.acceleration.y,
                      s.accelerationDelta.y, p.r2, t);
  const float z = Law(s.position.z, s.positionDelta.z, p.r3, s.velocity.z, s.velocityDelta.z, p.r3, s.acceleration.z,
                      s.accelerationDelta.z, p.r1, t);
  // Mode 0 takes x, y, z as they are. Mode 1 is cylindrical: x is the angle in radians, z the
  // radius, y the height, so x = 0 and z = 5 give (5, y, 0). Mode 2 is spherical: x is measured
  // from the Y axis, y turns around it, z is the radius. Any other mode stays at the origin.
  switch (s.moveMode) {
    case 0:
      return Add(p.origin, {x, y, z});
    case 1:
      return Add(p.origin, {z * std::cos(x), y, z * std::sin(x)});
    case 2:
      return Add(p.origin, {z * std::sin(x) * std::sin(y), z * std::cos(x), z * std::sin(x) * std::cos(y)});
    default:
      return p.origin;
  }
}

// The same law as the motion, but with the stored numbers dealt out in a different order.
TEVector3 Angles(const TFXAbstractSettings& s, const TFXParticle& p, float t) {
  return {Law(s.angle.x, s.angleDelta.x, p.r3, s.angleVelocity.x, s.angleVelocityDelta.x, p.r2, s.angleAcceleration.x,
              s.angleAccelerationDelta.x, p.r1, t),
          Law(s.angle.y, s.angleDelta.y, p.r2, s.angleVelocity.y, s.angleVelocityDelta.y, p.r1, s.angleAcceleration.y,
              s.angleAccelerationDelta.y, p.r2, t),
          Law(s.angle.z, s.angleDelta.z, p.r1, s.angleVelocity.z, s.angleVelocityDelta.z, p.r3, s.angleAcceleration.z,
              s.angleAccelerationDelta.z, p.r3, t)};
}

// The rank that thins the particles of a distant effect: 0 to 255.
int32_t Rank(float r1) {
  uint32_t bits;
  std::memcpy(&bits, &r1, sizeof(bits));
  // Takes the top eight of the 23 mantissa bits of an IEEE float: 0.5 gives 0 and 0.75 gives 128.
  // It rests on r1 alone, so a particle keeps its rank as long as r1 stays the same.
  return static_cast<int32_t>((bits >> 15) & 0xFFu);
}

float Opacity(const TFXParticleSettings& s, const TFXParticle& p, float a) {
  const float m = s.fadeMin, M = s.fadeMax, T = s.fadeTime, r = s.fadeRate, L = p.life;
  // Without a fade time the particle is fully opaque, whatever fadeMin and fadeMax say.
  if (T <= 0.0f) return 1.0f;
  if (m == M || (L >= 0.0f && a >= L)) return m;
  switch (s.fadeMode) {
    case TFXParticleSettings::kFadeRandom:
      return m + static_cast<float>(Mod(Mix(p.seed), RandomModulus(m, M))) * 0.0001f;
    case TFXParticleSettings::kFadeIn:
      // fadeRate is 1 / fadeTime, so with a range of 0 to 1 and a time of 2, age 0.5 gives 0.25.
      return a >= T ? M : m + a * (M - m) * r;
    case TFXParticleSettings::kFadeOut:
      return a < L - T ? M : m + r * (M - m) * (L - a);
    case TFXParticleSettings::kFadeInOut:
      // Each ramp takes half the fade time. With time 2 and life 10, opacity rises until age 1,
      // holds, and falls from age 9. An endless particle skips the fall and stays at the maximum.
      if (a < T * 0.5f) return m + a * (M - m) * 2.0f * r;
      if (L >= 0.0f && a > L - T * 0.5f) return m + (L - a) * (M - m) * 2.0f * r;
      return M;
    case TFXParticleSettings::kFadePulse: {
      // A triangle wave with the fade time as its period. For 0 to 1 and time 2, age 1.5 first
      // gives 1.5, which the next line mirrors to 0.5.
      const float v = m + std::fmod(a, T) * (M - m) * r * 2.0f;
      return v > M ? 2.0f * M - v : v;
    }
    case TFXParticleSettings::kFadeFlicker: {
      // The whole number of elapsed periods shifts the seed, so the value holds for one fade time
      // and then jumps.
      const uint32_t state = static_cast<uint32_t>(Trunc(a * r)) + p.seed;
      return m + static_cast<float>(Mod(Mix(state), RandomModulus(m, M))) * 0.0001f;
    }
    default:
      return 0.0f;
  }
}

int32_t ImageIndex(const TFXParticleSettings& s, const TFXParticle& p, float a) {
  const int32_t i = s.imageMin, j = s.imageMax;
  // -1 stands for no image; UpdateParticle draws such a particle only when it is a light.
  if (i < 0) return -1;
  if (i == j) return i;
  const int64_t n = static_cast<int64_t>(j) - i + 1;
  const float r = s.imageRate, L = p.life;
  // Mode 0: the fixed per-particle pick; the fallback of undefined cases.
  const int32_t fixed = static_cast<int32_t>(i + Mod(Mix(p.seed), n < 1 ? 1 : n));
  // A maximum below the minimum leaves no images to cycle through; `fixed` is then the minimum, as
  // its modulus was raised to 1.
  if (n < 1) return fixed;
  const bool timed = s.imageTime != 0.0f;
  const double span = static_cast<double>(j) - i;
  switch (s.imageMode) {
    case 0:
      return fixed;
    // Runs forward and wraps. With images 2 to 5 and a rate of 10, age 0.55 gives fmod(5.5, 4) =
    // 1.5, cut to 1, so image 3.
    case 1:
      return timed ? Trunc(i + static_cast<double>(Trunc(std::fmod(static_cast<double>(r) * a, static_cast<double>(n)))))
                   : fixed;
    case 2:
      return timed ? Trunc(j - static_cast<double>(Trunc(std::fmod(static_cast<double>(r) * a, static_cast<double>(n)))))
                   : fixed;
    // Runs forward and back. For images 2 to 5 the modulus is 7, and the steps 0 to 6 give 2, 3,
    // 4, 5, 4, 3, 2, where values above the maximum are mirrored.
    case 3: {
      if (!timed) return fixed;
      const int32_t v = Trunc(i + static_cast<double>(Trunc(std::fmod(static_cast<double>(r) * a, n + span))));
      return v > j ? Trunc(2.0 * j - v) : v;
    }
    // Needs no test of the image time: a rate of 0 leaves the plain seed, which gives the same
    // pick as `fixed`.
    case 4:
      return static_cast<int32_t>(i + Mod(Mix(static_cast<uint32_t>(Trunc(r * a)) + p.seed), n));
    case 5:
      return L != 0.0f ? Trunc(a * span / L + i) : fixed;
    case 6:
      return L != 0.0f ? Trunc(j - a * span / L) : fixed;
    case 7: {
      if (L == 0.0f) return fixed;
      const int32_t v = Trunc(2.0 * a * span / L + i);
      return v > j ? Trunc(2.0 * j - v) : v;
    }
    // The ghost, light, sprite and constant modes land here. Ghost modes use imageMax as a number
    // of copies, so it must not be read as an image index.
    default:
      return i;
  }
}

float SizeOf(int32_t mode, float low, float high, const TFXParticleSettings& s, const TFXParticle& p, float a) {
  const float T = s.sizeTime, r = s.sizeRate, L = p.life;
  // Width and height are computed from the same seed, so equal ranges for both give equal sizes
  // and the particle keeps its proportions.
  const float fixed = low + static_cast<float>(Mod(Mix(p.seed), RandomModulus(low, high))) * 0.0001f;
  switch (mode) {
    case 0:
      return fixed;
    case 1:
      return T != 0.0f ? low + std::fmod(a, T) * r * (high - low) : fixed;
    case 2:
      return T != 0.0f ? high - std::fmod(a, T) * r * (high - low) : fixed;
    case 3: {
      if (T == 0.0f) return fixed;
      const float v = low + 2.0f * std::fmod(a, T) * r * (high - low);
      return v > high ? 2.0f * high - v : v;
    }
    case 4:
      return low + static_cast<float>(Mod(Mix(static_cast<uint32_t>(Trunc(a * r)) + p.seed), RandomModulus(low, high))) *
                       0.0001f;
    case 5:
      return L != 0.0f ? low + a * (high - low) / L : fixed;
    case 6:
      return L != 0.0f ? low + high - a * (high - low) / L : fixed;
    case 7: {
      if (L == 0.0f) return fixed;
      const float v = low + 2.0f * a * (high - low) / L;
      return v > high ? 2.0f * high - v : v;
    }
    default:
      return low;
  }
}

uint32_t Colour(const TFXParticleSettings& s, const TFXParticle& p, float a) {
  const uint32_t low = s.colorMin & 0xFFFFFFu;
  if (s.colorMin == s.colorMax) return low;
  const float T = s.colorTime, r = s.colorRate, L = p.life;
  // From here on f is the blend factor, 0 for colorMin and 255 for colorMax.
  const int32_t fixed = static_cast<int32_t>(Mix(p.seed) % 256u);
  int32_t f;
  switch (s.colorMode) {
    case 0:
      f = fixed;
      break;
    case 1:
      f = T != 0.0f ? Trunc(std::fmod(a, T) * r * 255.0f) : fixed;
      break;
    case 2:
      if (T == 0.0f) return low;
      f = 255 - Trunc(std::fmod(a, T) * r * 255.0f);
      break;
    case 3:
      // Doubled range, folded at 255: three quarters through the period gives 382, which becomes
      // 128 on the way back.
      f = T != 0.0f ? Trunc(std::fmod(a, T) * r * 510.0f) : fixed;
      if (f > 255) f = 510 - f;
      break;
    case 4:
      f = static_cast<int32_t>(Mix(static_cast<uint32_t>(Trunc(r * a)) + p.seed) % 256u);
      break;
    case 5:
      f = L != 0.0f ? Trunc(a / L * 255.0f) : fixed;
      break;
    case 6:
      f = L != 0.0f ? 255 - Trunc(a / L * 255.0f) : fixed;
      break;
    case 7:
      f = L != 0.0f ? Trunc(a / L * 510.0f) : fixed;
      if (f > 255) f = 510 - f;
      break;
    default:
      return low;
  }
  // Blends each channel apart, in 64 bits so that a large factor cannot overflow. With red going
  // from 0x10 to 0x30 and f = 128, 32 * 128 / 255 adds 16 and red becomes 0x20. Deltas may be
  // negative, as the division truncates toward zero.
  const int64_t blend = f;
  const int64_t value = static_cast<int64_t>(low) + (s.colorDelta[2] * blend / 255) * 65536 +
                        (s.colorDelta[1] * blend / 255) * 256 + s.colorDelta[0] * blend / 255;
  return static_cast<uint32_t>(value) & 0xFFFFFFu;
}

// Where an offset from the effect lies in the world at age a.
TEVector3 Place(const TFXEffect& effect, const TEVector3& offset, float a) {
  // An attached effect places the offset in its own space and lets the matrix carry it to the
  // world. The vertical motion is added afterwards, so the matrix does not turn it.
  if (!effect.attached) return Add(effect.position, offset);
  TEVector3 out;
  TransformPoint(effect.matrix, Add(effect.attachedPosition, offset), &out);
  out.y += effect.verticalOffset + effect.verticalVelocity * a + 0.5f * effect.verticalAcceleration * a * a;
  return out;
}

// Target movement and clip box; false when the box clips the particle.
bool Steer(const TFXEffect& effect, const TFXParticle& p, float a, TEVector3* at) {
  // Endless particles and those not yet born are not steered, but the clip box below still applies
  // to them.
  if (p.life >= 0.0f && a >= 0.0f) {
    // Blends toward the target over the life: at speed 1 the particle arrives when it dies, at
    // speed 2 halfway through, after which it passes beyond.
    if (effect.targetMode == 1 && p.life > 0.0f) {
      const float f = effect.targetSpeed / p.life * a;
      *at = {at->x * (1.0f - f) + effect.target.x * f, at->y * (1.0f - f) + effect.target.y * f,
             at->z * (1.0f - f) + effect.target.z * f};
    } else if (effect.targetMode == 2) {
      bool zero = false;
      const TEVector3 away =
          Normalised({at->x - effect.target.x, at->y - effect.target.y, at->z - effect.target.z}, &zero);
      // A positive speed pushes away from the target and a negative one pulls toward it. A
      // particle exactly on the target has no direction and stays put.
      if (!zero) *at = Add(*at, {away.x * a * effect.targetSpeed, away.y * a * effect.targetSpeed,
                                 away.z * a * effect.targetSpeed});
    }
  }
  if (!effect.clipped) return true;
  return at->x >= effect.clipMin.x && at->x <= effect.clipMax.x && at->y >= effect.clipMin.y &&
         at->y <= effect.clipMax.y && at->z >= effect.clipMin.z && at->z <= effect.clipMax.z;
}

// Alpha goes in the top byte, clamped because the opacity may lie outside 0 to 1; 0.5 gives 127.
uint32_t Packed(float opacity, uint32_t rgb) {
  int32_t alpha = Trunc(opacity * 255.0f);
  alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
  return (static_cast<uint32_t>(alpha) << 24) | (rgb & 0xFFFFFFu);
}

// With argument 1 the particle rides on the base offset its caller passes down, so it follows its
// parent. Otherwise it moves from its own origin alone.
TEVector3 FullOffset(const TFXParticle& p, const TEVector3& base, float a) {
  const TEVector3 own = MotionOffset(*p.settings, p, a);
  return p.argument == 1 ? Add(own, base) : own;
}

// Image, colour and size are taken once at the current age, and all ghost copies share them.
void Draw(TFXParticle* p, const TEVector3& base, float opacity, TFXDrawState& state) {
  const TFXParticleSettings& s = *p->settings;
  const TFXEffect& effect = *state.effect;
  const float a = p->age;
  const int32_t image = ImageIndex(s, *p, a);
  const uint32_t rgb = Colour(s, *p, a);
  float size[2] = {SizeOf(s.sizeMode, s.sizeXMin, s.sizeXMax, s, *p, a),
                   SizeOf(s.sizeMode, s.sizeYMin, s.sizeYMax, s, *p, a)};
  // Advanced particles are neither steered to the target nor clipped.
  if (p->kind == TFXRecord::kAdvanced) {
    const TEVector3 at = Place(effect, FullOffset(*p, base, a), a);
    if (s.imageMode == TFXParticleSettings::kImageLight) {
      const float range = size[0] > 0.001f ? size[0] : 0.001f;
      // A light has no alpha, so opacity darkens its colour instead: 0xFF8000 at level 127 becomes
      // 0x7F3F00.
      int32_t level = Trunc(opacity * 255.0f);
      level = level < 0 ? 0 : (level > 255 ? 255 : level);
      uint32_t lit = 0;
      for (int32_t c = 0; c < 3; ++c)
        lit |= (((rgb >> (8 * c)) & 0xFFu) * static_cast<uint32_t>(level) / 255u) << (8 * c);
      auto* advanced = static_cast<TFXAdvancedParticle*>(p);
      state.sink->PointLight(advanced, at, range, lit);
      advanced->lightMade = 1;
    } else {
      const TEVector3 angles = Angles(s, *p, a);
      // Sprites do not rotate; positive x and y angles act as scale factors for width and height,
      // and others count as 1.
      state.sink->Sprite(at, image, size[0] * (angles.x > 0.0f ? angles.x : 1.0f),
                         size[1] * (angles.y > 0.0f ? angles.y : 1.0f), Packed(opacity, rgb));
    }
    return;
  }
  if (s.imageMode == TFXParticleSettings::kImageGhosts || s.imageMode == TFXParticleSettings::kImageGhostsFixedSize) {
    // In the ghost modes imageMax is the number of copies and imageTime their spacing. At age 1
    // with 4 copies 0.1 apart, the trail reaches back to age 0.6.
    float oldest = a - static_cast<float>(s.imageMax) * s.imageTime;
    if (oldest < 0.0f) oldest = 0.0f;
    const int32_t copies = s.imageTime > 0.0f ? (s.imageMax < kMaxGhostCopies ? s.imageMax : kMaxGhostCopies) : 0;
    for (int32_t n = 0; n <= copies; ++n) {
      const float c = a - static_cast<float>(n) * s.imageTime;
      if (c < oldest) break;
      // Once the particle's life is over its newest copies vanish, while the older ones are still
      // drawn until the trail has run out.
      if (p->life >= 0.0f && c > p->life) continue;
      // Weight falls from 1 at the current age to 0 at the oldest; the copy at 0.8 in a trail from
      // 1 to 0.6 gets 0.5. The test avoids dividing by zero when the trail has no length.
      const float w = a > oldest ? (c - oldest) / (a - oldest) : 1.0f;
      TEVector3 at = Place(effect, FullOffset(*p, base, c), c);
      if (!Steer(effect, *p, c, &at)) continue;
      float copySize[2] = {size[0], size[1]};
      // Only this mode shrinks the copies; both ghost modes fade them.
      if (s.imageMode == TFXParticleSettings::kImageGhosts) copySize[0] *= w, copySize[1] *= w;
      state.sink->Billboard(at, s.blendMode, image, copySize, Angles(s, *p, c).x, Packed(opacity * w, rgb));
    }
    return;
  }
  TEVector3 at = Place(effect, FullOffset(*p, base, a), a);
  if (!Steer(effect, *p, a, &at)) return;
  const uint32_t colour = Packed(opacity, rgb);
  const TEVector3 angles = Angles(s, *p, a);
  switch (s.particleType) {
    case TFXParticleSettings::kFlat:
      state.sink->Billboard(at, s.blendMode, image, size, angles.x, colour);
      break;
    case TFXParticleSettings::kRotated:
      state.sink->Rotated(at, s.blendMode, image, angles, effect.attached ? &effect.matrix : nullptr, size, colour);
      break;
    case TFXParticleSettings::kOriented: {
      // The heading is found from the particle's own path over a tiny step, without the parent's
      // movement or the steering. A particle at rest points along X.
      const TEVector3 now = MotionOffset(s, *p, a), later = MotionOffset(s, *p, a + 0.001f);
      bool zero = false;
      TEVector3 d = Normalised({later.x - now.x, later.y - now.y, later.z - now.z}, &zero);
      if (zero) d = {1.0f, 0.0f, 0.0f};
      TEVector3 side;
      // The side is perpendicular to the vertical and the heading. A vertical heading gives a zero
      // product, so X is used instead.
      CrossProduct3({0.0f, 1.0f, 0.0f}, d, &side);
      side = Normalised(side, &zero);
      if (zero) side = {1.0f, 0.0f, 0.0f};
      TEMatrix4x4 rotation;
      MatrixFromEuler(&rotation, angles.x, angles.y, angles.z);
      TEVector3 turnedSide, turnedD;
      TransformVector3(rotation, side, &turnedSide);
      TransformVector3(rotation, d, &turnedD);
      state.sink->Oriented(at, s.blendMode, image,
                           {turnedSide.x * size[0], turnedSide.y * size[0], turnedSide.z * size[0]},
                           {turnedD.x * size[1], turnedD.y * size[1], turnedD.z * size[1]}, colour);
      break;
    }
    default:
      break;  // simulated, not drawn
  }
}

// New children go to the head, behind the walk in UpdateParticle, so one added during the walk is
// first updated in the next frame.
void LinkFirst(TFXParticle* parent, TFXRecord* child) {
  child->previous = nullptr;
  child->next = parent->firstChild;
  if (parent->firstChild) parent->firstChild->previous = child;
  parent->firstChild = child;
}

// True when the event finished.
bool UpdateEvent(TFXEventRecord* event, TFXParticle* parent, const TEVector3& parentBase, TFXDrawState& state) {
  const TFXEventSettings& e = *event->settings;
  const float frame = state.frame;
  const bool endless = event->end < 0.0f;
  if (endless) {
    // The clock stays at 0; the firing time comes closer instead.
    event->nextFiring -= event->elapsed + frame;
    event->elapsed = 0.0f;
  } else {
    event->elapsed += frame;
  }
  // A firing due exactly at the end no longer happens: with end 2 and delay 0.5, firings at 0,
  // 0.5, 1 and 1.5 count and the one at 2 does not.
  auto ended = [event] { return event->end >= 0.0f && !(event->nextFiring < event->end); };
  if (e.eventType == TFXEventSettings::kMove) {
    if (event->nextFiring <= event->elapsed && !ended()) {
      // The effect follows the event's own motion over the frame.
      const TEVector3 now = MotionOffset(e, *parent, event->elapsed);
      // Adding only the difference lets several movements of the effect add up, and the parent's
      // origin cancels out.
      const TEVector3 before = MotionOffset(e, *parent, event->elapsed - frame);
      state.effect->position = Add(state.effect->position, {now.x - before.x, now.y - before.y, now.z - before.z});
    }
  } else if (e.eventType == TFXEventSettings::kPlay || e.eventType == TFXEventSettings::kPlayAtDeath) {
    auto* emitted = e.effect && e.effect->IsKindOf(TFXParticleSettings::kClassId)
                        ? static_cast<TFXParticleSettings*>(e.effect)
                        : nullptr;
    // Loops because one long frame may cover several firings.
    while (emitted && event->nextFiring <= event->elapsed && !ended()) {
      TEVector3 origin{0.0f, 0.0f, 0.0f};
      // In mode 1 the origin stays zero. Otherwise the child starts where the parent was at the
      // firing time, not where it is at the end of the frame.
      if (e.playMode != 1)
        origin = FullOffset(*parent, parentBase, parent->age + event->nextFiring - event->elapsed);
      // With 5 particles and a delta of 2, the remainder runs from 0 to 4 and the count from 3 to
      // 7.
      const int64_t spread = 2 * static_cast<int64_t>(e.particlesDelta) + 1;
      int64_t count = static_cast<int64_t>(e.particles) + Mod(EffectsCountRandom(), spread) - e.particlesDelta;
      // Detail thins only groups and leaves at least one particle, so a single emission survives
      // low detail.
      if (count > 1) {
        count = Trunc(static_cast<double>(count) * state.detail);
        if (count < 1) count = 1;
      }
      // No more than the effect's records can hold.
      const int64_t room = static_cast<int64_t>(state.effect->recordLimit) - state.effect->liveCount;
      if (count > room) count = room;
      // The frame is taken off because the child's first UpdateParticle adds one. Fired 0.02 ago
      // in a frame of 0.05, it starts at -0.03 and shows 0.02 then.
      const float age = event->elapsed - event->nextFiring - frame;
      for (int64_t n = 0; n < count; ++n)
        if (TFXParticle* child = state.manager->EmitParticle(state.effect, emitted, origin, age, e.playMode))
          LinkFirst(parent, child);
      // Lower detail also spaces out endless firings, at 0.5 to twice the delay; events with an
      // end keep their timing.
      const float delay = endless ? e.delay / state.detail : e.delay;
      const float before = event->nextFiring;
      event->nextFiring += delay;
      // A delay of 0 or less (or too small to move the firing time) fires
      // once a frame.
      if (!(event->nextFiring > before)) break;
    }
  }
  return event->end >= 0.0f && event->end <= event->elapsed;
}

}  // namespace

// Ages and draws the particle, then updates its children, even when it is no longer visible
// itself. True tells the caller to unlink and return the record.
bool UpdateParticle(TFXParticle* p, const TEVector3& base, TFXDrawState& state) {
  const TFXParticleSettings& s = *p->settings;
  p->age += state.frame;
  const float a = p->age, life = p->life, effective = s.EffectiveLife(life);
  const bool live = a >= 0.0f && (life < 0.0f || a < effective);
  const int32_t rank = Rank(p->r1);
  const bool light = s.imageMode == TFXParticleSettings::kImageLight;
  const bool drawn = light ? live : live && s.imageMin >= 0 && rank < state.share;
  if (drawn) {
    float opacity = Opacity(s, *p, a) * state.alpha;
    // Ranks close to the share fade out instead of popping: share 200 and rank 100 give 100 / 128
    // of the opacity. From share 383 on, no rank is dimmed.
    if (!light && state.share - rank < 128) opacity *= static_cast<float>(state.share - rank) / 128.0f;
    if (opacity > 0.0f) Draw(p, base, opacity, state);
  }
  // Child particles get this offset as their base. Events get the parent's base instead, as they
  // work out the offset at their own firing time.
  const TEVector3 own = FullOffset(*p, base, a);
  for (TFXRecord* child = p->firstChild; child;) {
    // Read before the update, since a finished child is unlinked and handed back below.
    TFXRecord* next = child->next;
    const bool done = child->kind == TFXRecord::kEvent
                          ? UpdateEvent(static_cast<TFXEventRecord*>(child), p, base, state)
                          : UpdateParticle(static_cast<TFXParticle*>(child), own, state);
    if (done) {
      // The links are read after the update, because an event that was first in the list may have
      // put new children in front of itself.
      if (child->previous)
        child->previous->next = child->next;
      else
        p->firstChild = child->next;
      if (child->next) child->next->previous = child->previous;
      state.manager->ReturnRecord(state.effect, child);
    }
    child = next;
  }
  // A dead particle stays until its last child is gone, as the children hang from its record. An
  // endless one never finishes here.
  return life >= 0.0f && a >= effective && !p->firstChild;
}
