#include "render/Resources/REImage.h"

#include <cstring>
#include <string>

#include "base/Storage/EStorageStream.h"

void TREImage::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeInt(hotspotX, 30);
  stream->SerializeInt(hotspotY, 31);
  stream->SerializeInt(width, 32);
  stream->SerializeInt(height, 33);
  stream->SerializeByteDefault(keepPixels, 1, 34);
  if (IsFixedSizeIcon(GetName().CStr())) scalesWithDisplay = 0;
}

bool IsFixedSizeIcon(const char* reference) {
  if (!reference) return false;
  for (const char* library : {"[X360_WHITE18]", "[PS3_STANDARD18]", "[PCMOUSE_ICONS]"})
    for (int id : {15, 16, 17, 18, 19, 20, 23, 24, 25})
      if (std::string(library) + "IMG\\" + std::to_string(id) == reference) return true;
  return false;
}
