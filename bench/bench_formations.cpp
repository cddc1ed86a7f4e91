// The formation behaviours' step of four 60-member formations (each member
// given the move, attack, lock-step and panic behaviours by its formation,
// perceiving eight members of the hostile formation beside its own) against
// the members' whole tick with it and without it: the step's share of the
// 33,333 us tick. Off a world: the slots are re-assigned every tick (the
// formations march), the action choice, the engage step and the target
// searches run, the walks are refused and the members turn in place.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/Math/EMatrix.h"
#include "bench/BehaviorModeKind.h"
#include "bench/CharacterTicks.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/TroopFormation.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/Maps/Sides.h"

namespace {

// Runs 240 characters in four groups, each group tied to a stub formation that answers from a few
// plain fields. FormationKind builds the sides, groups and formations, Make fills them with
// characters and their perceived partners, and Tick moves the layouts before the members step.
// RunFormationTicks drives this scene with the character class and the step that each benchmark
// picks. Release has to run while the FormationKind still lives, since it detaches the members
// from groups which that object holds.
constexpr int32_t kBenchFormations = 4;
constexpr int32_t kBenchFormationMembers = 60;
constexpr int32_t kBenchFormationPerceived = 8;
constexpr uint32_t kFormationBehaviorClassId = 0x46bc2a;  // TFormationB

// A marching block ten wide whose layout moves every tick.
class BenchFormation : public TTroopFormation {
 public:
  TGroupE* GetMemberGroup() override { return group; }
  TEVector3 GetPosition() override { return centre; }
  int32_t GetMoraleState() override { return 0; }
  int32_t GetRevision() override { return revision; }
  bool HasFamilyChanged() override { return false; }
  bool IsMarching() override { return true; }
  int32_t GetMemberShieldMode(TCharacterE*) override { return 0; }
  // Searches the group in order, so an index costs up to 60 comparisons. A character outside the
  // group gets -1, which ComputeSlotPlacement refuses.
  int32_t GetMemberIndex(TCharacterE* member) override {
    for (int32_t i = 0; i < group->GetMemberCount(); ++i)
      if (group->GetMember(i) == member) return i;
    return -1;
  }
  // Ten slots to a row, a metre apart: index 23 is column 3, row 2, so x is the centre's plus 3
  // and z the centre's plus 2. The position follows the centre, while the node stays {3, 2, 0} in
  // each formation.
  int32_t ComputeSlotPlacement(int32_t index, TFormationSlotPlacement* out, bool) override {
    if (index < 0) return -1;
    out->position = {centre.x + static_cast<float>(index % 10), 0.0f, centre.z + static_cast<float>(index / 10)};
    out->node = {index % 10, index / 10, 0};
    return 0;
  }
  TFormationMoveParams GetMoveParams(TCharacterE*) override { return TFormationMoveParams{2.0f, 1.5f, -1.0f}; }
  float GetAttackRange() override { return 2.0f; }
  float GetResourceAttackRange() override { return 2.0f; }
  float GetChargeKnockbackThreshold() override { return 2.0f; }
  float GetChargeTumbleThreshold() override { return 4.0f; }
  float GetChargeCollisionWindow() override { return 0.0f; }
  // Agrees with Tick, which adds 0.05 m to the centre for each revision: revision 20 means 1 m
  // travelled.
  float GetDistanceTravelled() override { return static_cast<float>(revision) * 0.05f; }
  void AddEngagedMember() override { ++engaged; }
  void RemoveEngagedMember() override {
    if (engaged > 0) --engaged;
  }
  int32_t GetEngagedCount() override { return engaged; }

  TGroupE* group = nullptr;
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  int32_t revision = 0;
  int32_t engaged = 0;
};

struct FormationKind {
  FormationKind() {
    InstallBenchBehaviorClasses(13);
    BenchDefaultMode mode(&kind);
    mode.Finish();
    for (int32_t f = 0; f < kBenchFormations; ++f) {
      sides[f].Adopt(new TSideE);
      sides[f].As<TSideE>()->id = f + 1;
      groups[f].Adopt(new TGroupE);
      groups[f].As<TGroupE>()->id = 500 + f;
      groups[f].As<TGroupE>()->Activate(nullptr);
      groups[f].As<TGroupE>()->SetSide(sides[f].As<TSideE>());
      formations[f].group = groups[f].As<TGroupE>();
      formations[f].centre = {static_cast<float>(f) * 12.0f, 0.0f, 0.0f};
      // The group is handed the address of an array element here, so the destructor takes it back
      // before the array goes.
      groups[f].As<TGroupE>()->SetTroopFormation(&formations[f]);
    }
  }
  ~FormationKind() {
    for (TERef& group : groups) {
      group.As<TGroupE>()->SetTroopFormation(nullptr);
      // Release drops the members' references to the group without calling RemoveMember, so the
      // list is emptied here.
      group.As<TGroupE>()->members.members.SetCount(0);
      group.As<TGroupE>()->SetSide(nullptr);
    }
    kind.ReleaseLinks();
  }

  template <class Character>
  std::vector<TERef> Make() {
    std::vector<TERef> held;
    for (int32_t f = 0; f < kBenchFormations; ++f)
      for (int32_t i = 0; i < kBenchFormationMembers; ++i) {
        auto* character = new Character;
        held.emplace_back(character);
        character->Release();
        character->BindResource(&kind);
        character->lifeTracker.Bind(&kind.lifeValues);
        character->lifeTracker.life = 1.0f;
        // Half a metre beside the slot: member 23 of formation 1 stands at x 15.5, z 2, while slot
        // 23 starts at x 15, z 2.
        character->worldTransform.position = {formations[f].centre.x + static_cast<float>(i % 10) + 0.5f, 0.0f,
                                              static_cast<float>(i / 10)};
        character->ResetBehaviors();
        character->behaviorManager.SetDefaultMode();
        groups[f].As<TGroupE>()->AddMember(character);
        GiveFormationBehaviors(character);
      }
    // Each member perceives members of the formation beside its own.
    const auto total = static_cast<int32_t>(held.size());
    // A second pass, since partners may belong to formations filled later. Member 0 gets 60 to 67,
    // and the modulo takes the last formation round to the first. The last seven of a formation
    // also reach into the one after: 235 gets 55 to 62, of which 60 to 62 are in formation 1.
    for (int32_t i = 0; i < total; ++i)
      for (int32_t k = 0; k < kBenchFormationPerceived; ++k)
        held[static_cast<size_t>(i)].As<TCharacterE>()->interactionManager.partners.push_back(
            {held[static_cast<size_t>((i + kBenchFormationMembers + k) % total)], 0});
    return held;
  }
  static void Release(std::vector<TERef>& held) {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      c->interactionManager.partners.clear();
      c->behaviorManager.Clear();
      c->group.ReleaseRef();
    }
    // Emptied only after the loop has cleared every partner list, as those lists refer to other
    // characters in held.
    held.clear();
  }
  void Tick() {
    for (BenchFormation& formation : formations) {
      // A new revision goes with each move of the centre; 0.05 m in a 33,333 us tick is a march of
      // about 1.5 m/s.
      ++formation.revision;
      formation.centre.z += 0.05f;
    }
  }

  TCharacterR kind;
  TERef sides[kBenchFormations];
  TERef groups[kBenchFormations];
  BenchFormation formations[kBenchFormations];
};

template <class Character, class Step>
void RunFormationTicks(benchmark::State& state, Step step) {
  FormationKind kind;
  std::vector<TERef> held = kind.template Make<Character>();
  int64_t now = 0;
  for (auto _ : state) {
    now += 33333;
    kind.Tick();
    for (TERef& ref : held) step(ref.As<TCharacterE>(), now);
  }
  // Counted once, after the timing: how many members end with a formation behaviour running. A
  // member with no running behaviour is left out.
  int32_t running = 0;
  for (TERef& ref : held) {
    const TCBehavior* current = ref.As<TCharacterE>()->behaviorManager.GetRunning();
    if (current && current->IsKindOf(kFormationBehaviorClassId)) ++running;
  }
  state.counters["members"] = static_cast<double>(held.size());
  state.counters["running_formation_behaviours"] = static_cast<double>(running);
  FormationKind::Release(held);
}

// The behaviour step of the 240 members alone.
void BM_FormationStep(benchmark::State& state) {
  RunFormationTicks<TCharacterE>(state, [](TCharacterE* c, int64_t now) { c->behaviorManager.Update(now, 33333); });
}
BENCHMARK(BM_FormationStep)->Unit(benchmark::kMicrosecond);

template <class Character>
void BM_FormationMembersTick(benchmark::State& state) {
  RunFormationTicks<Character>(state, [](TCharacterE* c, int64_t now) { c->Update(now, 33333); });
}
BENCHMARK(BM_FormationMembersTick<TCharacterE>)->Name("BM_FormationMembersTickWithBehaviors")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormationMembersTick<NoBehaviorStepCharacter>)
    ->Name("BM_FormationMembersTickWithoutBehaviors")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
