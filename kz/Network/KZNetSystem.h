// The net system: the network thread's record of the session, the players
// and the link, and the handler of the commands that the current net state
// leaves alone. So far it holds the default command table; the players table,
// the out-of-sync checker and the kit's instances join it as network play
// grows.
#pragma once
#include <cstddef>
#include <cstdint>

class TKZNetworkControlThread;

class TKZNetSystem {
 public:
  explicit TKZNetSystem(TKZNetworkControlThread* thread) : thread_(thread) {}
  TKZNetSystem(const TKZNetSystem&) = delete;
  TKZNetSystem& operator=(const TKZNetSystem&) = delete;

  // Runs a command that the current state did not handle (network thread):
  //   7    "GameSpeed" from the store into the thread's game speed
  //   8    "GameIsPaused" from the store into the thread's pause flag
  //   10   idle ticks off; the stand-in tick feed starts afresh
  //   222  (until the net states) split-screen set-up: the set-up flag, then
  //        "WaitingOnSetup" false
  //   9, 16, 209, 211, 212, 223: chat, leaving, the network reset and the
  //        session timer, whose players and timer come with the net players
  //        and the tick queue; taken and ignored until then
  // Any other number is traced "WARNING: Network message with index %d was
  // ignored!".
  void HandleCommand(int32_t number, const uint8_t* data, int32_t length);

  static void* operator new(size_t size);
  static void operator delete(void* block);

 private:
  TKZNetworkControlThread* thread_;
};
