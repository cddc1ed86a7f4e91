#include "game/Minions/FormationEntity.h"

#include <cctype>
#include <string>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationResource.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

// The shape family of a code: 1 square, 2 wedge, 3 circle, 0 none.
int32_t FormationFamily(int32_t code) { return code >= 1 && code <= 6 ? (code + 1) / 2 : 0; }

}  // namespace

TFormationE::TFormationE() {
  for (TFormationDefiner* definer : {static_cast<TFormationDefiner*>(&boxDefiner),
                                     static_cast<TFormationDefiner*>(&turtleBoxDefiner),
                                     static_cast<TFormationDefiner*>(&wedgeDefiner),
                                     static_cast<TFormationDefiner*>(&turtleWedgeDefiner),
                                     static_cast<TFormationDefiner*>(&circleDefiner),
                                     static_cast<TFormationDefiner*>(&turtleCircleDefiner)})
    definer->owner = this;
  currentDefiner = &boxDefiner;
}

TFormationE::~TFormationE() = default;

void TFormationE::SerializeFields(TEStorageStream* stream) {
  TObjectE::SerializeFields(stream);
  stream->SerializeString(groupAlias, 35);
  stream->SerializeEmbedded(&boxDefiner, this, 36);
  stream->SerializeEmbedded(&turtleBoxDefiner, this, 37);
  stream->SerializeFloat(safeAreaRadius, 40);
  stream->SerializeFloatDefault(maxBreakPoints, 0.0f, 41);
  stream->SerializeByteDefault(valuesInitialised, 0, 42);
  stream->SerializeIntDefault(minimumMembers, 0, 43);
  stream->SerializeFloatDefault(stopAndFightProportion, 0.0f, 44);
  stream->SerializeFloatDefault(waitForReformTime, 0.0f, 45);
}

void TFormationE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Group Alias", "Alias of the group the formation controls", kPropertyTypeText)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(groupAlias.CStr()));
    else
      SetGroupAlias(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
  answer.Object("Box Formation", "Details on the formation when in standard box mode", &boxDefiner);
  answer.Object("Turtle Formation", "Details on the formation when in standard Turtle mode", &turtleBoxDefiner);
  auto ruled = [&answer](const char* name, const char* description, float* field, float (*rule)(float)) {
    if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(*field));
    else
      *field = rule(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  };
  ruled("Safe Area Radius", "Radius of the safe area", &safeAreaRadius, [](float v) { return v < 0.0f ? 0.0f : v; });
  ruled("Max Breakpoints", "Max number of breakpoints before a formation breaks", &maxBreakPoints,
        [](float v) { return v < 1.0f ? 1.0f : v; });
  if (answer.Declare("Minimum Members",
                     "Minimum number of members a formation must have, if it has less than this it will break",
                     kPropertyTypeInt)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(minimumMembers));
    } else {
      const int32_t v = IntFromPropertyWord(answer.Word());
      minimumMembers = v < 0 ? 0 : v;
    }
    answer.Answered();
  }
  ruled("Stop And Fight Proportion",
        "Proportion of the formation that needs to be engaged before the formation stops and fights",
        &stopAndFightProportion, [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); });
  answer.Float("Wait For Reform Time", "Max time to wait for formation to reform after recoving from being broken",
               &waitForReformTime);
}

TFormationR* TFormationE::GetFormationResource() const {
  return resource && resource->IsKindOf(TFormationR::kClassId) ? static_cast<TFormationR*>(resource) : nullptr;
}

uint32_t TFormationE::GetResourceClassId() { return TFormationR::kClassId; }

HRESULT TFormationE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TObjectE::BindResource(newResource);
  if (result < 0) return result;
  if (TFormationR* kind = GetFormationResource(); kind && !valuesInitialised) {
    maxBreakPoints = kind->maxBreakPoints;
    minimumMembers = kind->minimumMembers;
    stopAndFightProportion = kind->stopAndFightProportion;
    waitForReformTime = kind->waitForReformTime;
    valuesInitialised = 1;
  }
  return result;
}

void TFormationE::Activate(TKZWorld* world) {
  TObjectE::Activate(world);
  bindPending = 1;
  ScheduleNow();
}

void TFormationE::Deactivate() {
  TObjectE::Deactivate();
  group = nullptr;
  slotOffsets.clear();
  bindPending = 0;
  tooFewMembers = 0;
}

void TFormationE::Update(int64_t time, int64_t elapsed) {
  TObjectE::Update(time, elapsed);
  if (!bindPending) return;
  bindPending = 0;
  if (!manager || groupAlias.IsEmpty()) return;
  TKZEntity* named = FindEntityByAlias(&manager->GetAliasTable(), groupAlias);
  if (named && named->IsKindOf(TGroupE::kClassId)) BindGroup(static_cast<TGroupE*>(named));
}

float TFormationE::GetDefinerSpacing() {
  const TFormationR* kind = GetFormationResource();
  return kind ? kind->spacing : 1.0f;
}

void TFormationE::SetGroupAlias(const char* alias) {
  std::string upper = alias ? alias : "";
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == groupAlias.CStr()) return;
  groupAlias = upper.c_str();
  bindPending = 1;
}

int32_t TFormationE::BindGroup(TGroupE* newGroup) {
  if (!newGroup) return -1;
  if (newGroup == group) return 0;
  group = newGroup;
  tooFewMembers = group->GetMemberCount() < minimumMembers ? 1 : 0;
  Relayout();
  return 0;
}

void TFormationE::ReleaseGroup(TGroupE* released) {
  if (!released || released != group) return;
  group = nullptr;
  groupAlias = "";
  slotOffsets.clear();
  ++revision;
}

TFormationDefiner* TFormationE::GetDefiner(int32_t code) {
  switch (code) {
    case kFormationShapeCodeBox: return &boxDefiner;
    case kFormationShapeCodeTurtleBox: return &turtleBoxDefiner;
    case kFormationShapeCodeWedge: return &wedgeDefiner;
    case kFormationShapeCodeTurtleWedge: return &turtleWedgeDefiner;
    case kFormationShapeCodeCircle: return &circleDefiner;
    case kFormationShapeCodeTurtleCircle: return &turtleCircleDefiner;
    default: return nullptr;
  }
}

void TFormationE::SetShapeCode(int32_t code) {
  TFormationDefiner* definer = GetDefiner(code);
  if (!definer || code == shapeCode) return;
  if (FormationFamily(code) != FormationFamily(shapeCode)) familyChanged = 1;
  shapeCode = code;
  currentDefiner = definer;
  Relayout();
}

void TFormationE::Relayout() {
  if (group && currentDefiner) currentDefiner->BuildLayout(&slotOffsets);
  ++revision;
}

float TFormationE::GetFormationBreakFraction() const {
  if (!(maxBreakPoints > 0.0f)) return 1.0f;
  return breakPoints / maxBreakPoints;
}
