// The dual-area damage dealer as the custom object that owns it sees it:
// the dealer registers itself with its owner while armed, and the owner
// hands it its bounding sphere, approach, absorb and footprint requests.
// The owner holds no count (the dealer clears the link before it goes).
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"

class TKZFootPrintSessionControler;
class TKZNodeList;
struct TKZFootprintRequest;
struct Sphere;
using TRESphere = Sphere;

class TCustomObjectDealer {
 public:
  virtual ~TCustomObjectDealer() = default;
  virtual void EncloseFootprint(TRESphere* sphere) = 0;
  virtual int32_t GetApproachNodes(int32_t rings, TKZNodeList* out) = 0;
  virtual int32_t FindApproachPoint(const TEVector3& query, TEVector3* point, float* distance) = 0;
  // Takes up to `amount` absorb points: 0 with what was taken, -1 when the
  // dealer cannot be absorbed.
  virtual int32_t AbsorbPoints(float amount, float* taken) = 0;
  // Marks the footprint for the session's moving character when the zone
  // would hurt it.
  virtual void AddHazardFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) = 0;
};
