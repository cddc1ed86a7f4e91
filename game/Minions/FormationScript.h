// The formation's script control, through which a level hears its ten
// events, and its view and image, which carry it to the render side.
#pragma once
#include <cstdint>

#include "game/Objects/ObjectBase.h"
#include "kz/Script/KZScriptControl.h"

class TKZEntity;

class TFormationSC : public TKZScriptControl {
  TE_CLASS_INFO(TFormationSC, TKZScriptControl, 0x46BC38)

 public:
  // The events in trigger order.
  enum Event : int32_t {
    kEnemyContact = 0,
    kEnemyContactLost,
    kEndOfPathReached,
    kHighMoraleRegained,
    kMoraleBecomesLow,
    kFormationBroken,
    kReformedAfterBroken,
    kFollowTargetLost,
    kAutoChargeTargetLost,
    kTooFewFormationMembers,
    kEventCount
  };

  TFormationSC();
  ~TFormationSC() override;
  // The ten triggers as fields 15-24 in trigger order, except that the
  // seventh is field 22 and the eighth field 21.
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  // Runs the event's scripts with the subject as the entity; what Execute
  // answers, 0 for an unknown event.
  int32_t Raise(int32_t event);
  // The archive field of an event's trigger.
  static int32_t FieldOf(int32_t event);

  TKZScriptTrigger triggers[kEventCount];
  TKZEntity* subject = nullptr;  // the formation; not counted
};

// The formation's snapshot: the object's.
class TFormationV : public TObjectV {
  TE_CLASS_INFO(TFormationV, TObjectV, 0x46BC22)

 public:
  void CreateImage(TERef& out) override;
};

// The formation's image: picked by a fixed marker box of 5 by 4 spacings
// and 2 m just behind the formation's origin (not its real layout).
class TFormationI : public TObjectI {
  TE_CLASS_INFO(TFormationI, TObjectI, 0x46BC21)

 public:
  // A hit on the marker box takes either entry of the record whose
  // distance is farther, each on its own.
  void PickTest(const TKZPickProbe& probe, TKZPickResult* result) override;
  // The marker box from the image's place and the resource's spacing.
  void GetMarkerBox(TREOrientedBox* out) const;
};
