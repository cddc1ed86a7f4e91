// The loading screen the load state shows while a map loads: a title, one
// loading tip in a memo sized to its text, and one of eight model panels.
// The state picks the tip and the model; the window lays them out.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "base/Text/ELocalizedString.h"
#include "game/Menus/Core/Window.h"

class TintComponent;
class TintLabel;
class TintManager;
class TintMemo;

class TLoadingWindow : public TWindow {
  TE_CLASS_INFO(TLoadingWindow, TWindow, 0x500021)

 public:
  static constexpr int32_t kModelCount = 8;

  ~TLoadingWindow() override;
  // Root "LoadingWin" (-1 without it); "TitleLbl", "TipPnl" with "TipMemo"
  // and "MainPnl" with "ModelPnl" and "Model1" to "Model8" under the root.
  // A missing panel leaves its components null and the binding succeeds.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // A window bound before its panel came binds again and lays out what it
  // was given last; then the base show.
  void Show() override;
  // The base hide, then the memo emptied.
  void Hide() override;
  // The memo emptied and scrolled to its top; a text becomes its only line
  // and the memo's height fits its lines. Null only empties it.
  void SetTip(const TELocalizedString* text);
  // SetTip, "TitleLbl" shown exactly with the title flag, and one model:
  // 1-7 show "Model2"-"Model8", any other number "Model1".
  void SetContent(const TELocalizedString* text, int32_t model, bool title);
  // The panel index (0-7) a model number shows.
  static int32_t ModelIndex(int32_t model) { return model >= 1 && model <= 7 ? model : 0; }

  TintLabel* GetTitleLabel() const { return title_; }
  TintMemo* GetTipMemo() const { return tip_; }
  TintComponent* GetModel(int32_t index) const { return index >= 0 && index < kModelCount ? models_[index] : nullptr; }

  // What the load state gave: the background picture, the first text and
  // the tip that replaces it, whether a text shows, the location caption.
  std::string picture;
  std::string firstText;
  std::string tipText;
  bool textShown = false;
  bool locationCaption = false;

 private:
  void ClearComponents();
  void FillMemo(const TELocalizedString* text);
  void Remember(const TELocalizedString* text);
  // The title and the one model shown.
  void LayOut(int32_t model, bool title);

  // What SetContent and SetTip gave last.
  TELocalizedString lastText_;
  bool hasText_ = false;
  int32_t lastModel_ = 0;
  TintLabel* title_ = nullptr;  // components: not counted, the root holds them
  TintMemo* tip_ = nullptr;
  TintComponent* models_[kModelCount] = {};
};
