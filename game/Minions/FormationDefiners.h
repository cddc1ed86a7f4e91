// The layouts of a troop formation: six definers that turn the number of
// members of the formation's group into slot offsets, row kinds, a depth and
// extents. The formation owns one of each and switches between them by
// shape code; it asks the current one for the layout whenever its
// membership or its shape changes.
//
// A layout point is (x, y, z) in the formation's own frame: +z is the
// heading and the origin the middle of the front. Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "game/Entity/Values/DebugLineList.h"

class TGroupE;
struct TKZEntityMemberList;
class TCharacterE;

// Shape codes the formation names its definers by; 0 names none.
constexpr int32_t kFormationShapeCodeNone = 0;
constexpr int32_t kFormationShapeCodeBox = 1;
constexpr int32_t kFormationShapeCodeTurtleBox = 2;
constexpr int32_t kFormationShapeCodeWedge = 3;
constexpr int32_t kFormationShapeCodeTurtleWedge = 4;
constexpr int32_t kFormationShapeCodeCircle = 5;
constexpr int32_t kFormationShapeCodeTurtleCircle = 6;

// Row kinds, which pick the resource's combat modifiers.
constexpr int32_t kFormationRowFront = 0;
constexpr int32_t kFormationRowBack = 1;
constexpr int32_t kFormationRowSide = 2;
constexpr int32_t kFormationRowDefault = 3;

// Codes 2, 4 and 6.
bool IsTurtleShapeCode(int32_t code);

// What a definer reads of the formation that owns it.
class TFormationDefinerOwner {
 public:
  virtual ~TFormationDefinerOwner() = default;
  // The bound group, or null.
  virtual TGroupE* GetDefinerGroup() = 0;
  // The resource's spacing as stored (layouts use at least 0.1).
  virtual float GetDefinerSpacing() = 0;
};

// The spacing a layout uses: at least 0.1 (a stored 0 or NaN would stack
// every slot or divide by zero); the stored value stays.
float FormationLayoutSpacing(float stored);

// The centre offset in the formation's frame and a radius.
struct TFormationExtents {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float radius = 0.0f;
};

class TFormationDefiner : public TEObject {
  TE_CLASS_INFO(TFormationDefiner, TEObject, 0x46BC24)

 public:
  // The kind of the member at a list index: 0 front, 1 back, 2 side, 3
  // default.
  virtual int32_t GetRowKind(int32_t index);
  // Whether the member holds its shield over its head when turtling.
  virtual bool IsShieldOverHead(int32_t index);
  // One offset per member, in member-list order.
  virtual void BuildLayout(std::vector<TEVector3>* offsets);
  // Before a member leaves; may reorder the member list.
  virtual void CloseGap(TCharacterE* member, TKZEntityMemberList* members);
  // A debug outline of the shape (a drawing aid; the game never calls it).
  virtual void DrawOutline(TCDebugLineList* lines, uint32_t colour, const TEMatrix4x4& transform);
  // Metres, 0 without a group.
  virtual float GetDepth();
  // Leaves the record as it was here.
  virtual void GetExtents(TFormationExtents* out);

  TFormationDefinerOwner* owner = nullptr;  // not counted

 protected:
  // The owner's group's member count; 0 without an owner or group.
  int32_t MemberCount();
  float Spacing();
  TGroupE* Group();
};

// Rows of `width` members from the front backwards.
class TBoxFormationDefiner : public TFormationDefiner {
  TE_CLASS_INFO(TBoxFormationDefiner, TFormationDefiner, 0x46BC25)

 public:
  static constexpr int32_t kDefaultWidth = 5;

  // 10 width (5).
  void SerializeFields(TEStorageStream* stream) override;
  // "Width"; a set below 1 stores 1.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  int32_t GetRowKind(int32_t index) override;
  void BuildLayout(std::vector<TEVector3>* offsets) override;
  void CloseGap(TCharacterE* member, TKZEntityMemberList* members) override;
  void DrawOutline(TCDebugLineList* lines, uint32_t colour, const TEMatrix4x4& transform) override;
  float GetDepth() override;
  void GetExtents(TFormationExtents* out) override;

  void SetWidth(int32_t value) { width = value < 1 ? 1 : value; }
  // The width a layout uses: at least 1 (data may store less).
  int32_t LayoutWidth() const { return width < 1 ? 1 : width; }

  int32_t width = kDefaultWidth;
};

// The box with everyone behind the front row holding shields over heads.
class TTurtleFormationDefiner : public TBoxFormationDefiner {
  TE_CLASS_INFO(TTurtleFormationDefiner, TBoxFormationDefiner, 0x46BC26)

 public:
  bool IsShieldOverHead(int32_t index) override;
};

// A wedge: row r holds r + 1 members, the leader at the tip.
class T123WedgeFormationDefiner : public TFormationDefiner {
  TE_CLASS_INFO(T123WedgeFormationDefiner, TFormationDefiner, 0x46BC2C)

 public:
  // The wedge's edge: the first and last member of each of the first rows.
  static constexpr uint64_t kEdgeMask = 0x00C030181830C66FULL;

  int32_t GetRowKind(int32_t index) override;
  void BuildLayout(std::vector<TEVector3>* offsets) override;
  void DrawOutline(TCDebugLineList* lines, uint32_t colour, const TEMatrix4x4& transform) override;
  float GetDepth() override;
  void GetExtents(TFormationExtents* out) override;
};

// The wedge with everyone off its edge holding shields over heads.
class T123TurtleWedgeFormationDefiner : public T123WedgeFormationDefiner {
  TE_CLASS_INFO(T123TurtleWedgeFormationDefiner, T123WedgeFormationDefiner, 0x46BC35)

 public:
  bool IsShieldOverHead(int32_t index) override;
};

// Rings from the outside in about a centre behind the front, the leader
// first; the last member may stand in the centre.
class TCircleFormationDefiner : public TFormationDefiner {
  TE_CLASS_INFO(TCircleFormationDefiner, TFormationDefiner, 0x46BC2E)

 public:
  int32_t GetRowKind(int32_t index) override;
  void BuildLayout(std::vector<TEVector3>* offsets) override;
  void DrawOutline(TCDebugLineList* lines, uint32_t colour, const TEMatrix4x4& transform) override;
  float GetDepth() override;
  void GetExtents(TFormationExtents* out) override;

  // Of the last layout: the members on the outermost ring and the radius.
  int32_t outerRingCount = 0;
  float radius = 0.0f;
};

// The circle with the inner rings holding shields over heads.
class TTurtleCircleFormationDefiner : public TCircleFormationDefiner {
  TE_CLASS_INFO(TTurtleCircleFormationDefiner, TCircleFormationDefiner, 0x46BC37)

 public:
  bool IsShieldOverHead(int32_t index) override;
};

// The resource and the definers into the class registry, with their bases.
void RegisterFormationResourceClasses();
