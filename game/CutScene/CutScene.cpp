#include "game/CutScene/CutScene.h"

void TCutSceneManager::StartCutScene(int32_t flag) {
  request.flag = flag;
  state = kStarting;
  ++starts;
}

void TCutSceneManager::StopCutScene(bool) {
  state = kIdle;
  request = Request{};
  ++stops;
}

void TCutSceneManager::Update(int64_t) {
  if (state == kStarting) state = kPlaying;
}

int32_t& SpeechWord() {
  static int32_t word = -1;
  return word;
}
