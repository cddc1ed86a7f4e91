// Animation actions: the animation resource (a type mask, a weapon filter,
// a frequency and a main-loop flag over the custom resource, so that
// characters pick fitting idles by query) and the running action that plays
// one animation for a set time or its own length and yields at once to any
// next action; the spawn animation starts at full weight.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"

// The animation resource the registry makes under the animation resource's
// id: its stored fields, properties and query test.
class TCAnimationActionR : public TCAnimationAR {
 public:
  TCAnimationActionR();
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(TCAnimationActionR)); }
  // The custom action's fields, 30 "Type", 31 "Frequency", 32 "Weapons",
  // 38 "Use As Main Loop" (absent: 0 and false).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Class; with "Weapons" set, the weapon kind; the query's conditions as
  // the animation type mask: -1 any, else a bit shared with "Type".
  bool MatchesQuery(const TCActionQuery& query) const override;

  bool useAsMainLoop = false;  // "Use As Main Loop"
};

// Made directly by the operations that start it; the base of several
// special actions.
class TCAnimationAE : public TCCustomAE {
  TE_CLASS_INFO(TCAnimationAE, TCCustomAE, 0x46444c)

 public:
  // The link (or the resource's "Animation"); -1 without one. With an
  // explicit duration the animation plays blended and the duration, unless
  // -1 or untrimmed, loses the link's fade-out; else the start range and
  // the animation's own length.
  int32_t Start(const int64_t* now) override;
  // An animation start (the character's animation starters): the
  // element to play, the duration, the trim flag and the start values of
  // its record; any other request as the base.
  int32_t FillRequest(const TCActionRequest& request) override;
  // Always: the track fades out and a stop is requested.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // Fade, success, base stop; the fade again under a stop request.
  void Stop(const int64_t* now) override;

  TKZAnimationLink* link = nullptr;  // not counted; null: the resource's "Animation"
  int64_t explicitDuration = 0;      // 0 none, -1 open-ended
  bool trim = true;
  float startA = 0.0f;
  float startB = 0.0f;

 protected:
  void FadeActionTrack();
};

// Starts as an animation action, then at full weight at once.
class TCSpawnAnimationAE : public TCAnimationAE {
  TE_CLASS_INFO(TCSpawnAnimationAE, TCAnimationAE, 0x4644a1)

 public:
  int32_t Start(const int64_t* now) override;
};
