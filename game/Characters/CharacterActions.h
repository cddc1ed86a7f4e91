// What the character resource holds of the character actions so far: its
// owning list of action resources and the action manager that keeps the
// action sets built from it, both stored with the resource.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "render/Models/REModelLinks.h"

class TREAnimationResource;

// The action resources the character resource's lookups read: their class
// ids and the values the lookups test (editing and storing them belong to
// the actions).
class TActionResource : public TEObject {
  TE_CLASS_INFO(TActionResource, TEObject, 0x467003)
};

class TCActionR : public TActionResource {
  TE_CLASS_INFO(TCActionR, TActionResource, 0x46400b)

 public:
  virtual const char* GetDisplayName() const { return ""; }
};

class TCCustomAR : public TCActionR {
  TE_CLASS_INFO(TCCustomAR, TCActionR, 0x464406)
};

class TCCustomMoveAR : public TCActionR {
  TE_CLASS_INFO(TCCustomMoveAR, TCActionR, 0x464417)
};

class TCAnimationAR : public TCCustomAR {
  TE_CLASS_INFO(TCAnimationAR, TCCustomAR, 0x464403)

 public:
  const char* GetDisplayName() const override { return "Animation"; }
  uint32_t usageType = 0;   // "Type"
  uint32_t weaponMask = 0;  // "Weapons"
  int32_t frequency = 0;    // "Frequency", 0-3
};

class TCMoveAR : public TCCustomMoveAR {
  TE_CLASS_INFO(TCMoveAR, TCCustomMoveAR, 0x46440b)

 public:
  const char* GetDisplayName() const override { return "Move"; }
  int32_t mode = 0;         // "Mode"
  int32_t direction = 0;    // "Direction"
  uint32_t weaponMask = 0;  // "Weapons"
};

class TCGestureAR : public TCCustomAR {
  TE_CLASS_INFO(TCGestureAR, TCCustomAR, 0x464477)

 public:
  const char* GetDisplayName() const override { return "Gesture"; }
  int32_t gestureType = 0;  // "Gesture Type"
};

class TCTurnAR : public TCCustomAR {
  TE_CLASS_INFO(TCTurnAR, TCCustomAR, 0x4644b5)

 public:
  const char* GetDisplayName() const override { return "Turn"; }
};

class TCTurnOldAR : public TCActionR {
  TE_CLASS_INFO(TCTurnOldAR, TCActionR, 0x46440f)

 public:
  const char* GetDisplayName() const override { return "Turn(Old)"; }
  // The animations the links resolve to; null when they resolve to none.
  TREAnimationResource* GetTurnLeftAnimation() const;
  TREAnimationResource* GetTurnRightAnimation() const;

  int32_t turnType = 0;  // "Type"
  TREAnimationLink turnLeft;
  TREAnimationLink turnRight;
  float referenceTurnRate = 1.0f;  // radians per second at which the turns play at speed 1
};

class TCTriggerAR : public TCCustomAR {
  TE_CLASS_INFO(TCTriggerAR, TCCustomAR, 0x464411)

 public:
  const char* GetDisplayName() const override { return "Trigger"; }
  int32_t triggerType = 0;  // "Type"
};

class TCStrikeAR : public TCCustomAR {
  TE_CLASS_INFO(TCStrikeAR, TCCustomAR, 0x464415)

 public:
  const char* GetDisplayName() const override { return "Strike"; }
};

class TCPickupAR : public TCCustomAR {
  TE_CLASS_INFO(TCPickupAR, TCCustomAR, 0x464422)

 public:
  const char* GetDisplayName() const override { return "Pickup Item"; }
  int32_t pickupType = 0;  // "Type"
};

class TCTurnWheelAR : public TCCustomAR {
  TE_CLASS_INFO(TCTurnWheelAR, TCCustomAR, 0x464448)

 public:
  const char* GetDisplayName() const override { return "Turn Wheel"; }
};

class TCTransportAR : public TCCustomAR {
  TE_CLASS_INFO(TCTransportAR, TCCustomAR, 0x464463)

 public:
  const char* GetDisplayName() const override { return "Transport"; }
};

class TCHoverAR : public TCActionR {
  TE_CLASS_INFO(TCHoverAR, TCActionR, 0x46447f)

 public:
  const char* GetDisplayName() const override { return "Hover"; }
  int32_t hoverMode = 0;  // "Hover Mode"
};

class TCTransitionAR : public TCActionR {
  TE_CLASS_INFO(TCTransitionAR, TCActionR, 0x46448f)

 public:
  const char* GetDisplayName() const override { return "Transition"; }
  int32_t fromState = 0;          // "From State"
  int32_t intoState = 0;          // "Into State"
  float selectionWeight = 0.0f;   // "Randomized Selection Weight (>= 0.0f)"
};

class TCTunnelAR : public TCActionR {
  TE_CLASS_INFO(TCTunnelAR, TCActionR, 0x46bc54)

 public:
  const char* GetDisplayName() const override { return "Tunnel"; }
};

// An action of weapon mask `mask` fits weapon kind `kind` (0-31) with bit
// `kind`, or with bit 31 for kinds 1, 3, 7, 9, or bit 30 for 2, 4, 8.
bool WeaponMaskFits(uint32_t mask, int32_t kind);

class TActionResourceList : public TEObjectList {
  TE_CLASS_INFO(TActionResourceList, TEObjectList, 0x467007)
};

// The character resource's actions.
class TCActionListR : public TActionResourceList {
  TE_CLASS_INFO(TCActionListR, TActionResourceList, 0x464012)

 public:
  // Drops the empty entries.
  void ResolveLinks() { RemoveNulls(); }
};

class TCActionSetList : public TEObjectList {
  TE_CLASS_INFO(TCActionSetList, TEObjectList, 0x464139)
};

// The action sets of a character resource.
class TCActionManager : public TEObject {
  TE_CLASS_INFO(TCActionManager, TEObject, 0x46413a)

 public:
  // 30 last set id, 31 the set list.
  void SerializeFields(TEStorageStream* stream) override;

  TCActionListR* actionList = nullptr;  // set when links are resolved; not counted
  int32_t lastSetId = 0;
  TCActionSetList sets;
};

void RegisterCharacterActionClasses();
