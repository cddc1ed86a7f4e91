// The sounds queued during one frame and the listeners they are heard by.
// The display collects the listeners each frame and, after presenting, plays
// or discards what was queued.
#pragma once
#include <cstdint>
#include <vector>

struct TSoundListener {
  float position[3] = {0.0f, 0.0f, 0.0f};
  float weight = 1.0f;
};

struct TSoundFrameRecord {
  std::vector<int32_t> queuedSounds;  // sample handles queued this frame
  std::vector<TSoundListener> listeners;
  int64_t playedFrames = 0;      // frames whose sounds were played
  int64_t discardedFrames = 0;   // frames whose sounds were discarded
};

// Plays the queued sounds against the listeners and empties the queue.
void PlayQueuedSounds(TSoundFrameRecord& frame);
// Empties the queue without playing.
void DiscardQueuedSounds(TSoundFrameRecord& frame);
