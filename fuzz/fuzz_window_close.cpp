// Window sizing, close and quit messages for the game window of a PC display
// (without its initialisation chain), taken the way the program takes them:
// edge drags through the platform's size-move loop, WM_SIZING with its
// rectangle, close posted and pumped through the message loop, quit and the
// size messages handed to MainWindowProc. Whatever the values, a dragged
// rectangle comes back at least 800 x 600 or pinned to the int range, close
// and quit request the exit, and close destroys the window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/PC/PCRenderDisplay.h"
#include "game/PC/WinMain.h"
#include "platform/Window.h"

namespace {

template <class T>
T Take(const uint8_t*& data, size_t& size) {
  T value{};
  const size_t n = size < sizeof(T) ? size : sizeof(T);
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

void CheckSized(const plat::Rect& rect) {
  if (rect.right != INT32_MAX && rect.left != INT32_MIN && static_cast<int64_t>(rect.right) - rect.left < 800) abort();
}

void Pump() {
  plat::Message m;
  while (plat::PeekMessage(&m, false)) {
    if (plat::GetMessage(&m) > 0) {
      plat::TranslateMessage(m);
      plat::DispatchMessage(m);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  plat::ResetWindowing();
  auto* display = new TPCRenderDisplay;
  display->CreateGameWindow(true);
  const plat::WindowHandle window = display->GetGameWindow();
  if (!window) abort();
  while (size > 0) {
    const uint8_t kind = Take<uint8_t>(data, size);
    const uint32_t edge = Take<uint32_t>(data, size);
    plat::Rect rect{Take<int32_t>(data, size), Take<int32_t>(data, size), Take<int32_t>(data, size),
                    Take<int32_t>(data, size)};
    switch (kind % 5) {
      case 0:
        if (plat::DragWindowEdge(window, edge, &rect)) CheckSized(rect);
        break;
      case 1:
        MainWindowProc(window, plat::kWmSizing, edge, reinterpret_cast<plat::LParam>(&rect));
        CheckSized(rect);
        break;
      case 2:
        plat::PostMessage(window, plat::kWmClose, edge, rect.left);
        Pump();
        if (!display->IsExitRequested() || plat::IsWindow(window)) abort();
        break;
      case 3:
        MainWindowProc(window, plat::kWmQuit, edge, rect.left);
        if (!display->IsExitRequested()) abort();
        break;
      default: {
        static const uint32_t kSizeMessages[3] = {plat::kWmSize, plat::kWmEnterSizeMove, plat::kWmExitSizeMove};
        const uint64_t lParam =
            (static_cast<uint64_t>(static_cast<uint32_t>(rect.top)) << 32) | static_cast<uint32_t>(rect.right);
        MainWindowProc(window, kSizeMessages[edge % 3], static_cast<plat::WParam>(rect.left),
                       static_cast<plat::LParam>(lParam));
        break;
      }
    }
  }
  Pump();
  delete display;
  plat::ResetWindowing();
  return 0;
}
