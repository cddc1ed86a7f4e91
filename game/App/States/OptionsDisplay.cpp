/*
 * Carries the options windows' questions and commands to the bound display and client, most of
 * them as one forwarded call. A null display gives default answers and turns the commands into
 * no-ops, so a window set can exist before anything is bound. ChangeLanguage is the exception with
 * logic of its own: it switches the shared dictionaries, tests the outcome and switches back when
 * the texts are missing.
 */
#include "game/App/States/OptionsDisplay.h"

#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Text/ELocalizedString.h"
#include "game/App/Client/Client.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/Menus/FrontEnd/SaveWindows.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZCore.h"
#include "input/InputManager.h"
#include "kz/Core/KZOptionStore.h"
#include "platform/Window.h"

TKZPropertyStore* TGameOptionsDisplay::GetLiveOptions() {
  // Null without a display or a profile store, so callers test the result.
  TKZOptionsStorePC* profiles = display_ ? display_->GetProfileStore() : nullptr;
  return profiles ? profiles->GetUserStore(0) : nullptr;
}

void TGameOptionsDisplay::ApplyOptions(const char* name, TKZPropertyStore* previous) {
  if (display_) display_->ApplyOptions(name, previous);
}

bool TGameOptionsDisplay::SaveSettingsAndProfile() { return display_ && display_->SaveSettingsAndProfile(); }

TOptionsDisplayMode TGameOptionsDisplay::GetDisplayMode() {
  TOptionsDisplayMode mode;
  // Without a display the caller gets the record's default values. The format field also keeps its
  // default below; GetDeviceModes fills it.
  if (!display_) return mode;
  const TDisplayModeRecord now = display_->GetCurrentDisplayMode();
  mode.windowed = !display_->IsFullScreenDisplay();
  mode.width = now.width;
  mode.height = now.height;
  mode.refresh = now.refresh;
  return mode;
}

std::vector<TOptionsDisplayMode> TGameOptionsDisplay::GetDeviceModes() {
  std::vector<TOptionsDisplayMode> modes;
  for (const plat::DisplayMode& device : plat::GetDisplayModes()) {
    TOptionsDisplayMode mode;
    // Device modes are listed as full-screen ones. The platform is asked directly, so the list
    // does not need a bound display.
    mode.windowed = false;
    mode.width = device.width;
    mode.height = device.height;
    mode.refresh = device.refresh;
    mode.format = device.format;
    modes.push_back(mode);
  }
  return modes;
}

void TGameOptionsDisplay::SetDisplayMode(int32_t refresh, int32_t width, int32_t height, bool windowed) {
  if (display_) display_->ApplyDisplayMode(refresh, width, height, windowed);
}

bool TGameOptionsDisplay::GetMouseControl() { return display_ ? display_->IsMouseControl() : true; }

void TGameOptionsDisplay::SetMouseControl(bool on) {
  if (display_) display_->SetMouseControl(on);
}

bool TGameOptionsDisplay::IsSecondPlayerActive() { return display_ && display_->GetClientCount() > 1; }

bool TGameOptionsDisplay::IsMouseExclusive() {
  TInputManager* input = display_ ? display_->GetInputManager() : nullptr;
  return input && input->IsMouseExclusive();
}

void TGameOptionsDisplay::ShowMessageBox(const char* key, int32_t buttons, TMessageBoxWindow::AnswerCallback callback,
                                         void* userData) {
  // Without a client no box opens and the callback is not called from here.
  if (client_) client_->ShowMessageBox(key, buttons, callback, userData, TClient::kBoxCancellable);
}

bool TGameOptionsDisplay::ChangeLanguage(const char* language) {
  TEDictionaryManager* dictionaries = TEDictionaryManager::GetInstance();
  // Refused before anything is touched, so the present language and its texts stay loaded.
  if (!dictionaries || !language || !IsSafeLanguageWord(language)) return false;
  const TEString previous = dictionaries->GetLanguage();
  auto reload = [&](const TEString& word) {
    // Every dictionary, loose or carried by a pack, is read in the language.
    dictionaries->SetLanguage(word);
    // The order counts: the language is set first, the dictionaries are read in it, and the texts
    // are refreshed last from the new contents.
    dictionaries->Reload();
    dictionaries->RefreshTexts();
  };
  reload(TEString(language));
  // The menus' own question stands for the language's texts: without its
  // translation the language is not installed, and the present one stays.
  if (!dictionaries->FindItem(TOptionsWindowSet::kRevertKey).HasTranslation()) {
    DebugPrintf("No texts for the language %s; %s stays", kDebugWarning, language, previous.CStr());
    // Running the same steps with the old word undoes the switch, so a failed change costs two
    // full reloads.
    reload(previous);
    return false;
  }
  return true;
}

void TGameOptionsDisplay::ResumePausedGame() {
  if (display_) display_->ResumeFromPause();
}

TSaveSlotHost* TGameOptionsDisplay::GetSaveSlotHost() { return FindSaveSlotHost(client_); }
