/*
 * Moves a number back towards a balance point like a damped spring, and loads, saves and edits the
 * constants of that spring. CopySettings hands the constants of a settings object to a value
 * object, which steps from its own copy. A later edit of the settings therefore reaches the value
 * only when CopySettings runs again. Velocity, position and peaks stay in the value object and
 * carry over from one Update to the next.
 */
#include "game/Components/SelfRightingValue.h"

#include <algorithm>
#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

void TSelfRightingValueSettings::SerializeFields(TEStorageStream* stream) {
  stream->SerializeFloatDefault(negativeMultiplier, 1.0f, 20);
  stream->SerializeFloatDefault(positiveMultiplier, 1.0f, 21);
  stream->SerializeFloatDefault(drain, 0.1f, 22);
  stream->SerializeFloatDefault(velocityCap, 100000.0f, 23);
  stream->SerializeFloatDefault(differenceCap, 100000.0f, 24);
  stream->SerializeByteDefault(dumpPeaks, 0, 25);
}

namespace {

// Within low .. high without the ordering std::clamp needs: stored caps
// may be negative.
float Within(float v, float low, float high) { return std::max(low, std::min(high, v)); }

// The negated comparison also turns NaN into 0, since NaN fails every comparison; a plain `*value
// < 0.0f` would let it through.
void AtLeastZero(TEPropertyAnswer& answer, float* value) {
  if (answer.IsSet() && !(*value >= 0.0f)) *value = 0.0f;
}

}  // namespace

void TSelfRightingValueSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Velocity Drain", "The proportion of the velocity that is lost every second", &drain);
  answer.Float("Velocity Cap", "Maximum velocity that value can change at", &velocityCap);
  AtLeastZero(answer, &velocityCap);
  answer.Float("Difference Cap", "Maximum distance the value can move from its balance point", &differenceCap);
  AtLeastZero(answer, &differenceCap);
  answer.Bool("Dump Peak Data", "Should we dump data on peaks in velocity and difference to the log?", &dumpPeaks);
  if (answer.IsSet() && dumpPeaks) dumpPeaks = 1;
  if (splitCorrection) {
    answer.Float("Positive Correction Multiplier",
                 "Multiplier that affects how much acceleration is applied to bring the value back into balance "
                 "when the value is too high",
                 &positiveMultiplier);
    AtLeastZero(answer, &positiveMultiplier);
    answer.Float("Negative Correction Multiplier",
                 "Multiplier that affects how much acceleration is applied to bring the value back into balance "
                 "when the value is too low",
                 &negativeMultiplier);
    AtLeastZero(answer, &negativeMultiplier);
    return;
  }
  // The single property shows the positive multiplier. If the two stored multipliers differ, they
  // stay different until a set overwrites both.
  float both = positiveMultiplier;
  answer.Float("Correction Multiplier",
               "Multiplier that affects how much acceleration is applied to bring the value back into balance",
               &both);
  if (answer.IsSet()) {
    if (!(both >= 0.0f)) both = 0.0f;
    positiveMultiplier = negativeMultiplier = both;
  }
}

void TSelfRightingValue::CopySettings(const TSelfRightingValueSettings& settings) {
  positiveMultiplier = settings.positiveMultiplier;
  negativeMultiplier = settings.negativeMultiplier;
  drain = settings.drain;
  velocityCap = settings.velocityCap;
  differenceCap = settings.differenceCap;
  dump = settings.dumpPeaks;
}

bool TSelfRightingValue::IsAtRest() const {
  // Both tests are needed: a swinging value passes the balance at speed, and stands still for a
  // moment at its furthest point.
  return std::fabs(velocity) < kRest && std::fabs(value - balance) < kRest;
}

void TSelfRightingValue::Update(float seconds) {
  if (IsAtRest()) return;
  const float d = value - balance;
  const float m = d > 0.0f ? positiveMultiplier : negativeMultiplier;
  // The velocity is changed first and the move then uses the new one, which keeps the spring
  // steadier than moving with the old. With value 1, balance 0, velocity 0, multiplier 1, drain
  // 0.1 and a step of 0.1 s, v becomes -0.1, the drain makes it -0.099, and the value moves to
  // 0.9901.
  float v = velocity - d * m * seconds;
  v -= seconds * v * drain;
  velocity = Within(v, -velocityCap, velocityCap);
  // Only the position is limited here; the velocity keeps its size at the limit until the spring
  // turns it round.
  value = Within(value + seconds * velocity, balance - differenceCap, balance + differenceCap);
  if (dump) {
    peakVelocity = std::max(peakVelocity, std::fabs(velocity));
    peakDifference = std::max(peakDifference, std::fabs(d));
  }
}

void RegisterSelfRightingValueClasses() {
  RegisterObjectClass<TSelfRightingValueSettings>();
  RegisterObjectClass<TSelfRightingValue>();
}
