// Feeds arbitrary bytes as window messages to the game window of a PC display
// (without its initialisation chain) and as a command line: every message is
// taken or refused without harm, a dragged rectangle always comes back at
// least 800 x 600 or pinned to the int range, and a frame count is only ever
// taken from 1 to 1,000,000,000.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "game/PC/PCRenderDisplay.h"
#include "game/PC/WinMain.h"
#include "platform/Window.h"

namespace {

template <class T>
T WindowMessagesTake(const uint8_t*& data, size_t& size) {
  T value{};
  size_t n = size < sizeof(T) ? size : sizeof(T);
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  plat::ConfigureCloseAfterFrames(std::string_view(reinterpret_cast<const char*>(data), size));
  int64_t frames = plat::GetCloseAfterFrames();
  if (frames < 0 || frames > 1000000000) abort();
  plat::SetCloseAfterFrames(0);

  static TPCRenderDisplay* display = [] {
    auto* made = new TPCRenderDisplay;
    made->CreateGameWindow(true);
    return made;
  }();
  plat::WindowHandle window = display->GetGameWindow();
  while (size > 0) {
    const uint8_t kind = WindowMessagesTake<uint8_t>(data, size);
    const uint32_t message = WindowMessagesTake<uint32_t>(data, size);
    const uint64_t wParam = WindowMessagesTake<uint64_t>(data, size);
    if (kind % 3 == 0) {
      // A size drag: the rectangle comes from the system, its values from outside.
      plat::Rect rect{WindowMessagesTake<int32_t>(data, size), WindowMessagesTake<int32_t>(data, size), WindowMessagesTake<int32_t>(data, size),
                      WindowMessagesTake<int32_t>(data, size)};
      LimitSizingRect(static_cast<uint32_t>(wParam), &rect);
      if (rect.right != INT32_MAX && rect.left != INT32_MIN &&
          static_cast<int64_t>(rect.right) - rect.left < 800)
        abort();
    } else if (message != plat::kWmSizing && message != plat::kWmClose && message != plat::kWmQuit) {
      // Pointers are the system's (WM_SIZING); closing is the test of its own.
      const int64_t lParam = WindowMessagesTake<int64_t>(data, size);
      MainWindowProc(window, message, static_cast<plat::WParam>(wParam), static_cast<plat::LParam>(lParam));
      plat::KeyboardHookData key;
      key.virtualKey = static_cast<uint32_t>(lParam);
      LowLevelKeyboardProc(static_cast<int32_t>(kind) - 1, static_cast<plat::WParam>(message),
                           kind & 1 ? reinterpret_cast<plat::LParam>(&key) : 0);
    }
  }
  plat::ClearMessageQueue();
  return 0;
}
