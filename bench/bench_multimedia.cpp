// The multimedia step of 1,000 shown characters a tick (the clock, the
// timed items and the conditional ones of the kind's "Multimedia": an
// impact sound, a burning loop and a low-health sound) against the same
// step with multimedia off (the kind's lists empty), in one run; the
// counter "tick_share" is a tick's step over the 33,333 microsecond tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/CharacterTicks.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/States/ComponentCharacterServices.h"
#include "sound/Multimedia.h"

namespace {

constexpr int32_t kMultimediaCharacters = 1000;
constexpr int64_t kMultimediaTick = 33333;

// A character whose multimedia step the benchmark drives, shown (it has a
// view) so that its records run.
class MultimediaShownCharacter : public NoBehaviorStepCharacter {
 public:
  using TCharacterE::UpdateMultimedia;
};

void AddMultimediaSound(TMultimediaR& list, int32_t trigger, float value, bool loop) {
  auto* item = new TMultimediaSFXSetItem;
  item->triggerId = trigger;
  item->timingMode = TMultimediaItemR::kTimingTriggered;
  item->conditionValue = value;
  item->loopSample = loop ? 1 : 0;
  list.Add(item);
  item->Release();
}

void RunMultimediaStep(benchmark::State& state, bool withLists) {
  RegisterCharacterClasses();
  InstallComponentCharacterServices();
  TCharacterR kind;
  if (withLists) {
    AddMultimediaSound(kind.multimedia, 40, 0.0f, false);  // struck
    AddMultimediaSound(kind.multimedia, 1, 0.0f, true);    // burning
    AddMultimediaSound(kind.multimedia, 88, 0.25f, false);  // health below a quarter
  }
  std::vector<TERef> held = MakeBoundCharacters<MultimediaShownCharacter>(&kind, kMultimediaCharacters);
  for (TERef& ref : held) {
    auto* character = ref.As<MultimediaShownCharacter>();
    character->view.Adopt(new TEObject);
    character->StartMultimedia();
  }
  int64_t now = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    now += kMultimediaTick;
    TMultimediaE::BeginTickBudget();
    for (TERef& ref : held) ref.As<MultimediaShownCharacter>()->UpdateMultimedia(now, kMultimediaTick);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  state.counters["tick_share"] =
      state.iterations() ? seconds * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(kMultimediaTick) : 0.0;
  for (TERef& ref : held) {
    ref.As<MultimediaShownCharacter>()->StopMultimedia();
    ref.As<MultimediaShownCharacter>()->view.ReleaseRef();
  }
  ReleaseBoundCharacters(held);
}

void BM_MultimediaStepThousandCharacters(benchmark::State& state) { RunMultimediaStep(state, true); }
void BM_MultimediaStepThousandCharactersOff(benchmark::State& state) { RunMultimediaStep(state, false); }

BENCHMARK(BM_MultimediaStepThousandCharacters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MultimediaStepThousandCharactersOff)->Unit(benchmark::kMicrosecond);

}  // namespace
