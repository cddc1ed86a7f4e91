// The minion part of a player's HUD: the icon of the active selection (all
// minions, or a colour, all of it or only its mounted or unmounted minions),
// the obeying / alive counter of that selection, and three pop-ups in a
// short stack: a colour's stored life force, the horde's maximum size and
// the horde's average strength in percent, which counts up to its new value.
// Reads the player image and never changes the game. Main thread only.
#pragma once
#include <cstdint>

#include "game/Menus/Core/Window.h"

class TPlayerI;
class TintLabel;

class TMinionWindow : public THUDWindow {
  TE_CLASS_INFO(TMinionWindow, THUDWindow, 0x468004)

 public:
  static constexpr int32_t kAll = 0xFFFF;
  static constexpr int32_t kSlots = 3;
  static constexpr int32_t kSlotPitch = 115;
  static constexpr int64_t kPanelLife = 3500000;
  static constexpr int64_t kPanelFadeDelay = 2500000;
  static constexpr int64_t kPanelFade = 1000000;
  static constexpr int64_t kGlideTime = 500000;
  static constexpr int64_t kCountTime = 1000000;

  struct Slot {
    TintComponent* panel = nullptr;  // not counted
    int64_t remaining = 0;
  };

  TMinionWindow() : THUDWindow("Console Minion Info Win") {}

  void Show() override;
  void Hide() override;
  void Update(int64_t now, int64_t elapsed) override;
  // -1 without "MinionPnl".
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Activate() override;
  void SetSecondPass(bool flag) override;

  // The player image read (not counted); null: nothing is updated.
  void SetImage(TPlayerI* image) { image_ = image; }
  TPlayerI* GetImage() const { return image_; }
  // Type 0xFFFF or a colour bit (1 brown, 2 red, 4 green, 8 blue), variant
  // 0 all, 1 mounted, 2 unmounted. A colour the image has not unlocked
  // changes nothing; else only the selection's icon shows.
  void SelectMinions(int32_t type, int32_t variant);
  // "obeying / alive" of the selection.
  void RefreshCounter();
  // The colour's stored life force (all four summed for 0xFFFF) with its
  // mark, popped up.
  void ShowLifeForce(int32_t type);
  // The maximum horde size message, popped up.
  void ShowMaxMinions(int32_t count);
  // Slot 0 is the newest; the older ones glide down 115 pixels a slot.
  void PushPanel(TintComponent* panel);

  int32_t GetSelectedType() const { return type_; }
  int32_t GetSelectedVariant() const { return variant_; }
  const Slot& GetSlot(int32_t slot) const { return stack_[slot]; }
  int32_t GetStackTop() const { return stackTop_; }
  int32_t GetLifeForceValue() const { return lifeForceValue_; }
  TintComponent* GetLifeForcePanel() const { return lifeForcePanel_; }
  TintComponent* GetMaxMinionsPanel() const { return maxMinionsPanel_; }
  TintComponent* GetGearPanel() const { return gearPanel_; }
  TintLabel* GetCounterLabel() const { return counterLabel_; }
  TintLabel* GetGearLabel() const { return gearLabel_; }

 private:
  void ClearComponents();
  void Glide(TintComponent* panel, int32_t y);

  int32_t type_ = kAll;
  int32_t variant_ = 0;
  TintComponent* allIcon_ = nullptr;  // components: not counted
  TintComponent* icons_[4][3] = {};   // brown, red, green, blue; all, mounted, unmounted
  TintComponent* moralePanel_ = nullptr;
  TintLabel* moraleLabel_ = nullptr;
  TintComponent* counterPanel_ = nullptr;
  TintLabel* counterLabel_ = nullptr;
  TintComponent* lifeForcePanel_ = nullptr;
  TintLabel* lifeForceLabel_ = nullptr;
  TintComponent* lifeForceMarks_[4] = {};
  TintComponent* maxMinionsPanel_ = nullptr;
  TintLabel* maxMinionsLabel_ = nullptr;
  TintComponent* gearPanel_ = nullptr;
  TintLabel* gearLabel_ = nullptr;
  TPlayerI* image_ = nullptr;
  int32_t lifeForceType_ = kAll;
  int32_t lifeForceValue_ = 0;
  int32_t gearShown_ = 0;
  int32_t gearTarget_ = 0;
  int32_t gearStart_ = 0;
  int64_t gearRemaining_ = 0;
  int32_t gearLast_ = 0;
  int32_t stackTop_ = 0;
  Slot stack_[kSlots];
};
