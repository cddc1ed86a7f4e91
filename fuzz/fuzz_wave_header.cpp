// The audio layer's reading of sound data from resources: the wave header,
// and the length of data of any kind through the decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Audio/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::audio::WaveInfo info;
  if (plat::audio::ReadWaveInfo(data, static_cast<int64_t>(size), &info)) {
    if (info.rate <= 0 || info.dataOffset < 12 || info.dataBytes < 0 ||
        static_cast<size_t>(info.dataOffset) + static_cast<size_t>(info.dataBytes) > size)
      abort();
  }
  for (const char* hint : {".wav", ".ogg", ".mp3"}) plat::audio::MeasureSoundData(hint, data, static_cast<int64_t>(size));
  return 0;
}
