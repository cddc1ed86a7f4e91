/*
 * Gathers per-interval statistics and, separately, averages float sources. Counts live in the
 * collector's tickCounters and in process-wide atomics; RollStatistics copies both into the
 * snapshot before clearing them for the next interval. The mixer links its sources in a ring of
 * heap nodes and reads their values when asked for the mix.
 */
#include "kz/World/KZStatistics.h"

#include <new>

#include "base/Memory/EHeap.h"
#include "base/System/EDebug.h"

// ---------------------------------------------------------------------------
// Statistics collector.

TKZStatisticCounters& GetStatisticCounters() {
  static TKZStatisticCounters counters;
  return counters;
}

namespace {

TERef& CollectorRef() {
  static TERef collector;
  return collector;
}

// multimediaValue is not reset here, so it carries over from one roll to the next.
void ResetProcessCounters() {
  TKZStatisticCounters& counters = GetStatisticCounters();
  counters.multimediaStarts.store(0, std::memory_order_relaxed);
  counters.entityCommandsPosted.store(0, std::memory_order_relaxed);
  counters.multimediaEntities[0].store(0, std::memory_order_relaxed);
  counters.multimediaEntities[1].store(0, std::memory_order_relaxed);
}

}  // namespace

// The process counters outlive any collector, so making one discards what was counted before it.
TKZStatisticCollector::TKZStatisticCollector() { ResetProcessCounters(); }

void TKZStatisticCollector::RollStatistics() {
  const TKZStatisticCounters& counters = GetStatisticCounters();
  for (int32_t i = 0; i < kTickCounters; ++i) snapshot.tickCounters[i] = tickCounters[i];
  snapshot.multimediaStarts = counters.multimediaStarts.load(std::memory_order_relaxed);
  snapshot.multimediaValue = counters.multimediaValue.load(std::memory_order_relaxed);
  snapshot.entityCommandsPosted = counters.entityCommandsPosted.load(std::memory_order_relaxed);
  snapshot.multimediaEntities[0] = counters.multimediaEntities[0].load(std::memory_order_relaxed);
  snapshot.multimediaEntities[1] = counters.multimediaEntities[1].load(std::memory_order_relaxed);
  ResetCounters();
}

void TKZStatisticCollector::ResetCounters() {
  for (uint32_t& counter : tickCounters) counter = 0;
  ResetProcessCounters();
}

TKZStatisticCollector* GetStatisticCollector() { return static_cast<TKZStatisticCollector*>(CollectorRef().Get()); }

void CreateStatisticCollector() {
  // A second call keeps the existing collector along with its counts and snapshot.
  if (CollectorRef()) return;
  CollectorRef().Adopt(new TKZStatisticCollector);
}

void ReleaseStatisticCollector() { CollectorRef().ReleaseRef(); }

// ---------------------------------------------------------------------------
// Float mixer.

TKZFloatMixer::TKZFloatMixer() {
  // An empty ring is the head linked to itself, so adding and removing need no null checks.
  head_.next = &head_;
  head_.previous = &head_;
}

// Frees the nodes but not the sources they point to.
TKZFloatMixer::~TKZFloatMixer() {
  for (Node* node = head_.next; node != &head_;) {
    Node* next = node->next;
    ThreadHeapFree(node);
    node = next;
  }
}

bool TKZFloatMixer::AddFloatSource(TKZFloatSource* source) {
  if (!source) return false;
  void* block = ThreadHeapAlloc(sizeof(Node));
  if (!block) {
    DebugPrintf("Float mixer: no memory for a source", kDebugError);
    return false;
  }
  source->mixer = this;
  // The new node goes between the old tail and the head. The old tail must be linked before
  // head_.previous is overwritten, as that is the only way to reach it.
  Node* node = new (block) Node{&head_, head_.previous, source};
  head_.previous->next = node;
  head_.previous = node;
  ++count_;
  return true;
}

// Removes every node of the source, so one added twice disappears entirely. The next pointer is
// read before the node is freed.
void TKZFloatMixer::RemoveFloatSource(TKZFloatSource* source) {
  for (Node* node = head_.next; node != &head_;) {
    Node* next = node->next;
    if (node->source == source) {
      node->previous->next = next;
      next->previous = node->previous;
      ThreadHeapFree(node);
      --count_;
    }
    node = next;
  }
}

// An empty mixer gives the neutral factor 1, which also avoids dividing by zero. Values 0.2 and
// 0.8 give 0.5; with the 0.2 source added twice, the result is 1.2 / 3 = 0.4.
float TKZFloatMixer::GetMixedValue() const {
  if (count_ == 0) return 1.0f;
  float sum = 0.0f;
  for (const Node* node = head_.next; node != &head_; node = node->next) sum += node->source->value;
  return sum / static_cast<float>(count_);
}

void RegisterStatisticClasses() {
  RegisterObjectClass<TKZStatisticCollector>();
}
