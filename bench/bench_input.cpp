// One frame of the PC input manager (keyboard, mouse and two XInput pads over
// the stand-in, ten keys held, four listeners) against a plain loop that ages
// the same ten buttons in a std::vector and hands each to the same four
// callbacks (and against that loop after the same device reads through the
// stand-in). The manager must never walk its 65,535-key table whole.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "input/PCInputManager.h"
#include "platform/Input.h"
#include "platform/Window.h"

namespace {

int64_t g_heard = 0;
void Count(void*, TInputEvent*) { ++g_heard; }

constexpr int32_t kHeldKeys[10] = {'W', 'A', 'S', 'D', 'Q', 'E', 0x20, 0xA0, 0xA2, 0x1B};

void BM_PCInputManagerFrame(benchmark::State& state) {
  plat::ResetInput();
  plat::SetXInputConnected(0, true);
  plat::SetXInputConnected(1, true);
  TPCInputManager manager;
  if (manager.Initialize(nullptr, true, true) < 0) state.SkipWithError("no input");
  manager.AddListener(nullptr, &Count, kCodeAnyControl, 0x10, 0);
  manager.AddListener(nullptr, &Count, kCodeAnyControl, 0x20, 0);
  manager.AddListener(nullptr, &Count, kCodeAnyControl, 0x01, 0);
  manager.AddListener(nullptr, &Count, kCodeAnyControl, 0x02, 0);
  manager.Update(16000, true);
  TKeyboard* keyboard = manager.GetKeyboard();
  for (int32_t code : kHeldKeys) manager.DirectInput().SetControlState(keyboard, keyboard->Key(code), true);
  for (auto _ : state) {
    manager.Update(16000, true);
    benchmark::DoNotOptimize(keyboard->Key('W')->heldSeconds);
  }
  plat::ResetInput();
}
BENCHMARK(BM_PCInputManagerFrame);

// The references' ten held buttons and four listeners, and one frame of them.
std::vector<TInputButton> HeldButtons() {
  std::vector<TInputButton> buttons(10);
  for (size_t i = 0; i < buttons.size(); ++i) {
    buttons[i].code = kHeldKeys[i];
    buttons[i].pressed = true;
  }
  return buttons;
}

void SetCountingListeners(TInputListener (&listeners)[4]) {
  for (TInputListener& listener : listeners) listener.callback = &Count;
}

void ButtonFrame(std::vector<TInputButton>& buttons, TInputListener (&listeners)[4]) {
  for (TInputButton& button : buttons) {
    button.heldSeconds += 0.016f;
    TInputEvent event;
    event.code = button.code;
    for (TInputListener& listener : listeners) listener.callback(listener.context, &event);
  }
}

void BM_ButtonVectorLoop(benchmark::State& state) {
  std::vector<TInputButton> buttons = HeldButtons();
  TInputListener listeners[4];
  SetCountingListeners(listeners);
  for (auto _ : state) {
    ButtonFrame(buttons, listeners);
    benchmark::DoNotOptimize(buttons[0].heldSeconds);
  }
}
BENCHMARK(BM_ButtonVectorLoop);

// A second reference: the same loop after the device reads a frame of the
// manager must make through the stand-in (a frame reads each device: the
// mouse and the keyboard are polled and their buffers read, the cursor and
// the window's rectangle taken, and each of the four XInput users read and
// given its motor speeds).
void BM_ButtonVectorLoopWithDeviceReads(benchmark::State& state) {
  plat::ResetInput();
  plat::SetXInputConnected(0, true);
  plat::SetXInputConnected(1, true);
  plat::DiInterface di = 0;
  plat::DiDevice devices[2] = {0, 0};
  if (plat::DiCreate(0x0800, &di) < 0 || plat::DiCreateDevice(di, plat::kGuidSysMouse, &devices[0]) < 0 ||
      plat::DiCreateDevice(di, plat::kGuidSysKeyboard, &devices[1]) < 0) {
    state.SkipWithError("no input");
    return;
  }
  plat::DiSetDataFormat(devices[0], plat::kDiFormatMouse);
  plat::DiSetDataFormat(devices[1], plat::kDiFormatKeyboard);
  for (plat::DiDevice device : devices) {
    plat::DiSetCooperativeLevel(device, nullptr, 0x0A);
    plat::DiSetBufferSize(device, 16);
    plat::DiAcquire(device);
  }
  std::vector<TInputButton> buttons = HeldButtons();
  TInputListener listeners[4];
  SetCountingListeners(listeners);
  for (auto _ : state) {
    for (plat::DiDevice device : devices) {
      plat::DiItem items[10];
      uint32_t count = 10;
      if (plat::DiPoll(device) >= 0) plat::DiGetDeviceData(device, items, &count);
    }
    plat::Rect rect;
    plat::Point cursor;
    if (plat::GetClientRect(nullptr, &rect) && plat::GetCursorPos(&cursor)) plat::ScreenToClient(nullptr, &cursor);
    for (uint32_t user = 0; user < 4; ++user) {
      plat::XInputState pad;
      plat::XInputGetState(user, &pad);
      plat::XInputSetState(user, plat::XInputMotors{});
    }
    ButtonFrame(buttons, listeners);
    benchmark::DoNotOptimize(buttons[0].heldSeconds);
  }
  plat::ResetInput();
}
BENCHMARK(BM_ButtonVectorLoopWithDeviceReads);

}  // namespace
