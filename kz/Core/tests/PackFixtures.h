// Fixtures of the pack tests: a game folder for packs used without a core, and
// a loadable language spreadsheet.
#pragma once
#include <string>

#include "kz/Core/KZLanguageLoad.h"

// Gives the engine's dictionary manager a game folder, as the core's
// Initialize does, and restores the previous one when it goes.
class ScopedGameFolder {
 public:
  explicit ScopedGameFolder(const char* folder) : manager_(Manager()) {
    if (!manager_) return;
    saved_ = manager_->GetBasePath();
    manager_->SetBasePath(TEString(folder));
  }
  ~ScopedGameFolder() {
    if (manager_) manager_->SetBasePath(saved_);
  }
  ScopedGameFolder(const ScopedGameFolder&) = delete;
  ScopedGameFolder& operator=(const ScopedGameFolder&) = delete;

 private:
  static TKZDictionaryManager* Manager() {
    TEDictionaryManager* manager = GetCoreDictionaryManager();
    return manager && manager->IsKindOf(TKZDictionaryManager::kClassId) ? static_cast<TKZDictionaryManager*>(manager)
                                                                         : nullptr;
  }

  TKZDictionaryManager* manager_;
  TEString saved_;
};

// A language spreadsheet whose one dictionary is named `name`.
inline std::string LanguageSheet(const char* name) {
  auto cell = [](const std::string& text) { return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>"; };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
         "<Worksheet ss:Name=\"Texts\"><Table>\n<Row>" +
         cell(name) + "</Row>\n<Row>" + cell("NOTE") + cell("SCENE ID") + cell("TEXT ID") + cell("TEXT / SPEECH") +
         cell("GERMAN") + "</Row>\n<Row>" + cell("") + cell("Menu") + cell("Start") + cell("Start game") +
         "</Row>\n</Table></Worksheet></Workbook>\n";
}
