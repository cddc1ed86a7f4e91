// What the running sound module's manager holds, read on the sound thread: a
// command appended after everything queued so far copies it out, so that a
// test sees the effect of what it queued through the program's own paths.
#pragma once
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sound/SoundCommands.h"
#include "sound/SoundThread.h"

namespace soundtest {

struct Snapshot {
  bool taken = false;        // false: no answer within 2 s
  bool initialised = false;  // the manager was
  bool muted = false;
  float effects = 0, music = 0, speech = 0, ambient = 0;
  std::string musicName;     // the current music stream's name
  bool songPlaying = false;
  int32_t songId = 0;
  const void* songSample = nullptr;
  std::vector<int32_t> playing;  // play ids of the voices that play
};

class SnapshotCommand final : public TSECommand {
 public:
  VT_SOUND_COMMAND(SnapshotCommand)
  bool RunsUninitialised() const override { return true; }
  void Execute() override {
    TSESoundManager* manager = GetCurrentSoundManager();
    if (manager && manager->IsInitialized()) {
      out->initialised = true;
      out->muted = manager->muted;
      out->effects = manager->effectsVolume;
      out->music = manager->musicVolume;
      out->speech = manager->speechVolume;
      out->ambient = manager->ambientVolume;
      out->musicName = manager->CurrentMusic().name;
      out->songPlaying = manager->IsSongPlaying();
      if (const TSESample* song = manager->SongVoice()) {
        out->songId = song->playId;
        out->songSample = song->sample;
      }
      for (const TSESample* voice : manager->ActiveVoices())
        if (voice->playing) out->playing.push_back(voice->playId);
    }
    done->store(true, std::memory_order_release);
  }
  void Discard() override { done->store(true, std::memory_order_release); }
  Snapshot* out = nullptr;
  std::atomic<bool>* done = nullptr;
};

// Executes everything queued so far on the running sound thread and answers
// the manager's state (not taken when no thread runs or it did not answer
// within 2 s; the command's record is then left to it).
inline Snapshot Settle() {
  TSEControlThread& thread = TSEControlThread::Instance();
  if (!thread.IsRunning()) return Snapshot();
  struct Answer {
    Snapshot snapshot;
    std::atomic<bool> done{false};
  };
  auto* answer = new Answer;
  thread.Append<SnapshotCommand>([&](SnapshotCommand& c) {
    c.out = &answer->snapshot;
    c.done = &answer->done;
  });
  for (int32_t i = 0; i < 400 && !answer->done.load(std::memory_order_acquire); ++i) {
    thread.Kick();
    thread.ClearKicked();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!answer->done.load(std::memory_order_acquire)) return Snapshot();
  Snapshot snapshot = answer->snapshot;
  snapshot.taken = true;
  delete answer;
  return snapshot;
}

}  // namespace soundtest
