// Feeds arbitrary bytes to the headless video codec's container reader, then
// steps every frame of what it accepts. A video it opens has a sane size,
// rate and frame count, and every changed rectangle lies inside the picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Video/Video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::video::Video* video = plat::video::OpenMemory(data, size, 0);
  if (!video) return 0;
  if (video->Width() == 0 || video->Width() > 4096 || video->Height() == 0 || video->Height() > 4096 ||
      video->FrameCount() == 0 || video->FrameRate() == 0 || video->FrameRateDivisor() == 0)
    abort();
  for (uint32_t frame = 0; frame < video->FrameCount(); ++frame) {
    video->DoFrame();
    for (const plat::video::Rect& r : video->ChangedRects()) {
      if (r.left < 0 || r.top < 0 || r.left > r.right || r.top > r.bottom ||
          r.right > static_cast<int32_t>(video->Width()) || r.bottom > static_cast<int32_t>(video->Height()))
        abort();
    }
    video->NextFrame();
  }
  plat::video::Close(video);
  return 0;
}
