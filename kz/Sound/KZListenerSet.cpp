/*
 * Collects play requests during a frame and hands them to the engine at the flush, moved toward
 * the first listener. Requests and tracked sounds are heap objects that the set owns and deletes.
 * Listeners must be filled in before a view request is queued and before the flush, as both read
 * them.
 */
#include "kz/Sound/KZListenerSet.h"

#include <cmath>
#include <limits>

#include "kz/Sound/KZSoundEngine.h"

namespace {
TEVector3 PositionOf(const TSEBaseSound& sound) { return {sound.position[0], sound.position[1], sound.position[2]}; }
void SetPosition(TSEBaseSound& sound, const TEVector3& p) {
  sound.position[0] = p.x;
  sound.position[1] = p.y;
  sound.position[2] = p.z;
}
int32_t NewPlayId() {
  ISESoundEngine* engine = GetSoundEngine();
  return engine ? engine->NextPlayId() : 0;
}
}  // namespace

TSEListenerSet::~TSEListenerSet() {
  for (Pending* request : pending) delete request;
  for (Tracked* sound : tracked) delete sound;
}

int32_t TSEListenerSet::QueuePlayForOwner(const TSESamplePlayInfo& info, const void* owner, int32_t key) {
  // Without owner and key no search is made and a new request results. On a match the later info
  // is dropped.
  if (owner || key != 0)
    for (const Pending* request : pending)
      if (request->owner == owner && request->key == key) return request->info.playId;
  auto* request = new Pending;
  request->owner = owner;
  request->key = key;
  request->info.CopyFrom(info);
  request->info.playId = NewPlayId();
  pending.push_back(request);
  return request->info.playId;
}

int32_t TSEListenerSet::QueuePlayFromView(const TSESamplePlayInfo& info, const TEVector3& camera) {
  if (listeners.empty()) return 0;
  auto* request = new Pending;
  request->info.CopyFrom(info);
  request->info.playId = NewPlayId();
  const TEVector3 p = PositionOf(info);
  const TEVector3& first = listeners[0];
  // With listener 0 at x 10, the camera at x 100 and the sound at x 103, the request lands at x
  // 13.
  SetPosition(request->info, {first.x + (p.x - camera.x), first.y + (p.y - camera.y), first.z + (p.z - camera.z)});
  pending.push_back(request);
  return request->info.playId;
}

TEVector3 TSEListenerSet::NearestListener(const TEVector3& p, float* distance) const {
  size_t nearest = listeners.size();
  float best = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < listeners.size(); ++i) {
    const TEVector3& l = listeners[i];
    const float d = (p.x - l.x) * (p.x - l.x) + (p.y - l.y) * (p.y - l.y) + (p.z - l.z) * (p.z - l.z);
    // An infinite position is never less than the starting best, so such a sound comes back
    // unmoved with distance infinity.
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  if (distance) *distance = nearest < listeners.size() ? std::sqrt(best) : std::numeric_limits<float>::infinity();
  if (nearest == 0 || nearest >= listeners.size()) return p;
  const TEVector3& first = listeners[0];
  const TEVector3& own = listeners[nearest];
  // With listeners at x 0 and x 100, a sound at x 103 is moved to x 3.
  return {first.x + (p.x - own.x), first.y + (p.y - own.y), first.z + (p.z - own.z)};
}

void TSEListenerSet::UpdateSoundPosition(int32_t playId, const TEVector3& position) {
  float distance = 0.0f;
  const TEVector3 moved = NearestListener(position, &distance);
  for (Tracked* sound : tracked)
    if (sound->playId == playId) {
      // Keeps the world position, not the moved one, so later flushes can measure from it again.
      sound->position = position;
      sound->distance = distance;
    }
  if (ISESoundEngine* engine = GetSoundEngine()) engine->SetSoundPosition(playId, moved);
}

void TSEListenerSet::Untrack(int32_t playId) {
  for (size_t i = 0; i < tracked.size();) {
    if (tracked[i]->playId != playId) {
      ++i;
      continue;
    }
    delete tracked[i];
    // The next entry slides into slot i, so i stays.
    tracked.erase(tracked.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TSEListenerSet::Flush() {
  ISESoundEngine* engine = GetSoundEngine();
  // Plays go first, so a stop requested in the same frame reaches the engine after its play and
  // also removes the entry just tracked.
  for (Pending* request : pending) {
    float distance = 0.0f;
    const TEVector3 world = PositionOf(request->info);
    SetPosition(request->info, NearestListener(world, &distance));
    if (engine) engine->QueuePlaySample(request->info);
    if (request->info.loopCount == 0 && request->info.positional)
      tracked.push_back(new Tracked{world, request->info.playId, distance});
    delete request;
  }
  pending.clear();
  for (int32_t id : loopingOff) {
    if (engine) engine->StopLooping(id);
    Untrack(id);
  }
  loopingOff.clear();
  for (int32_t id : stops) {
    if (engine) engine->QueueStopSound(id);
    Untrack(id);
  }
  stops.clear();
  for (Tracked* sound : tracked) {
    float distance = 0.0f;
    const TEVector3 moved = NearestListener(sound->position, &distance);
    // From a stored 10, a distance of 10.3 is skipped and 10.5 is sent. Skipping keeps the stored
    // value, so slow drift adds up until it passes. The negated test also skips NaN, which
    // infinity minus infinity gives.
    if (!(std::fabs(distance - sound->distance) > sound->distance * 0.04f)) continue;
    sound->distance = distance;
    if (engine) engine->SetSoundPosition(sound->playId, moved);
  }
}

void TSEListenerSet::Discard() {
  for (Pending* request : pending) delete request;
  pending.clear();
  stops.clear();
  for (Tracked* sound : tracked) delete sound;
  tracked.clear();
}
