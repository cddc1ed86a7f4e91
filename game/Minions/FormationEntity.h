// The troop formation placed in a map: an invisible point with a heading
// that drives one group of characters, named by alias, as a body. So far it
// binds its group, keeps the six layouts and the current one by shape code,
// lays its members out, and keeps the values it copies from its resource
// once; marching, charging, morale and the script events build on it.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Text/EString.h"
#include "game/Minions/FormationDefiners.h"
#include "game/Objects/ObjectBase.h"

class TFormationR;
class TGroupE;

class TFormationE : public TObjectE, public TFormationDefinerOwner {
  TE_CLASS_INFO(TFormationE, TObjectE, 0x46BC20)

 public:
  TFormationE();
  ~TFormationE() override;

  // The object's fields, then 35 group alias, 36 square and 37 turtle
  // square layout (embedded), 40 safe area radius, 41 max break points, 42
  // values initialised, 43 minimum members, 44 stop and fight proportion,
  // 45 wait for reform time.
  void SerializeFields(TEStorageStream* stream) override;
  // The object's properties, then "Group Alias", "Box Formation", "Turtle
  // Formation", "Safe Area Radius", "Max Breakpoints", "Minimum Members",
  // "Stop And Fight Proportion", "Wait For Reform Time".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's binding; then, once only, the resource's max break points,
  // minimum members, stop and fight proportion and wait for reform time.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  uint32_t GetResourceClassId() override;
  // The base's; the group is bound on the next tick.
  void Activate(TKZWorld* world) override;
  // The base's; the group, the layout and a pending bind are dropped, so a
  // map activated again binds afresh.
  void Deactivate() override;
  // Binds the group named by the alias while a bind is pending.
  void Update(int64_t time, int64_t elapsed) override;

  // TFormationDefinerOwner.
  TGroupE* GetDefinerGroup() override { return group; }
  float GetDefinerSpacing() override;

  TFormationR* GetFormationResource() const;
  // Stores the alias upper-cased; a different alias binds again on the
  // next tick.
  void SetGroupAlias(const char* alias);
  // Drives the group: 0, or -1 (the old binding kept) for none. Binding the
  // bound group again changes nothing. Fewer members than the minimum
  // marks too few members.
  int32_t BindGroup(TGroupE* newGroup);
  // Lets the group go: the pointer is cleared and the alias emptied.
  void ReleaseGroup(TGroupE* released);
  // Selects the definer of a shape code 1-6 (0 and others keep the current
  // one) and lays out again when it changed; a change of family (square,
  // wedge, circle) is marked.
  void SetShapeCode(int32_t code);
  TFormationDefiner* GetDefiner(int32_t code);
  // The current definer's layout into the slot offsets; the revision rises.
  void Relayout();
  // Break points over the maximum; 1.0 for a maximum of 0 or below.
  float GetFormationBreakFraction() const;

  TEString groupAlias;
  TGroupE* group = nullptr;  // not counted
  TBoxFormationDefiner boxDefiner;
  TTurtleFormationDefiner turtleBoxDefiner;
  T123WedgeFormationDefiner wedgeDefiner;
  T123TurtleWedgeFormationDefiner turtleWedgeDefiner;
  TCircleFormationDefiner circleDefiner;
  TTurtleCircleFormationDefiner turtleCircleDefiner;
  TFormationDefiner* currentDefiner = nullptr;
  int32_t shapeCode = kFormationShapeCodeBox;
  std::vector<TEVector3> slotOffsets;
  int32_t revision = 0;
  uint8_t familyChanged = 0;
  uint8_t bindPending = 0;
  uint8_t tooFewMembers = 0;
  float breakPoints = 0.0f;
  float safeAreaRadius = 0.0f;
  uint8_t valuesInitialised = 0;
  float maxBreakPoints = 0.0f;
  int32_t minimumMembers = 0;
  float stopAndFightProportion = 0.0f;
  float waitForReformTime = 0.0f;
};
