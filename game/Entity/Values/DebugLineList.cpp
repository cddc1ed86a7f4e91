/*
 * Fills, empties and draws a fixed-size list of coloured segments. The list has no initialisers of
 * its own, so ResetDebugLineList must run before the first append: the count it zeroes picks the
 * slot the next segment goes into. Drawing leaves the list unchanged, so one list can be drawn
 * repeatedly under different placements.
 */
#include "game/Entity/Values/DebugLineList.h"

#include "base/Math/EMatrix.h"
#include "render/Device/REDebugRenderer.h"

void InitDebugPoint(TCDebugPoint* point) {
  for (float& f : point->values) f = 0.0f;
  point->colour = 0x00ffffffu;
}

void ResetDebugLineList(TCDebugLineList* list) {
  list->centre = {0.0f, 0.0f, 0.0f};
  list->colour = TCDebugLineList::kDefaultColour;
  for (TCDebugPoint& segment : list->segments) InitDebugPoint(&segment);
  list->count = 0;
  const float unset = __builtin_inff();
  list->point = {unset, unset, unset};
  for (uint32_t& word : list->words) word = 0;
}

int32_t AppendDebugSegment(TCDebugLineList* list, const TEVector3& start, const TEVector3& end, uint32_t colour) {
  // With 100 segments stored the last index used is 99 and the count stays at 100; a negative
  // count would index before the array.
  if (list->count < 0 || list->count >= TCDebugLineList::kCapacity) return 0;
  TCDebugPoint& segment = list->segments[list->count++];
  segment.values[0] = start.x;
  segment.values[1] = start.y;
  segment.values[2] = start.z;
  segment.values[3] = end.x;
  segment.values[4] = end.y;
  segment.values[5] = end.z;
  segment.colour = colour;
  return 1;
}

int32_t DrawDebugLineList(const TCDebugLineList& list, TREDebugRenderer* renderer, const TEMatrix4x4* placement) {
  if (!renderer) return 0;
  int32_t drawn = 0;
  // Keeps the reads inside the array whatever the count says; a negative count draws nothing.
  const int32_t count = list.count < TCDebugLineList::kCapacity ? list.count : TCDebugLineList::kCapacity;
  for (int32_t i = 0; i < count; ++i) {
    const TCDebugPoint& segment = list.segments[i];
    TEVector3 start = {segment.values[0], segment.values[1], segment.values[2]};
    TEVector3 end = {segment.values[3], segment.values[4], segment.values[5]};
    if (placement) {
      TEVector3 moved;
      TransformPoint(*placement, start, &moved);
      start = moved;
      TransformPoint(*placement, end, &moved);
      end = moved;
    }
    // A refused segment is left out of the result, but the rest are still tried.
    if (renderer->DrawLine(start, end, segment.colour, 0) >= 0) ++drawn;
  }
  return drawn;
}
