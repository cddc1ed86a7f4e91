/*
 * Runs the cut-scene states and times spoken lines, both driven by their Update. A requested scene
 * waits as pending, is starting after one update and playing after the next. A submitted line
 * replaces a current one only with a higher priority, then counts down. Its end sets one of two
 * flags, timerEnded when time runs out or lineEnded through EndLine, and the next accepted line
 * clears both.
 */
#include "game/CutScene/CutScene.h"

#include <cstdint>

#include "game/Characters/Core/Character.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

void TCutSceneManager::StartCutScene(int32_t flag) {
  request.flag = flag;
  state = kStarting;
  ++starts;
}

void TCutSceneManager::StopCutScene(bool) {
  state = kIdle;
  request = Request{};
  pending = 0;
  inputs.clear();
  ++stops;
}

void TCutSceneManager::RequestCutScene(const Request& next) {
  if (state != kIdle) StopCutScene(true);
  // Copied after the stop, which clears the stored request.
  request = next;
  pending = 1;
}

void TCutSceneManager::Update(int64_t) {
  if (state == kStarting) {
    state = kPlaying;
    // Without a world the stream stays pending, to be posted when a later scene starts playing.
    if (streamPending && world_) {
      streamPending = 0;
      world_->PostPlayStream(stream);
      world_->cutsceneStreamPosted = 1;
    }
  } else if (state == kIdle && pending) {
    pending = 0;
    StartCutScene(request.flag);
  }
}

int32_t& SpeechWord() {
  static int32_t word = -1;
  return word;
}

void TSpeechManager::Update(int64_t now) {
  ++updates;
  // The first update has no earlier time to measure from, so it takes nothing off the timer.
  const int64_t delta = lastUpdate < 0 ? 0 : now - lastUpdate;
  lastUpdate = now;
  if (timer <= 0) return;
  timer -= delta;
  if (timer > 0) return;
  timer = 0;
  currentHandle = -1;
  current = TSpeechRequest{};
  timerEnded = 1;
}

int32_t TSpeechManager::SubmitRequest(const TSpeechRequest& request) {
  if (current.valid && current.priority >= request.priority) return -1;
  current = request;
  current.valid = true;
  currentHandle = nextHandle;
  // Wraps to 0, since a negative handle means no line.
  nextHandle = nextHandle == INT32_MAX ? 0 : nextHandle + 1;
  timer = static_cast<int64_t>(TimedSeconds(request.line.key) * 1000000.0f);
  lineEnded = 0;
  timerEnded = 0;
  return currentHandle;
}

void TSpeechManager::StopSpeech(int32_t handle) {
  if (handle < 0 || handle != currentHandle) return;
  EndLine();
  current = TSpeechRequest{};
}

TEString TSpeechManager::GetCurrentAnnouncementName() const {
  TKZAnnouncementE* announcement = GetCurrentAnnouncement();
  return announcement ? AliasOrIdText(announcement) : TEString();
}

void TSpeechManager::TerminateAnnouncement() {
  if (!GetCurrentAnnouncement()) return;
  EndLine();
  current = TSpeechRequest{};
}

bool TSpeechManager::InterruptCurrentSpeech(TKZWorld* world) {
  if (currentHandle < 0) return false;
  stopFlag = 1;
  // Read before current is cleared, or the speaker would be lost.
  TCharacterE* speaker = current.character;
  EndLine();
  current = TSpeechRequest{};
  if (speaker)
    speaker->SendImageCommand(kImageSpeechInterrupted, nullptr, 0);
  else if (world)
    world->PostSceneMessage(kImageSpeechInterrupted, nullptr, 0);
  return true;
}

void TSpeechManager::EndLine() {
  if (currentHandle < 0) return;
  currentHandle = -1;
  timer = 0;
  lineEnded = 1;
}

float TSpeechManager::TimedSeconds(const char* text) {
  int32_t words = 0;
  if (text && *text) {
    words = 1;
    for (const char* c = text + 1; *c; ++c)
      if (*c == ' ' && c[-1] != ' ') ++words;
  }
  const float seconds = static_cast<float>(words) * 0.25f;
  // Seven words give 1.75 s and so 3.75 s, but eight give exactly 2 s and stay there.
  return seconds < 2.0f ? seconds + 2.0f : seconds;
}
