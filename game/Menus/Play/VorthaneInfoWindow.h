// The main heads-up display of one player: health and mana gauges (or those
// of the machine he steers), his icon or the machine's, up to eight boss
// gauges, a pulsing low-health warning with its sound, a message when a
// possessed body is hurt, and a short stack of counter pop-ups (gold, fairy
// gems, hearts of darkness, quest progress) that count up to their new value,
// stay a few seconds and fade. It reads the player image and never changes
// the game. Main thread only.
#pragma once
#include <cstdint>

#include "game/Menus/Core/Window.h"

class TAbstractQuestSettings;
class TInterfaceRS;
class TKZClient;
class TKZSFXLink;
class TPlayerI;
class TSoundFXRS;
class TintGuage;
class TintLabel;

class TVorthaneInfoWindow : public THUDWindow {
  TE_CLASS_INFO(TVorthaneInfoWindow, THUDWindow, 0x468007)

 public:
  static constexpr int32_t kBossGauges = 8;
  static constexpr int32_t kStackSlots = 5;
  static constexpr int64_t kCountTime = 1000000;
  static constexpr int64_t kPanelLife = 3500000;
  static constexpr int64_t kPanelFadeDelay = 2500000;
  static constexpr int64_t kPanelFade = 1000000;
  static constexpr int64_t kGlideTime = 500000;
  static constexpr int64_t kShipHighlight = 100000;

  struct Counter {
    int32_t start = 0;
    int32_t shown = 0;
    int32_t target = 0;
    int64_t remaining = 0;
  };
  struct Slot {
    TintComponent* panel = nullptr;  // not counted
    int64_t remaining = 0;
  };
  enum CounterKind : int32_t { kGold = 0, kFairyGems = 1, kHearts = 2 };

  TVorthaneInfoWindow() : THUDWindow("Main") {}

  void Show() override;
  void Hide() override;
  void Update(int64_t now, int64_t elapsed) override;
  // -1 without "MainPnl" (the bound flag is set either way).
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Deactivate() override;
  void SetSecondPass(bool flag) override;

  // The client's links (not counted); null image: Update does nothing.
  void SetLinks(TKZClient* client, TPlayerI* image) {
    client_ = client;
    image_ = image;
  }
  // The settings read; null: the defaults of a fresh settings object and no
  // sounds.
  void SetSettings(const TInterfaceRS* interface, const TSoundFXRS* sounds) {
    interface_ = interface;
    sounds_ = sounds;
  }
  // After the links are set: the pulse delays, the counters from the image,
  // the icons and gauges of the player on foot.
  void ResetFromPlayer();
  // The image's counter changed (only while the root is visible).
  void OnGoldChanged() { OnCounterChanged(kGold); }
  void OnFairyGemsChanged() { OnCounterChanged(kFairyGems); }
  void OnHeartsOfDarknessChanged() { OnCounterChanged(kHearts); }
  // "progress/CounterMax" with the objective icon (Type 0) or the main one.
  void ShowQuestCounter(int32_t progress, const TAbstractQuestSettings& quest);
  void HideSidePanels();
  // The first free of slots 0-3, else slot 4; a panel on the stack keeps its
  // slot. Lives 3.5 s: 2.5 s opaque, then a 1 s fade.
  void PushSidePanel(TintComponent* panel);
  // The slots below move up one, gliding over 0.5 s.
  void PopSidePanel(int32_t slot);

  // A gauge's width for its maximum: a sixth of the middle image per bar,
  // plus the two end images.
  static int32_t GaugeWidth(const TintGuage* gauge, int32_t maximum, int32_t perBar);

  const Counter& GetCounter(int32_t kind) const { return counters_[kind]; }
  const Slot& GetSlot(int32_t slot) const { return stack_[slot]; }
  int64_t GetWarningTime() const { return warningTime_; }
  int64_t GetWarningPause() const { return warningPause_; }
  int32_t GetStackTop() const { return stackTop_; }
  TintGuage* GetHealthGauge() const { return healthGauge_; }
  TintGuage* GetManaGauge() const { return manaGauge_; }
  TintGuage* GetMachineHealthGauge() const { return machineHealthGauge_; }
  TintGuage* GetMachineManaGauge() const { return machineManaGauge_; }
  TintGuage* GetBossGauge(int32_t index) const { return bossGauges_[index]; }
  TintComponent* GetBossPanel() const { return bossPanel_; }
  TintComponent* GetCounterPanel(int32_t kind) const { return counterPanels_[kind]; }
  TintComponent* GetQuestPanel() const { return questPanel_; }
  TintLabel* GetQuestLabel() const { return questLabel_; }

 protected:
  // Plays an interface sound (a missing link plays nothing).
  virtual void PlaySound(const TKZSFXLink* link);
  // The possession warning's text through the client.
  virtual void ShowWarningMessage(const char* key);

 private:
  void OnCounterChanged(int32_t kind);
  void SwitchMachine(bool steering, int32_t kind);
  void UpdateHealth(int64_t elapsed);
  void UpdateMana();
  void UpdateBoss();
  void UpdatePossession(int64_t elapsed);
  void UpdateCounters(int64_t elapsed);
  void Pulse(TintGuage* gauge);
  int32_t SlotY(int32_t slot) const;
  const TInterfaceRS& Settings() const;
  const TKZSFXLink* SoundLink(int32_t id) const;
  void ClearComponents();

  TintGuage* healthGauge_ = nullptr;  // components: not counted
  TintGuage* machineHealthGauge_ = nullptr;
  TintGuage* manaGauge_ = nullptr;
  TintGuage* machineManaGauge_ = nullptr;
  TintGuage* bossGauges_[kBossGauges] = {};
  TintComponent* bossPanel_ = nullptr;
  TintComponent* counterPanels_[3] = {};
  TintLabel* counterLabels_[3] = {};
  TintComponent* questPanel_ = nullptr;
  TintLabel* questLabel_ = nullptr;
  TintComponent* objectiveIcon_ = nullptr;
  TintComponent* mainIcon_ = nullptr;
  TintComponent* vorthaneIcon_ = nullptr;
  TintComponent* siegeTowerIcon_ = nullptr;
  TintComponent* shipIcon_ = nullptr;
  Counter counters_[3];
  int64_t warningTime_ = -1;
  int64_t pulseDelayStart_ = 0;
  int64_t pulseDelayPeak_ = 0;
  float lastBodyHealth_ = -1.0f;
  uint8_t machineFlag_ = 0;
  TKZClient* client_ = nullptr;
  TPlayerI* image_ = nullptr;
  const TInterfaceRS* interface_ = nullptr;
  const TSoundFXRS* sounds_ = nullptr;
  int32_t stackTop_ = 0;
  Slot stack_[kStackSlots];
  int64_t warningPause_ = 0;
};
