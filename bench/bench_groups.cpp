// Groups: one tick of ten groups of ten minions each (member purge and the
// alert countdown over twenty entities alerted for good per group), against the
// purge alone; the share of a 33,333 us tick the groups take.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/Characters/Core/Character.h"

namespace {

constexpr int kGroups = 10;
constexpr int kMembersPerGroup = 10;
constexpr int kAlertsPerGroup = 20;

struct Groups {
  Groups() {
    int32_t id = 1;
    for (int g = 0; g < kGroups; ++g) {
      groups.emplace_back();
      groups.back().Adopt(new TGroupE);
      auto* group = groups.back().As<TGroupE>();
      group->id = id++;
      for (int m = 0; m < kMembersPerGroup; ++m) {
        members.emplace_back();
        members.back().Adopt(new TCharacterE);
        auto* member = members.back().As<TCharacterE>();
        member->id = id++;
        member->flags |= TKZEntity::kFlagActive;
        group->AddMember(member);
      }
    }
    for (int a = 0; a < kAlertsPerGroup; ++a) {
      seen.emplace_back();
      seen.back().Adopt(new TKZEntity);
      seen.back().As<TKZEntity>()->id = 5000 - a;
    }
  }
  ~Groups() {
    for (TERef& m : members) m.As<TCharacterE>()->group.ReleaseRef();
    for (TERef& g : groups) {
      auto* group = g.As<TGroupE>();
      ClearEntityMembers(&group->members);
      group->alerts.clear();
    }
  }
  void Alert() {
    for (TERef& g : groups)
      for (TERef& e : seen) g.As<TGroupE>()->SetAlert(e.As<TKZEntity>(), -1, 0);  // alerted for good
  }
  std::vector<TERef> groups, members, seen;
};

void BM_GroupTick(benchmark::State& state) {
  Groups crowd;
  crowd.Alert();
  for (auto _ : state) {
    for (TERef& g : crowd.groups) g.As<TGroupE>()->UpdateGroup(33333);
    benchmark::ClobberMemory();
  }
  state.counters["members"] = kGroups * kMembersPerGroup;
}
BENCHMARK(BM_GroupTick);

void BM_GroupPurgeOnly(benchmark::State& state) {
  Groups crowd;
  for (auto _ : state) {
    for (TERef& g : crowd.groups) g.As<TGroupE>()->PurgeMembers();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GroupPurgeOnly);

}  // namespace
