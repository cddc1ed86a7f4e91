// The window classes the program creates: the table of them by class id
// (registered at start-up), the factories the states and the display create
// their windows with, and the multiplayer menu background.
#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

#include "base/Object/EObject.h"
#include "game/Menus/Core/Window.h"

// The background of the multiplayer menus: shown by each menu that needs it
// (counted), hidden when the last one hides it, or at once by ForceHide.
class TMultiplayerMenuBackground : public TWindow {
  TE_CLASS_INFO(TMultiplayerMenuBackground, TWindow, 0x46802b)

 public:
  // Only the first of the menus asking shows it.
  void Show() override {
    if (++showCount_ == 1) TWindow::Show();
  }
  void Hide() override {
    if (showCount_ > 0) --showCount_;
    if (showCount_ == 0) TWindow::Hide();
  }
  // Hides whatever the count; with the flag the count starts again at 0.
  void ForceHide(int32_t reset) {
    if (IsShown()) TWindow::Hide();
    if (reset) showCount_ = 0;
  }
  int32_t GetShowCount() const { return showCount_; }

 private:
  int32_t showCount_ = 0;
};

// One entry per window class the program can create, with its creator.
struct TWindowClassEntry {
  uint32_t classId;
  const char* name;
  TECreatorFn creator;
};
// The table as the start-up left it (the classes of this folder, then those
// the start-up added), and its length.
const TWindowClassEntry* GetWindowClasses(int32_t* count);
// Registers by its id every class of this folder's table and of `more` (the
// windows the application defines); of two classes sharing an id the first
// is created by it.
void RegisterWindowClasses(const TWindowClassEntry* more = nullptr, int32_t moreCount = 0);
#define VT_WINDOW_CLASS(T) \
  TWindowClassEntry { T::kClassId, T::kClassName, &TECreateObject<T> }

// The owner's counted pointer to a window of one class, what a factory
// fills. The owner takes the window out of its manager when it lets the
// window go (reset or destruction), so that no manager keeps a window whose
// owner is gone. Moved, never copied: one owner.
template <class T>
class TWindowPtr {
 public:
  TWindowPtr() = default;
  ~TWindowPtr() { reset(); }
  TWindowPtr(const TWindowPtr&) = delete;
  TWindowPtr& operator=(const TWindowPtr&) = delete;
  TWindowPtr(TWindowPtr&& other) noexcept : ref_(std::move(other.ref_)) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  TWindowPtr(TWindowPtr<U>&& other) noexcept : ref_(std::move(other.Ref())) {}  // NOLINT: widening
  TWindowPtr& operator=(TWindowPtr&& other) noexcept {
    if (this != &other) {
      reset();
      ref_ = std::move(other.ref_);
    }
    return *this;
  }
  T* get() const { return static_cast<T*>(static_cast<TWindow*>(ref_.Get())); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return ref_.Get() != nullptr; }
  TERef& Ref() { return ref_; }
  void reset() {
    if (auto* window = static_cast<TWindow*>(ref_.Get()); window && window->GetManager()) window->Detach();
    ref_.ReleaseRef();
  }

 private:
  TERef ref_;
};

// The window name some factories give their window ("Loading", "Title",
// "Legal", "Start"); null for the others.
template <class T>
const char* FactoryWindowName();

// Creates one window into the pointer, releasing what it held, so that the
// pointer holds the only reference; some classes get their window name.
template <class T>
void CreateWindowInto(TWindowPtr<T>& out) {
  out.reset();
  TECreateObject<T>(out.Ref());
  if (const char* name = FactoryWindowName<T>(); name && out) out->SetName(name);
}
template <class T>
TWindowPtr<T> MakeWindow() {
  TWindowPtr<T> made;
  CreateWindowInto(made);
  return made;
}

template <class T>
const char* FactoryWindowName() {
  return nullptr;
}
class TLoadingWindow;
class TTitleWindow;
class TLegalWindow;
class TStartWindow;
template <>
inline const char* FactoryWindowName<TLoadingWindow>() {
  return "Loading";
}
template <>
inline const char* FactoryWindowName<TTitleWindow>() {
  return "Title";
}
template <>
inline const char* FactoryWindowName<TLegalWindow>() {
  return "Legal";
}
template <>
inline const char* FactoryWindowName<TStartWindow>() {
  return "Start";
}
