// The options windows' way to the display: the first player's live option
// values, the display's option application, settings and profile saving,
// display modes and mouse control, and the client's message box. One per
// state that owns an options window set.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Menus/FrontEnd/OptionsWindows.h"

class TClient;
class TRenderDisplay;

class TGameOptionsDisplay : public TOptionsDisplay {
 public:
  void Bind(TRenderDisplay* display, TClient* client) {
    display_ = display;
    client_ = client;
  }
  TKZPropertyStore* GetLiveOptions() override;
  void ApplyOptions(const char* name, TKZPropertyStore* previous) override;
  bool SaveSettingsAndProfile() override;
  TOptionsDisplayMode GetDisplayMode() override;
  std::vector<TOptionsDisplayMode> GetDeviceModes() override;
  void SetDisplayMode(int32_t refresh, int32_t width, int32_t height, bool windowed) override;
  bool GetMouseControl() override;
  void SetMouseControl(bool on) override;
  bool IsSecondPlayerActive() override;
  bool IsMouseExclusive() override;
  void ShowMessageBox(const char* key, int32_t buttons, TMessageBoxWindow::AnswerCallback callback,
                      void* userData) override;
  // A language word that names no safe folder, or one without texts for a
  // known key, keeps the present language (one warning).
  bool ChangeLanguage(const char* language) override;
  void ResumePausedGame() override;
  TSaveSlotHost* GetSaveSlotHost() override;

 private:
  TRenderDisplay* display_ = nullptr;
  TClient* client_ = nullptr;
};
