// Chat records of any bytes and sizes, as the play state hands them from the
// network, through the chat output window bound to a panel with a memo on a
// TrueType font, with frames of any length between them. Whatever arrives,
// the window holds at most nine lines, each field stays within its size, no
// "<" of a peer starts a text tag, and the window is shown exactly while it
// has lines.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/Menus/Play/ChatWindows.h"
#include "platform/Path.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REResourceManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace {

struct Scene {
  TintManager manager;
  TREResourceManager names;
  FT_Library library = nullptr;
  TERef font;
  TERef panel;
  Scene() {
    RegisterWidgetClasses();
    manager.AddRef();
    names.AddRef();
    manager.SetScreenSize(1920, 1080);
    manager.Activate();
    FT_Init_FreeType(&library);
    plat::SetDriveMapping('W', "/usr/share/fonts/truetype/dejavu");
    font.Adopt(new TREFont);
    if (LoadFont(font.As<TREFont>(), nullptr, library, "W:\\DejaVuSans.ttf") == 0)
      names.RegisterResource(font.As<TEResource>(), "[UI]FONT", -1);
    auto* root = new TintPanel;
    root->SetName("TextChatOutputPanel");
    root->SetWidth(600);
    root->SetHeight(300);
    root->SetVisible(true);
    panel.Adopt(root);
    auto* memo = new TintMemo;
    memo->SetName("MessageMemo");
    memo->SetWidth(560);
    memo->SetHeight(200);
    memo->SetVisible(true);
    memo->fontLink.SetTargetByName("[UI]FONT");
    memo->SetOwner(root);
    memo->Release();
    TEObjectList list;
    list.Add(root);
    manager.Bind(&list, &names);
  }
};

Scene& GetScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void Check(const TGameChatOutputWindow& window) {
  if (window.GetLines().size() > static_cast<size_t>(TGameChatOutputWindow::kMaxLines)) abort();
  for (const TGameChatOutputWindow::Line& line : window.GetLines()) {
    if (line.sender.size() > 17 || line.text.size() > 257) abort();
    if (line.sender.find('\0') != std::string::npos || line.text.find('\0') != std::string::npos) abort();
    const std::u16string shown = TGameChatOutputWindow::FormatLine(line);
    for (size_t i = 0; i + 1 < shown.size(); ++i)
      if (shown[i] == u'<' && shown[i + 1] != 0x200B) abort();
  }
  if (window.IsShown() != !window.GetLines().empty()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  Scene& scene = GetScene();
  TGameChatOutputWindow window;
  if (window.BindComponents(&scene.manager) != 0) abort();
  window.SetEnabled(true);
  while (size >= 2) {
    // A record of 0-300 bytes, then a frame of 0-2.55 s.
    const size_t length = std::min<size_t>(size - 2, (static_cast<size_t>(data[0]) * 300) / 255);
    const int64_t elapsed = static_cast<int64_t>(data[1]) * 10000;
    data += 2;
    size -= 2;
    std::vector<uint8_t> record(data, data + length);
    window.AddLine(record.empty() ? nullptr : record.data(), static_cast<int32_t>(record.size()));
    data += length;
    size -= length;
    window.Update(0, elapsed);
    Check(window);
  }
  window.Update(0, TGameChatOutputWindow::kLineLife + 1);
  Check(window);
  window.UnbindComponents();
  return 0;
}
