// What windows ask of the client that owns them, filled by the game client
// at start-up (the windows do not link it). Each window reaches its client
// through the client pointer it was given; an entry left null does nothing.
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

  // --- Command submission (the windows' client commands) ---------------------------

  // --- Message box (questions and errors through the client's box) -----------------

  // --- Teleport (the travel windows) -----------------------------------------------
};

void SetWindowClientServices(const TWindowClientServices& services);
const TWindowClientServices& GetWindowClientServices();
