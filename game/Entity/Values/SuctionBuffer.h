// The vacuum-gun impact buffer's settings: how many suction points a
// character, a suckable prop or a damage object takes before a vacuum gun
// pulls it in, and how fast they come back.
//
// Also the pull itself: a sucking character's suction data and the motion
// that carries an object to its suction point. Simulation thread only.
#pragma once

#include "base/Object/EObject.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZHookUp.h"

// "Vacuum Gun Impact Buffer".
class TSuckIntoCharacterBufferTrackerR : public TEObject {
  TE_CLASS_INFO(TSuckIntoCharacterBufferTrackerR, TEObject, 0x464168)

 public:
  // 40 maximum hit points (1.0), 41 regeneration rate (1.0).
  void SerializeFields(TEStorageStream* stream) override;
  // Sets of 0 or less store 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float maxHitPoints = 1.0f;
  float regenRate = 1.0f;
};

// What a sucking character gives: where its gun is (the gun's hook-up on
// it; unattached: the character's own position), the pull's acceleration
// (m/s²), initial and maximum speed (m/s), and two factors (0.9, 0.5).
struct TSuctionData {
  TKZHookUpInstance hookUp;
  float acceleration = 0.0f;
  float initialSpeed = 0.0f;
  float maxSpeed = 0.0f;
  float factors[2] = {0.9f, 0.5f};
};

// The character's suction data (installed by the world); -1 without it or
// for an entity that is no character.
using TSuctionDataQuery = int32_t (*)(TKZEntity* character, TSuctionData* out);
void SetSuctionDataQuery(TSuctionDataQuery query);
int32_t GetSuctionData(TKZEntity* character, TSuctionData* out);

// The suck-into-character motion: the object flies from where it stood
// towards the character's suction point, faster each step up to the
// maximum speed, and ends at the point once the distance is covered.
class SuckIntoCharacterTracker {
 public:
  // Resets, then keeps the object, the character and the data; -1 (and
  // reset) without an object or character, with a negative initial speed,
  // or an acceleration or maximum speed not above 0 (NaN included).
  int32_t Start(TKZLocalEntity* object, TKZEntity* character, const TSuctionData& data);
  // Records the object's transform and its distance to the suction point
  // (full and remaining); -1 when the point cannot be computed.
  int32_t Begin();
  // Speeds up by acceleration × seconds (up to the maximum), covers speed
  // × seconds and gives the transform on the line from the start to the
  // point (at the point once nothing remains); -1 without a point.
  int32_t Step(int64_t elapsed, TKZTransform* out);
  // The character's suction point now; -1 without a character.
  int32_t Target(TEVector3* out);
  void Reset();
  bool IsStarted() const { return object.Get() != nullptr; }

  TERef object;     // TKZLocalEntity
  TERef character;  // TKZEntity
  TSuctionData data;
  TKZTransform start;
  float speed = 0.0f;
  float fullDistance = 0.0f;
  float remaining = 0.0f;
};
