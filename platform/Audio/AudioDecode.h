// Sound data made ready for a device buffer: 8- or 16-bit PCM wave data is
// used where it lies, wave, Ogg and MP3 data of other kinds is decoded to
// 16-bit PCM through libsndfile. One or two channels only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Audio/Audio.h"

namespace plat::audio {

struct DecodedSound {
  int32_t channels = 0;
  int32_t bits = 0;
  int32_t rate = 0;
  const void* bytes = nullptr;  // into the data handed over, or into pcm
  int64_t size = 0;
  std::unique_ptr<MemoryBlock> pcm;  // decoded data (the drivers' memory)

  DecodedSound() = default;
  DecodedSound(const DecodedSound&) = delete;
  DecodedSound& operator=(const DecodedSound&) = delete;
};

// False when the data cannot be played (the ".xma" kind never can).
bool DecodeSoundData(const char* hint, const void* data, int64_t size, DecodedSound* out);

// The host path of a sound file's name (see MeasureSoundFile); false when an
// engine path's folders do not exist or its drive is not mapped.
bool HostSoundPath(const char* path, std::string* host);

}  // namespace plat::audio
