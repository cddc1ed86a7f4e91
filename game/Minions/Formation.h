// Group formations: small geometric objects that lay out numbered slots for
// the members of a group around a moving frame (a ground position and a
// facing) and answer where slot i lies in the world. The owner rebuilds a
// formation when its membership changes and queries it whenever a member
// needs its place; formations are not saved.
//
// Slot coordinates are (lateral, forward) in metres: lateral positive to the
// right of the facing, forward positive ahead.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"

// Where the formation stands: origin and facing on the ground (the facing
// need not be normalised).
struct TFormationFrame {
  float originX = 0.0f;
  float originZ = 0.0f;
  float facingX = 0.0f;
  float facingZ = 1.0f;
};

// A slot's answer: world x and z, two values no shape fills, and the
// member's size (-1 when the shape keeps none).
struct TFormationPlacement {
  float x = 0.0f;
  float z = 0.0f;
  float spareA = 0.0f;
  float spareB = 0.0f;
  float size = 0.0f;
};

struct TFormationSlot {
  float lateral = 0.0f;
  float forward = 0.0f;
};

// The frame's world point of a local (lateral, forward) point.
void FormationToWorld(const TFormationFrame& frame, float lateral, float forward, float* x, float* z);

class TGroupFormation : public TEObject {
  TE_CLASS_INFO(TGroupFormation, TEObject, 0x460066)

 public:
  virtual void SetMemberCount(int32_t count) { memberCount = count; }
  // 0 with the slot's world place in `out`; -1 for an index outside the
  // slots (the base has none). `out` is first set to four infinities and
  // size -1.
  virtual int32_t GetSlotPlacement(const TFormationFrame& frame, int32_t index, TFormationPlacement* out);
  // 0 with the layout's centre in the world and its radius; -1 in the base.
  virtual int32_t GetBounds(const TFormationFrame& frame, float* x, float* z, float* radius);

  int32_t memberCount = 0;
};

// The inverse wedge's input: two groups of troops with their spacings (the
// first group takes the front rows) and the most places a row may hold.
struct WedgeLayoutInfo {
  int32_t firstCount = 0;
  float firstSpacing = 0.0f;
  int32_t secondCount = 0;
  float secondSpacing = 0.0f;
  int32_t rowMaximum = 0;
};

// Rows behind a leader: the widest row in front with the leader's place at
// its centre left free, each row behind it two places narrower, no row
// wider than the maximum. Rows go on as long as troops remain.
class TInverseWedgeFormation : public TGroupFormation {
  TE_CLASS_INFO(TInverseWedgeFormation, TGroupFormation, 0x460135)

 public:
  // Replaces the layout by one built from `info`; always 0.
  int32_t BuildWedge(const WedgeLayoutInfo& info);
  int32_t GetSlotPlacement(const TFormationFrame& frame, int32_t index, TFormationPlacement* out) override;
  int32_t GetBounds(const TFormationFrame& frame, float* x, float* z, float* radius) override;

  // The places of each row, front first, for the member count + 1 (the
  // leader's free centre included).
  static void CountRows(int32_t places, int32_t rowMaximum, std::vector<int32_t>* rows);

  std::vector<TFormationSlot> slots;
  std::vector<int32_t> rows;  // places of each row of the last layout, front first
  uint8_t hasSlots = 0;
  float minLateral = 0.0f;
  float maxLateral = 0.0f;
  float minForward = 0.0f;
  float maxForward = 0.0f;
  float radius = 0.0f;
  float centreLateral = 0.0f;
  float centreForward = 0.0f;

 private:
  void LayFrontRow(int32_t count, float spacing, float forward);
  void LayRow(int32_t count, float spacing, float forward);
  void AddSlot(float lateral, float forward, float halfExtent);
};

// Registers the formation classes with the class registry.
void RegisterFormationClassTable();
