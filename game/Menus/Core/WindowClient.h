// What windows ask of the client that owns them, filled by the game client
// at start-up (the windows do not link it). Each window reaches its client
// through the client pointer it was given; an entry left null does nothing.
// Commands go straight to the owner client (`TKZClient::QueueClientCommand`,
// `SubmitEntityEvent`), which keeps the submit gate.
//
// Main thread only; no locks.
#pragma once

#include <cstdint>

class TKZClient;
class TWindow;

struct TWindowClientServices {
  // A modal window shown (true) or hidden (false): the client holds the
  // player's input while any modal window shows and gives it back after.
  void (*suspendInput)(TKZClient* client, TWindow* window, bool suspended) = nullptr;
  // A message of the HUD (a text key) in the client's message area.
  void (*showMessage)(TKZClient* client, const char* key) = nullptr;
  // A console line (UTF-8) as a console command through the client's
  // active input control.
  void (*sendConsoleText)(TKZClient* client, const char* text) = nullptr;
};

void SetWindowClientServices(const TWindowClientServices& services);
const TWindowClientServices& GetWindowClientServices();
