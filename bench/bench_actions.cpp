// The action control's queue cycle (two ordinary actions queued, the purge
// dropping the first, the switch starting the second) over 100 characters,
// against a plain vector keeping the same rules, with the floor of the calls
// the cycle makes on the same objects beside them; and a weighted draw over a
// set of 50 items against a linear cumulative pick.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Characters/Core/Character.h"

namespace {

// Times one queue-and-switch cycle in four forms over the same rules, then a weighted draw in two.
// The first two forms share one cast of characters and actions, built on first use and kept for
// the whole process, so set-up stays outside the timed loops. The two references keep their own
// controls and start from empty queues in each run. In every form the second action of a pair
// drops the first from the queue and then takes over from the one that was running. The draws
// share a second lazily built set and differ in how the chosen item is found.
constexpr int kCharacters = 100;
constexpr int kCycles = 1000;

// The two lists run in step: character i owns actions 2 * i and 2 * i + 1, so character 3 uses
// actions 6 and 7. The benchmarks index by this rule, so entries must be added in this order.
struct Cast {
  std::vector<TERef> characters;
  std::vector<TERef> actions;  // two per character, queued again each cycle
};

// Built once through a function-local static and never deleted, so no destructor of a character or
// action runs at process exit. Registration and the random slot come before the first object is
// made.
Cast& TheCast() {
  static Cast* cast = [] {
    RegisterActionClasses();
    AllocRandomSlot();
    auto* made = new Cast;
    for (int i = 0; i < kCharacters; ++i) {
      made->characters.emplace_back();
      made->characters.back().Adopt(new TCharacterE());
      for (int k = 0; k < 2; ++k) {
        made->actions.emplace_back();
        made->actions.back().Adopt(new TCCustomAE());
      }
    }
    return made;
  }();
  return *cast;
}

// Queues the pair with equal priority, so the outcome rests on the flags alone. One iteration is
// 1000 cycles for 100 characters, or 100,000 control updates and 200,000 queue calls.
void BM_ActionQueueCycles(benchmark::State& state) {
  Cast& cast = TheCast();
  int64_t now = 0;
  const int64_t elapsed = 33333;
  for (auto _ : state) {
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      // Time moves once per cycle and not per character, so all characters update at the same
      // moment.
      now += elapsed;
      for (int i = 0; i < kCharacters; ++i) {
        auto* character = static_cast<TCharacterE*>(cast.characters[i].Get());
        auto* a = static_cast<TActionEntity*>(cast.actions[2 * i].Get());
        auto* b = static_cast<TActionEntity*>(cast.actions[2 * i + 1].Get());
        // The same two objects come round every cycle, so the flags left from the last one are
        // cleared before they are queued again.
        a->runningFlags = 0;
        b->runningFlags = 0;
        character->actionControl.QueueAction(a, 1, 0x09);
        character->actionControl.QueueAction(b, 1, 0x09);
        character->actionControl.Update(&now, &elapsed);
      }
    }
  }
}
// With 100,000 character cycles in an iteration, a reading of 1 ms means 10 ns for one character's
// cycle.
BENCHMARK(BM_ActionQueueCycles)->Unit(benchmark::kMillisecond);

// The floor under the control's cycle, on the same characters and actions:
// only the calls the cycle must make into the actions (bind, update, end,
// interrupt test, stop, start) and the two events the character hears, with
// the rules deciding between them. No queue, no counted references, no call
// through the control: what the control adds beyond these is its own
// bookkeeping.
void BM_ActionQueueCyclesCallFloor(benchmark::State& state) {
  Cast& cast = TheCast();
  // Takes the place of the control's current action, one slot per character. The pointers are
  // plain: the shared cast owns the actions and outlives the run.
  std::vector<TActionEntity*> running(kCharacters, nullptr);
  int32_t next = 0;
  int64_t now = 0;
  const int64_t elapsed = 33333;
  for (auto _ : state) {
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      now += elapsed;
      for (int i = 0; i < kCharacters; ++i) {
        auto* character = static_cast<TCharacterE*>(cast.characters[i].Get());
        auto* a = static_cast<TActionEntity*>(cast.actions[2 * i].Get());
        auto* b = static_cast<TActionEntity*>(cast.actions[2 * i + 1].Get());
        a->runningFlags = 0;
        b->runningFlags = 0;
        for (TActionEntity* queued : {a, b}) {
          queued->priority = 1;
          queued->queueFlags = 0x09;
          queued->sequenceNumber = next++;
          queued->BindToCharacter(character);
        }
        // Bound by reference, so the assignments below change the character's slot itself and the
        // next cycle finds the action started in this one.
        TActionEntity*& current = running[static_cast<size_t>(i)];
        // Runs before the switch rules: an action that reports itself finished empties the slot,
        // and the interrupt branch below is then skipped. Since b is the action started in each
        // cycle, a slot still filled here holds b itself, already queued again with a new number.
        if (current && !current->Update(&now, &elapsed)) current = nullptr;
        TCActionEvent event;
        // Purge rule with b as the later entry. Both priorities are 1, so the first test fails and
        // the flags decide whether a is dropped before it was ever started.
        if (b->priority > a->priority || ((b->queueFlags & kQueueSupersedes) && a->priority == b->priority &&
                                          !(a->queueFlags & kQueueProtected))) {
          a->End();
          event.sequenceNumber = a->sequenceNumber;
          event.action = a;
          character->OnActionEvent(event);
        }
        // Switch rule: a higher priority wins outright, while equal priorities need a flag on the
        // newcomer or a matching pair of flags on both sides.
        if (current && (b->priority > current->priority ||
                        (b->priority == current->priority &&
                         ((b->queueFlags & kQueueReplacesEqual) ||
                          ((current->queueFlags & kQueueYields) && (b->queueFlags & kQueueSupersedes)))))) {
          if (current->CanBeInterruptedBy(b, &now)) {
            current->Stop(&now);
            current->runningFlags &= static_cast<uint8_t>(~kActionStarted);
            // The event object still holds the purge's values, so both fields are set again before
            // it is sent a second time.
            event.sequenceNumber = current->sequenceNumber;
            event.action = current;
            character->OnActionEvent(event);
            current->End();
            current = nullptr;
          }
        }
        if (!current) {
          current = b;
          // The started flag is set after Start has succeeded; a negative result leaves it clear,
          // though the slot keeps the action.
          if (b->Start(&now) >= 0) b->runningFlags |= kActionStarted;
        }
      }
    }
    benchmark::DoNotOptimize(running.data());
  }
}
BENCHMARK(BM_ActionQueueCyclesCallFloor)->Unit(benchmark::kMillisecond);

// The reference: the same purge and switch over a vector of plain records.
struct PlainAction {
  int32_t priority;
  uint8_t flags;
  int32_t sequence;
};
struct PlainControl {
  std::vector<PlainAction> queue;
  // These starting values are never compared, because hasCurrent is tested first and ends the
  // switch test while it is false.
  PlainAction current{0, 0, -1};
  bool hasCurrent = false;
  int32_t next = 0;
  int32_t events = 0;
};

void BM_ActionQueueCyclesVectorReference(benchmark::State& state) {
  std::vector<PlainControl> controls(kCharacters);
  // A queue holds at most two entries here, as the purge leaves one and the switch takes it. Room
  // for four therefore keeps allocation out of the timed loop.
  for (auto& c : controls) c.queue.reserve(4);
  for (auto _ : state) {
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      for (PlainControl& c : controls) {
        c.queue.push_back({1, 0x09, c.next++});
        c.queue.push_back({1, 0x09, c.next++});
        // Walks from the newest entry to the oldest, testing each against its predecessor. The
        // second condition also ends the loop for an empty queue, where size() - 1 wraps round to
        // the largest value.
        for (size_t later = c.queue.size() - 1; later > 0 && later < c.queue.size();) {
          const PlainAction& e = c.queue[later - 1];
          const PlainAction& l = c.queue[later];
          // Bit 1 on the later entry drops an equal one before it, unless that one has bit 2. With
          // 0x09, which is 8 + 1, on both and priority 1, entry 0 is dropped by entry 1.
          const bool drop = e.priority < l.priority || ((l.flags & 1) && e.priority == l.priority && !(e.flags & 2));
          if (!drop) {
            --later;
            continue;
          }
          c.queue.erase(c.queue.begin() + static_cast<long>(later - 1));
          ++c.events;
          // The erase moved the later entry down one place, so this step keeps following the same
          // entry and tests it against the next older one.
          --later;
        }
        const PlainAction& head = c.queue.front();
        // In the first cycle there is no current record, so the head is taken without an event.
        // From the second on, priorities tie and the pair of bits 8 (current) and 1 (head) lets it
        // switch, giving two events a cycle.
        const bool switches = !c.hasCurrent || head.priority > c.current.priority ||
                              (head.priority == c.current.priority &&
                               ((head.flags & 4) || ((c.current.flags & 8) && (head.flags & 1))));
        if (switches) {
          if (c.hasCurrent) ++c.events;
          // The copy must come before the erase, because head refers to the front element that the
          // erase removes.
          c.current = head;
          c.hasCurrent = true;
          c.queue.erase(c.queue.begin());
        }
      }
    }
    benchmark::DoNotOptimize(controls.data());
  }
}
BENCHMARK(BM_ActionQueueCyclesVectorReference)->Unit(benchmark::kMillisecond);

// A second reference, for reading the first: the same vector and rules, but
// each action is an object the control drives through the calls it makes on
// every action (bind, update, interrupt test, start, stop, end) and each end
// is told to the owner through one call. No reference counting, no
// character.
struct CalledOwner {
  virtual ~CalledOwner() = default;
  virtual void OnEnded(int32_t kind, int32_t sequence) = 0;
};
struct CountingOwner final : CalledOwner {
  int32_t events = 0;
  // Uses both arguments, so neither can be dropped. In the second cycle the purge reports sequence
  // 2 and adds 2, then the switch reports sequence 3 and adds 3.
  [[gnu::noinline]] void OnEnded(int32_t kind, int32_t sequence) override { events += kind + (sequence & 1); }
};
struct CalledAction {
  virtual ~CalledAction() = default;
  virtual void Bind(CalledOwner* value) = 0;
  virtual bool Update(const int64_t* now) = 0;
  virtual bool CanBeInterruptedBy(CalledAction* next) = 0;
  virtual int32_t Start(const int64_t* now) = 0;
  virtual void Stop(const int64_t* now) = 0;
  virtual void End() = 0;
  int32_t priority = 1;
  uint8_t flags = 0;
  int32_t sequence = -1;
  CalledOwner* owner = nullptr;
  int64_t startTime = 0;
};
// Two kinds and no inlining, so that the calls stay calls as the control's
// are.
struct TimedAction : CalledAction {
  [[gnu::noinline]] void Bind(CalledOwner* value) override { owner = value; }
  // Stays true throughout this benchmark, since now grows and startTime is an earlier value of it;
  // actions therefore end by being purged or interrupted, not by running out.
  [[gnu::noinline]] bool Update(const int64_t* now) override { return *now >= startTime; }
  [[gnu::noinline]] bool CanBeInterruptedBy(CalledAction*) override { return true; }
  [[gnu::noinline]] int32_t Start(const int64_t* now) override {
    startTime = *now;
    return 0;
  }
  [[gnu::noinline]] void Stop(const int64_t*) override {}
  // Clears the high bits, including the 0x10 that OtherAction::Stop sets: 0x09 becomes 0x19 on
  // Stop and 0x09 again here.
  [[gnu::noinline]] void End() override { flags &= 0x0f; }
};
struct OtherAction final : TimedAction {
  [[gnu::noinline]] void Stop(const int64_t*) override { flags |= 0x10; }
};

// Owns nothing: the queue and current point at actions held by the benchmark's unique_ptr vector,
// and owner points into its owners vector.
struct CalledControl {
  std::vector<CalledAction*> queue;
  CalledAction* current = nullptr;
  CalledOwner* owner = nullptr;
  int32_t next = 0;
};

void BM_ActionQueueCyclesCallingReference(benchmark::State& state) {
  std::vector<CountingOwner> owners(kCharacters);
  std::vector<CalledControl> controls(kCharacters);
  std::vector<std::unique_ptr<CalledAction>> actions;
  for (int i = 0; i < kCharacters; ++i) {
    controls[i].queue.reserve(4);
    // The owners vector has its full size already and does not grow, so this address stays valid
    // for the run.
    controls[i].owner = &owners[i];
    actions.emplace_back(new TimedAction);
    actions.emplace_back(new OtherAction);
  }
  int64_t now = 0;
  for (auto _ : state) {
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      now += 33333;
      for (int i = 0; i < kCharacters; ++i) {
        CalledControl& c = controls[i];
        for (int k = 0; k < 2; ++k) {
          CalledAction* action = actions[2 * i + k].get();
          action->priority = 1;
          action->flags = 0x09;
          // From the second cycle on, the odd action is still current while it is renumbered, so
          // the end reported for it below carries the new number.
          action->sequence = c.next++;
          action->Bind(c.owner);
          c.queue.push_back(action);
        }
        if (c.current && !c.current->Update(&now)) {
          c.current->Stop(&now);
          c.owner->OnEnded(2, c.current->sequence);
          c.current->End();
          c.current = nullptr;
        }
        for (size_t later = c.queue.size() - 1; later > 0 && later < c.queue.size();) {
          CalledAction* e = c.queue[later - 1];
          const CalledAction* l = c.queue[later];
          const bool drop = e->priority < l->priority ||
                            ((l->flags & 1) && e->priority == l->priority && !(e->flags & 2));
          if (!drop) {
            --later;
            continue;
          }
          e->End();
          c.queue.erase(c.queue.begin() + static_cast<long>(later - 1));
          // Reading e after the erase is fine, as e is a copy of the pointer and the action itself
          // is owned elsewhere.
          c.owner->OnEnded(2, e->sequence);
          --later;
        }
        CalledAction* head = c.queue.front();
        CalledAction* running = c.current;
        const bool switches = !running || head->priority > running->priority ||
                              (head->priority == running->priority &&
                               ((head->flags & 4) || ((running->flags & 8) && (head->flags & 1))));
        if (!switches) continue;
        if (running && running->CanBeInterruptedBy(head)) {
          running->Stop(&now);
          c.owner->OnEnded(2, running->sequence);
          running->End();
          c.current = nullptr;
        }
        // A current action that refused the interruption would keep its place, and the head would
        // wait in the queue for a later cycle.
        if (c.current) continue;
        c.queue.erase(c.queue.begin());
        c.current = head;
        if (head->Start(&now) < 0) c.current = nullptr;
      }
    }
    benchmark::DoNotOptimize(owners.data());
  }
}
BENCHMARK(BM_ActionQueueCyclesCallingReference)->Unit(benchmark::kMillisecond);

constexpr int kItems = 50;

struct Draw {
  TCActionListR actions;
  TCActionSet set;
  std::vector<int32_t> weights;
};

Draw& TheDraw() {
  // Repeats the registration and random slot of TheCast, so the draws can run without the queue
  // benchmarks.
  static Draw* draw = [] {
    RegisterActionClasses();
    AllocRandomSlot();
    auto* made = new Draw;
    for (int i = 0; i < kItems; ++i) {
      TERef action;
      action.Adopt(new TCPoseAR());
      made->actions.Add(action.Get());
      TERef item;
      item.Adopt(new TCActionSetItem());
      auto* entry = item.As<TCActionSetItem>();
      entry->action = action.As<TCActionR>();
      // Weights cycle through 1 to 5, ten items of each, for a total of 150.
      entry->weight = 1 + i % 5;
      made->weights.push_back(entry->weight);
      made->set.items.Add(entry);
    }
    return made;
  }();
  return *draw;
}

void BM_ActionSetDraw(benchmark::State& state) {
  Draw& draw = TheDraw();
  TCActionQuery query;
  for (auto _ : state) benchmark::DoNotOptimize(TCActionSet::BuildChanceList(&draw.set, query));
}
BENCHMARK(BM_ActionSetDraw);

// The reference: the matching items' weights summed as they are tested,
// then a linear walk to the drawn unit.
void BM_ActionSetDrawLinearReference(benchmark::State& state) {
  Draw& draw = TheDraw();
  TCActionQuery query;
  std::vector<std::pair<TCActionR*, int32_t>> candidates;
  // Room for all items, and clear() keeps the capacity, so the timed loop does not allocate for
  // this list.
  candidates.reserve(kItems);
  for (auto _ : state) {
    candidates.clear();
    int32_t sum = 0;
    for (int32_t i = 0; i < draw.set.items.GetCount(); ++i) {
      auto* item = static_cast<TCActionSetItem*>(draw.set.items.GetItem(i));
      if (!item->action->MatchesQuery(query)) continue;
      candidates.emplace_back(item->action, item->weight);
      sum += item->weight;
    }
    int32_t unit = RandomIndex(sum);
    TCActionR* chosen = nullptr;
    // Each candidate covers as many units as its weight. With weights 1, 2, 3 and unit 4, the walk
    // leaves 3, then 1, and 1 < 3 picks the third candidate, which covers units 3 to 5.
    for (const auto& c : candidates) {
      if (unit < c.second) {
        chosen = c.first;
        break;
      }
      unit -= c.second;
    }
    benchmark::DoNotOptimize(chosen);
  }
}
BENCHMARK(BM_ActionSetDrawLinearReference);

}  // namespace
