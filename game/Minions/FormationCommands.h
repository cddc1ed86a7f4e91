// The level scripts' formation commands over looked-up arguments: the
// script binding finds the formation (and the entity) and calls these.
// Commands on anything that is no formation do nothing and answer false or
// -1.
#pragma once
#include <cstdint>

class TEObject;
class TKZEntity;

// "SetFormationGroup": the formation drives the group named by the alias.
bool SetFormationGroupCommand(TEObject* formation, const char* alias);
// "TeleportFormationToEntity": the formation stands where the entity does,
// facing as it does, and its members take their slots anew.
bool TeleportFormationCommand(TEObject* formation, TKZEntity* entity);
// "GetFormationBreakFraction": break points over the maximum (1.0 for a
// maximum of 0 or below), -1 without a formation.
float GetFormationBreakFractionCommand(TEObject* formation);
// "SetFormationBreakFraction": break points become the fraction (at least
// 0) of the maximum; the morale follows.
bool SetFormationBreakFractionCommand(TEObject* formation, float fraction);
// "AddFormationBreakPoints": break points rise (never below 0); the morale
// follows.
bool AddFormationBreakPointsCommand(TEObject* formation, float points);
// "FormationHasHighMorale", "FormationHasLowMorale", "FormationIsBroken".
bool FormationHasHighMoraleCommand(TEObject* formation);
bool FormationHasLowMoraleCommand(TEObject* formation);
bool FormationIsBrokenCommand(TEObject* formation);
// "SetFormationStandAndFightProportion": clamped to 0..1.
bool SetFormationStandAndFightProportionCommand(TEObject* formation, float proportion);
