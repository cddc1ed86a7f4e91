// Records a transportable object (an object minions carry) embeds beside its
// goal search: the list of the magnets whose catch sphere holds it, the
// footprint mode that keeps a footprint session applied around the object,
// and the progress of the work done on it.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "kz/Grid/KZFootprintSession.h"

class TKZEntitySelection;
class TKZLocalEntity;
class TKZWorld;
class TLocalEntity;

// The magnets (commit gates, red wheel axles, magnet markers: entities that
// give a magnet interface) that take the transportable, whether it is inside
// each one's catch sphere, and the nearest that holds it.
class TMagnetList {
 public:
  enum : int32_t { kInside = 1, kOutside = 2 };
  struct Entry {
    TERef entity;
    int32_t state = kOutside;
    int32_t removalMark = 0;
    float distance2 = 0.0f;  // to the catch sphere's centre at the last update
  };
  // The world's selection lists of magnet entities, in the order walked
  // (magnet markers, commit gates, red wheel axles).
  static constexpr int32_t kSourceCount = 3;
  using Sources = const TKZEntitySelection* const (&)[kSourceCount];

  TMagnetList() = default;
  ~TMagnetList();
  TMagnetList(const TMagnetList&) = delete;
  TMagnetList& operator=(const TMagnetList&) = delete;

  // Lists the active, enabled local entities of the sources whose interface
  // accepts the transportable, drops the others, tells each magnet when the
  // transportable's position enters or leaves its catch sphere (a point on
  // the sphere is inside; a magnet that stopped counting hears it leave, one
  // that left the world hears nothing) and makes the nearest magnet holding
  // it current (the first listed on a tie).
  void UpdateMagnets(Sources sources);
  // Every listed magnet whose event sphere holds the placement (the
  // transportable's location, not its entity position) hears of it.
  void NotifyMagnetsOfPutDown(const TEVector3& placement);
  void NotifyMagnetsOfPickUp(const TEVector3& placement);
  // Releases every entry's entity and empties the list.
  void ClearMagnets();

  TLocalEntity* transportable = nullptr;  // borrowed
  std::vector<Entry> entries;
  TERef current;  // the nearest magnet holding the transportable, or none

 private:
  void NotifyNear(const TEVector3& placement, bool putDown);
};

class TFootprintModeRecord {
 public:
  enum : int32_t { kNone = 0, kAroundWithRadius = 1, kAround = 2 };
  static constexpr float kSessionRadius = 20.0f;

  // -1 without a transportable or world; 0 when the mode is the current one.
  // Else the marks of a session applied before are wiped (their failure
  // returned), the request and sphere cleared and the new mode stored; mode
  // 0 ends there (0); mode 1 applies the world's session around the point
  // with radius extra + 20 and no costly marks, mode 2 with radius 20 and
  // costly marks (a negative result of the session returned, else 0); any
  // other mode, or 1 and 2 without a point, -1 (the mode stays stored).
  int32_t SetFootprintMode(const TEVector3* point, int32_t mode, float extraRadius);

  TKZLocalEntity* transportable = nullptr;  // borrowed
  TKZWorld* world = nullptr;                 // the transportable's world, or none
  int32_t mode = kNone;
  TKZFootprintRequest request;
  float sphere[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // centre x, y, z, radius
};

struct TTransportProgress {
  uint8_t flag = 0;
  float total = 0.0f;
  float remaining = 0.0f;
  // 0 for a total of 0 or less; else (total - remaining) / total in 0..1.
  float GetProgressFraction() const;
};
