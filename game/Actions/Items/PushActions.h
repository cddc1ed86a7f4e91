// The work actions of minions on task objects: pushing a pushable and
// turning a wheel axle (the minion is held at its attach point, its walk
// animation matched to how far it was carried), transforming into another
// kind of minion inside a converter, and changing outfit in a changing
// room.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "kz/Grid/KZMoveTarget.h"

class TAttachPoint;
class TKZEntity;
class TKZLocalEntity;

class TCPushAR : public TCCustomAR {
  TE_CLASS_INFO(TCPushAR, TCCustomAR, 0x46442d)

 public:
  TCPushAR() { significance = 1; }
  // The custom action's fields, then 50-57.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateActionEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Push"; }
  // The base test, the query's animation type (its mode) and hand
  // orientation (its direction), and, unless "Context" is 0, a query
  // context of 0 or "Context".
  bool MatchesQuery(const TCActionQuery& query) const override;

  float speed = 1.0f;             // 50 "Speed (m/period)"
  int32_t animationType = 0;      // 51 "Animation Type"
  int32_t handOrientation = 0;    // 52 "Hand Orientation"
  bool inverseBackwards = false;  // 53 "Inverse Animation when Walking Backwards"
  bool fixedSpeed = false;        // 54 "Fixed Animation Speed"
  bool randomize = true;          // 55 "Randomize Animation"
  float attachOffset = 0.0f;      // 56 "Attach Offset"
  int32_t context = 1;            // 57 "Context"
};

// The wheel resource the registry makes under the turn-wheel resource's id.
class TCTurnWheelActionR : public TCTurnWheelAR {
 public:
  TCTurnWheelActionR() { significance = 1; }
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(TCTurnWheelActionR)); }
  // The custom action's fields, then 50 "Speed (m/period)" (1.0), 51
  // "Attach Offset" (0).
  void SerializeFields(TEStorageStream* stream) override;
  // A speed at or below 0 is stored as 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateActionEntity(TERef& out) override;

  float speed = 1.0f;         // "Speed (m/period)"
  float attachOffset = 0.0f;  // "Attach Offset"
};

// The animation speed factor for a distance carried over an elapsed time
// at a speed per animation period: 0 for a speed of 0, never below 0.
float MatchedAnimationSpeed(float distance, int64_t elapsed, float speedPerPeriod);

class TCPushAE : public TCCustomAE {
  TE_CLASS_INFO(TCPushAE, TCCustomAE, 0x46442e)

 public:
  // A TCTargetValueRequest: the pushable and the attach index.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // Always yes: faded, no success, a stop request.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;

  // The character's attach point on the pushable; null when none.
  TAttachPoint* GetAttachPoint() const;

  TMoveTarget pushable;
  int32_t attachIndex = -1;
  TEVector3 attachForward = {0.0f, 0.0f, 1.0f};

 private:
  // Faded, no success, a stop request.
  void LetGo();
  void Finish();
};

class TCTurnWheelAE : public TCCustomAE {
  TE_CLASS_INFO(TCTurnWheelAE, TCCustomAE, 0x464449)

 public:
  // A TCTargetValueRequest: the wheel axle and the attach index.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;

  TMoveTarget wheelAxle;
  int32_t attachIndex = -1;
};

class TCTransformAR : public TCCustomAR {
  TE_CLASS_INFO(TCTransformAR, TCCustomAR, 0x464426)

 public:
  const char* GetDisplayName() const override { return "Transform"; }
  void CreateActionEntity(TERef& out) override;
};

class TCTransformAE : public TCCustomAE {
  TE_CLASS_INFO(TCTransformAE, TCCustomAE, 0x464427)

 public:
  // A TCTargetValueRequest: the converter and the new minion kind; the
  // conversion lasts the resource's animation.
  int32_t FillRequest(const TCActionRequest& request) override;
  // The converter, the new kind (1, 2, 4 or 8) and the conversion time.
  void SetConversion(TKZEntity* converter, int32_t kind, float seconds);
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Transforms now when the conversion did not complete (the converter is
  // not told).
  void Stop(const int64_t* now) override;
  // The character takes the world's character resource of the new kind
  // ("Brown Minion", "Red Minion", "Green Minion", "Blue Minion" by second
  // name); success. Another kind, or no such resource, leaves the minion as
  // it is (logged) and the action without success.
  virtual void Transform();

  double startSeconds = 0.0;
  float conversionSeconds = 0.0f;
  int32_t newKind = 2;
  TERef converter;  // TMinionConverterOE
  uint8_t done = 0;
};

class TCChangeOutfitAR : public TCCustomAR {
  TE_CLASS_INFO(TCChangeOutfitAR, TCCustomAR, 0x4644a7)

 public:
  const char* GetDisplayName() const override { return "Change Outfit"; }
  void CreateActionEntity(TERef& out) override;
};

class TCChangeOutfitAE : public TCCustomAE {
  TE_CLASS_INFO(TCChangeOutfitAE, TCCustomAE, 0x4644a8)

 public:
  // A TCTargetValueRequest: the changing room (the outfit comes from it)
  // and the outfit key used without one.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // The room's outfit (the room remembered) or, without a room, the stored
  // outfit id (0 removes it); success.
  void ApplyOutfit();

  float waitSeconds = 0.0f;
  TMoveTarget room;
  int32_t outfitId = 0;
  uint8_t done = 0;
};
