/*
 * Turns script calls into orders and settings on troop formations. A command finds its formation
 * by the alias in argument 1, then calls the formation, for moves, patrols and the square, or
 * writes to its controller, for follows, the other shapes and the tactical values. The morale
 * commands work on the formation's break points and call UpdateMorale after a change, while the
 * morale queries compare the moraleState it holds. Values out of range are either clamped or
 * ignored, depending on the command, and a formation that is not found leaves things unchanged.
 */
#include "game/Script/FormationCommands.h"

#include <lua5.1/lua.h>
#include <strings.h>

#include <cmath>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Minions/FormationController.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Script/ScriptNumbers.h"
#include "kz/Script/KZScriptCommands.h"
#include "kz/Script/KZScriptManager.h"

namespace {

// Both sets of flags report a failed lookup. This one asks for a live instance and serves the
// orders, the shapes, the charge and turtle modes and the stand-and-fight proportion. The plain
// one accepts a frozen entity and serves the order targets, the charge range, the reset, the
// morale commands and the auto-charge switch.
constexpr uint8_t kFormationLookupThawing = kLookupReport | kLookupLiveInstance;
constexpr uint8_t kFormationLookupPlain = kLookupReport | kLookupAcceptFrozen;

TKZScriptManager* FormationCmdManager(lua_State* state) { return TKZScriptManager::FromState(state); }

TFormationE* FormationArg(lua_State* state, uint8_t flags) {
  // The cast rests on the lookup's class id, and a null result stays null through it.
  return static_cast<TFormationE*>(
      ScriptFindEntityOfClass(ScriptArgText(state, 1), FormationCmdManager(state), TFormationE::kClassId, flags));
}

// The caller names the class it needs and may cast the result to that class alone. A target may be
// frozen, unlike the formation that receives the order.
TKZEntity* FormationTargetArg(lua_State* state, int index, uint32_t classId) {
  return ScriptFindEntityOfClass(ScriptArgText(state, index), FormationCmdManager(state), classId,
                                 kFormationLookupPlain);
}

int SetFormationGroup(lua_State* state) {
  if (TFormationE* formation = FormationArg(state, kFormationLookupThawing)) {
    const char* alias = ScriptArgText(state, 2);
    // A missing argument becomes the empty text, so the setter is still called and gets no null
    // pointer.
    formation->SetGroupAlias(alias ? alias : "");
  }
  return 0;
}

int MoveFormationToEntity(lua_State* state) {
  TFormationE* formation = FormationArg(state, kFormationLookupThawing);
  if (!formation) return 0;
  // A target that is not found gives no order, so the formation keeps the one it has.
  if (TKZEntity* target = FormationTargetArg(state, 2, TKZLocalEntity::kClassId)) formation->OrderMoveToEntity(target);
  return 0;
}

int TeleportFormationToEntity(lua_State* state) {
  TFormationE* formation = FormationArg(state, kFormationLookupThawing);
  if (!formation) return 0;
  if (TKZEntity* target = FormationTargetArg(state, 2, TLocalEntity::kClassId))
    formation->TeleportToEntity(static_cast<TKZLocalEntity*>(target));
  return 0;
}

// Shared by the two follow commands, which differ in the order mode they pass. Both lookups must
// succeed before the controller is touched, so a wrong target alias cannot leave a new mode with
// the old target.
int FormationFollowWithOrder(lua_State* state, int32_t order) {
  TFormationE* formation = FormationArg(state, kFormationLookupThawing);
  if (!formation) return 0;
  TKZEntity* target = FormationTargetArg(state, 2, TLocalEntity::kClassId);
  if (!target) return 0;
  // The target is set only when it differs. Going from follow to follow-and-charge on the same
  // entity therefore rewrites the mode and leaves the target alone.
  if (formation->controller.GetOrderTarget() != target) formation->controller.SetOrderTarget(target);
  formation->controller.orderMode = order;
  return 0;
}

int MakeFormationFollowEntity(lua_State* state) { return FormationFollowWithOrder(state, kFormationOrderFollow); }

int MakeFormationFollowEntityAndCharge(lua_State* state) {
  return FormationFollowWithOrder(state, kFormationOrderFollowAndCharge);
}

int MakeFormationPatrol(lua_State* state) {
  TFormationE* formation = FormationArg(state, kFormationLookupThawing);
  if (!formation) return 0;
  // The lookup by TWaypointMarkerOE's class id is what makes the cast below valid.
  if (TKZEntity* marker = FormationTargetArg(state, 2, TWaypointMarkerOE::kClassId))
    formation->OrderPatrolFrom(static_cast<TWaypointMarkerOE*>(marker));
  return 0;
}

int MakeFormationStop(lua_State* state) {
  if (TFormationE* formation = FormationArg(state, kFormationLookupThawing)) formation->controller.ClearOrder();
  return 0;
}

int MakeFormationSquare(lua_State* state) {
  // The square goes through the formation because it carries a width; the round and wedge commands
  // have no value to pass and write the controller's shape directly.
  if (TFormationE* formation = FormationArg(state, kFormationLookupThawing))
    formation->SetSquareWidth(ScriptArgInt(state, 2));
  return 0;
}

int MakeFormationRound(lua_State* state) {
  if (TFormationE* formation = FormationArg(state, kFormationLookupThawing))
    formation->controller.shape = kFormationShapeCircle;
  return 0;
}

int MakeFormationWedge(lua_State* state) {
  if (TFormationE* formation = FormationArg(state, kFormationLookupThawing))
    formation->controller.shape = kFormationShapeWedge;
  return 0;
}

// The index of the text in the names (without regard to case), or -1.
int32_t FormationModeIndex(const char* text, const char* const* names, int32_t count) {
  // A null must be caught here because strcasecmp cannot take one. With the names "Never", "Auto"
  // and "Always", the text "auto" fails at 0, matches at 1 and gives 1.
  if (!text) return -1;
  for (int32_t i = 0; i < count; ++i)
    if (strcasecmp(text, names[i]) == 0) return i;
  return -1;
}

int SetFormationChargeMode(lua_State* state) {
  TFormationE* formation = FormationArg(state, kFormationLookupThawing);
  if (!formation) return 0;
  // The position of a name is the number stored in chargeMode, so "JustCharge" stores 2.
  // Reordering the names changes what scripts set, and the count passed below must follow the
  // length of the list. An unknown name gives -1 and leaves the mode as it is.
  static const char* const kModes[] = {"TurnAndCharge", "WedgeTurnAndCharge", "JustCharge", "Teleport"};
  const int32_t mode = FormationModeIndex(ScriptArgText(state, 2), kModes, 4);
  if (mode >= 0) formation->controller.chargeMode = mode;
  return 0;
}

int SetFormationStandAndFightProportion(lua_State* state) {
  TFormationE* formation = FormationArg(state, kFormationLookupThawing);
  if (!formation) return 0;
  const float p = ScriptArgFloat(state, 2);
  // Clamped to 0 to 1 rather than refused: 1.5 is stored as 1 and -0.2 as 0.
  formation->controller.stopAndFightProportion = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
  return 0;
}

int SetFormationTurtleMode(lua_State* state) {
  TFormationE* formation = FormationArg(state, kFormationLookupThawing);
  if (!formation) return 0;
  // The positions are the stored values here too: "Never" is 0, "Auto" 1 and "Always" 2.
  static const char* const kModes[] = {"Never", "Auto", "Always"};
  const int32_t mode = FormationModeIndex(ScriptArgText(state, 2), kModes, 3);
  if (mode >= 0) formation->controller.turtlingMode = mode;
  return 0;
}

int SetFormationChargeRange(lua_State* state) {
  TFormationE* formation = FormationArg(state, kFormationLookupPlain);
  if (!formation) return 0;
  const float range = ScriptArgFloat(state, 2);
  // A negative range is ignored, not clamped, so the old range stays; 0 is accepted. A NaN fails
  // the comparison and is ignored as well.
  if (range >= 0.0f) formation->controller.chargeRange = range;
  return 0;
}

int ResetFormationToResource(lua_State* state) {
  // Hands the controller the formation's own resource and its own stopAndFightProportion, not the
  // controller's value that SetFormationStandAndFightProportion writes.
  if (TFormationE* formation = FormationArg(state, kFormationLookupPlain))
    formation->controller.Configure(formation->GetFormationResource(), formation->stopAndFightProportion);
  return 0;
}

// --- Morale ------------------------------------------------------------------

int GetFormationBreakFraction(lua_State* state) {
  TFormationE* formation = FormationArg(state, kFormationLookupPlain);
  // The -1 stands for a formation that was not found.
  lua_pushnumber(state, formation ? formation->GetFormationBreakFraction() : -1.0);
  return 1;
}

int SetFormationBreakFraction(lua_State* state) {
  TFormationE* formation = FormationArg(state, kFormationLookupPlain);
  if (!formation) return 0;
  const float fraction = ScriptArgFloat(state, 2);
  if (fraction < 0.0f) return 0;
  // The fraction is of maxBreakPoints: 0.5 with a maximum of 200 stores 100 points. There is no
  // upper limit here, so 1.5 would store 300. UpdateMorale must come after the write, since it is
  // to judge the new points.
  formation->breakPoints = fraction * formation->maxBreakPoints;
  formation->UpdateMorale();
  return 0;
}

int AddFormationBreakPoints(lua_State* state) {
  TFormationE* formation = FormationArg(state, kFormationLookupPlain);
  if (!formation) return 0;
  // A negative argument takes points away, and the sum stops at 0: 30 points with -50 added give
  // 0, not -20.
  const float sum = formation->breakPoints + ScriptArgFloat(state, 2);
  formation->breakPoints = sum < 0.0f ? 0.0f : sum;
  formation->UpdateMorale();
  return 0;
}

// The three queries pass 0 for high morale, 1 for low and 2 for broken. A formation that is not
// found answers false to each of them, so a false from FormationIsBroken does not prove that the
// formation still stands.
int FormationMoraleIs(lua_State* state, int32_t moraleState) {
  TFormationE* formation = FormationArg(state, kFormationLookupPlain);
  lua_pushboolean(state, formation && formation->moraleState == moraleState);
  return 1;
}

int FormationHasHighMorale(lua_State* state) { return FormationMoraleIs(state, 0); }
int FormationHasLowMorale(lua_State* state) { return FormationMoraleIs(state, 1); }
int FormationIsBroken(lua_State* state) { return FormationMoraleIs(state, 2); }

int SetFormationAutoCharge(lua_State* state) {
  if (TFormationE* formation = FormationArg(state, kFormationLookupPlain))
    formation->controller.autoCharge = ScriptArgStrictBool(state, 2) ? 1 : 0;
  return 0;
}

}  // namespace

void RegisterFormationScriptCommands(lua_State* state) {
  SetScriptFunction(state, "SetFormationGroup", &SetFormationGroup);
  SetScriptFunction(state, "MoveFormationToEntity", &MoveFormationToEntity);
  SetScriptFunction(state, "TeleportFormationToEntity", &TeleportFormationToEntity);
  SetScriptFunction(state, "MakeFormationFollowEntity", &MakeFormationFollowEntity);
  SetScriptFunction(state, "MakeFormationFollowEntityAndCharge", &MakeFormationFollowEntityAndCharge);
  SetScriptFunction(state, "MakeFormationPatrol", &MakeFormationPatrol);
  SetScriptFunction(state, "MakeFormationStop", &MakeFormationStop);
  SetScriptFunction(state, "MakeFormationSquare", &MakeFormationSquare);
  SetScriptFunction(state, "MakeFormationRound", &MakeFormationRound);
  SetScriptFunction(state, "MakeFormationWedge", &MakeFormationWedge);
  SetScriptFunction(state, "SetFormationChargeMode", &SetFormationChargeMode);
  SetScriptFunction(state, "SetFormationStandAndFightProportion", &SetFormationStandAndFightProportion);
  SetScriptFunction(state, "SetFormationTurtleMode", &SetFormationTurtleMode);
  SetScriptFunction(state, "SetFormationChargeRange", &SetFormationChargeRange);
  SetScriptFunction(state, "ResetFormationToResource", &ResetFormationToResource);
  SetScriptFunction(state, "GetFormationBreakFraction", &GetFormationBreakFraction);
  SetScriptFunction(state, "SetFormationBreakFraction", &SetFormationBreakFraction);
  SetScriptFunction(state, "AddFormationBreakPoints", &AddFormationBreakPoints);
  SetScriptFunction(state, "FormationHasLowMorale", &FormationHasLowMorale);
  SetScriptFunction(state, "FormationHasHighMorale", &FormationHasHighMorale);
  SetScriptFunction(state, "FormationIsBroken", &FormationIsBroken);
  SetScriptFunction(state, "SetFormationAutoCharge", &SetFormationAutoCharge);
}
