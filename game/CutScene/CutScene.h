// The cut-scene and speech managers as far as the world drives them so far:
// the cut-scene manager's state and request, its start, stop and tick; the
// speech manager's mode, owner and active state; the facial-animation
// manager and the dialogue-timing record the world owns.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TKZEntity;
class TKZWorld;

class TCutSceneManager {
 public:
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kStarting = 1;
  static constexpr int32_t kPlaying = 2;
  static constexpr int32_t kClosing = 3;
  static constexpr int32_t kClosed = 4;

  // What the next start plays.
  struct Request {
    TKZEntity* entity = nullptr;  // not counted
    int32_t startEntry = 0;
    int32_t flag = 0;
    int32_t startValue = -1;
  };

  void SetWorld(TKZWorld* world) { world_ = world; }
  // Starts the request (state starting, then playing at the next update).
  void StartCutScene(int32_t flag);
  // Ends the running cut-scene (idle); `finish` is kept for the caller.
  void StopCutScene(bool finish);
  // One tick: a starting scene begins to play.
  void Update(int64_t tick);

  int32_t state = kIdle;
  Request request;
  int32_t starts = 0;
  int32_t stops = 0;

 private:
  TKZWorld* world_ = nullptr;
};

class TSpeechManager {
 public:
  void Activate(TEObject* newOwner) {
    active = 1;
    owner = newOwner;
    currentLine = nullptr;
  }
  void Stop() {
    active = 0;
    owner = nullptr;
    currentLine = nullptr;
  }
  void Update(int64_t) { ++updates; }

  int32_t mode = 2;
  TEObject* owner = nullptr;  // not counted
  uint8_t active = 0;
  TEObject* currentLine = nullptr;
  int32_t updates = 0;
};

class TFaceFXManager {};

// Advanced by each tick's step.
struct TDialogueTiming {
  void Reset() {
    world = nullptr;
    elapsed = 0;
  }
  void Advance(int64_t step) { elapsed += step; }
  TKZWorld* world = nullptr;
  int64_t elapsed = 0;
};

// The speech word the player also resets (-1 none).
int32_t& SpeechWord();
