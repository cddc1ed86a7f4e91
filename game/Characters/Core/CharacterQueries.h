// Records the character's queries and placement overrides use: a ray hit,
// the table of sync-attack victim actions and the deep-water float state.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"

class TCharacterE;
class TCharacterR;
class TCharacterRS;

// The characters settings of the system pack the resource's library belongs
// to; null outside a resource manager.
const TCharacterRS* FindCharacterSettings(const TCharacterR* resource);

// A ray hit: seven 32-bit floats, the fourth the distance along the ray.
struct TCRayHit {
  static constexpr int32_t kDistance = 3;
  float values[7] = {};
  float Distance() const { return values[kDistance]; }
};

// The character's sync-attack victim actions by key; while a sync attack
// runs on the character `running` holds it.
struct TCSyncAttackVictims {
  struct Entry {
    int32_t key = 0;
    TEObject* action = nullptr;  // TCSyncAttackVictimAR, not counted
  };
  uint8_t enabled = 0;
  std::vector<Entry> entries;
  TERef running;
  // The characters a sync attacker may jump (counted), and the character
  // attacking this one now (counted; none while free).
  std::vector<TERef> candidates;
  TERef attacker;

  // The first entry of the key, or null.
  const Entry* FindByKey(int32_t key) const;
  // Emptied first. -1 without a character or when the character has no
  // resource; 0 without a behaviour resource (the table stays empty); else
  // every sync-attack victim action of the resource's action list under its
  // key, the first of a key kept, enabled when any was found; 0.
  int32_t Build(TCharacterE* character, const TEObject* behaviorResource);
  // Disabled, emptied, the running attack, candidates and attacker released.
  void Clear();
};

// How the character floats in deep water: the float height, a second
// height and two state bytes.
struct TCFloatState {
  float floatHeight = 0.0f;
  float secondHeight = 0.0f;
  uint8_t states[2] = {};
};
// Not floating, not returning; both heights at the character's float height.
void InitFloatState(TCFloatState* state, TCharacterE* character);
// The float surface becomes the character's float height again.
void ResetFloatSurface(TCharacterE* character, TCFloatState* state);

// How much suction a character or a suckable object withstands: the
// maximum and what is left of it.
struct SuctionBuffer {
  float maximum = 0.0f;
  float current = 0.0f;
  // Takes the amount, not below 0; whether the buffer is now empty.
  bool Drain(float amount);
};
