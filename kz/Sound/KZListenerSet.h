// The listener set of split-screen play: the audio driver has one listener
// but the display shows several views. Every sound request of a frame is
// collected, attached at the end of the frame to the view camera it is
// nearest to and moved by the offset between that camera and the first
// view's camera, so that it is heard relative to the first camera as it lies
// relative to its own. Positions of looping positional sounds are then kept
// up to date. Main thread only; it reaches the sound thread through the
// sound engine (GetSoundEngine), and does nothing without one.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "kz/Sound/KZSoundRecords.h"

class TSEListenerSet {
 public:
  // A play request of the frame; owner and key 0 without an owner.
  struct Pending {
    TSESamplePlayInfo info;
    const void* owner = nullptr;
    int32_t key = 0;
  };
  // A looping positional sound whose position follows the listeners.
  struct Tracked {
    TEVector3 position = {0, 0, 0};  // in the world
    int32_t playId = 0;
    float distance = 0.0f;           // to the nearest listener when last sent
  };

  TSEListenerSet() = default;
  ~TSEListenerSet();
  TSEListenerSet(const TSEListenerSet&) = delete;
  TSEListenerSet& operator=(const TSEListenerSet&) = delete;

  // The play id of a pending request with the same owner and key (owner or
  // key not 0), else of a new request with a fresh play id. The position
  // moves at the flush.
  int32_t QueuePlayForOwner(const TSESamplePlayInfo& info, const void* owner, int32_t key);
  // A new request whose position becomes listener 0 + (position - camera).
  // 0 without a listener.
  int32_t QueuePlayFromView(const TSESamplePlayInfo& info, const TEVector3& camera);
  // Moves a sound (and a tracked one's world position and distance).
  void UpdateSoundPosition(int32_t playId, const TEVector3& position);
  void RequestStop(int32_t playId) { stops.push_back(playId); }
  void RequestLoopingOff(int32_t playId) { loopingOff.push_back(playId); }

  // The display's views' camera positions, the first view's first.
  void ClearListeners() { listeners.clear(); }
  void AddListener(const TEVector3& position) { listeners.push_back(position); }

  // End of a frame whose first view shows: queues the plays, the looping-off
  // and stop requests, and position updates of tracked sounds whose nearest
  // distance changed by more than 4%.
  void Flush();
  // End of a frame whose first view does not show: drops the plays, the stop
  // requests and the tracked sounds (the looping-off requests stay).
  void Discard();

  // The position moved to the nearest listener (the earlier on a tie) and the
  // distance to it (+infinity without listeners).
  TEVector3 NearestListener(const TEVector3& position, float* distance) const;

  std::vector<Pending*> pending;
  std::vector<int32_t> stops;
  std::vector<int32_t> loopingOff;
  std::vector<TEVector3> listeners;
  std::vector<Tracked*> tracked;

 private:
  void Untrack(int32_t playId);
};
