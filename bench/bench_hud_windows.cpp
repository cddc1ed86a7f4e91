// The played sample map's program frame with the HUD of two split-screen
// players bound (the information, minion, console-actions and announcement
// windows of each and the match clock) on panels made here, every window
// updated each frame and its panels drawn by the interface, against the same
// frame without them; all on the recording executor (no display needed).
// The difference of the two is the HUD's share of the frame (drawing and
// effects included); the windows' updates alone are timed as counters.
//   build/rel/bench/vt_bench --benchmark_filter=HudWindows
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/SampleGame.h"
#include "game/Menus/Play/CommandWindows.h"
#include "game/Menus/Play/MinionWindow.h"
#include "game/Menus/Play/VorthaneInfoWindow.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/Player/PlayerImage.h"
#include "ui/Effect.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace bench_hud_windows {

// Runs one frame loop with or without the HUD, so that the two timings can be subtracted. With the
// HUD, named panels are built into a root list and bound to the widget manager, and only then do
// two sets of player windows and one clock bind to them. Each pass runs the game's frame first and
// changes the values and windows after it, so a change can show in the next frame at the earliest.
// At the end the windows are dropped before the panels, which then leave the widget manager.
constexpr int64_t kFrame = 33000;

// Hangs the new component under parent, or in roots when parent is null; for a child, roots goes
// unused.
template <class T>
T* Add(const std::string& name, TintComponent* parent, TEObjectList* roots, int32_t top = 0) {
  auto* component = new T;
  component->SetName(name.c_str());
  component->SetWidth(160);
  component->SetHeight(40);
  component->SetTop(top);
  component->SetVisible(true);
  if (parent) {
    component->SetOwner(parent);
  } else {
    roots->Add(component);
  }
  // Gives up the reference that came with new. The returned pointer then depends on the parent or
  // the root list for its life, so this has to follow both branches.
  component->Release();
  return component;
}

// One player's HUD panels, under the player's prefix.
void AddPlayerPanels(const std::string& prefix, TEObjectList* roots) {
  // Only root panels carry the prefix. Children keep plain names, so both players have a
  // HealthGauge, told apart by the panel above it.
  auto* main = Add<TintPanel>(prefix + "MainPnl", nullptr, roots);
  for (const char* gauge : {"HealthGauge", "ManaGauge", "MachineHealthGauge", "MachineManaGauge"})
    Add<TintGuage>(gauge, main, roots);
  for (const char* icon : {"VTIcon", "MachineIcon_SiegeTower", "MachineIcon_Ship"}) Add<TintImage>(icon, main, roots);
  auto* boss = Add<TintPanel>(prefix + "EndbossMainPnl", nullptr, roots);
  for (int32_t i = 0; i < 8; ++i) Add<TintGuage>("EndbossHealthGauge" + std::to_string(i), boss, roots);
  const char* counters[3][2] = {
      {"GoldPnl", "GoldLbl"}, {"FairyGemPnl", "FairyGemLbl"}, {"HeartofDarknessPnl", "HeartofDarknessLbl"}};
  // The inner Add runs first and its panel becomes the label's parent. The 200 places the panel;
  // the label keeps a top of 0.
  for (auto& counter : counters) Add<TintLabel>(counter[1], Add<TintPanel>(prefix + counter[0], nullptr, roots, 200), roots);
  auto* quest = Add<TintPanel>(prefix + "QuestCounterPnl", nullptr, roots, 200);
  Add<TintLabel>("CounterLbl", quest, roots);
  auto* minion = Add<TintPanel>(prefix + "MinionPnl", nullptr, roots);
  Add<TintImage>("AllIcon", minion, roots);
  // Three variants of four colours make 12 images, from BrownIcon to NonMountedBlueIcon.
  for (const char* colour : {"Brown", "Red", "Green", "Blue"})
    for (const char* variant : {"", "Mounted", "NonMounted"})
      Add<TintImage>(std::string(variant) + colour + "Icon", minion, roots);
  // The quest panel has a CounterLbl too, so this name is unique only within its own panel.
  Add<TintLabel>("CounterLbl", Add<TintPanel>("CounterPnl", minion, roots), roots);
  auto* life = Add<TintPanel>(prefix + "LifeForcePnl", nullptr, roots, 400);
  Add<TintLabel>("LifeForceLbl", life, roots);
  for (const char* mark : {"BrownLF", "RedLF", "GreenLF", "BlueLF"}) Add<TintImage>(mark, life, roots);
  Add<TintLabel>("MaxMinionsLbl", Add<TintPanel>(prefix + "MaxMinionsPnl", nullptr, roots, 400), roots);
  Add<TintLabel>("GearLbl", Add<TintPanel>(prefix + "GearPnl", nullptr, roots, 400), roots);
  auto* actions = Add<TintPanel>(prefix + "ConsoleActionsPnl", nullptr, roots);
  for (const char* direction : {"Top", "Bottom", "Right", "Left"})
    for (const char* variant : {"", "B", "BMounted", "BNonMounted"})
      Add<TintImage>(std::string("ActionSlot") + direction + variant, actions, roots);
  Add<TintMemo>("AnnounceMemo", Add<TintPanel>(prefix + "AnnouncePnl", nullptr, roots), roots);
}

// The effects of the tree go with it.
void RemoveEffects(TintManager* widgets, TintComponent* component) {
  // Clears these three kinds on the component, then does the same for its children, so it must run
  // while they are still attached.
  for (int32_t kind : {TintEffect::kFadeIn, TintEffect::kFadeOut, TintEffect::kSlide}) widgets->RemoveEffects(component, kind);
  for (int32_t i = 0; i < component->GetChildCount(); ++i) RemoveEffects(widgets, component->GetChild(i));
}

struct PlayerHud {
  TVorthaneInfoWindow info;
  TMinionWindow minion;
  TConsoleActionsWindow actions;
  TAnnounceWindow announce;
};

void HudFrames(benchmark::State& state, bool withHud) {
  benchsample::WithSamplePanel(
      state, "TestPanel", [](TPCRenderDisplay& display) { return display.GetWidgetManager() != nullptr; },
      "the sample map does not play", [&](TPCRenderDisplay& display) {
        TintManager* widgets = display.GetWidgetManager();
        TEObjectList roots;
        // Both players' windows read this one image, so a single write per frame moves both HUDs.
        TPlayerI image;
        image.hud.maxHealth = image.hud.health = 400.0f;
        image.hud.maxMana = image.hud.mana = 200.0f;
        image.hud.bossIndex = 2;
        image.hud.bossFraction = 0.5f;
        image.livingTotal = 12;
        // Held by pointer so that a PlayerHud, whose windows are bound in place, keeps its address
        // when the vector grows.
        std::vector<std::unique_ptr<PlayerHud>> players;
        TInGameTimerWindow timer;
        uint8_t available[4] = {1, 1, 0, 1};
        uint8_t showActions = 1;
        TAnnounceOwnerState owner;
        if (withHud) {
          AddPlayerPanels("", &roots);
          AddPlayerPanels("P2", &roots);
          Add<TintLabel>("Label6", Add<TintPanel>("MainTimerPanel", nullptr, &roots), &roots);
          widgets->Bind(&roots, widgets->GetSource());
          for (int32_t i = 0; i < roots.GetCount(); ++i) static_cast<TintComponent*>(roots.GetItem(i))->SetVisible(true);
          for (int32_t index = 0; index < 2; ++index) {
            auto& hud = *players.emplace_back(std::make_unique<PlayerHud>());
            // The casts give the four window types one common type, which the braced list needs.
            for (THUDWindow* window : {static_cast<THUDWindow*>(&hud.info), static_cast<THUDWindow*>(&hud.minion),
                                       static_cast<THUDWindow*>(&hud.actions), static_cast<THUDWindow*>(&hud.announce)}) {
              // The index is set before binding because the two players' panels differ by prefix.
              window->SetPlayerIndex(index);
              window->BindComponents(widgets);
              window->Show();
            }
            hud.info.SetLinks(nullptr, &image);
            hud.info.ResetFromPlayer();
            hud.minion.SetImage(&image);
            // The windows are given the addresses of these locals, which therefore have to outlive
            // them.
            hud.actions.SetActionSource(available, &showActions);
            hud.announce.SetOwner(&owner);
            hud.announce.SetAnnouncement("Announce", 3.0f);
          }
          timer.BindComponents(widgets);
          timer.Show();
        }
        int64_t frames = 0;
        // The windows' own updates, timed apart: the frame's pacing hides
        // a share this small in the frame times.
        std::chrono::steady_clock::duration updates{};
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
          benchsample::SampleFrame(display);
          // Without the HUD the pass ends here, leaving frames and updates at zero.
          if (!withHud) continue;
          const auto before = std::chrono::steady_clock::now();
          // Counted before use, so the first pass sets health to 41. It then cycles through 40 to
          // 59 out of 400, staying between 10 and 15 percent.
          ++frames;
          // The values move as in play: a low-health pulse, a counter pop-up
          // every second, a strength change every two.
          image.hud.health = static_cast<float>(40 + frames % 20);
          // Gold changes before OnGoldChanged is called further down in the same pass. Over 300
          // frames that happens 10 times, and the strength change 5 times.
          if (frames % 30 == 0) ++image.hud.gold;
          if (frames % 60 == 0) image.hud.averageStrength += 5;
          for (auto& hud : players) {
            if (frames % 30 == 0) hud->info.OnGoldChanged();
            hud->info.Update(0, kFrame);
            hud->minion.Update(0, kFrame);
            // The bit cycles through 1, 2, 4, 8 and the second value through 0, 1, 2, so all 12
            // pairs come up every 12 frames. Frame 5 gives 2 and 2.
            hud->actions.ShowAction(1 << (frames % 4), static_cast<int32_t>(frames % 3));
            hud->announce.Update(0, kFrame);
          }
          // Thirty frames count as one second: frame 29 still shows 0 and frame 30 shows 1.
          timer.SetSeconds(static_cast<int32_t>(frames / 30));
          updates += std::chrono::steady_clock::now() - before;
        }
        // Wall time of the whole loop, including the game frames and their pacing.
        const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double hud = std::chrono::duration<double>(updates).count();
        // Average per frame for both players and the clock together: 0.006 s over 300 frames gives
        // 20 us. The test on frames avoids dividing by zero in the run without the HUD.
        state.counters["hud_update_us"] = frames ? hud * 1e6 / static_cast<double>(frames) : 0.0;
        state.counters["hud_update_share_pct"] = total > 0.0 ? 100.0 * hud / total : 0.0;
        // Emptied by hand because available, showActions and owner are declared after players and
        // would otherwise be destroyed before the windows that point to them.
        players.clear();
        timer.UnbindComponents();
        // Effects go first, while the tree is whole; then the manager lets go of the root, and
        // only then is the root detached. Without the HUD the list is empty and nothing happens.
        for (int32_t i = 0; i < roots.GetCount(); ++i) {
          auto* root = static_cast<TintComponent*>(roots.GetItem(i));
          RemoveEffects(widgets, root);
          widgets->RemoveChild(root);
          root->DetachAll();
        }
      });
}

void BM_HudWindowsTwoPlayers(benchmark::State& state) { HudFrames(state, true); }
// A fixed count makes both variants run the same 300 frames, and real time includes any waiting in
// the frame's pacing.
BENCHMARK(BM_HudWindowsTwoPlayers)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

void BM_HudWindowsWithoutInterface(benchmark::State& state) { HudFrames(state, false); }
BENCHMARK(BM_HudWindowsWithoutInterface)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

}  // namespace bench_hud_windows
