/*
 * Binds a machine's crew points, offers the control interaction while it is active, and passes a
 * player's use of it on to a record of callbacks shared by all machines. The callbacks may be
 * null, so each is checked before its call. The base machine declines the player's commands except
 * cancel, which ends the use.
 */
#include "game/Machines/Machine.h"

#include "base/System/EHooks.h"

#include "game/Machines/GnomeHole.h"

int32_t TMachineOE::BindCrewPoints(TAttachTrackerR* resource) {
  TAttachPlacement placement;
  return crew.Bind(this, resource, &placement);
}

int32_t TMachineOE::ListInteractions(TEIntList* list) {
  if (!list) return -1;
  if (IsActive()) list->Add(kInteractionControl);
  return 0;
}

void RegisterMachineClasses() {
  RegisterObjectClass<TMachineOE>();
  RegisterObjectClass<TBaseCatapultOE>();
  RegisterObjectClass<TCatapultOE>();
  RegisterObjectClass<TBallistaOE>();
  RegisterGnomeHoleClasses();
}

// ---------------------------------------------------------------------------
// The player at the controls.

namespace {

TMachineControlCalls g_machineControlCalls;

}  // namespace

void SetMachineControlCalls(const TMachineControlCalls& calls) { g_machineControlCalls = calls; }
VT_HOOK("SetMachineControlCalls", IsSetRecord(g_machineControlCalls))

void TMachineOE::OnStart(TKZEntity* player, int32_t seat) {
  // A null player leaves the current user in place.
  if (!player) return;
  if (g_machineControlCalls.releaseFocus) g_machineControlCalls.releaseFocus(player);
  // Set between the two calls, so enterControl already finds the player through GetUser.
  user = player;
  if (g_machineControlCalls.enterControl) g_machineControlCalls.enterControl(player, this, seat);
}

void TMachineOE::OnStop() {
  TKZEntity* player = user;
  // Cleared before the callback, so a nested OnStop finds no user and doesn't call leaveControl
  // again.
  user = nullptr;
  if (player && g_machineControlCalls.leaveControl) g_machineControlCalls.leaveControl(player);
}

bool TMachineOE::MachineAction(TKZClientCommand*) { return false; }
bool TMachineOE::MachineToggleCamera(TKZClientCommand*) { return false; }
bool TMachineOE::MachineMove(TKZClientCommand*) { return false; }
bool TMachineOE::MachineRotation(TKZClientCommand*) { return false; }
bool TMachineOE::MachineUse(TKZClientCommand*) { return false; }
bool TMachineOE::MachineEndUse(TKZClientCommand*) { return false; }

bool TMachineOE::MachineCancel(TKZClientCommand*) {
  OnStop();
  return true;
}
