#include "game/App/Client/ClientTravel.h"

#include "game/App/Client/Client.h"
#include "game/App/Client/InputControl.h"

bool TClientTravel::IsPlayerInputActive() {
  TInputControl* control = client_->GetInputControl();
  return control && control->IsInputEnabled();
}

void TClientTravel::SuspendPlayerInput() {
  if (TInputControl* control = client_->GetInputControl()) control->DisableInput();
}

void TClientTravel::ResumePlayerInput() {
  if (TInputControl* control = client_->GetInputControl()) control->EnableInput();
}

void TClientTravel::HideHud() { client_->HideHud(0, 0.0f); }

void TClientTravel::RestoreHud() { client_->ShowHud(0.0f); }

void TClientTravel::SetModalWindow(TWindow* window) { client_->promptWindow = window; }

TWindow* TClientTravel::GetModalWindow() { return client_->promptWindow; }

int32_t TClientTravel::LocationKind() { return client_->locationKind; }

TLocationData TClientTravel::CurrentLocation() { return client_->currentLocation; }

void TClientTravel::TeleportToGate(int32_t gate) { client_->StartTeleport(gate); }
