// Sound resources over hostile bytes: the first byte picks the class (bit 0:
// sample or song) and the byte-swapping reader (bit 7); the rest is read as
// its archive (fields 100-107 and the data block). What was read must write
// and read back to the same bytes. A sample's data block then goes through
// the decoder by the hint its fields give, its rates are asked, and a sound
// event's frequency scaled by them must stay positive (no wrap-around).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "platform/Audio/Audio.h"
#include "platform/Audio/AudioDecode.h"
#include "sound/SoundResources.h"

namespace {

TEObject* Make(uint8_t kind) {
  if (kind & 1) return new TSESongResource;
  return new TSESFXResource;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TERef object = fuzzarchive::ReadStable(&Make, data[0], data + 1, size - 1, (data[0] & 0x80) != 0);
  auto* sample = object.As<TSESFXResource>();
  if (!sample) return 0;
  const char* hint = sample->GetHint();
  plat::audio::DecodedSound decoded;
  if (plat::audio::DecodeSoundData(hint, sample->GetData(), sample->GetDataSize(), &decoded)) {
    if (decoded.channels < 1 || decoded.channels > 2 || decoded.rate <= 0 || decoded.size <= 0 || !decoded.bytes)
      abort();
  }
  plat::audio::MeasureSoundData(hint, sample->GetData(), sample->GetDataSize());
  const int32_t source = sample->GetSourceRate();
  const int32_t stored = sample->GetStoredRate();
  if (source == 0 && sample->sourceRate != 0) abort();
  if (ScaleEventFrequency(sample, 44100) < 0 && source > 0 && stored > 0) abort();
  return 0;
}
