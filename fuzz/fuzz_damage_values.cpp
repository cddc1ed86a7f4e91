// Damage values, resists and a multiplier read over hostile bytes: the first
// byte chooses which class the bytes hold (bit 7 the byte-swapping reader);
// whatever was read writes and reads back to the same bytes, then the three
// compute a hit, which stays within the channel limits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "game/Entity/Values/Damage.h"

namespace {

TEObject* MakeRecord(uint8_t kind) {
  switch (kind % 3) {
    case 0:
      return new TDamageValues;
    case 1:
      return new TDamageResists;
    default:
      return new TDamageMultiplier;
  }
}

void Check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const uint8_t kind = data[0] & 0x7f;
  TERef read = fuzzarchive::ReadStable(&MakeRecord, kind, data + 1, size - 1, (data[0] & 0x80) != 0);
  TDamageValues values;
  TDamageResists resists;
  TDamageMultiplier multiplier;
  if (kind % 3 == 0) values.Assign(*static_cast<TDamageValues*>(read.Get()));
  if (kind % 3 == 1) resists.Assign(*static_cast<TDamageResists*>(read.Get()));
  if (kind % 3 == 2) multiplier = *static_cast<TDamageMultiplier*>(read.Get());
  if (kind % 3 != 0)
    for (int32_t i = 0; i < kDamageChannelCount; ++i) values.Set(i, 10.0f * static_cast<float>(i + 1));

  TDamageRecord record;
  ComputeDamage(&record, resists, values, 1.0f);
  ComputeDamageWithNoise(&record, resists, values, 1.0f, true);
  TDamageValues scaled = values;
  scaled.MultiplyBy(multiplier);
  scaled.Add(values);
  scaled.Subtract(values);
  scaled.ScaleKeepingOne(0.5f);
  scaled.RaiseCarried(1.0f);
  for (int32_t i = 0; i < kDamageChannelCount; ++i)
    Check(scaled.channels[i] >= 0.0f && scaled.channels[i] <= TDamageValues::kMaxAmount);
  return 0;
}
