/*
 * Turns shake requests into one summed camera displacement. A request fills slots with random sine
 * waves, each update advances the slot clocks and stores a fresh offset for every running shake,
 * and the query adds up whatever offsets the slots hold at that moment.
 */
#include "game/Camera/CameraShake.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "game/Settings/Records/CameraProfiles.h"

namespace {

// Only the low 32 bits count, so the seconds start again from 0 after about 4295.
float ClockSeconds(uint64_t clock) { return static_cast<float>(static_cast<uint32_t>(clock)) * 0.000001f; }

}  // namespace

void TCameraShakeManager::AddShake(const TCameraShakeRequest& request) {
  const int32_t count = request.iterations < kSlotCount ? request.iterations : kSlotCount;
  for (int32_t i = 0; i < count; ++i) {
    Slot& slot = slots_[i];
    slot.startTime = ClockSeconds(slot.clock);
    // Drawn in this order: frequency, amplitude, then the three wobbles.
    slot.frequency = request.minFrequency + RandomUnit() * (request.maxFrequency - request.minFrequency);
    slot.amplitude = request.minAmplitude + RandomUnit() * (request.maxAmplitude - request.minAmplitude);
    const float r1 = RandomUnit();
    const float r2 = RandomUnit();
    const float r3 = RandomUnit();
    TEVector3 d = {r1 - 0.5f + request.direction.x, r2 - 0.5f + request.direction.y, r3 - 0.5f + request.direction.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero vector gets scale 0 and the shake moves nothing. Otherwise the direction has length
    // 2, so an amplitude of 0.5 swings one unit each way.
    const float scale = length > 0.0f ? 2.0f / length : 0.0f;
    slot.direction = {d.x * scale, d.y * scale, d.z * scale};
    slot.relaxation = request.relaxation;
    slot.remaining = request.duration;
    slot.offset = {0.0f, 0.0f, 0.0f};
    slot.active = 1;
  }
}

void TCameraShakeManager::Update(uint32_t elapsed) {
  if (elapsed > kLongestStep) elapsed = 0;
  const float e = static_cast<float>(elapsed) * 0.000001f;
  for (Slot& slot : slots_) {
    slot.clock += elapsed;
    if (!slot.active) continue;
    const float now = ClockSeconds(slot.clock);
    if (now == slot.startTime) continue;
    if (slot.remaining != 0.0f) {
      slot.remaining -= e;
      if (slot.remaining < 0.0f) slot.remaining = 0.0f;
    }
    // The step that uses up the hold also decays in full: with 0.01 s left, a 0.016 s step and
    // relaxation 2, the amplitude drops by 0.032.
    if (slot.remaining == 0.0f) slot.amplitude -= e * slot.relaxation;
    if (slot.amplitude > 0.0f) {
      const float wave = std::sin((now - slot.startTime) * slot.frequency) * slot.amplitude;
      slot.offset = {wave * slot.direction.x, wave * slot.direction.y, wave * slot.direction.z};
    } else {
      // The last offset stays in the slot, but GetOffset skips inactive slots.
      slot.active = 0;
    }
  }
}

void TCameraShakeManager::GetOffset(TEVector3* out) const {
  TEVector3 sum = {0.0f, 0.0f, 0.0f};
  for (const Slot& slot : slots_) {
    if (!slot.active) continue;
    sum.x += slot.offset.x;
    sum.y += slot.offset.y;
    sum.z += slot.offset.z;
  }
  *out = sum;
}

void TCameraShakeManager::FadeAll() {
  for (Slot& slot : slots_) slot.remaining = 0.0f;
}
