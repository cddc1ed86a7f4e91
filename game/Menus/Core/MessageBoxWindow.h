// TMessageBoxWindow: the modal question box of a client: a text with no
// button, an OK button, Yes and No, or Yes, No and Cancel, and a cheering
// minion picture beside it. The box only records which button was pressed;
// its owner looks at it every frame, hides it and calls the completion
// callback with the answer (TakeCallback), once per opening.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Text/ELocalizedString.h"
#include "game/Menus/Core/Window.h"

class TintButton;
class TintComponent;
class TintLabel;
class TintManager;
class TintMemo;

class TMessageBoxWindow : public TWindow {
 public:
  // Button sets.
  static constexpr int32_t kNoButton = 0;
  static constexpr int32_t kOkButton = 1;
  static constexpr int32_t kYesNo = 2;
  static constexpr int32_t kYesNoCancel = 3;
  // Answers: 0 none yet, 1 OK or Yes, 2 No, 3 Cancel (or closed unanswered).
  static constexpr int32_t kNoAnswer = 0;
  static constexpr int32_t kAnswerYes = 1;
  static constexpr int32_t kAnswerNo = 2;
  static constexpr int32_t kAnswerCancel = 3;

  // The completion callback: callback(user data, answer).
  using AnswerCallback = int32_t (*)(void* userData, int32_t answer);

  TMessageBoxWindow() = default;
  ~TMessageBoxWindow() override;

  // "MessageBoxPnl" becomes the root (without it nothing is bound; 0 either
  // way); the text components, the three button panels and the picture are
  // found, and the buttons' clicks answer: "OKBtn" and both "YesBtn" 1,
  // both "NoBtn" 2, "CancelBtn" 3. A missing panel leaves its buttons
  // unbound.
  int32_t BindComponents(TintManager* interfaceManager) override;
  // The base's release of the buttons' subscriptions, then the found
  // components forgotten.
  void UnbindComponents() override;

  // Before Show: a box bound before its panel existed binds again; no
  // answer yet, the set's button panel (set 0: the OK panel
  // with its button disabled and hidden; any other set but 1-3 no panel),
  // the text on the label and as the memo's only line, the picture shown
  // exactly with `cheer`, and the callback stored.
  void Open(int32_t buttonSet, const TELocalizedString& text, AnswerCallback callback, void* userData,
            bool cancellable, bool cheer);
  // The text on the label and as the memo's only line (a countdown's
  // changing text between openings).
  void SetText(const TELocalizedString& text);
  // What a button's click does: the answer is stored, nothing else; a later
  // press before the owner looks wins.
  void Answer(int32_t answer) { answer_ = answer; }

  // Takes the callback and its user data out (both cleared); false when
  // there was none.
  bool TakeCallback(AnswerCallback* callback, void** userData);
  void SetCallback(AnswerCallback callback, void* userData) {
    callback_ = callback;
    userData_ = userData;
  }
  bool HasCallback() const { return callback_ != nullptr; }
  void* GetUserData() const { return userData_; }

  int32_t GetAnswer() const { return answer_; }
  // Shown and not answered yet: the question still waits for the player.
  bool IsWaiting() const { return IsShown() && answer_ == kNoAnswer; }
  int32_t GetButtonSet() const { return buttonSet_; }
  bool IsCancellable() const { return cancellable_; }
  // The text of the last opening (what the label and memo show).
  const TELocalizedString& GetText() const { return text_; }

  TintLabel* GetMessageLabel() const { return messageLabel_; }
  TintMemo* GetMessageMemo() const { return messageMemo_; }
  TintComponent* GetOkPanel() const { return okPanel_; }
  TintComponent* GetYesNoPanel() const { return yesNoPanel_; }
  TintComponent* GetYesNoCancelPanel() const { return yesNoCancelPanel_; }
  TintButton* GetOkButton() const { return okButton_; }
  TintComponent* GetCheerPicture() const { return cheer_; }

 private:
  static void OnYes(void* window, void* event);
  static void OnNo(void* window, void* event);
  static void OnCancel(void* window, void* event);
  void ClearComponents();

  TintLabel* messageLabel_ = nullptr;  // components: not counted, the root holds them
  TintMemo* messageMemo_ = nullptr;
  TintComponent* okPanel_ = nullptr;
  TintComponent* yesNoPanel_ = nullptr;
  TintComponent* yesNoCancelPanel_ = nullptr;
  TintButton* okButton_ = nullptr;
  int32_t buttonSet_ = kNoButton;
  int32_t answer_ = kNoAnswer;
  TintComponent* cheer_ = nullptr;
  AnswerCallback callback_ = nullptr;
  void* userData_ = nullptr;
  bool cancellable_ = false;
  TELocalizedString text_;
};
