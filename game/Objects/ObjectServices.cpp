/*
 * Keeps one record for the whole program; until the first set call every entry in it is null.
 */
#include "game/Objects/ObjectServices.h"

#include "base/System/EHooks.h"

namespace {

TObjectServices g_objectServices;

}  // namespace

void SetObjectServices(const TObjectServices& services) { g_objectServices = services; }
VT_HOOK("SetObjectServices", IsSetRecord(g_objectServices))

const TObjectServices& GetObjectServices() { return g_objectServices; }
