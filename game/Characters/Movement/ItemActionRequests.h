// What the give's starter hands to the running give: the receiver, the
// move kind, the item and how long re-planning may fail.
#pragma once
#include <cstdint>

#include "kz/Grid/KZMoveTarget.h"

// The request kind of TActionEntity::FillRequest for a TCGiveRequest.
constexpr int32_t kActionRequestGive = 400;

struct TCGiveRequest {
  TMoveTarget receiver;
  float reach = 2.0f;  // not read
  int32_t moveKind = 2;
  int32_t itemId = -1;
  int64_t replanTimeout = 5000000;  // microseconds
};
