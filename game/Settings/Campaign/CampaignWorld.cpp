/*
 * Keeps one process-wide copy of the item callbacks; they are null until installed, and each
 * install replaces all.
 */
#include "game/Settings/Campaign/CampaignWorld.h"

namespace {
TCampaignItemServices g_itemServices;
}  // namespace

void SetCampaignItemServices(const TCampaignItemServices& services) { g_itemServices = services; }
const TCampaignItemServices& GetCampaignItemServices() { return g_itemServices; }
