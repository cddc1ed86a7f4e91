// The title song: loaded whole on a thread of its own into a heap made for it
// (so its large blocks stay out of the general heap and go with the song),
// then played as a looping sample by the display's frame.
#pragma once
#include <cstdint>

#include "base/System/EThread.h"
#include "base/Text/EString.h"

class TEHeap;
class TSESFXResource;

class TThreadLoadSong : public TEThread {
 public:
  // How long the stop request waits for a running load.
  static constexpr int32_t kReleaseWaitMs = 5000;

  TThreadLoadSong() = default;
  ~TThreadLoadSong() override;

  // Main thread: the heap the song is loaded into and the file.
  void PrepareSong(TEHeap* heap, const char* path);
  // Song thread: loads the file; the loaded event is set whether or not the
  // file could be read.
  int32_t Run() override;
  void OnFinished() override {}
  // The stop request: waits at most kReleaseWaitMs for the load, then lets
  // the song go (freed into its heap).
  void SetStopFlag() override { ReleaseSong(); }
  void ReleaseSong();
  // The release without the wait: a load still running drops its song when
  // it ends.
  void GiveUpSong();

  // The song once loaded (the event tested without waiting), else null.
  TSESFXResource* GetLoadedSong();
  TEThreadEvent& GetLoadedEvent() { return loaded_; }
  TEString GetPath();
  bool IsReleased();
  // Whether the last release found the load finished within the wait.
  bool LastReleaseWaited() const { return lastReleaseFinished_; }
  void SetReleaseWait(int32_t milliseconds) { releaseWaitMs_ = milliseconds; }

 private:
  TEThreadEvent loaded_;
  TECriticalSection lock_;
  TSESFXResource* song_ = nullptr;  // counted
  TEHeap* heap_ = nullptr;          // not owned
  TEString path_ = TEString("0");
  int32_t released_ = 0;
  bool lastReleaseFinished_ = false;
  int32_t releaseWaitMs_ = kReleaseWaitMs;
};
