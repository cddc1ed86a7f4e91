// Images: render resources that keep their pixels in memory for the
// interface and the text renderer. So far the base as the fonts use it
// (size, hotspot and the two flags, type code "IMG"); the pixel-holding kinds
// come with the interface's drawing.
#pragma once
#include <cstdint>

#include "render/Resources/REResource.h"

class TREImage : public TREResource {
  TE_CLASS_INFO(TREImage, TREResource, 0x410072)

 public:
  // 30 hotspot x, 31 hotspot y, 32 width, 33 height, 34 keep-pixels flag
  // (default 1). Afterwards the button icons that must keep their size (see
  // IsFixedSizeIcon) stop scaling with the display.
  void SerializeFields(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "IMG"; }

  int32_t width = 0;
  int32_t height = 0;
  int32_t hotspotX = 0;
  int32_t hotspotY = 0;
  uint8_t keepPixels = 1;
  uint8_t scalesWithDisplay = 1;
};

// The 27 button icons drawn at their own size: "[X360_WHITE18]",
// "[PS3_STANDARD18]" and "[PCMOUSE_ICONS]" with "IMG\" and the ids 15-20 and
// 23-25, compared byte for byte.
bool IsFixedSizeIcon(const char* reference);
