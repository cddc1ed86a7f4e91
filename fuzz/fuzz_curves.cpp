// Curve graphs and Catmull-Rom segments over any floats.
//
// Input: a length byte n, then n x 4 bytes read as floats: the first twelve
// (missing ones +infinity) are a segment's four points, the rest are x
// values and parameters; the remaining bytes are a curve graph's archive.
// The graph is rebuilt and evaluated at every value; the segment is set from
// its middle points and neighbours, evaluated, tessellated, tabled and
// walked from every parameter by every value as a distance. Every table
// must run in increasing parameter and every walk end inside 0..1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "render/Materials/RECurve.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ArchiveIO.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const size_t count = std::min<size_t>(input[0], (size - 1) / 4);
  std::vector<float> values(count);
  if (count > 0) std::memcpy(values.data(), input + 1, count * 4);
  const size_t used = 1 + count * 4;

  TRECurveGraph graph;
  testsupport::ReadArchive(graph, input + used, size - used, false);
  RebuildCurveSegments(&graph);
  for (float x : values) {
    TEVector2 point;
    EvaluateCurveGraph(&graph, x, &point);
  }

  float raw[12];
  for (size_t i = 0; i < 12; ++i) raw[i] = i < count ? values[i] : std::numeric_limits<float>::infinity();
  const TEVector3 p0 = {raw[0], raw[1], raw[2]}, p1 = {raw[3], raw[4], raw[5]};
  const TEVector3 p2 = {raw[6], raw[7], raw[8]}, p3 = {raw[9], raw[10], raw[11]};
  TRECatmullRomSegment segment;
  InitCatmullRomSegment(&segment);
  IsCatmullRomSegmentSet(segment);
  SetCatmullRomSegment(&p0, &segment, p1, p2, &p3);
  // The record as given too, unset markers and all.
  TRECatmullRomSegment direct;
  std::memcpy(&direct, raw, sizeof raw);
  for (const TRECatmullRomSegment* s : {&segment, &direct}) {
    TEVectorList3 points;
    TessellateCatmullRomSegment(&points, *s);
    TRECatmullRomTable table;
    if (BuildCatmullRomTableDefault(&table, *s) == 0) {
      for (size_t i = 1; i < table.size(); ++i)
        if (!(table[i - 1].t < table[i].t)) abort();
    }
    for (size_t i = 12; i < values.size() && i < 40; ++i) {
      TEVector3 point;
      EvaluateCatmullRomSegment(*s, values[i], &point);
      FindCatmullRomTableIndex(table, values[i]);
      for (float start : {0.0f, 0.5f, 1.0f, values[i]}) {
        TRECatmullRomMoveResult result;
        const TRECatmullRomMoveRequest request = {start, values[i], 1.0f};
        if (MoveAlongCatmullRomSegment(&result, &request, s) == 0 &&
            !(result.parameter >= 0.0f && result.parameter <= 1.0f))
          abort();
      }
    }
  }
  return 0;
}
