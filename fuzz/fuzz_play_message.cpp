// Hands the play state network messages of types 2-29 with arbitrary data and
// lengths: the first byte picks the type, the rest is the message's data, and
// the play-state machine then takes the changes the messages asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/App/States/GameStates.h"
#include "game/App/States/PlayState.h"
#include "game/Settings/Campaign/Game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  static bool started = StartupBaseLibrary() >= 0;
  (void)started;
  static TGameSS* game = [] {
    auto* screen = new TGameSS;
    screen->BuildGameStates();
    return screen;
  }();
  TPlayGS* play = game->GetPlayState();
  TMatchRecord::Get().Reset();
  TMatchRecord::Get().active = (data[0] & 0x80) != 0;
  TMatchRecord::Get().mode = data[0] & 7;
  const int32_t type = 2 + data[0] % 28;
  // The data as its own block, so reads past its end are caught.
  std::vector<uint8_t> payload(data + 1, data + size);
  play->HandleMessage(type, payload.empty() ? nullptr : payload.data(), static_cast<int32_t>(payload.size()));
  play->GetMachine().Update();
  if (play->GetMachine().GetCurrentState() == nullptr && play->GetMachine().HasPendingChange()) abort();
  return 0;
}
