// The cut-scene and speech managers as far as the world drives them so far:
// the cut-scene manager's state and request, its start, stop and tick; the
// speech manager's mode, owner and active state; the facial-animation
// manager and the dialogue-timing record the world owns.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "game/Characters/View/Speech.h"
#include "kz/Sound/KZSoundRecords.h"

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
  // Ends the running cut-scene (idle) and drops its kept inputs and a
  // pending request; `finish` is kept for the caller.
  void StopCutScene(bool finish);
  // A script's request: a cut-scene that is not idle is stopped first, then
  // the request waits as the pending one until the next update starts it.
  void RequestCutScene(const Request& next);
  // One tick: a starting scene begins to play; an idle manager with a
  // pending request starts it.
  void Update(int64_t tick);
  // A player's cut-scene input: its source and event code (0-14, 14 none),
  // kept in order for the scene until it stops.
  struct Input {
    int32_t source = 0;
    int32_t code = 14;
  };
  void HandleInput(int32_t source, int32_t code) { inputs.push_back({source, code}); }
  // A level script's cut-scene stream: kept until a cut-scene reaches its
  // playing state, which posts it to the world's scene and marks the
  // world's cut-scene stream as playing.
  void SetStream(const TSEStreamPlayInfo& record) {
    stream.CopyFrom(record);
    streamPending = 1;
  }

  int32_t state = kIdle;
  Request request;
  uint8_t pending = 0;
  int32_t starts = 0;
  int32_t stops = 0;
  std::vector<Input> inputs;
  TSEStreamPlayInfo stream;
  uint8_t streamPending = 0;

 private:
  TKZWorld* world_ = nullptr;
};

// The least of the speech manager the talks rely on: requests accepted by
// priority, one current line under a handle, and its two end flags (the
// line was ended, or its timer ran out). Every line is timed from the words
// of its text key (0.25 s a word, 2 s more when that is below 2 s), which
// keeps a networked match's decisions on simulation data alone.
class TSpeechManager : public TSpeechService {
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
    EndLine();
    current = TSpeechRequest{};
  }
  // Counts the current line's timer down; at 0 or below the line ends with
  // its timer flag.
  void Update(int64_t now);

  int32_t GetCurrentSpeech() const override { return currentHandle; }
  bool HasEndFlag() const override { return lineEnded || timerEnded; }
  // Accepted when no request is recorded or it outranks the recorded one:
  // it becomes the current line under a new handle, its timer set from its
  // text and both end flags cleared.
  int32_t SubmitRequest(const TSpeechRequest& request) override;
  void StopSpeech(int32_t handle) override;
  // Seconds a line of the text is shown: 0.25 a word, plus 2 when that is
  // below 2 (words: 1 plus the spaces that do not follow a space).
  static float TimedSeconds(const char* text);

  // The announcement of the active request; null when no request is active
  // or it speaks none.
  TKZAnnouncementE* GetCurrentAnnouncement() const { return current.valid ? current.announcement : nullptr; }
  // The alias of that announcement (its id reference when it has no
  // alias); empty without one.
  TEString GetCurrentAnnouncementName() const;
  // Lets the active announcement go: its speech stops and no request stays
  // active. Nothing without an active announcement.
  void TerminateAnnouncement();
  // Where a speech runs it is stopped (its stop flag set) and image command
  // 0x205E goes to the speaking character, or as a scene message to the
  // world when the request names none. False when nothing ran.
  bool InterruptCurrentSpeech(TKZWorld* world);
  static constexpr int32_t kImageSpeechInterrupted = 0x205E;

  int32_t mode = 2;
  TEObject* owner = nullptr;  // not counted
  uint8_t active = 0;
  TEObject* currentLine = nullptr;
  int32_t updates = 0;
  TSpeechRequest current;
  int32_t currentHandle = -1;
  int32_t nextHandle = 0;
  int64_t timer = 0;  // microseconds left of the current line; 0 none
  int64_t lastUpdate = -1;
  uint8_t lineEnded = 0;
  uint8_t timerEnded = 0;
  uint8_t stopFlag = 0;  // the last speech was interrupted

 private:
  // Forgets the current line and sets the line-ended flag.
  void EndLine();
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
