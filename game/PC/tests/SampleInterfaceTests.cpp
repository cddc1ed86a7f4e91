// The sample's interface pack in the running program: its trees bind under
// the widget manager and "--show-panel" brings the test panel up.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/App/Display/RenderDisplay.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/PC/tests/ProgramFixture.h"
#include "testsupport/DebugCapture.h"
#include "effects/FXManager.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackLoader.h"
#include "kz/Core/KZResourcePackManager.h"
#include "platform/InputScript.h"
#include "platform/Window.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/CheckBox.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"
#include "ui/Widgets/TabControl.h"

#ifdef VT_VTPACK_PROGRAM
namespace sample_interface_program_tests {

class ThreadedSampleInterfaceTest : public programtest::SampleGameTest {};

// The program on the sample with "--show-panel TestPanel": the gallery is
// bound under the manager and shown (its siblings stay hidden), its controls
// resolve their images and the default font, and the input a player gives
// (Tab twice, "abc" typed, Enter, a click on the check box, pad button 256)
// moves the focus, fills the edit, checks the box and clicks the button once.
// The gauge shows the layout's value in its label; a click on the selector's
// left arrow, the right key and the pad's stick step the selector; the list
// box, its bar and the memo of the right column answer the pad and pointer.
TEST_F(ThreadedSampleInterfaceTest, ShowPanelBringsUpTheSamplesGallery) {
  WriteSettings(true);
  WriteSample();
  testsupport::DebugCapture log;
  {
    TPCRenderDisplay display;
    TFrameHarnessOptions options;
    std::string error;
    ASSERT_TRUE(ParseFrameHarnessOptions("--map Sample.vmp --show-panel TestPanel", &options, &error)) << error;
    StartFrameHarness(options, &display);
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] { return display.IsShownPanelUp(); }));
      TintManager* widgets = display.GetWidgetManager();
      ASSERT_NE(widgets, nullptr);
      TintComponent* gallery = widgets->FindChild("TestPanel");
      ASSERT_NE(gallery, nullptr);
      EXPECT_TRUE(gallery->IsVisible());
      EXPECT_EQ(gallery->GetParent(), widgets);
      EXPECT_EQ(gallery->GetResourceManager(), widgets->GetBatcher());
      EXPECT_TRUE(log.Contains(kDebugInfo, "Showing the interface panel TestPanel"));
      auto* panel = dynamic_cast<TintPanel*>(gallery->FindChild("Focus"));
      ASSERT_NE(panel, nullptr);
      auto* button = dynamic_cast<TintButton*>(panel->FindChild("Button"));
      auto* check = dynamic_cast<TintCheckBox*>(panel->FindChild("Check"));
      auto* edit = dynamic_cast<TintEdit*>(panel->FindChild("Entry"));
      ASSERT_TRUE(button && check && edit);
      EXPECT_GT(button->GetId(), 0);
      Frame(display);
      // The frames and the font came from the sample's packs.
      EXPECT_TRUE(button->AreResourcesResolved());
      EXPECT_EQ(button->GetFrameMode(), 1);
      EXPECT_NE(button->GetFont(), nullptr);
      EXPECT_EQ(edit->GetFrameMode(), 3);
      auto* title = dynamic_cast<TintLabel*>(gallery->FindChild("Text"));
      ASSERT_NE(title, nullptr);
      EXPECT_TRUE(title->AreResourcesResolved());
      EXPECT_TRUE(button->IsFocused());
      // The effect control runs the sample's fire in the back effects.
      auto* fire = dynamic_cast<TintFX*>(gallery->FindChild("Fire"));
      ASSERT_NE(fire, nullptr);
      EXPECT_GE(fire->GetEffectId(), 0);
      auto* gauge = dynamic_cast<TintGuage*>(gallery->FindChild("Gauge"));
      auto* gaugeValue = dynamic_cast<TintLabel*>(gallery->FindChild("GaugeValue"));
      ASSERT_TRUE(gauge && gaugeValue);
      EXPECT_TRUE(gauge->AreResourcesResolved());
      EXPECT_EQ(gauge->GetImageCount(), 9);
      EXPECT_EQ(gauge->GetPosition(), 65);
      EXPECT_EQ(gauge->GetLabel(), gaugeValue);
      EXPECT_STREQ(gaugeValue->text.GetText().CStr(), "65");
      auto* selector = dynamic_cast<TintTabControl*>(gallery->FindDescendant("Choice"));
      ASSERT_NE(selector, nullptr);
      EXPECT_TRUE(selector->AreResourcesResolved());
      EXPECT_TRUE(selector->IsBackgroundResolved());
      EXPECT_NE(selector->GetFont(), nullptr);
      EXPECT_TRUE(selector->IsFocused());
      EXPECT_EQ(selector->GetSelected(), 1);
      EXPECT_GT(selector->GetTextWidth(1), 0);
      EXPECT_NE(widgets->GetBackEffects().FindEffect(widgets->GetBackGroupKey(), fire->GetEffectId()), nullptr);

      widgets->KeyDown(0x09, 0);
      widgets->KeyUp(0x09, 0);
      EXPECT_TRUE(check->IsFocused());
      widgets->KeyDown(0x09, 0);
      widgets->KeyUp(0x09, 0);
      EXPECT_TRUE(edit->IsFocused());
      for (char c : std::string("abc")) display.OnCharacter(static_cast<uint32_t>(c));
      widgets->KeyDown(0x0D, 0);
      widgets->KeyUp(0x0D, 0);
      EXPECT_EQ(std::u16string(edit->text.GetWideText()), u"abc");
      EXPECT_FALSE(edit->IsFocused());
      // The gallery's panel needs the pointer: the display shows the cursor
      // and hands its moves and buttons to the widgets. A click in the
      // middle of the check box, in window pixels.
      EXPECT_TRUE(widgets->WantsCursor());
      const int32_t cx = check->GetScreenLeft() + check->GetWidth() / 2;
      const int32_t cy = check->GetScreenTop() + check->GetHeight() / 2;
      const int32_t x = cx * widgets->GetScreenWidth() / widgets->GetCanvasWidth();
      const int32_t y = cy * widgets->GetScreenHeight() / widgets->GetCanvasHeight();
      plat::Rect window;
      ASSERT_TRUE(plat::GetWindowRect(display.GetGameWindow(), &window));
      plat::SetCursorPos(window.left + x, window.top + y);
      Frame(display);
      EXPECT_EQ(widgets->GetHovered(), check);
      // A move along one axis reaches them too: up over the button and back.
      const int32_t by = (button->GetScreenTop() + button->GetHeight() / 2) * widgets->GetScreenHeight() /
                         widgets->GetCanvasHeight();
      plat::SetCursorPos(window.left + x, window.top + by);
      Frame(display);
      EXPECT_EQ(widgets->GetHovered(), button);
      plat::SetCursorPos(window.left + x, window.top + y);
      Frame(display);
      EXPECT_EQ(widgets->GetHovered(), check);
      PlayInput(display, "0 mouse left 1\n1 mouse left 0\n", 3);
      EXPECT_TRUE(check->IsChecked());
      // A click on the selector's left arrow steps it back.
      const int32_t ax = (selector->GetScreenLeft() + 10) * widgets->GetScreenWidth() / widgets->GetCanvasWidth();
      const int32_t ay = (selector->GetScreenTop() + selector->GetHeight() / 2) * widgets->GetScreenHeight() /
                         widgets->GetCanvasHeight();
      plat::SetCursorPos(window.left + ax, window.top + ay);
      Frame(display);
      PlayInput(display, "0 mouse left 1\n1 mouse left 0\n", 3);
      EXPECT_EQ(selector->GetSelected(), 0);
      EXPECT_TRUE(log.Contains(kDebugInfo, "Interface selector Choice shows entry 0"));
      EXPECT_FALSE(log.Contains(kDebugInfo, "Interface button Button clicked"));
      // With the pad steering the game the pad reaches the widgets: its
      // button A (256) is the button's ModalResult 1 binding.
      display.SetMouseControl(false);
      PlayInput(display, "0 pad connect 1\n2 pad a 1\n3 pad a 0\n", 5);
      int32_t clicks = 0;
      for (const std::string& message : log.Messages())
        clicks += message.find("Interface button Button clicked") != std::string::npos ? 1 : 0;
      EXPECT_EQ(clicks, 1);
      // The right key and then the pad's stick step it forward.
      PlayInput(display, "0 key right 1\n1 key right 0\n", 3);
      EXPECT_EQ(selector->GetSelected(), 1);
      PlayInput(display, "0 pad lx 32767\n2 pad lx 0\n", 4);
      EXPECT_EQ(selector->GetSelected(), 2);
      EXPECT_TRUE(log.Contains(kDebugInfo, "Interface selector Choice shows entry 2"));
      // The right column: the list box drives its bar (the bar sits inside
      // the list's right edge and shows the rows' window), four presses of
      // the pad's down step the focused list to its fourth row, a drag of
      // the bar's tab scrolls the list, and the memo wraps its credits and
      // rolls them.
      auto* list = dynamic_cast<TintListBox*>(gallery->FindChild("Choices"));
      auto* bar = dynamic_cast<TintVScrollBar*>(gallery->FindChild("ChoicesBar"));
      auto* memo = dynamic_cast<TintMemo*>(gallery->FindChild("Credits"));
      ASSERT_TRUE(list && bar && memo);
      ASSERT_TRUE(list->AreResourcesResolved());
      ASSERT_TRUE(bar->AreResourcesResolved());
      EXPECT_EQ(bar->GetImageMode(), 0);
      EXPECT_EQ(list->GetScrollBar(), bar);
      EXPECT_EQ(bar->GetAttachedList(), list);
      const int32_t rows = list->GetRowCount(), visible = list->VisibleRows();
      ASSERT_GT(visible, 0);
      ASSERT_LT(visible, rows);
      EXPECT_TRUE(bar->IsVisible());
      EXPECT_EQ(bar->max, rows - 1);
      EXPECT_EQ(bar->tabSize, visible);
      EXPECT_EQ(bar->GetLeft() + bar->GetWidth(), list->GetLeft() + list->GetWidth());
      EXPECT_EQ(bar->GetHeight(), list->GetHeight());
      // The rows are the layout's texts.
      ASSERT_NE(list->GetRows().GetString(0)->GetWideText(), nullptr);
      EXPECT_EQ(std::u16string(list->GetRows().GetString(0)->GetWideText()), u"Archers");

      // The pad steers the focused list: down four times.
      list->SetFocused(true);
      PlayInput(display,
                "0 pad down 0\n1 pad down 1\n2 pad down 0\n3 pad down 1\n4 pad down 0\n"
                "5 pad down 1\n6 pad down 0\n7 pad down 1\n8 pad down 0\n",
                10);
      EXPECT_EQ(list->GetSelected(), 3);
      EXPECT_EQ(list->GetTopRow(), 0);
      // The bar ignores the pad while it drives a list.
      EXPECT_EQ(bar->position, 0);

      // A drag of the tab from its middle to the bottom of the track, in
      // window pixels: the list's window follows to its last page.
      display.SetMouseControl(true);
      const auto cursor = [&](int32_t cx, int32_t cy) {
        plat::SetCursorPos(window.left + cx * widgets->GetScreenWidth() / widgets->GetCanvasWidth(),
                           window.top + cy * widgets->GetScreenHeight() / widgets->GetCanvasHeight());
        Frame(display);
      };
      const TintScrollControl::Track track = bar->GetTrack();
      const int32_t bx = bar->GetScreenLeft() + bar->GetWidth() / 2;
      cursor(bx, (track.a + track.b) / 2);
      EXPECT_EQ(widgets->GetHovered(), bar);
      PlayInput(display, "0 mouse left 1\n", 1);
      EXPECT_TRUE(bar->IsDragging());
      cursor(bx, track.e + 40);
      PlayInput(display, "0 mouse left 0\n", 1);
      EXPECT_FALSE(bar->IsDragging());
      EXPECT_EQ(bar->position, rows - visible);
      EXPECT_EQ(list->GetTopRow(), rows - visible);
      EXPECT_EQ(list->GetSelected(), 3);

      // The memo wrapped its credits (more lines than entries, continuation
      // lines indented) and rolls while shown.
      ASSERT_TRUE(memo->AreResourcesResolved());
      EXPECT_GT(memo->GetRowCount(), memo->text.GetCount());
      int32_t hung = 0;
      for (int32_t i = 0; i < memo->GetRowCount(); ++i)
        if (const char16_t* line = memo->GetRows().GetString(i)->GetWideText())
          hung += std::u16string(line).rfind(u"<T=27>", 0) == 0 ? 1 : 0;
      EXPECT_GT(hung, 0);
      // (A roll past the end starts again from the top: some step of the
      // few frames goes forward.)
      bool rolled = false;
      for (int32_t i = 0; i < 5 && !rolled; ++i) {
        const float before = memo->GetScrollOffset();
        Frame(display);
        rolled = memo->GetScrollOffset() > before;
      }
      EXPECT_TRUE(rolled);

      // Frames with the gallery up draw through the manager's passes.
      const int32_t updates = widgets->GetUpdateCount();
      const int32_t windowUpdates = display.GetWindowManager()->GetUpdateCount();
      Frame(display);
      EXPECT_GT(widgets->GetUpdateCount(), updates);
      // The windows update in the same frames, after the interface.
      EXPECT_EQ(display.GetWindowManager()->GetUpdateCount() - windowUpdates, widgets->GetUpdateCount() - updates);
      // Quitting with the gallery up: the packs go while frames still draw
      // the interface. The fire's effect ends before its pack deactivates
      // (its settings are freed when the pack unloads) and starts no more.
      const int32_t running = fire->GetEffectId();
      ASSERT_NE(widgets->GetBackEffects().FindEffect(widgets->GetBackGroupKey(), running), nullptr);
      TKZResourcePackLoader* loader = display.GetResourcePackLoader();
      ASSERT_NE(loader, nullptr);
      // The loader's record of the pack that holds the fire.
      TKZResourcePackRPL* firePack = nullptr;
      TKZCResourcePackManager* packs = GetResourcePackManager(display.GetCore());
      ASSERT_NE(packs, nullptr);
      for (int32_t i = 0; i < packs->GetItemCount() && !firePack; ++i)
        if (TKZResourcePack* pack = packs->GetItem(i) ? packs->GetItem(i)->GetPack() : nullptr;
            pack && pack->GetRegisteredResources().IndexOf(fire->fx.GetResource()) >= 0)
          firePack = loader->FindRecordByHandle(packs->GetItem(i)->packHandle);
      ASSERT_NE(firePack, nullptr);
      ASSERT_TRUE(firePack->active);
      plat::SetCloseAfterFrames(1);
      bool packWent = false, wentWhileRunning = false;
      EXPECT_TRUE(FramesUntil(display, [&] {
        if (!firePack->active) {
          packWent = true;
          if (widgets->GetBackEffects().FindEffect(widgets->GetBackGroupKey(), running) != nullptr ||
              fire->GetEffectId() != -1)
            wentWhileRunning = true;
        }
        return display.IsExitRequested();
      }));
      EXPECT_TRUE(packWent);
      EXPECT_FALSE(wentWhileRunning);
      EXPECT_EQ(fire->GetEffectId(), -1);
      EXPECT_EQ(widgets->GetBackEffects().FindEffect(widgets->GetBackGroupKey(), running), nullptr);
      display.TRenderDisplay::StopGame();
      display.TRenderDisplay::Shutdown();
    }
    StopFrameHarness();
  }
}

}  // namespace sample_interface_program_tests
#endif
