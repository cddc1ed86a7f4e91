/*
 * Keeps one settings object for the whole program, built on first call.
 */
#include "render/Scene/REWaterSettings.h"

TREWaterSceneSettings& PublishedWaterSettings() {
  static TREWaterSceneSettings settings;
  return settings;
}
