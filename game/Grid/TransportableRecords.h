// Records a transportable object (an object minions carry) embeds beside its
// goal search: the footprint mode that keeps a footprint session applied
// around the object, and the progress of the work done on it.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Grid/KZFootprintSession.h"

class TKZLocalEntity;
class TKZWorld;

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
