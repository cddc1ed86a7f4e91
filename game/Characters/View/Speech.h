// What the characters and their actions hand a speech manager and read
// back from it: the spoken-line and speech-request records and the speech
// service that the world's and the players' speech managers implement (the
// managers themselves live with the cut-scenes and dialogue, above the
// actions).
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "game/Characters/Core/CharacterServices.h"

class TCharacterE;
class TKZAnnouncementE;
class TEObject;

// One spoken line as it goes to the render side.
struct TSpeechLine {
  int32_t id = -1;
  int32_t zero = 0;
  float volume = 1.0f;
  uint8_t interruptible = 1;
  uint8_t stopCurrent = 1;
  uint8_t playIn3D = 1;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  float minimumDistance = -1.0f;
  float displayTime = 0.0f;  // seconds; 0: as long as the voice
  uint8_t reportEnd = 1;
  uint8_t ducking = 1;
  int32_t speakerId = -1;
  char key[40] = {};  // the text key, zero-terminated
  uint8_t silent = 0;
};

// What a caller asks a speech manager to speak; a higher priority wins (1
// a character's ordinary talk, 3 or 5 a forced one).
struct TSpeechRequest {
  TKZAnnouncementE* announcement = nullptr;  // not counted
  int32_t priority = 0;
  TCharacterE* character = nullptr;  // not counted
  TSpeechLine line;
  bool valid = false;
  bool repeat = false;
};

// No source, priority 0, no character, a default line of id -1.
void InitSpeechRequest(TSpeechRequest* request);
// Copies a name shorter than 40 characters into the line's key; a longer
// one (or none) leaves the key empty. False when the key stays empty.
bool StoreShortName(TSpeechRequest* request, const char* name);

// The facial animation spoken with a line: the link (a TFaceFXLink) and
// its fades in seconds.
struct TSpeechFace {
  TEObject* link = nullptr;  // not counted
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
};

class TSpeechService;

// The request kind of a talk's fill (TActionEntity::FillRequest).
constexpr int32_t kActionRequestTalk = 400;

// What a talk speaks: the announcement line, whether it is forced (queued
// (2, 1) and spoken over a busy manager), the mood wanted, a move target
// carried along, the forced line's request type (3 when set, else 5), the
// entity at whose position it sounds and the speech manager.
struct TCTalkRequest {
  TERef line;  // TKZAnnouncementE
  uint8_t forced = 0;
  int32_t moodStyle = 0;
  TCLocation moveTarget;
  uint8_t urgentType = 0;
  TERef speaker;                     // a TKZLocalEntity, or none
  TSpeechService* speech = nullptr;  // not counted
};

class TSpeechService {
 public:
  virtual ~TSpeechService() = default;
  // The handle of the speech being said, -1 none.
  virtual int32_t GetCurrentSpeech() const = 0;
  // Either of the two end flags: the current line was ended, or its timer
  // ran out.
  virtual bool HasEndFlag() const = 0;
  // The accepted request's handle, or -1 when it loses on priority.
  virtual int32_t SubmitRequest(const TSpeechRequest& request) = 0;
  // Stops the speech of the handle when it is the current one.
  virtual void StopSpeech(int32_t handle) = 0;
  // The facial animation of the line, when it has one.
  virtual bool FindLineFace(TKZAnnouncementE* line, TSpeechFace* out) {
    (void)line;
    (void)out;
    return false;
  }
};
