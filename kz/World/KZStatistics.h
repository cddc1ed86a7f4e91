// Small engine-core services: the statistics collector that snapshots the
// simulation's per-tick counters once a tick, and the float mixer that
// averages several float sources (characters scale their time step by one).
// Categories, which receive stable small indices in their list, live with
// the pack libraries that keep them (kz/Core/KZPackLibrary.h).
//
// Everything here runs on the simulation thread; the process-wide counters
// are raised from wherever their events happen and are atomic for that.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Object/EObject.h"

// Process-wide counters that feed the collector's snapshot.
struct TKZStatisticCounters {
  std::atomic<uint32_t> multimediaStarts{0};    // every multimedia item that starts
  std::atomic<uint32_t> multimediaValue{0};     // read, never reset by the collector
  std::atomic<uint32_t> entityCommandsPosted{0};  // PostEntityCommand
  std::atomic<uint32_t> multimediaEntities[2]{{0}, {0}};
};
TKZStatisticCounters& GetStatisticCounters();

// Statistics of the running map: one process-wide object, created with the
// world and released when the world closes.
class TKZStatisticCollector : public TEObject {
  TE_CLASS_INFO(TKZStatisticCollector, TEObject, 0x40000D4)

 public:
  static constexpr int32_t kTickCounters = 4;

  // Zeroes its counters and the four resettable process-wide ones.
  TKZStatisticCollector();
  ~TKZStatisticCollector() override = default;

  // After each world step: the snapshot takes the per-tick counters and the
  // five process-wide ones, then the per-tick and the four resettable
  // process-wide counters start again from 0.
  void RollStatistics();
  // The world's deactivation: the per-tick and the four resettable
  // process-wide counters start again from 0.
  void ResetCounters();

  // Raised by the simulation during a tick.
  uint32_t tickCounters[kTickCounters] = {0, 0, 0, 0};

  // The last tick's snapshot.
  struct Snapshot {
    uint32_t tickCounters[kTickCounters] = {0, 0, 0, 0};
    uint32_t multimediaStarts = 0;
    uint32_t multimediaValue = 0;
    uint32_t entityCommandsPosted = 0;
    uint32_t multimediaEntities[2] = {0, 0};
  } snapshot;
};

TKZStatisticCollector* GetStatisticCollector();
// Creates the collector when there is none (allocated from the thread's heap).
void CreateStatisticCollector();
void ReleaseStatisticCollector();

// A float source: its first member is the value, its second the mixer that
// holds it (set when it is added).
class TKZFloatMixer;
struct TKZFloatSource {
  float value = 0.0f;
  TKZFloatMixer* mixer = nullptr;
};

// The mean of its sources' values.
class TKZFloatMixer {
 public:
  TKZFloatMixer();
  virtual ~TKZFloatMixer();
  TKZFloatMixer(const TKZFloatMixer&) = delete;
  TKZFloatMixer& operator=(const TKZFloatMixer&) = delete;

  // Appends a node for the source (a source added twice counts twice);
  // false, nothing added, when the thread heap has no room for the node.
  bool AddFloatSource(TKZFloatSource* source);
  // Unlinks every node of the source.
  void RemoveFloatSource(TKZFloatSource* source);
  // 1.0 without sources, else the mean of their values summed in order.
  float GetMixedValue() const;
  int32_t GetCount() const { return count_; }

 private:
  struct Node {
    Node* next;
    Node* previous;
    TKZFloatSource* source;
  };
  Node head_{nullptr, nullptr, nullptr};  // circular: links to itself when empty
  int32_t count_ = 0;
};

void RegisterStatisticClasses();
