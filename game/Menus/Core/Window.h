// TWindow: the base of every menu and in-game window. A window draws nothing
// itself: it binds one root panel of the interface manager by name, finds
// named components under it, subscribes callbacks on their listener lists
// (recorded, so that unbinding withdraws exactly what binding made) and
// shows or hides the root. THUDWindow picks the panel of a split-screen
// player; TClientWindow is a modal window the player leaves with a cancel
// or back button. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"

class TintButton;
class TintComponent;
class TintHScrollBar;
class TintManager;
class TintTabControl;
class TKZClient;
class TWindowManager;

class TWindow : public TEObject {
  TE_CLASS_INFO(TWindow, TEObject, 0x468001)

 public:
  static constexpr uint32_t kFlagBound = 0x1;
  static constexpr uint32_t kFlagShown = 0x2;
  static constexpr uint32_t kFlagActive = 0x4;

  // The subscription records, in the order unbinding walks them.
  enum Record : int32_t {
    kRecordButton = 0,
    kRecordTabControl = 1,
    kRecordHScrollBar = 2,
    kRecordCheckBox = 3,
    kRecordListBox = 4,
    kRecordCount = 5,
  };
  struct Subscription {
    TintComponent* component = nullptr;  // not counted
    TECallbackFn callback = nullptr;
  };

  // Called after Hide cleared the shown flag, with the user data given.
  using CloseCallback = int32_t (*)(TWindow* window, void* userData);

  TWindow() = default;
  explicit TWindow(const char* name) { name_.Assign(name ? name : ""); }
  // Detaches, withdraws the subscriptions and releases the root.
  ~TWindow() override;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  // --- Virtual operations ----------------------------------------------------------------
  // Takes the root (null allowed), hooks the window's four root hooks onto
  // its listener lists and copies the second-pass flag into it.
  virtual void SetRootComponent(TintComponent* component);
  // The component of that exact name under the parent, or under the root
  // when the parent is null (the component itself counts); null, logged,
  // when there is none.
  virtual TintComponent* FindComponent(const char* name, TintComponent* parent = nullptr);
  virtual void OnRootTooltip(void* /*event*/) {}
  virtual void OnRootPreRender(void* /*event*/) {}
  virtual void OnRootPostRender(void* /*event*/) {}
  virtual void OnRootNotify(void* /*event*/) {}
  // Sets the shown flag and shows the root.
  virtual void Show();
  // Only when shown: hides the root, clears the flag, then the close callback.
  virtual void Hide();
  // Stores the manager; a manager adds the window (binding, split mode and
  // activation as the manager stands). Null only while detaching.
  virtual void AttachToManager(TWindowManager* manager);
  // Every frame while attached, shown or not.
  virtual void Update(int64_t /*now*/, int64_t /*elapsed*/) {}
  // The base sets the bound flag and answers 0; windows find their panel
  // (-1 when it is missing) and their components.
  virtual int32_t BindComponents(TintManager* interfaceManager);
  // Clears the bound flag and withdraws every recorded subscription.
  virtual void UnbindComponents();
  // The interface packs can arrive after the manager bound its windows: a
  // window bound while its root was missing looks for it again (before it
  // shows).
  void BindAgainIfRootMissing();
  virtual void Activate() { flags_ |= kFlagActive; }
  virtual void Deactivate() { flags_ &= ~kFlagActive; }
  virtual void SetSecondPass(bool flag);
  virtual void SetSplitScreenMode(int32_t mode) { splitScreenMode_ = mode; }
  // Makes the root visible; the flags are untouched.
  virtual void ShowRoot();

  // --- Non-virtual operations ------------------------------------------------------------
  // Takes the window out of its manager (deactivated and unbound first).
  void Detach();
  // Only when hidden: shown, the root fading in from its opacity over what
  // is left of the seconds. A window without a root (its interface not
  // bound) shows at once. The last fade's seconds and the count are kept.
  void FadeIn(float seconds);
  // Only when shown: hidden, the root fading out (no close callback); a
  // window without a root hides at once.
  void FadeOut(float seconds);
  // Detaches from the manager it is in, then attaches to this one (null:
  // only detaches).
  void AttachTo(TWindowManager* manager);
  // The button of that name (FindComponent); with a callback, subscribed to
  // its clicks and recorded. A component of another kind is no button: null.
  TintButton* SubscribeButton(TintComponent* parent, const char* name, TECallbackFn callback);
  // The component when it is a tab control; with a callback, subscribed to
  // its changes and recorded. Null (no subscription) for anything else.
  TintTabControl* SubscribeTabControl(TintComponent* component, TECallbackFn callback);
  // The same for a horizontal scroll bar.
  TintHScrollBar* SubscribeHScrollBar(TintComponent* component, TECallbackFn callback);
  // The option windows' names for the two above.
  TintTabControl* BindTabControl(TintComponent* component, TECallbackFn callback) {
    return SubscribeTabControl(component, callback);
  }
  TintHScrollBar* BindScrollBar(TintComponent* component, TECallbackFn callback) {
    return SubscribeHScrollBar(component, callback);
  }
  // FindComponent of a kind: a component of that name whose class is not
  // the kind is treated as missing (logged), never cast.
  TintComponent* FindComponentOfKind(const char* name, uint32_t classId, TintComponent* parent = nullptr);
  template <class T>
  T* FindComponentAs(const char* name, TintComponent* parent = nullptr) {
    return static_cast<T*>(FindComponentOfKind(name, T::kClassId, parent));
  }

  // Shows or hides a component, when there is one and it is not so already.
  static void SetShown(TintComponent* component, bool shown);

  // --- State -----------------------------------------------------------------------------
  uint32_t GetFlags() const { return flags_; }
  bool IsBound() const { return (flags_ & kFlagBound) != 0; }
  bool IsShown() const { return (flags_ & kFlagShown) != 0; }
  bool IsActive() const { return (flags_ & kFlagActive) != 0; }
  TintComponent* GetRootComponent() const { return root_; }
  TWindowManager* GetManager() const { return manager_; }
  const TEString& GetName() const { return name_; }
  void SetName(const char* name) { name_.Assign(name ? name : ""); }
  void SetCloseCallback(CloseCallback callback, void* userData) {
    closeCallback_ = callback;
    closeUserData_ = userData;
  }
  void GetCloseCallback(CloseCallback* callback, void** userData) const {
    *callback = closeCallback_;
    *userData = closeUserData_;
  }
  void* GetCloseUserData() const { return closeUserData_; }
  int32_t GetSplitScreenMode() const { return splitScreenMode_; }
  bool GetSecondPass() const { return secondPass_ != 0; }
  const std::vector<Subscription>& GetSubscriptions(Record record) const { return records_[record]; }

  // --- What the game states keep of their windows ------------------------------------
  // A prompt window's answers to A and B.
  virtual void Accept() {}
  virtual void Cancel() {}
  float fadeSeconds = 0.0f;
  int32_t fadeIns = 0;
  int32_t fadeOuts = 0;
  // The window option its owner gave (0 none).
  int32_t windowOption = 0;
  void SetBackPointer(void* state) { backPointer_ = state; }
  void* GetBackPointer() const { return backPointer_; }

 protected:
  void SetFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
  // Records a subscription the window made, so that unbinding withdraws it.
  void AddRecord(Record record, TintComponent* component, TECallbackFn callback) {
    records_[record].push_back(Subscription{component, callback});
  }

 private:
  void HookRoot(TintComponent* root);
  void UnhookRoot(TintComponent* root);

  TEString name_;
  TintComponent* root_ = nullptr;  // counted
  uint32_t flags_ = 0;
  TWindowManager* manager_ = nullptr;  // not counted
  CloseCallback closeCallback_ = nullptr;
  void* closeUserData_ = nullptr;
  int32_t splitScreenMode_ = 0;
  std::vector<Subscription> records_[kRecordCount];
  uint8_t secondPass_ = 0;
  void* backPointer_ = nullptr;  // the owning state, not counted
};

// Sets the component's enabled state, then its visibility, each only when it
// differs from the flag.
void SetComponentEnabledVisible(TintComponent* component, bool flag);

// A window of a split-screen player's HUD: player index 1-3 loads the panel
// prefixed "P2"-"P4", any other index the bare name.
class THUDWindow : public TWindow {
  TE_CLASS_INFO(THUDWindow, TWindow, 0x468027)

 public:
  using TWindow::TWindow;
  virtual void SetPlayerIndex(int32_t index) { playerIndex_ = index; }
  int32_t GetPlayerIndex() const { return playerIndex_; }
  // The top-level panel of the prefixed name, or null (not reported).
  TintComponent* LoadPanel(const char* name, TintManager* interfaceManager) const;
  // The prefix of a player index ("" for 0 and any index outside 1-3).
  static const char* PanelPrefix(int32_t index);

 private:
  int32_t playerIndex_ = 0;
};

// A modal window the player leaves with its "CancelBtn" (else "BackBtn"):
// while shown the owning client holds the player's input; the cancel button
// (or the client's cancel request) sets the cancel-requested flag the owner
// polls.
class TClientWindow : public TWindow {
  TE_CLASS_INFO(TClientWindow, TWindow, 0x468016)

 public:
  using TWindow::TWindow;
  ~TClientWindow() override;
  // Only when hidden: shown, the root visible, the cancel button found, the
  // cancel request cleared; the client's input suspended.
  void Show() override;
  // A shown window gives the client's input back.
  void Hide() override;
  virtual void OnClientHook1() {}
  virtual void OnClientHook2() {}
  virtual void RequestCancel() { cancelRequested_ = 1; }

  // Once, with a root and no cancel button yet: "CancelBtn", else
  // "BackBtn", subscribed for the window's lifetime when it is a button.
  void FindCancelButton();
  bool IsCancelRequested() const { return cancelRequested_ != 0; }
  void ClearCancelRequest() { cancelRequested_ = 0; }
  TintButton* GetCancelButton() const { return cancelButton_; }
  // The client the window belongs to (not counted); null: none to ask.
  void SetOwnerClient(TKZClient* client) { ownerClient_ = client; }
  TKZClient* GetOwnerClient() const { return ownerClient_; }

 private:
  static void OnCancelClicked(void* window, void* event);
  void SetInputSuspended(bool suspended);

  uint8_t cancelRequested_ = 0;
  uint8_t inputSuspended_ = 0;
  TintButton* cancelButton_ = nullptr;  // not counted
  TKZClient* ownerClient_ = nullptr;    // not counted
};
