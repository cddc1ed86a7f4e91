// The credits window and the legal window of the front end.
//
// TCreditsWindow fills the rolling memo "CreditsMemo" of its panel
// "CreditsWin" with the credit lines of the current language and shows the
// separate top-level backdrop "CreditsBGWin" behind it. Its owners (the
// title state's extras, the credits screen and play states) end the credits
// once IsRollDone answers true.
//
// TLegalWindow shows "LegalScreen" and takes the pointer presses that land on
// it, so that nothing under the legal screen reacts to them.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "game/Menus/Core/Window.h"

class TEDictionaryManager;

class TintComponent;
class TintManager;
class TintMemo;

class TCreditsWindow : public TWindow {
  TE_CLASS_INFO(TCreditsWindow, TWindow, 0x500031)

 public:
  // A credit line's key is this prefix and the line's number from 0.
  static constexpr const char* kKeyPrefix = "FE_CREDITS@CREDITS@";
  // Reading stops at this many missing keys in a row; each missing key
  // before that stands for an empty line.
  static constexpr int32_t kMissingKeysToEnd = 3;

  TCreditsWindow() = default;
  ~TCreditsWindow() override;

  // Root "CreditsWin" (E_FAIL without it), its "CreditsMemo", and the
  // backdrop "CreditsBGWin" among the interface manager's top-level panels.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // Shows the root and the backdrop, empties the memo, starts its roll from
  // the top and fills it with the credit lines.
  void Show() override;
  // The base hide (with its close callback), then the backdrop.
  void Hide() override;

  // The credits are over: no memo, a memo that does not roll, or one whose
  // roll has gone through the whole text.
  bool IsRollDone() const;

  // Adds the credit lines of the dictionaries to the memo: key n = 0, 1, ...
  // until the third missing key in a row; the first two missing keys of a
  // run add an empty line each. Null dictionaries: the process-wide ones.
  // The count of lines added.
  static int32_t AddCreditLines(TintMemo* memo, TEDictionaryManager* dictionaries = nullptr);
  // The dictionaries the window reads (null: the process-wide ones).
  void SetDictionaries(TEDictionaryManager* dictionaries) { dictionaries_ = dictionaries; }

  TintMemo* GetMemo() const { return memo_; }
  TintComponent* GetBackground() const { return background_; }

 private:
  TintMemo* memo_ = nullptr;              // not counted: the root's tree holds it
  TintComponent* background_ = nullptr;   // counted
  TEDictionaryManager* dictionaries_ = nullptr;  // not counted
};

class TLegalWindow : public TWindow {
  TE_CLASS_INFO(TLegalWindow, TWindow, 0x500023)

 public:
  TLegalWindow() = default;
  ~TLegalWindow() override;

  // Root "LegalScreen" (-1 without it), whose pointer presses the window
  // takes with a listener that does nothing.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  void Show() override;

 private:
  static void OnPress(void* window, void* event);
  TintComponent* listened_ = nullptr;  // the root the listener is on, not counted
};
