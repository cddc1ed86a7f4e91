/*
 * Holds nine curves, one for each pair of input and output channel, and bakes them into three
 * lookup tables of packed bytes. Resetting, reading from a stream and changing a property all make
 * the tables stale by clearing tablesValid; RebuildTables then prepares the curves, samples them
 * at the inputs 0 to 255 and sets the flags. The changed flag is only ever set here, so whoever
 * consumes the tables has to clear it.
 */
#include "render/Scene/REColorCorrection.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

namespace {

const char* const kCurveNames[3][3] = {{"Red on Red", "Red on Green", "Red on Blue"},
                                       {"Green on Red", "Green on Green", "Green on Blue"},
                                       {"Blue on Red", "Blue on Green", "Blue on Blue"}};

// A curve value as a table byte: clamped to 0..255, truncated; NaN gives 0.
uint32_t TableByte(float v) {
  if (!(v > 0.0f)) return 0;
  // Both limits are checked before the cast, because converting a float outside the integer's
  // range is undefined.
  if (v >= 255.0f) return 255;
  return static_cast<uint32_t>(v);
}

// Replaces the control points only. The segments still describe the old ones until the caller
// clears built and calls PrepareCurve.
void SetPoints(TRECurveGraph& graph, const TEVector2* points, int32_t count) {
  graph.controlPoints.SetCount(0);
  for (int32_t i = 0; i < count; ++i) {
    TERef made;
    NewCurveControlPoint(made);
    made.As<TRECurveControlPoint>()->position = points[i];
    graph.controlPoints.Add(made.Get());
  }
}

}  // namespace

// Code that edits the points or the kind must clear built first, or this returns with the old
// segments. Graphs of another kind keep no segments.
void PrepareCurve(TRECurveGraph* graph) {
  if (graph->built) return;
  if (graph->kind == TRECurveGraph::kLinear)
    RebuildCurveSegments(graph);
  else
    graph->segments.SetCount(0);
  graph->built = true;
}

TREColorCorrectionDescriptor::TREColorCorrectionDescriptor() { ResetCurves(); }

void TREColorCorrectionDescriptor::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Field numbers run row by row: Blue on Red (g = 2, c = 0) is 25 + 6 + 0 = 31.
  for (int32_t g = 0; g < 3; ++g)
    for (int32_t c = 0; c < 3; ++c) stream->SerializeEmbedded(&curves[g][c], this, 25 + 3 * g + c);
  stream->SerializeFloat(strength, 34);
  stream->SerializeByte(enabled, 35);
  if (stream->TestMode(5, kStorageModeRead)) {
    // Without this, tables that were valid before the read would make RebuildTables return at
    // once.
    tablesValid = 0;
    RebuildTables();
  }
}

void TREColorCorrectionDescriptor::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Enabled", "Is this thing enabled?", kPropertyTypeBool)) {
    if (answer.IsGet()) {
      answer.SetWord(enabled);
    } else {
      enabled = answer.Word() != 0 ? 1 : 0;
      MarkChanged();
    }
    answer.Answered();
  }
  if (answer.Declare("Effect Strength", "Set the strength of the effect", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(strength));
    else
      SetEffectStrength(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  for (int32_t g = 0; g < 3; ++g)
    for (int32_t c = 0; c < 3; ++c) answer.Member(kCurveNames[g][c], "", TEObject::kClassId, &curves[g][c]);
}

void TREColorCorrectionDescriptor::ResetCurves() {
  strength = 1.0f;
  rebuildBlocked = 0;
  tablesBuilt = 0;
  enabled = 0;
  changed = 1;
  tablesValid = 0;
  std::memset(tables, 0, sizeof(tables));
  static const TEVector2 kIdentity[3] = {{0.0f, 0.0f}, {127.0f, 127.0f}, {255.0f, 255.0f}};
  static const TEVector2 kZero[2] = {{0.0f, 0.0f}, {255.0f, 0.0f}};
  for (int32_t g = 0; g < 3; ++g)
    for (int32_t c = 0; c < 3; ++c) {
      TRECurveGraph& curve = curves[g][c];
      curve.xRange = curve.yRange = 255.0f;
      if (g == c)
        SetPoints(curve, kIdentity, 3);
      else
        SetPoints(curve, kZero, 2);
      curve.kind = TRECurveGraph::kLinear;
      // Must be cleared before PrepareCurve, which would otherwise keep the segments of the
      // previous points.
      curve.built = false;
      PrepareCurve(&curve);
    }
}

void TREColorCorrectionDescriptor::SetEffectStrength(float value) {
  if (value == strength) return;
  strength = value;
  // The strength is not worked into the tables, so a rebuild after this alone gives the same
  // bytes.
  MarkChanged();
}

void TREColorCorrectionDescriptor::RebuildTables() {
  if (rebuildBlocked || tablesValid) return;
  for (auto& group : curves)
    for (TRECurveGraph& curve : group) PrepareCurve(&curve);
  std::memset(tables, 0, sizeof(tables));
  // Entry a of table g: what input channel g at value a gives to blue (byte
  // 0), green (byte 1) and red (byte 2).
  static constexpr int32_t kByteOf[3] = {2, 1, 0};
  for (int32_t a = 0; a < kEntries; ++a)
    for (int32_t g = 0; g < 3; ++g)
      for (int32_t c = 0; c < 3; ++c) {
        // Starts at zero so that an input which no curve piece covers adds nothing.
        TEVector2 point = {0.0f, 0.0f};
        EvaluateCurveGraph(&curves[g][c], static_cast<float>(a), &point);
        // Each output has its own byte, so OR into the zeroed entry cannot mix them. A value of
        // 200 from Red on Red is shifted by 16 and gives 0x00C80000.
        tables[g][a] |= TableByte(point.y) << (8 * kByteOf[c]);
      }
  changed = 1;
  tablesValid = 1;
  tablesBuilt = 1;
}
