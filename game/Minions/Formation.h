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
  // The smallest squared distance from a local point to a slot; -1 with no
  // slots.
  float NearestSlotDistanceSquared(float lateral, float forward) const;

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

// The sweep circle's input: two groups with their spacings; the second
// group fills the inner rings.
struct SweepLayoutInfo {
  int32_t firstCount = 0;
  float firstSpacing = 0.0f;
  int32_t secondCount = 0;
  float secondSpacing = 0.0f;
};

// Concentric rings whose outermost ring passes through the frame's origin,
// the circle lying behind it. Slot 0 is on the outermost ring; each ring's
// places spread from its front towards its back, left and right in turn.
class TSweepCircleFormation : public TGroupFormation {
  TE_CLASS_INFO(TSweepCircleFormation, TGroupFormation, 0x460136)

 public:
  // Replaces the layout by one built from `info`; always 0.
  int32_t BuildSweepCircle(const SweepLayoutInfo& info);
  int32_t GetSlotPlacement(const TFormationFrame& frame, int32_t index, TFormationPlacement* out) override;
  int32_t GetBounds(const TFormationFrame& frame, float* x, float* z, float* radius) override;
  float NearestSlotDistanceSquared(float lateral, float forward) const;

  std::vector<TFormationSlot> slots;
  float radius = 0.0f;
  float centreLateral = 0.0f;
  float centreForward = 0.0f;

 private:
  void LayRing(int32_t capacity, int32_t count, float ringRadius);
};

// What a flex circle lays: two kinds of member, each with its own size
// (member radius), and how the rings are mixed and turned.
class TFCFDefinitionInfo {
 public:
  virtual ~TFCFDefinitionInfo() = default;
  TFCFDefinitionInfo() = default;
  TFCFDefinitionInfo(const TFCFDefinitionInfo&) = default;
  TFCFDefinitionInfo& operator=(const TFCFDefinitionInfo&) = default;
  // All ten values equal (sizes by value).
  virtual bool IsEqual(const TFCFDefinitionInfo& other) const;

  int32_t firstCount = 0;
  int32_t secondCount = 0;
  float firstSize = 0.0f;
  float secondSize = 0.0f;
  float centreSize = -1.0f;  // below 0: the size of the member at the centre
  uint8_t fillForward = 1;   // slot numbers rise as places are laid; else fall from the last
  uint8_t radiusIncludesWidth = 1;
  int32_t normalAlign = 0;  // 0 none, 1 inward, 2 outward
  int32_t outerAlign = 1;
  int32_t mixing = 0;  // 0 separate rings, 1 first kind after the second in the last ring, 2 spread evenly
};

struct TFlexSlot {
  float lateral = 0.0f;
  float forward = 0.0f;
  float size = 0.0f;
};

// Rings around a centre mixing two kinds of member, each ring as wide as
// its largest member; no place lies on one of the frame's four axes.
class TFlexCircleFormation : public TGroupFormation {
  TE_CLASS_INFO(TFlexCircleFormation, TGroupFormation, 0x46010F)

 public:
  TFlexCircleFormation() { ResetDefinition(); }
  void ResetDefinition();
  // Lays the stored definition's members; always 0.
  int32_t BuildFlexCircle();
  int32_t GetSlotPlacement(const TFormationFrame& frame, int32_t index, TFormationPlacement* out) override;
  int32_t GetBounds(const TFormationFrame& frame, float* x, float* z, float* radius) override;

  // How many members of size `firstSize` fit beside `secondLeft` of size
  // `secondSize` in the ring at distance `distance`; 0 when none do.
  static int32_t FitCount(float distance, float secondSize, int32_t secondLeft, float firstSize);
  // The angle in [0, 2 pi), moved 0.1 rad past any axis it lies within
  // 0.1 rad of.
  static float SnapAngle(float angle);

  std::vector<TFlexSlot> slots;
  TFCFDefinitionInfo definition;
  float centreLateral = 0.0f;
  float centreForward = 0.0f;
  float radius = 0.0f;

 private:
  struct RingState;
  void LayFlexRing(RingState& ring, int32_t mainCount, float mainSize, int32_t otherCount, float otherSize,
                   int32_t align, bool spread);
};

// Registers the formation classes with the class registry.
void RegisterFormationClassTable();
