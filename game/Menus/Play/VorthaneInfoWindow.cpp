/*
 * Shows the player's health, mana, machine and boss gauges, and a stack of side panels that pop up
 * for counters and quest progress. Update reads the player image each frame and drives everything
 * from it, but only while the root is visible. OnCounterChanged and ShowQuestCounter put panels on
 * the stack, where each slot carries its remaining time; Update counts these down and closes the
 * gaps. ResetFromPlayer and Show settle counters and warnings so that old values are not animated.
 * Times are in microseconds.
 */
#include "game/Menus/Play/VorthaneInfoWindow.h"

#include <cstdio>

#include "effects/FXSoundPlay.h"
#include "game/Menus/Play/HudPanels.h"
#include "game/Menus/Core/TextHelpers.h"
#include "game/Menus/Core/WindowClient.h"
#include "game/Player/PlayerImage.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Settings/System/SoundSettings.h"
#include "kz/Core/KZCore.h"
#include "render/Resources/REImage.h"
#include "ui/WidgetManager.h"
#include "ui/Effect.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Control.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Label.h"

using hud_panels::AsControl;
using hud_panels::PlaceAt;

namespace {

constexpr int32_t kHealthWarningSfx = 60;
constexpr int32_t kPossessedHurtSfx = 61;
constexpr int32_t kPossessedDyingSfx = 62;

// Zero and negative settings become 0, so a delay is never negative; 0.5 gives 500000.
int64_t Microseconds(float seconds) {
  const double value = static_cast<double>(seconds) * 1000000.0;
  return value > 0.0 ? static_cast<int64_t>(value) : 0;
}

// The gauge must not be null. The layout is invalidated only when the width really changes, as
// this runs every frame.
void SetGauge(TintGuage* gauge, int32_t value, int32_t maximum, int32_t perBar) {
  const int32_t width = TVorthaneInfoWindow::GaugeWidth(gauge, maximum, perBar);
  if (width != gauge->GetWidth()) {
    gauge->SetWidth(width);
    gauge->InvalidateLayout();
  }
  gauge->SetMax(maximum);
  gauge->SetPosition(value);
}

int32_t ImageWidth(const TintGuage* gauge, int32_t index) {
  const TREImage* image = gauge->GetImage(index);
  return image ? image->width : 0;
}

}  // namespace

// The static defaults let callers use the reference without a check, even before any settings are
// given.
const TInterfaceRS& TVorthaneInfoWindow::Settings() const {
  static const TInterfaceRS defaults;
  return interface_ ? *interface_ : defaults;
}

const TKZSFXLink* TVorthaneInfoWindow::SoundLink(int32_t id) const {
  return sounds_ ? const_cast<TSoundFXRS*>(sounds_)->FindLinkById(id) : nullptr;
}

void TVorthaneInfoWindow::PlaySound(const TKZSFXLink* link) {
  if (link) PlaySFXLink(link, false);
}

void TVorthaneInfoWindow::ShowWarningMessage(const char* key) {
  if (const auto show = GetWindowClientServices().showMessage) show(client_, key);
}

// Images 0 and 2 are the ends, and each perBar units of the maximum add a sixth of image 1's
// width. With image 1 at 60 pixels, ends of 5 each, a maximum of 200 and perBar 50: 60 / 6 * 200 /
// 50 = 40, plus 10, gives 50. The division by 6 comes first and truncates, so a width of 65 counts
// as 60.
int32_t TVorthaneInfoWindow::GaugeWidth(const TintGuage* gauge, int32_t maximum, int32_t perBar) {
  if (!gauge || perBar <= 0) return gauge ? ImageWidth(gauge, 0) + ImageWidth(gauge, 2) : 0;
  return ImageWidth(gauge, 1) / 6 * maximum / perBar + ImageWidth(gauge, 0) + ImageWidth(gauge, 2);
}

// The stack slots point at panels too, so they are emptied along with the component pointers.
void TVorthaneInfoWindow::ClearComponents() {
  healthGauge_ = machineHealthGauge_ = manaGauge_ = machineManaGauge_ = nullptr;
  for (TintGuage*& gauge : bossGauges_) gauge = nullptr;
  bossPanel_ = questPanel_ = objectiveIcon_ = mainIcon_ = nullptr;
  vorthaneIcon_ = siegeTowerIcon_ = shipIcon_ = nullptr;
  questLabel_ = nullptr;
  for (int32_t i = 0; i < 3; ++i) {
    counterPanels_[i] = nullptr;
    counterLabels_[i] = nullptr;
  }
  for (Slot& slot : stack_) slot = Slot();
}

int32_t TVorthaneInfoWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  // Old pointers are dropped before the lookup, so a bind that fails leaves nothing from the
  // previous tree behind.
  ClearComponents();
  TintComponent* root = LoadPanel("MainPnl", interfaceManager);
  bossPanel_ = LoadPanel("EndbossMainPnl", interfaceManager);
  // Only the main panel is required. Every other component may be missing and stays null, which is
  // why the code below tests each one before use.
  if (!root) {
    bossPanel_ = nullptr;
    SetRootComponent(nullptr);
    return -1;
  }
  SetRootComponent(root);
  healthGauge_ = FindComponentAs<TintGuage>("HealthGauge");
  machineHealthGauge_ = FindComponentAs<TintGuage>("MachineHealthGauge");
  manaGauge_ = FindComponentAs<TintGuage>("ManaGauge");
  machineManaGauge_ = FindComponentAs<TintGuage>("MachineManaGauge");
  if (bossPanel_) {
    for (int32_t i = 0; i < kBossGauges; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "EndbossHealthGauge%d", i);
      TintComponent* found = bossPanel_->FindComponent(name);
      if (found && found->IsKindOf(TintGuage::kClassId)) bossGauges_[i] = static_cast<TintGuage*>(found);
    }
  }
  // The order of these pairs must match the gold, gems, hearts order of the value arrays in
  // ResetFromPlayer and OnCounterChanged, since one index serves them all.
  static const char* const kPanels[3][2] = {
      {"GoldPnl", "GoldLbl"}, {"FairyGemPnl", "FairyGemLbl"}, {"HeartofDarknessPnl", "HeartofDarknessLbl"}};
  for (int32_t i = 0; i < 3; ++i) {
    counterPanels_[i] = LoadPanel(kPanels[i][0], interfaceManager);
    if (!counterPanels_[i]) continue;
    // The gold panel's designed position becomes the top of the stack, which SlotY measures from.
    if (i == kGold) stackTop_ = counterPanels_[i]->GetTop();
    counterLabels_[i] = hud_panels::ChildOfKind<TintLabel>(counterPanels_[i], kPanels[i][1]);
  }
  questPanel_ = LoadPanel("QuestCounterPnl", interfaceManager);
  if (questPanel_) {
    questLabel_ = hud_panels::ChildOfKind<TintLabel>(questPanel_, "CounterLbl");
    objectiveIcon_ = questPanel_->FindChild("OIcon");
    mainIcon_ = questPanel_->FindChild("MIcon");
  }
  vorthaneIcon_ = root->FindChild("VTIcon");
  siegeTowerIcon_ = root->FindChild("MachineIcon_SiegeTower");
  shipIcon_ = root->FindChild("MachineIcon_Ship");
  return 0;
}

void TVorthaneInfoWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

// With image_ null, Update and OnCounterChanged return at once, so nothing is read from the player
// afterwards.
void TVorthaneInfoWindow::Deactivate() {
  TWindow::Deactivate();
  client_ = nullptr;
  image_ = nullptr;
}

void TVorthaneInfoWindow::SetSecondPass(bool flag) {
  TWindow::SetSecondPass(flag);
  // These panels are loaded separately from the root, so the flag is handed to each of them here.
  TintComponent* panels[] = {counterPanels_[0], counterPanels_[1], counterPanels_[2], questPanel_, bossPanel_};
  for (TintComponent* panel : panels)
    if (panel) panel->SetIgnoresFade(flag);
}

void TVorthaneInfoWindow::ResetFromPlayer() {
  // Without settings given, the system pack's.
  if (!interface_) {
    TKZCore* core = GetCore();
    TKZResourceManager* resources = core ? core->GetResourceManager() : nullptr;
    TKZResourcePack* pack = resources ? resources->GetSystemPack() : nullptr;
    if (pack && pack->IsKindOf(TSystemResourcePack::kClassId)) {
      auto* system = static_cast<TSystemResourcePack*>(pack);
      SetSettings(&system->GetInterfaceSettings(), &system->GetSoundFXSettings());
    }
  }
  const TInterfaceRS& settings = Settings();
  pulseDelayStart_ = Microseconds(settings.healthWarningPulseDelayStart);
  pulseDelayPeak_ = Microseconds(settings.healthWarningPulseDelayPeak);
  if (image_) {
    const int32_t values[3] = {image_->hud.gold, image_->hud.fairyGems, image_->hud.heartsOfDarkness};
    // Start and target are set equal, so the first display shows the present amount without
    // counting up to it.
    for (int32_t i = 0; i < 3; ++i) counters_[i].start = counters_[i].target = values[i];
    machineFlag_ = image_->hud.machineControl;
  }
  // No health lies below -1, so the first UpdatePossession only records a value and cannot take it
  // for a loss.
  lastBodyHealth_ = -1.0f;
  for (TintComponent* shown : {vorthaneIcon_, static_cast<TintComponent*>(healthGauge_),
                               static_cast<TintComponent*>(manaGauge_)})
    if (shown) shown->SetVisible(true);
  for (TintComponent* hidden : {static_cast<TintComponent*>(machineHealthGauge_),
                                static_cast<TintComponent*>(machineManaGauge_), siegeTowerIcon_, shipIcon_})
    if (hidden) hidden->SetVisible(false);
}

// Finishes any count that was under way and empties the stack, so panels from before the window
// was hidden do not resume.
void TVorthaneInfoWindow::Show() {
  TWindow::Show();
  for (Counter& counter : counters_) {
    counter.start = counter.target;
    counter.remaining = 0;
  }
  for (Slot& slot : stack_) slot = Slot();
  lastBodyHealth_ = -1.0f;
  warningPause_ = 0;
}

void TVorthaneInfoWindow::Hide() {
  TWindow::Hide();
  HideSidePanels();
}

void TVorthaneInfoWindow::HideSidePanels() {
  for (TintComponent* panel : {counterPanels_[0], counterPanels_[1], counterPanels_[2], questPanel_, bossPanel_})
    if (panel) panel->SetVisible(false);
}

// Starts the label counting towards the new amount and brings its panel up. `kind` indexes the
// arrays unchecked and must be 0 to 2. Nothing happens while the root is hidden.
void TVorthaneInfoWindow::OnCounterChanged(int32_t kind) {
  TintComponent* root = GetRootComponent();
  if (!image_ || !root || !root->IsVisible()) return;
  const int32_t values[3] = {image_->hud.gold, image_->hud.fairyGems, image_->hud.heartsOfDarkness};
  Counter& counter = counters_[kind];
  counter.target = values[kind];
  TintComponent* panel = counterPanels_[kind];
  if (!panel) return;
  // A change in the middle of a count goes on from the number on display. If 100 to 200 has
  // reached 150 when the amount becomes 300, it counts from 150 to 300 instead of jumping back.
  if (panel->IsVisible() && counter.remaining > 0) counter.start = counter.shown;
  counter.remaining = kCountTime;
  PushSidePanel(panel);
}

void TVorthaneInfoWindow::ShowQuestCounter(int32_t progress, const TAbstractQuestSettings& quest) {
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", progress, quest.counterMax);
  SetLabelText(questLabel_, text);
  SetShown(objectiveIcon_, false);
  SetShown(mainIcon_, false);
  // The one panel serves all quests, so both icons are hidden first; type 0 gets the objective
  // icon and every other type the main one.
  SetShown(quest.type == 0 ? objectiveIcon_ : mainIcon_, true);
  if (questPanel_) PushSidePanel(questPanel_);
}

// The gold panel's height sets the spacing for every slot, whichever panel is in it. With the top
// at 100 and a height of 40, slot 2 lies at 100 + 2 * 42 = 184.
int32_t TVorthaneInfoWindow::SlotY(int32_t slot) const {
  const int32_t pitch = counterPanels_[kGold] ? counterPanels_[kGold]->GetHeight() + 2 : 2;
  return stackTop_ + slot * pitch;
}

// A panel already on the stack keeps its place and only has its time restarted, so repeated
// pickups do not move it. A new one takes the first free slot; when all the others are taken it
// gets the last, replacing what that slot held.
void TVorthaneInfoWindow::PushSidePanel(TintComponent* panel) {
  if (!panel) return;
  int32_t slot = -1;
  for (int32_t i = 0; i < kStackSlots && slot < 0; ++i)
    if (stack_[i].panel == panel) slot = i;
  if (slot < 0) {
    slot = kStackSlots - 1;
    for (int32_t i = 0; i < kStackSlots - 1; ++i) {
      if (!stack_[i].panel) {
        slot = i;
        break;
      }
    }
    stack_[slot].panel = panel;
    PlaceAt(panel, SlotY(slot));
  }
  stack_[slot].remaining = kPanelLife;
  hud_panels::StartPopup(panel, GetRootComponent(), -1, kPanelFade, kPanelFadeDelay);
}

// Walking downwards matters: each move fills the slot just vacated above and vacates its own for
// the next panel.
void TVorthaneInfoWindow::PopSidePanel(int32_t slot) {
  if (slot < 0 || slot >= kStackSlots) return;
  stack_[slot] = Slot();
  // Each occupied slot below moves up by one, its time along.
  for (int32_t i = slot + 1; i < kStackSlots; ++i) {
    if (!stack_[i].panel) continue;
    stack_[i - 1] = stack_[i];
    stack_[i] = Slot();
    hud_panels::GlideTo(stack_[i - 1].panel, SlotY(i - 1), kGlideTime);
  }
}

// Fades between the player's own gauges and those of the machine; leaving swaps the same two sets.
// `kind` must still name the machine being left, or its components stay on screen. The siege tower
// has no mana gauge of its own, so the player's stays visible and UpdateMana empties it.
void TVorthaneInfoWindow::SwitchMachine(bool steering, int32_t kind) {
  TintComponent* health = healthGauge_;
  TintComponent* mana = manaGauge_;
  TintComponent* machineHealth = machineHealthGauge_;
  TintComponent* machineMana = machineManaGauge_;
  if (kind == TPlayerHudValues::kMachineSiegeTower) {
    TintComponent* in[] = {siegeTowerIcon_, machineHealth};
    TintComponent* out[] = {vorthaneIcon_, health};
    // The choice between the two arrays compiles only while they have the same length, so an
    // addition to one needs a partner in the other.
    for (TintComponent* c : steering ? in : out) hud_panels::FadeIn(c);
    for (TintComponent* c : steering ? out : in) hud_panels::FadeOut(c);
  } else if (kind == TPlayerHudValues::kMachineShip) {
    TintComponent* in[] = {shipIcon_, machineHealth, machineMana};
    TintComponent* out[] = {vorthaneIcon_, health, mana};
    for (TintComponent* c : steering ? in : out) hud_panels::FadeIn(c);
    for (TintComponent* c : steering ? out : in) hud_panels::FadeOut(c);
  }
}

void TVorthaneInfoWindow::Pulse(TintGuage* gauge) {
  PlaySound(SoundLink(kHealthWarningSfx));
  // Half the peak delay keeps the gauge lit for half the interval at the peak rate, so consecutive
  // pulses remain distinct.
  gauge->highlightTime = pulseDelayPeak_ / 2;
}

// Updates the gauge in use and runs the low-health pulse. warningTime_ is -1 while the warning is
// off and otherwise holds the time since the last pulse. The caller has checked image_.
void TVorthaneInfoWindow::UpdateHealth(int64_t elapsed) {
  if (!healthGauge_) return;
  const TPlayerHudValues& hud = image_->hud;
  const int32_t maxHealth = static_cast<int32_t>(hud.maxHealth);
  if (maxHealth <= 0) {
    // No maximum to divide by: an empty gauge.
    healthGauge_->SetPosition(0);
    healthGauge_->SetMax(100);
    return;
  }
  const bool machine = hud.machineControl && (hud.machineKind == TPlayerHudValues::kMachineSiegeTower ||
                                              hud.machineKind == TPlayerHudValues::kMachineShip);
  TintGuage* gauge = healthGauge_;
  int32_t value = static_cast<int32_t>(hud.health);
  int32_t maximum = maxHealth;
  int32_t perBar = Settings().healthPerBar;
  int32_t start = Settings().healthWarningThresholdStart;
  int32_t peak = Settings().healthWarningThresholdPeak;
  if (machine) {
    gauge = machineHealthGauge_;
    value = static_cast<int32_t>(hud.machineHealth);
    maximum = static_cast<int32_t>(hud.machineMaxHealth);
    // Each machine point counts as one bar, and the warning begins only at the last point. With
    // start equal to peak the interpolation below is never reached, so its divisor cannot be zero.
    perBar = start = peak = 1;
  } else if (hud.IsPossessing()) {
    // While possessing, the thresholds follow the maximum instead of the settings: a maximum of
    // 200 warns from 100 and reaches the full rate at 50.
    start = maximum / 2;
    peak = maximum / 4;
  }
  if (!gauge) return;
  SetGauge(gauge, value, maximum, perBar);
  if (value <= 0) return;
  if (warningTime_ < 0) {
    // The first pulse comes at once on crossing the threshold; only the later ones wait for the
    // delay.
    if (value <= start) {
      warningTime_ = 0;
      Pulse(gauge);
    }
    return;
  }
  if (value > start) {
    warningTime_ = -1;
    return;
  }
  int64_t delay = pulseDelayPeak_;
  // Between the thresholds the delay shrinks evenly. With start 50, peak 20, delays of 2 and 1
  // seconds and a value of 35, the ratio is 0.5 and the delay 1.5 seconds. At or below the peak it
  // stays at the peak delay.
  if (value > peak) {
    const double ratio = static_cast<double>(value - peak) / static_cast<double>(start - peak);
    delay = pulseDelayPeak_ + static_cast<int64_t>(ratio * static_cast<double>(pulseDelayStart_ - pulseDelayPeak_));
  }
  warningTime_ += elapsed;
  if (warningTime_ >= delay) {
    warningTime_ = 0;
    Pulse(gauge);
  }
}

void TVorthaneInfoWindow::UpdateMana() {
  if (!manaGauge_) return;
  const TPlayerHudValues& hud = image_->hud;
  const int32_t maxMana = static_cast<int32_t>(hud.maxMana);
  if (maxMana <= 0) {
    // A maximum of 0 leaves just the two end images, so the gauge shrinks to its caps.
    const int32_t ends = GaugeWidth(manaGauge_, 0, 1);
    if (ends != manaGauge_->GetWidth()) {
      manaGauge_->SetWidth(ends);
      manaGauge_->InvalidateLayout();
    }
    manaGauge_->SetPosition(0);
    manaGauge_->SetMax(100);
    return;
  }
  if (hud.machineControl && hud.machineKind == TPlayerHudValues::kMachineShip) {
    if (!machineManaGauge_) return;
    SetGauge(machineManaGauge_, static_cast<int32_t>(hud.shipMana), static_cast<int32_t>(hud.shipMaxMana), 1);
    // Set anew each frame, so the highlight lasts as long as the flag and then runs out by itself.
    if (hud.shipGaugeHighlight) machineManaGauge_->highlightTime = kShipHighlight;
  } else if (hud.IsPossessing() || (hud.machineControl && hud.machineKind == TPlayerHudValues::kMachineSiegeTower)) {
    // Mana is not available in a possessed body or a siege tower, so the gauge is reduced to its
    // empty ends.
    SetGauge(manaGauge_, 0, 0, 1);
  } else {
    // Every 50 points of maximum mana add one bar's width; a maximum of 150 gives three.
    SetGauge(manaGauge_, static_cast<int32_t>(hud.mana), maxMana, 50);
  }
}

// The panel is shown whenever the HUD is, and the index picks the one gauge visible in it. An
// index out of range hides them all.
void TVorthaneInfoWindow::UpdateBoss() {
  if (!bossPanel_) return;
  if (!bossPanel_->IsVisible()) bossPanel_->SetVisible(true);
  const int32_t index = image_->hud.bossIndex;
  const bool valid = index >= 0 && index < kBossGauges;
  for (int32_t i = 0; i < kBossGauges; ++i) {
    TintGuage* gauge = bossGauges_[i];
    if (!gauge) continue;
    if (valid && i == index) {
      SetShown(gauge, true);
      // The gauge takes whole numbers, so the fraction is scaled for fine steps: 0.25 becomes 2500
      // of 10000.
      gauge->SetMax(10000);
      gauge->SetPosition(static_cast<int32_t>(image_->hud.bossFraction * 10000.0f));
    } else {
      SetShown(gauge, false);
    }
  }
}

void TVorthaneInfoWindow::UpdatePossession(int64_t elapsed) {
  const TPlayerHudValues& hud = image_->hud;
  if (warningPause_ > 0) warningPause_ -= elapsed;
  // Only a loss since the previous frame warns, and not again until the repeat delay has passed.
  if (warningPause_ <= 0 && hud.IsPossessing() && hud.possessedHealth < lastBodyHealth_) {
    const bool dying = hud.possessedHealth < Settings().possessedWarningThreshold;
    ShowWarningMessage(dying ? "SYSTEM_RPK@POSSESSION_WARNING@VT_DYING_WARNING"
                             : "SYSTEM_RPK@POSSESSION_WARNING@VT_HURT_WARNING");
    PlaySound(SoundLink(dying ? kPossessedDyingSfx : kPossessedHurtSfx));
    warningPause_ = Microseconds(Settings().possessedWarningRepeatDelay);
  }
  // Recorded even during the pause, so a loss in that time is not reported once the pause ends.
  lastBodyHealth_ = hud.possessedHealth;
}

void TVorthaneInfoWindow::UpdateCounters(int64_t elapsed) {
  for (int32_t i = 0; i < 3; ++i) {
    Counter& counter = counters_[i];
    if (counter.remaining > 0) {
      counter.remaining -= elapsed;
      if (counter.remaining > 0) {
        // The formula takes a count to last one second. With 250000 left, done is 0.75, and a
        // count from 100 to 200 shows 175. A falling amount works the same way, as the difference
        // is then negative.
        const double done = 1.0 - static_cast<double>(counter.remaining) * 0.000001;
        counter.shown = counter.start + static_cast<int32_t>(done * (counter.target - counter.start));
      } else {
        // Lands exactly on the target and makes it the start of the next count.
        counter.start = counter.target;
        counter.shown = counter.target;
      }
    } else {
      counter.shown = counter.target;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", counter.shown);
    SetLabelText(counterLabels_[i], text);
  }
}

// While the root is hidden, all timers stand still and only the boss panel is dealt with, since it
// does not vanish with the root. The machine switch is handled before the gauges are filled.
void TVorthaneInfoWindow::Update(int64_t /*now*/, int64_t elapsed) {
  if (!image_) return;
  TintComponent* root = GetRootComponent();
  if (!root || !root->IsVisible()) {
    if (bossPanel_ && bossPanel_->IsVisible()) bossPanel_->SetVisible(false);
    return;
  }
  const TPlayerHudValues& hud = image_->hud;
  // Only a change of the flag starts the fades; calling SwitchMachine every frame would restart
  // them continually.
  if (hud.machineControl != machineFlag_) {
    machineFlag_ = hud.machineControl;
    SwitchMachine(machineFlag_ != 0, hud.machineKind);
  }
  UpdateHealth(elapsed);
  UpdateMana();
  UpdateBoss();
  UpdatePossession(elapsed);
  for (int32_t i = 0; i < kStackSlots; ++i) {
    // Free slots have no time left and are skipped. After a pop the panel from the next slot has
    // moved into this one, and its time is first reduced again in the next frame.
    if (stack_[i].remaining <= 0) continue;
    stack_[i].remaining -= elapsed;
    if (stack_[i].remaining <= 0) PopSidePanel(i);
  }
  UpdateCounters(elapsed);
}
