/*
 * Keeps one installed query function and forwards obelisk state requests to it; installing null
 * brings back the -1 answer.
 */
#include "game/Entity/Values/ObeliskQuery.h"

#include "base/System/EHooks.h"

namespace {
TObeliskStateQuery g_obeliskState = nullptr;
}  // namespace

void SetPossessionObeliskStateQuery(TObeliskStateQuery query) { g_obeliskState = query; }
VT_HOOK("SetPossessionObeliskStateQuery", g_obeliskState != nullptr)

int32_t GetPossessionObeliskState(TEObject* entity) {
  return entity && g_obeliskState ? g_obeliskState(entity) : -1;
}
