#include "game/Minions/FormationEntity.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/Math/EMatrix.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationResource.h"
#include "base/Resource/ELibrary.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

// The shape family of a code: 1 square, 2 wedge, 3 circle, 0 none.
int32_t FormationFamily(int32_t code) { return code >= 1 && code <= 6 ? (code + 1) / 2 : 0; }

constexpr uint32_t kFormationTriggersType = 0x400A006;

// The game's formation settings from the resource's system pack; the
// settings' defaults without one.
const TFormationRS& FormationSettingsOf(TFormationR* kind) {
  static const TFormationRS defaults;
  TELibrary* library = kind ? kind->GetLibrary() : nullptr;
  auto* game = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = game ? game->GetSystemPack() : nullptr;
  return pack ? pack->GetFormationSettings() : defaults;
}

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
  scriptControl.subject = this;
}

TFormationE::~TFormationE() = default;

void TFormationE::SerializeFields(TEStorageStream* stream) {
  TObjectE::SerializeFields(stream);
  stream->SerializeString(groupAlias, 35);
  stream->SerializeEmbedded(&boxDefiner, this, 36);
  stream->SerializeEmbedded(&turtleBoxDefiner, this, 37);
  stream->SerializeEmbedded(&scriptControl, this, 38);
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
  answer.Member("Triggers", "Triggers to fire when stuff happens", kFormationTriggersType,
                static_cast<TEObject*>(&scriptControl));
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

void TFormationE::CreateView(TERef& out) { TECreateObject<TFormationV>(out); }

void TFormationE::Activate(TKZWorld* world) {
  TObjectE::Activate(world);
  StoreLeadTransform();
  TKZWorld* in = GetEntityWorld();
  if (in && in->GetScriptManager()) TKZScriptControl::Attach(in->GetScriptManager(), &scriptControl, in);
  bindPending = 1;
  ScheduleNow();
}

void TFormationE::Deactivate() {
  TObjectE::Deactivate();
  if (scriptControl.GetScriptManager()) scriptControl.Detach();
  if (group && group->GetTroopFormation() == this) group->SetTroopFormation(nullptr);
  ForgetRun();
  group = nullptr;
  slotOffsets.clear();
  bindPending = 0;
  tooFewMembers = 0;
  engagedCount = 0;
  chargeCollisionWindow = chargeCollisionRecharge = 0;
  rangedHits = 0;
  turtleTimer = 0;
}

void TFormationE::Update(int64_t time, int64_t elapsed) {
  TObjectE::Update(time, elapsed);
  familyChanged = 0;
  if (bindPending) {
    bindPending = 0;
    TKZEntity* named =
        manager && !groupAlias.IsEmpty() ? FindEntityByAlias(&manager->GetAliasTable(), groupAlias) : nullptr;
    if (named && named->IsKindOf(TGroupE::kClassId)) BindGroup(static_cast<TGroupE*>(named));
  }
  const int64_t step = elapsed > 0 ? elapsed : 0;
  const float dt = static_cast<float>(step) * 0.000001f;
  TFormationR* kind = GetFormationResource();
  // The charge-collision window, then its recharge while nobody fights.
  if (chargeCollisionWindow > 0) {
    chargeCollisionWindow -= step;
    if (chargeCollisionWindow <= 0) {
      chargeCollisionWindow = 0;
      chargeCollisionRecharge = kind ? FormationSecondsToMicros(kind->chargeCollisionRechargeTime) : 0;
    }
  } else if (engagedCount == 0 && chargeCollisionRecharge > 0) {
    chargeCollisionRecharge = std::max<int64_t>(chargeCollisionRecharge - step, 0);
  }
  // Break points: short of members (once the minimum was reached) the
  // formation is broken; else they fall off.
  const int32_t count = group ? group->GetMemberCount() : 0;
  if (tooFewMembers && count >= minimumMembers) tooFewMembers = 0;
  if (group && !tooFewMembers && count < minimumMembers) {
    breakPoints = maxBreakPoints;
    UpdateMorale();
  } else if (breakPoints > 0.0f) {
    breakPoints -= (kind ? kind->breakPointsFalloff : 0.0f) * dt;
    UpdateMorale();
    if (!(breakPoints > 0.0f)) breakPoints = 0.0f;
  }
  // Ranged hits are forgotten when the turtle timer runs out.
  if (rangedHits > 0) {
    turtleTimer -= step;
    if (turtleTimer < 0) {
      turtleTimer = 0;
      rangedHits = 0;
    }
  }
  if (group || breakPoints > 0.0f || rangedHits > 0 || chargeCollisionWindow > 0 || chargeCollisionRecharge > 0)
    ScheduleNow();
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
  if (group) ReleaseGroup(group);
  // The group's previous formation lets it go.
  if (TTroopFormation* previous = newGroup->GetTroopFormation(); previous && previous != this)
    if (auto* other = dynamic_cast<TFormationE*>(previous)) other->ReleaseGroup(newGroup);
  group = newGroup;
  group->SetTroopFormation(this);
  breakPoints = 0.0f;
  moraleState = 0;
  tooFewMembers = group->GetMemberCount() < minimumMembers ? 1 : 0;
  Relayout();
  ScheduleNow();
  return 0;
}

void TFormationE::ReleaseGroup(TGroupE* released) {
  if (!released || released != group) return;
  if (group->GetTroopFormation() == this) group->SetTroopFormation(nullptr);
  for (int32_t i = engagedCount; i > 0; --i) RemoveEngagedMember();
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
  if (group && currentDefiner) {
    currentDefiner->BuildLayout(&slotOffsets);
    ApplyMemberModifiers();
  }
  ++revision;
}

void TFormationE::ApplyMemberModifiers() {
  TFormationR* kind = GetFormationResource();
  if (!group || !kind || !currentDefiner) return;
  for (int32_t i = 0; i < group->GetMemberCount(); ++i)
    if (TCharacterE* member = group->GetMember(i))
      member->ApplyCombatStats(FormationRowModifier(*kind, currentDefiner->GetRowKind(i)));
}

void TFormationE::UpdateMorale() {
  const TFormationRS& settings = FormationSettingsOf(GetFormationResource());
  const float B = maxBreakPoints, P = breakPoints;
  auto change = [this](int32_t state, int32_t event) {
    moraleState = state;
    ApplyMemberModifiers();
    scriptControl.Raise(event);
    ++revision;
    QueueEntityView();
  };
  if (moraleState == 0 && P >= B * settings.lowMoraleBreakpointProportion)
    change(1, TFormationSC::kMoraleBecomesLow);
  if (moraleState == 1 && P >= B) change(2, TFormationSC::kFormationBroken);
  if ((moraleState == 1 || moraleState == 2) && P <= B * settings.highMoraleRecoveryProportion)
    change(0, TFormationSC::kHighMoraleRegained);
}

namespace {

void AddFormationBreakPoints(TFormationE* formation, float points) {
  formation->breakPoints += points;
  if (!(formation->breakPoints > 0.0f)) formation->breakPoints = 0.0f;
  formation->UpdateMorale();
}

}  // namespace

void TFormationE::AddBreakPointsOnDeath() {
  AddFormationBreakPoints(this, FormationSettingsOf(GetFormationResource()).breakPointsOnDeath);
}
void TFormationE::AddBreakPointsOnPanic() {
  AddFormationBreakPoints(this, FormationSettingsOf(GetFormationResource()).breakPointsOnPanic);
}
void TFormationE::AddBreakPointsOnKnockback() {
  AddFormationBreakPoints(this, FormationSettingsOf(GetFormationResource()).breakPointsOnKnockback);
}

void TFormationE::AddEngagedMember() {
  TFormationR* kind = GetFormationResource();
  if (engagedCount == 0 && chargeCollisionRecharge <= 0)
    chargeCollisionWindow = kind ? FormationSecondsToMicros(kind->chargeCollisionTime) : 0;
  ++engagedCount;
  ScheduleNow();
}

void TFormationE::RemoveEngagedMember() {
  if (engagedCount > 0) --engagedCount;
}

void TFormationE::AddRangedHit() {
  TFormationR* kind = GetFormationResource();
  ++rangedHits;
  turtleTimer = kind ? FormationSecondsToMicros(kind->turtleTime) : 0;
  ScheduleNow();
}

float TFormationE::GetFormationBreakFraction() const {
  if (!(maxBreakPoints > 0.0f)) return 1.0f;
  return breakPoints / maxBreakPoints;
}

// --- What the members and the group ask -------------------------------------------------

void TFormationE::OnGroupLeaving(TGroupE* leaving) {
  if (leaving != group) return;
  ForgetRun();
  ReleaseGroup(leaving);
}

int32_t TFormationE::GetMemberIndex(TCharacterE* member) {
  if (!group || !member) return -1;
  return group->GetMemberList()->members.IndexOf(member);
}

int32_t TFormationE::GetMemberShieldMode(TCharacterE* member) {
  const int32_t index = GetMemberIndex(member);
  return index >= 0 && currentDefiner && currentDefiner->IsShieldOverHead(index) ? 1 : 0;
}

int32_t TFormationE::ComputeSlotPlacement(int32_t index, TFormationSlotPlacement* out, bool useCurrentTransform) {
  if (!out || index < 0 || index >= static_cast<int32_t>(slotOffsets.size())) return -1;
  const TKZTransform& reference = useCurrentTransform ? worldTransform : leadTransform;
  TEVector3 turned;
  QuaternionRotateVector(reference.rotation, slotOffsets[static_cast<size_t>(index)], &turned);
  out->position = {reference.position.x + turned.x, reference.position.y + turned.y, reference.position.z + turned.z};
  out->rotation = reference.rotation;
  out->node = {-1, -1, -1};
  return -1;  // no grid query finds the node yet
}

TFormationMoveParams TFormationE::GetMoveParams(TCharacterE* member) {
  (void)member;
  return TFormationMoveParams{};
}

float TFormationE::GetAttackRange() { return GetResourceAttackRange(); }

float TFormationE::GetResourceAttackRange() {
  const TFormationR* kind = GetFormationResource();
  return kind ? kind->attackRange : 0.0f;
}

float TFormationE::GetChargeKnockbackThreshold() {
  const TFormationR* kind = GetFormationResource();
  return kind ? kind->chargeKnockbackThreshold : 0.0f;
}

float TFormationE::GetChargeTumbleThreshold() {
  const TFormationR* kind = GetFormationResource();
  return kind ? kind->chargeTumbleThreshold : 0.0f;
}
