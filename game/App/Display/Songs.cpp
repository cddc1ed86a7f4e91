#include "game/App/Display/Songs.h"

#include "base/Memory/EHeap.h"
#include "sound/SoundModule.h"

TThreadLoadSong::~TThreadLoadSong() {
  // The thread ends first: its load may still be running.
  WaitUntilFinished();
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard scope(heap_);
  if (song_) song_->Release();
  song_ = nullptr;
  path_.Clear();
}

void TThreadLoadSong::PrepareSong(TEHeap* heap, const char* path) {
  TECriticalSectionGuard guard(lock_);
  heap_ = heap;
  path_ = path && *path ? path : "";
  released_ = 0;
  loaded_.Reset();
}

int32_t TThreadLoadSong::Run() {
  SetThreadName("Song loader");
  TEString path;
  TEHeap* heap = nullptr;
  {
    TECriticalSectionGuard guard(lock_);
    path = path_;
    heap = heap_;
  }
  // The file is read outside the lock, so that a stop request can give up
  // waiting for it; the song is kept only when no release came meanwhile.
  TSESFXResource* song = nullptr;
  {
    TEHeapScopeGuard scope(heap);
    song = new TSESFXResource;
    song->ImportFromFile(path.CStr());
  }
  {
    TECriticalSectionGuard guard(lock_);
    TEHeapScopeGuard scope(heap);
    if (song_) song_->Release();
    song_ = nullptr;
    if (released_) {
      song->Release();
    } else {
      song_ = song;
    }
  }
  loaded_.Set();
  return 0;
}

TSESFXResource* TThreadLoadSong::GetLoadedSong() {
  if (!loaded_.IsSignalled()) return nullptr;
  TECriticalSectionGuard guard(lock_);
  return song_;
}

void TThreadLoadSong::ReleaseSong() {
  lastReleaseFinished_ = loaded_.Wait(releaseWaitMs_);
  GiveUpSong();
}

void TThreadLoadSong::GiveUpSong() {
  TECriticalSectionGuard guard(lock_);
  {
    TEHeapScopeGuard scope(heap_);
    if (song_) song_->Release();
    song_ = nullptr;
    path_.Clear();
  }
  released_ = 1;
}

TEString TThreadLoadSong::GetPath() {
  TECriticalSectionGuard guard(lock_);
  return path_;
}

bool TThreadLoadSong::IsReleased() {
  TECriticalSectionGuard guard(lock_);
  return released_ != 0;
}
