// What the network thread offers the rest of the engine: the numbers of its
// commands and notifications, posting, the tick-done event, and its copies of
// the game flags, speed and pause state. Every function acts on the
// process-wide network thread (kz/Network/KZNetworkControlThread.h).
//
// Every simulation tick comes from the thread's tick queue
// (kz/Network/KZNetTickQueue.h), which hands it to the core's SubmitTickData
// while a net state releases ticks (after command 4 offline), or idle ticks
// without commands every 33,333 microseconds while idle ticks are enabled.
#pragma once
#include <cstdint>
#include <string>

#include "base/System/ETypes.h"

class TEThreadEvent;
class TKZCore;

// Commands of the network thread, with who sends them.
enum TKZNetworkCommand : int32_t {
  kNetworkCommandMapStarts = 4,           // game load sequence: the loaded map may start running
  kNetworkCommandSettingsReceived = 6,    // player link: the host's game settings arrived
  kNetworkCommandGameSpeedChanged = 7,    // engine core, network reset: copy "GameSpeed" from the store
  kNetworkCommandPauseChanged = 8,        // engine core, network reset: copy "GameIsPaused" from the store
  kNetworkCommandChat = 9,                // chat window, script: data = text without terminator
  kNetworkCommandStopTicking = 10,        // engine core: a map was deactivated
  kNetworkCommandLeaveMatch = 16,         // match end: leave the match
  kNetworkCommandCreateSession = 200,     // front end: create a session
  kNetworkCommandJoinSession = 205,       // front end, after storing "SessionURL": join a session
  kNetworkCommandPreparePlayers = 208,    // front end: go to player preparation
  kNetworkCommandReset = 209,             // reset the network system
  kNetworkCommandTimerSetUp = 211,        // data {byte count-down, float seconds}
  kNetworkCommandTimerCountUp = 212,      // the session timer counts up from 0
  kNetworkCommandSetUp = 222,             // split-screen match start (wait-for-setup)
  kNetworkCommandTimeUp = 223,            // the match time is up
  kNetworkCommandQuickHost = 2000,        // debug keys: quick host / quick join
  kNetworkCommandQuickJoin = 2001,
  kNetworkCommandSessionPlayers = 2002,   // match lobby: ask for the session players list
};

// Notifications to the game (SendNetworkNotification), with their data.
enum TKZNetworkNotification : int32_t {
  kNetNotifySessionCreated = 1,
  kNetNotifyReset = 2,
  kNetNotifySettingsArrived = 5,
  kNetNotifySettingsStored = 6,
  kNetNotifyJoinFailed = 7,
  kNetNotifyPlayerRemoved = 8,
  kNetNotifyLoadingStarted = 9,
  kNetNotifyTimeRanOut = 12,
  kNetNotifyOutOfSync = 13,       // 4 bytes
  kNetNotifyLoadMatch = 14,       // loading record
  kNetNotifyPlayerList = 16,      // session players array
  kNetNotifyPlayerJoined = 17,    // session players array
  kNetNotifyPlayerLeft = 18,      // session players array
  kNetNotifyDisconnected = 21,
  kNetNotifyMatchAborted = 22,
  kNetNotifyCreateFailed = 23,
  kNetNotifyChat = 24,            // chat record
  kNetNotifyFinalPhase = 25,
  kNetNotifyLinkStalls = 26,
  kNetNotifyLinkSteps = 27,
  kNetNotifySimulationStarted = 28,
  kNetNotifyPlayerLink = 29,      // 4 bytes
};

// Any thread: queues a command (data may be null with length 0) under the
// ring's lock with the network heap installed. Never blocks and reports
// nothing; a command the ring cannot take is lost, and the loss is logged.
void PostNetworkThreadCommand(int32_t number, const void* data, int32_t length);

// The identity value of the first local player in the session player
// records (0 before it was published), and whether this station hosts the
// online session.
uint32_t GetLocalPlayerIdentity();
bool IsNetworkHost();
// The station URL of the session this station hosts or joined ("" none).
std::string GetNetworkSessionUrl();

// Sends a notification to the game's callback (see TKZNetworkControlThread).
void SendNetworkNotification(int32_t code, const void* data, int32_t length);
// The game installs its callback when its screen-state machine starts and
// removes it (null) when it stops. The callback gets (context, code, data,
// length) and answers negative when it could not take the notification (its
// ring is full).
using TKZNetNotifyFn = HRESULT (*)(void* context, int32_t code, const void* data, int32_t length);
void SetNetworkNotificationCallback(TKZNetNotifyFn callback, void* context);

// Set by the core when a tick has ended.
TEThreadEvent& GetTickEndedEvent();

// Either of the two match flags set means a lock-step network game:
// networked (a session is in use) and split-screen match.
bool IsNetworkGame();
void SetNetworkGameFlags(bool networked, bool splitScreen);
// The thread's copy of the game speed, which the core's update and the tick
// feed scale time with (1.0 at start; command 7 copies it from the store).
float GetNetworkGameSpeed();
void SetNetworkGameSpeed(float speed);
// The thread's copy of the pause state (command 8).
bool IsNetworkGamePaused();
// Networked (a session is in use) and set-up done (a split-screen match,
// command 222).
bool GetNetworkedFlag();
bool GetSetupDoneFlag();

// The network state recorder's switch. While a recorder is installed, every
// character hands it its state once per update (on the simulation thread;
// the recorder takes its own lock). None is installed at start: the switch
// is off.
class TKZEntity;
using TKZNetStateRecorder = void (*)(TKZEntity* entity);
void SetNetStateRecorder(TKZNetStateRecorder recorder);
TKZNetStateRecorder GetNetStateRecorder();
// The recorder the program installs: while the match is networked, the
// entity's state (a local entity's) joins the tick's out-of-sync check.
void RecordNetworkedEntityState(TKZEntity* entity);
// The same switch for a state that is no entity's (the map's globals): an
// id no entity has, a class id and a value that stands for the state, handed
// over once per tick on the simulation thread.
using TKZNetValueRecorder = void (*)(int32_t id, uint32_t classId, int32_t value);
void SetNetValueRecorder(TKZNetValueRecorder recorder);
TKZNetValueRecorder GetNetValueRecorder();
// The recorder the program installs: while the match is networked, the value
// joins the tick's out-of-sync check as a record without a transform.
void RecordNetworkedValueState(int32_t id, uint32_t classId, int32_t value);

// Released ticks reach the core while enabled (the default); tests that
// submit tick data themselves switch it off.
void SetNetworkTickFeedEnabled(bool enabled);
bool IsNetworkTickFeedEnabled();
// Ticks the core has taken from the tick queue since the process started.
int32_t GetNetworkSubmittedTickCount();
// The client id of this station's local player (-1 before one is given).
int32_t GetNetworkLocalClientId();
// The net state is "Idle" and no change is pending (the network is reset).
bool IsNetworkIdle();
// The networking kit's connection status as the network loop last read it:
// 0 while well or offline, 4004 once a link to a peer was lost.
int32_t GetNetworkConnectionStatus();
// The core the network thread serves (null while it is not bound).
TKZCore* GetNetworkCore();
