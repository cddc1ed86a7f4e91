// Text chat during a network match: the one-line edit the player types into
// (its text goes to the network thread as command 9) and the last chat lines
// shown as "sender: text", each for five seconds. A line's sender and text
// come from another station: they are read only up to their terminator
// within their fields, invalid UTF-8 is replaced, and "<" is shown as typed
// (never read as a text tag). Main thread only.
#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "base/Text/ELocalizedString.h"
#include "game/Menus/Core/Window.h"

class TintEdit;
class TintManager;
class TintMemo;

class TGameChatInputWindow : public TWindow {
  TE_CLASS_INFO(TGameChatInputWindow, TWindow, 0x468026)

 public:
  using PostCommand = void (*)(int32_t number, const void* data, int32_t length);

  ~TGameChatInputWindow() override;
  // "TextChatInputPanel" anywhere in the interface (-1 without it) becomes
  // the root, needing no mouse; Enter on its "InputEdit" sends. 0.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // The base's show, then the edit emptied and given the keyboard focus.
  void Show() override;
  // The text, when not empty, posted as command 9 without its terminator;
  // then the window hides.
  void Send();
  void SetPostCommand(PostCommand post) { post_ = post; }
  TintEdit* GetEdit() const { return edit_; }

  // The typed text while no edit is bound (the edit's otherwise).
  std::string text;

 private:
  static void OnEnter(void* window, void* event);
  std::string TypedText() const;

  TintEdit* edit_ = nullptr;  // not counted, the root holds it
  PostCommand post_ = nullptr;
};

class TGameChatOutputWindow : public TWindow {
  TE_CLASS_INFO(TGameChatOutputWindow, TWindow, 0x468026)

 public:
  static constexpr int32_t kNameField = 17;
  static constexpr int32_t kTextField = 257;
  static constexpr int32_t kRecordSize = kNameField + kTextField;
  static constexpr int32_t kMaxLines = 9;
  static constexpr int64_t kLineLife = 5000000;
  static constexpr int32_t kMaxLineLength = 4095;

  struct Line {
    std::string sender;  // each field up to its terminator within its size
    std::string text;
    int64_t timeLeft = kLineLife;
  };

  // "TextChatOutputPanel" anywhere (-1 without it) becomes the root,
  // needing no mouse, with its "MessageMemo". 0.
  int32_t BindComponents(TintManager* interfaceManager) override;
  void UnbindComponents() override;
  // A delivered chat record (a short one reads as zero-padded), only while
  // enabled: the oldest lines go until eight remain, then it joins.
  void AddLine(const void* record, int32_t length);
  // Only while enabled: ages the lines and removes the expired, rebuilds the
  // memo when they changed, then shows with lines and hides without.
  void Update(int64_t now, int64_t elapsed) override;

  // The memo line of a chat line: "sender: text" (at most 4,095 characters)
  // as UTF-16, invalid UTF-8 replaced, "<" kept from starting a tag.
  static std::u16string FormatLine(const Line& line);

  void SetEnabled(bool on) { enabled_ = on; }
  bool IsEnabled() const { return enabled_; }
  const std::list<Line>& GetLines() const { return lines_; }
  TintMemo* GetMemo() const { return memo_; }

 private:
  void Rebuild();

  TintMemo* memo_ = nullptr;  // not counted, the root holds it
  bool enabled_ = false;
  bool dirty_ = false;
  std::list<Line> lines_;
};
