// What the network thread offers the engine core: its command ring, the
// tick-ended event and the tick feed, the game flags and the game speed.
//
// The network thread (TKZNetworkControlThread, started by the core) runs a
// loop that executes the commands posted to it and drives the simulation's
// ticks: whenever the core has ended a tick (or none has been submitted since
// ticking was stopped) it builds the next TKZSimulationData, whose duration is
// the real time since the last submission (at most kMaxTickStep) scaled by the
// game speed, and hands it to the core's SubmitTickData, retrying while the
// core refuses it (no world, ticking disabled).
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

class TEThreadEvent;
class TKZCore;

// Commands of the network thread.
enum TKZNetworkCommand : int32_t {
  kNetworkCommandGameSpeedChanged = 7,  // copy "GameSpeed" from the store
  kNetworkCommandPauseChanged = 8,      // copy "GameIsPaused" from the store
  kNetworkCommandStopTicking = 10,      // ticking stopped: start afresh
  kNetworkCommandSetUp = 222,           // do the set-up, clear "WaitingOnSetup"
};

// Longest step one tick may take (microseconds, before the game speed).
constexpr int64_t kMaxTickStep = 100000;
// How long the loop sleeps between refused submissions, and waits for the
// tick-ended event before it looks at its commands and stop flag again.
constexpr int32_t kNetworkPollMs = 2;
constexpr int32_t kNetworkWaitMs = 10;

// Any thread: queues a command (data may be null with length 0) under the
// ring's lock with the network heap installed. E_FAIL when the ring refuses
// it (full, or length not below the ring's limit).
HRESULT PostNetworkThreadCommand(int32_t number, const void* data, int32_t length);

// Set by the core when a tick has ended.
TEThreadEvent& GetTickEndedEvent();

// Either of the two network-game flags set means a lock-step network game.
bool IsNetworkGame();
void SetNetworkGameFlags(bool first, bool second);
// The game speed the core's update and the tick feed scale time with (1.0
// at start; command 7 copies it from the store).
float GetNetworkGameSpeed();
void SetNetworkGameSpeed(float speed);
bool IsNetworkGamePaused();
// Networked (the game runs as a network game) and set-up done.
bool GetNetworkedFlag();
bool GetSetupDoneFlag();

// The tick feed runs while enabled (the default); tests that submit tick
// data themselves switch it off.
void SetNetworkTickFeedEnabled(bool enabled);
bool IsNetworkTickFeedEnabled();
// Tick data the feed has handed to the core since the process started.
int32_t GetNetworkSubmittedTickCount();
// The core the network thread serves (null while it is not bound).
TKZCore* GetNetworkCore();
