// The minion roster's invariant for the fuzz targets: grouped by colour
// (brown, red, green, blue, then records of no colour) with counters equal to
// the group sizes; aborts otherwise.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "game/Settings/Records/CampaignRecords.h"

namespace fuzzroster {

inline int32_t Colour(const TMinionDataList& list, int32_t index) {
  const TMinionData* minion = list.GetMinion(index);
  if (!minion) return 4;
  switch (minion->minionType) {
    case TMinionData::kBrown: return 0;
    case TMinionData::kRed: return 1;
    case TMinionData::kGreen: return 2;
    case TMinionData::kBlue: return 3;
    default: return 4;
  }
}

inline void CheckRoster(const TMinionDataList& list) {
  int32_t sizes[5] = {};
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const int32_t colour = Colour(list, i);
    if (i > 0 && colour < Colour(list, i - 1)) abort();
    ++sizes[colour];
  }
  for (int32_t c = 0; c < 4; ++c)
    if (list.counts[c] != sizes[c]) abort();
}

}  // namespace fuzzroster
