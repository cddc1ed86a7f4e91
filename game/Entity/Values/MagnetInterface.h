// The interface through which magnets (commit-gate blocks, red wheel axles,
// transportable magnet markers) receive transportables. A magnet entity
// hands it out through TLocalEntity::GetTransportableMagnetInterface.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"

// A magnet's sphere: centre and radius in metres, world space.
struct TMagnetRecord {
  TEVector3 centre;
  float radius;
};

// The base of the interfaces through which commit-gate blocks, wheel axles
// and magnet markers receive transportables (a neutral magnet by itself:
// it takes every transportable, ignores the notifications and gives zero
// spheres); the derived interfaces give the operations their meaning.
class TTransportableMagnetInterface : public TEObject {
  TE_CLASS_INFO(TTransportableMagnetInterface, TEObject, 0x463112)

 public:
  // Whether this magnet takes the transportable (it is listed only then).
  virtual bool AcceptsTransportable(TEObject*) { return true; }
  // The transportable entered or left the catch sphere.
  virtual void OnTransportableEnter(TEObject*) {}
  virtual void OnTransportableLeave(TEObject*) {}
  // The transportable finished its commit on this magnet.
  virtual void OnTransportableCommit(TEObject*) {}
  // The transportable was put down or picked up inside the event sphere.
  virtual void OnPutDownNear(TEObject*) {}
  virtual void OnPickedUpNear(TEObject*) {}
  // The sphere that decides inside and outside, and the one that decides
  // who hears of a put-down or pick-up; both zero here.
  virtual TMagnetRecord* GetCatchSphere(TMagnetRecord* record) { return ClearMagnetRecord(record); }
  virtual TMagnetRecord* GetEventSphere(TMagnetRecord* record) { return ClearMagnetRecord(record); }
  // 0 accept, 1 ignore, 2 put down only.
  virtual int32_t GetCommitMode(TEObject*) { return 0; }

  static TMagnetRecord* ClearMagnetRecord(TMagnetRecord* record);
};
