#include "game/Grid/TransportableRecords.h"

#include <algorithm>

#include "game/Grid/Footprint.h"
#include "kz/World/KZWorld.h"
#include "render/Geometry/REGeometry.h"

int32_t TFootprintModeRecord::SetFootprintMode(const TEVector3* point, int32_t newMode, float extraRadius) {
  if (!transportable || !world) return -1;
  if (newMode == mode) return 0;
  TKZFootPrintSessionControler* session = world->GetFootprintController();
  if (mode != kNone && session) session->ClearFootprintNodeMarks();
  request = TKZFootprintRequest{};
  std::fill(std::begin(sphere), std::end(sphere), 0.0f);
  mode = newMode;
  if (newMode == kNone) return 0;
  if ((newMode != kAroundWithRadius && newMode != kAround) || !point) return -1;
  request.entity = transportable;
  request.costlyMarks = newMode == kAround ? 1 : 0;
  sphere[0] = point->x;
  sphere[1] = point->y;
  sphere[2] = point->z;
  sphere[3] = newMode == kAroundWithRadius ? extraRadius + kSessionRadius : kSessionRadius;
  if (!session) return -1;
  TKZFootprintRequest copy = request;
  ClassifyFootprintOwner(&copy);
  const int32_t result = session->ApplyFootprintSession(TRESphere{*point, sphere[3]}, copy);
  return result < 0 ? result : 0;
}

float TTransportProgress::GetProgressFraction() const {
  if (!(total > 0.0f)) return 0.0f;
  return std::clamp((total - remaining) / total, 0.0f, 1.0f);
}
