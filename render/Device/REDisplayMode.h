// Display modes the device can switch to, and the two ways one is looked up:
// exactly, and as the best match for a request with open values; the records
// of the texture formats and multisample modes the device supports.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"

class TREDisplayMode : public TEObject {
  TE_CLASS_INFO(TREDisplayMode, TEObject, 0x410014)

 public:
  TREDisplayMode() = default;
  TREDisplayMode(int32_t w, int32_t h, int32_t f, int32_t r)
      : width(w), height(h), format(f), refreshRate(r) {}

  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;  // engine pixel format code; -1 for a format without one
  int32_t refreshRate = 0;
};

// A texture format the device can create.
class TRETextureFormat : public TEObject {
  TE_CLASS_INFO(TRETextureFormat, TEObject, 0x410018)

 public:
  TRETextureFormat() = default;
  explicit TRETextureFormat(int32_t f) : format(f) {}

  int32_t format = 0;  // engine pixel format code
};

// A multisample mode the device supports with a depth format.
class TREMultiSampleFormat : public TEObject {
  TE_CLASS_INFO(TREMultiSampleFormat, TEObject, 0x4100c8)

 public:
  TREMultiSampleFormat() = default;
  TREMultiSampleFormat(int32_t sample, uint8_t isWindowed, int32_t colour, int32_t depth)
      : sampleCode(sample), windowed(isWindowed), colorFormat(colour), depthFormat(depth) {}

  int32_t sampleCode = 0;  // 1 two samples, 2 four, 3 eight
  uint8_t windowed = 0;
  int32_t colorFormat = 0;
  int32_t depthFormat = 1;
};

// The device's display modes, desktop entry (width and height 0) first.
class TREDisplayModeList : public TEObjectList {
 public:
  TREDisplayMode* GetMode(int32_t index) const { return static_cast<TREDisplayMode*>(GetItem(index)); }
};

// Index of the last mode whose four values equal the given ones, -1 standing
// for any value; -1 when none matches.
int32_t FindDisplayModeIndex(const TREDisplayModeList& list, int32_t width, int32_t height, int32_t format,
                             int32_t refreshRate);

// The best mode for the request, or null. Width, height and refresh rate of
// -1 and format 0 match every value. Among the candidates, in list order, the
// first is chosen; a later one replaces it when the width is open and it is
// wider, else the height is open and it is taller, else the format is open and
// it has more bits per pixel, else the refresh rate is open and it is higher.
// With the refresh rate open, later candidates above 60 Hz are passed over.
TREDisplayMode* ChooseDisplayMode(const TREDisplayModeList& list, int32_t width, int32_t height,
                                  int32_t format, int32_t refreshRate);
