// A tick's target scoring: 100 minions, each with one of four priority sets,
// score the same 200 candidates (minions of every colour, some knocked back,
// weakened, riding, blinking or player controlled, damage blocks and plain
// props) with GetPriorityInt and keep the best. The reference runs the same
// rules as a plain function over plain structs holding the same data.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Player/Player.h"
#include "game/Settings/Records/TargetPriorities.h"

namespace {

// One scene is built in two parallel forms, game objects and plain structs, and the same search
// for the best score is timed over each. Set k and candidate i mean the same thing in both forms,
// and the constructor fills the plain side from the values it has just given the game side. Before
// timing GetPriorityInt, its benchmark compares both scorings for every pair and skips itself on a
// difference. A rule changed on one side therefore has to be changed on the other.
constexpr int kMinions = 100;
constexpr int kCandidates = 200;
constexpr int kSets = 4;

// Answers to one more class id than its base, so a kind test through IsKindOf takes it for that
// class as well.
class MinionE : public TCharacterE {
 public:
  bool IsKindOf(uint32_t id) const override { return id == 0x464026 || TCharacterE::IsKindOf(id); }
};
class DamageBlockE : public TLocalEntity {
 public:
  bool IsKindOf(uint32_t id) const override { return id == 0x465017 || TLocalEntity::IsKindOf(id); }
};

// --- The reference: the rules over plain structs --------------------------------------
struct PlainGroup {
  bool locked = false;
  // Compared with a PlainCandidate's own address, so it must point into the scene's vector of
  // plain candidates.
  const void* lockTarget = nullptr;
};
struct PlainResource {
  int32_t colour = 0;
};
// Its pointers own nothing; the overrides lie inside the matching game minion, which has to
// outlive this struct.
struct PlainCandidate {
  const TKZPriorityOverride* overrides = nullptr;
  int32_t kind = 0;  // 0 other, 1 character, 2 damage block, 3 damage object
  bool minion = false;
  const void* ridden = nullptr;
  float blinkTime = 0.0f;
  int32_t weakenedLock = 0;
  uint8_t knockedBack = 0;
  uint8_t controlled = 0;
  const PlainResource* resource = nullptr;
  const PlainGroup* group = nullptr;
};
struct PlainSet {
  int32_t colours[4], blink, vorthane, weakened, damageBlock, damageObject, mountedSelection, mode;
  int32_t responses[8];
};

// Merges one more value into the result. The first is taken in every mode; after that mode 0 keeps
// the largest, mode 1 the smallest, and other modes stay with the first. Folding 5 and then 12
// gives 12, 5 and 5 for modes 0, 1 and 2.
inline void Fold(int32_t mode, bool& has, int32_t& value, int32_t v) {
  if (!has) {
    has = true;
    value = v;
  } else if (mode == 0 ? v > value : mode == 1 && v < value) {
    value = v;
  }
}

// The order of the tests is the rule: an override returns first, then the mount filter, then
// blinking, and only what is left gets folded. The separate flag lets a folded 0 count as a real
// value.
int32_t PlainPriority(const PlainSet& s, const PlainCandidate& c) {
  bool has = false;
  int32_t value = 0;
  if (c.overrides)
    for (int32_t i = 0; i < 8; ++i) {
      // Response 0 passes over the slot, 1 looks into it, and any other value ends the search. A
      // slot that is looked into but not set lets the search go on.
      if (s.responses[i] == 0) continue;
      if (s.responses[i] != 1) break;
      if (c.overrides[i].set) return c.overrides[i].priority;
    }
  if (c.kind == 1) {
    const bool riding = c.ridden != nullptr;
    // Selection 1 turns away characters that are not riding, 2 those that are, and other values
    // filter nothing. The rejected score 0.
    if ((s.mountedSelection == 1 && !riding) || (s.mountedSelection == 2 && riding)) return 0;
    // A blinking minion gets the blink value alone, with nothing folded in, unless its group's
    // lock is on this very candidate.
    if (c.minion && c.blinkTime > 0.0f && !(c.group && c.group->locked && c.group->lockTarget == &c)) return s.blink;
    if (c.knockedBack || c.weakenedLock > 0) Fold(s.mode, has, value, s.weakened);
    if (c.controlled) Fold(s.mode, has, value, s.vorthane);
    // Colours are single bits, mapped to indices 0 to 3; any other colour adds no value.
    if (c.minion && c.resource) {
      switch (c.resource->colour) {
        case 1: Fold(s.mode, has, value, s.colours[0]); break;
        case 2: Fold(s.mode, has, value, s.colours[1]); break;
        case 4: Fold(s.mode, has, value, s.colours[2]); break;
        case 8: Fold(s.mode, has, value, s.colours[3]); break;
        default: break;
      }
    }
  } else if (c.kind == 2) {
    Fold(s.mode, has, value, s.damageBlock);
  } else if (c.kind == 3) {
    Fold(s.mode, has, value, s.damageObject);
  }
  // With no rule matched the score is 1, one above a character the mount filter rejected.
  return has ? value : 1;
}

// --- The scene ------------------------------------------------------------------------------
struct TargetPrioritiesScene {
  TCharacterR colours[4];
  TPlayerE player;
  TTargetPrioritySet sets[kSets];
  std::vector<TERef> candidates;
  PlainResource plainColours[4];
  PlainGroup plainPlayer;
  PlainSet plainSets[kSets];
  std::vector<PlainCandidate> plain;

  TargetPrioritiesScene() {
    RegisterCharacterClasses();
    for (int32_t i = 0; i < 4; ++i) {
      colours[i].minionColour = 1 << i;
      plainColours[i].colour = 1 << i;
    }
    for (int32_t k = 0; k < kSets; ++k) {
      TTargetPrioritySet& s = sets[k];
      // Spreads the colours by 3 and shifts them by the set: set 1 gets 1, 4, 7 and 10.
      for (int32_t i = 0; i < 4; ++i) s.colourPriorities[i] = 3 * i + k;
      s.blinkMinionPriority = 9;
      s.vorthanePriority = 12 - k;
      s.weakenedPriority = 5 + k;
      s.damageBlockPriority = 4;
      // The four sets run in modes 0, 1, 2 and 0, so every branch of the fold is used.
      s.selectionMode = k % 3;
      s.mountedMinionSelection = k == 3 ? 2 : 0;
      if (k == 1) s.overrideResponses.responses[2] = 1;
      // Copied after the set is filled, so fields not assigned here carry their defaults over too.
      PlainSet& p = plainSets[k];
      for (int32_t i = 0; i < 4; ++i) p.colours[i] = s.colourPriorities[i];
      p.blink = s.blinkMinionPriority;
      p.vorthane = s.vorthanePriority;
      p.weakened = s.weakenedPriority;
      p.damageBlock = s.damageBlockPriority;
      p.damageObject = s.damageObjectPriority;
      p.mountedSelection = s.mountedMinionSelection;
      p.mode = s.selectionMode;
      for (int32_t i = 0; i < 8; ++i) p.responses[i] = s.overrideResponses.responses[i];
    }
    candidates.resize(kCandidates);
    plain.resize(kCandidates);
    for (int32_t i = 0; i < kCandidates; ++i) {
      PlainCandidate& p = plain[i];
      // Of every eight candidates six are minions, one is a damage block and one a plain prop:
      // 150, 25 and 25 in all.
      if (i % 8 == 6) {
        candidates[i].Adopt(new DamageBlockE);
        p.kind = 2;
        continue;
      }
      if (i % 8 == 7) {
        // The plain entry keeps its default kind 0, which matches no rule.
        candidates[i].Adopt(new TLocalEntity);
        continue;
      }
      auto* minion = new MinionE;
      candidates[i].Adopt(minion);
      minion->BindResource(&colours[i % 4]);
      minion->group = &player;
      minion->knockedBack = i % 5 == 0;
      minion->weakenedLock = i % 7 == 0;
      minion->blinkTime = i % 9 == 0 ? 1.0f : 0.0f;
      minion->playerControlled = i == 3;
      // Candidate 0 is a minion made in the first pass, so it exists for all later ones. It also
      // refers to itself, as 0 % 11 is 0, and the destructor has to undo that.
      if (i % 11 == 0) minion->riddenCharacter = candidates[0];
      // Fills slot 2, the one set 1 is given a response for. The 20 lies above the values assigned
      // to the sets, which reach 12.
      if (i % 13 == 0) minion->customTargetPriorities.slots[2] = {1, 20};
      p = {minion->customTargetPriorities.slots, 1, true, minion->riddenCharacter.Get(), minion->blinkTime, minion->weakenedLock,
           minion->knockedBack, minion->playerControlled, &plainColours[i % 4], &plainPlayer};
    }
    // Candidate 9 is a minion (9 % 8 is 1) and blinks (9 % 9 is 0), so locking on it exercises the
    // exception to the blink rule.
    player.control.focusTarget = candidates[9];
    player.control.focusLocked = 1;
    // The address holds because the vector got its full size before the loop and is not resized
    // again.
    plainPlayer = {true, &plain[9]};
  }
  // Undoes the links between player, candidates and colour resources while all of them still
  // exist. The player and the colours are members of the scene, not heap objects, so no reference
  // to them may outlast it.
  ~TargetPrioritiesScene() {
    player.control.focusTarget.ReleaseRef();
    for (TERef& ref : candidates)
      if (auto* character = ref.As<TCharacterE>()) {
        character->group.ReleaseRef();
        character->riddenCharacter.ReleaseRef();
        character->UnbindResource();
      }
  }
};

// Both ways score every pair alike, or the comparison means nothing.
bool SameScores(const TargetPrioritiesScene& scene) {
  for (int32_t k = 0; k < kSets; ++k)
    for (int32_t i = 0; i < kCandidates; ++i)
      if (scene.sets[k].GetPriorityInt(static_cast<TKZEntity*>(scene.candidates[i].Get())) !=
          PlainPriority(scene.plainSets[k], scene.plain[i]))
        return false;
  return true;
}

void BM_GetPriorityInt(benchmark::State& state) {
  TargetPrioritiesScene scene;
  // A state skipped before the loop gets no iterations, so differing scores are never timed.
  if (!SameScores(scene)) state.SkipWithError("the reference scores differently");
  for (auto _ : state) {
    int64_t total = 0;
    for (int32_t m = 0; m < kMinions; ++m) {
      const TTargetPrioritySet& set = scene.sets[m % kSets];
      // Starts below the lowest score in use, 0, so even a rejected candidate can become the best.
      int32_t best = -1;
      for (const TERef& candidate : scene.candidates) {
        const int32_t score = set.GetPriorityInt(static_cast<TKZEntity*>(candidate.Get()));
        if (score > best) best = score;
      }
      total += best;
    }
    benchmark::DoNotOptimize(total);
  }
  // One item is one scoring: 100 x 200, or 20,000 for each iteration.
  state.SetItemsProcessed(state.iterations() * kMinions * kCandidates);
}
BENCHMARK(BM_GetPriorityInt);

void BM_PlainPriority(benchmark::State& state) {
  TargetPrioritiesScene scene;
  for (auto _ : state) {
    int64_t total = 0;
    for (int32_t m = 0; m < kMinions; ++m) {
      const PlainSet& set = scene.plainSets[m % kSets];
      int32_t best = -1;
      for (const PlainCandidate& candidate : scene.plain) {
        const int32_t score = PlainPriority(set, candidate);
        if (score > best) best = score;
      }
      total += best;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kMinions * kCandidates);
}
BENCHMARK(BM_PlainPriority);

}  // namespace
