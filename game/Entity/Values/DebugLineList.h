// Coloured segments that editor previews collect before handing them to the
// debug renderer: the segment record (two points and a colour) and a list of
// at most 100 of them with its centre, its own colour and a reference point.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"

class TREDebugRenderer;

// values[0..2] the start, values[3..5] the end.
struct TCDebugPoint {
  float values[6];
  uint32_t colour;
};

// Six zeros and the colour 0x00ffffff.
void InitDebugPoint(TCDebugPoint* point);

struct TCDebugLineList {
  static constexpr int32_t kCapacity = 100;
  static constexpr uint32_t kDefaultColour = 0x00FF00;

  TEVector3 centre;
  uint32_t colour;
  TCDebugPoint segments[kCapacity];
  int32_t count;
  TEVector3 point;
  uint32_t words[3];
};

// Centre 0, colour 0x00FF00, no segments, the point at +infinity, the
// words 0.
void ResetDebugLineList(TCDebugLineList* list);
// 1 with the segment appended; 0, the segment dropped, when the list is full.
int32_t AppendDebugSegment(TCDebugLineList* list, const TEVector3& start, const TEVector3& end, uint32_t colour);
// Queues every segment with the renderer, each moved by the placement when
// one is given; the number the renderer took.
int32_t DrawDebugLineList(const TCDebugLineList& list, TREDebugRenderer* renderer, const TEMatrix4x4* placement);
