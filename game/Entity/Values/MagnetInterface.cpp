/*
 * Resets a caller's magnet record to zeros; null passes straight through.
 */
#include "game/Entity/Values/MagnetInterface.h"

TMagnetRecord* TTransportableMagnetInterface::ClearMagnetRecord(TMagnetRecord* record) {
  if (record) *record = TMagnetRecord{};
  return record;
}
