// An interface manager with a TrueType font under "[UI]FONT", for window
// tests whose memos wrap and measure text.
#pragma once
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "game/Menus/Core/tests/MakeWidget.h"
#include "platform/Path.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REResourceManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Memo.h"

namespace menustest {

// Gives derived tests an interface manager, a real font registered by name and a clock they step
// by hand. SetUp loads the font; a test then builds trees with Make and MakeMemo, hands them over
// with BindTrees and moves time on with Frame. Memos refer to the font only by its name, so
// BindTrees passes names to the manager along with the trees.
class FontWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(RegisterWidgetClasses(), 0);
    manager.AddRef();
    names.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    FT_Init_FreeType(&library);
    plat::SetDriveMapping('W', "/usr/share/fonts/truetype/dejavu");
    font.Adopt(new TREFont);
    ASSERT_EQ(LoadFont(font.As<TREFont>(), nullptr, library, "W:\\DejaVuSans.ttf"), 0);
    ASSERT_EQ(names.RegisterResource(font.As<TEResource>(), "[UI]FONT", -1), 0);
  }
  void TearDown() override {
    Unbind();
    for (TERef& ref : roots) ref.As<TintComponent>()->DetachAll();
    roots.clear();
    // The face belongs to library, and FT_Done_FreeType destroys the faces its library still has,
    // so the face must be released before that call.
    font.As<TREFont>()->ReleaseFace();
    font.ReleaseRef();
    FT_Done_FreeType(library);
    ShutdownWidgetClasses();
  }
  // The windows' own teardown before the trees go.
  virtual void Unbind() {}

  template <class T>
  T* Make(const char* name, TintComponent* parent = nullptr, int32_t width = 400, int32_t height = 50) {
    return MakeWidget<T>(name, parent, &roots, width, height);
  }
  TintMemo* MakeMemo(const char* name, TintComponent* parent, int32_t top, int32_t width = 400) {
    auto* memo = Make<TintMemo>(name, parent, width, 40);
    memo->SetTop(top);
    memo->fontLink.SetTargetByName("[UI]FONT");
    return memo;
  }
  // The trees under the manager, shown, and one frame.
  void BindTrees() {
    TEObjectList list;
    for (TERef& ref : roots) list.Add(ref.Get());
    manager.Bind(&list, &names);
    // Binding leaves the roots hidden, so they are shown here before the first frame runs.
    for (TERef& ref : roots) ref.As<TintComponent>()->SetVisible(true);
    Frame();
  }
  void Frame(int64_t elapsed = 33000) {
    // The clock only adds up: two default frames reach the manager as 33000 and then 66000, each
    // with 33000 elapsed.
    now += elapsed;
    manager.Update(now, elapsed);
  }

  TintManager manager;
  TREResourceManager names;
  FT_Library library = nullptr;
  TERef font;
  std::vector<TERef> roots;
  int64_t now = 0;
};

}  // namespace menustest
