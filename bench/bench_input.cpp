// One frame of the PC input manager (keyboard, mouse and two XInput pads over
// the stand-in, ten keys held, four listeners) against a plain loop that ages
// the same ten buttons in a std::vector and hands each to the same four
// callbacks. The manager must never walk its 65,535-key table whole.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "input/PCInputManager.h"
#include "platform/Input.h"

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

void BM_ButtonVectorLoop(benchmark::State& state) {
  std::vector<TInputButton> buttons(10);
  for (size_t i = 0; i < buttons.size(); ++i) {
    buttons[i].code = kHeldKeys[i];
    buttons[i].pressed = true;
  }
  TInputListener listeners[4];
  for (TInputListener& listener : listeners) listener.callback = &Count;
  for (auto _ : state) {
    for (TInputButton& button : buttons) {
      button.heldSeconds += 0.016f;
      TInputEvent event;
      event.code = button.code;
      for (TInputListener& listener : listeners) listener.callback(listener.context, &event);
    }
    benchmark::DoNotOptimize(buttons[0].heldSeconds);
  }
}
BENCHMARK(BM_ButtonVectorLoop);

}  // namespace
