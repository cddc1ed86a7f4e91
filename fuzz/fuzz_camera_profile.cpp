// Camera profile resources and camera shake parameters over hostile bytes:
// the first byte picks the class (bit 0) and the byte-swapping reader (bit
// 7); the rest is read as its archive. What was read must write and read
// back to the same bytes, a profile's tilting down angle must be read as a
// magnitude, and sampling and shaking what was read must stay safe.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/CameraShake.h"
#include "game/Settings/Records/CameraProfiles.h"

namespace {

TEObject* CameraProfileMake(uint8_t kind) {
  if (kind & 1) return new TCameraShakeLink;
  return new TCameraProfileResource;
}

void CheckProfile(const TCameraProfile& profile) {
  for (int32_t i = 0; i < 3; ++i)
    if (std::signbit(profile.View(i).tiltingDownAngle) && !std::isnan(profile.View(i).tiltingDownAngle)) abort();
  volatile float sink = 0.0f;
  for (float t : {-1.0f, 0.5f, 1.5f, 3.0f}) {
    sink = sink + profile.HorizontalDistance(0.5f, t) + profile.FieldOfView(t) + profile.PathLength(0.5f, t);
    sink = sink + profile.ViewPositionAtLength(0.5f, t * 4.0f);
  }
  (void)sink;
}

void CheckShake(const TCameraShakeLink& link) {
  TCameraShakeManager shakes;
  shakes.AddShake(MakeShakeRequest(link));
  for (int i = 0; i < 4; ++i) shakes.Update(100000);
  TEVector3 offset;
  shakes.GetOffset(&offset);
  (void)offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const TERef object = fuzzarchive::ReadStable(&CameraProfileMake, data[0], data + 1, size - 1, (data[0] & 0x80) != 0);
  if (auto* resource = object.As<TCameraProfileResource>()) CheckProfile(resource->profile);
  if (auto* link = object.As<TCameraShakeLink>()) CheckShake(*link);
  return 0;
}
