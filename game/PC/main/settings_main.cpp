// vorthane2-settings: writes a "Settings.dat" holding every key with its
// default into the save folder under the user's documents folder
// ($XDG_DOCUMENTS_DIR, else $HOME/Documents), for preparing a machine to run
// the program. An existing file is kept unless --force is given.
//
//   vorthane2-settings [--windowed] [--language WORD] [--online-port PORT] [--force]
//
// --online-port names the port of the lobby service on this machine (as a
// test runs tools/vtlobby on a free one).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/System/ETypes.h"
#include "game/PC/PCRenderDisplay.h"
#include "game/PC/PCSettings.h"
#include "kz/Core/KZPropertyList.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: vorthane2-settings [--windowed] [--language WORD] [--online-port PORT] [--force]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool windowed = false;
  bool force = false;
  const char* language = nullptr;
  long onlinePort = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--windowed") == 0) {
      windowed = true;
    } else if (std::strcmp(argv[i], "--force") == 0) {
      force = true;
    } else if (std::strcmp(argv[i], "--language") == 0 && i + 1 < argc) {
      language = argv[++i];
    } else if (std::strcmp(argv[i], "--online-port") == 0 && i + 1 < argc) {
      char* end = nullptr;
      onlinePort = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0' || onlinePort < 1 || onlinePort > 65535) return Usage();
    } else {
      return Usage();
    }
  }
  std::string documents;
  if (!plat::GetDocumentsFolder(&documents)) {
    std::fprintf(stderr, "vorthane2-settings: no documents folder (set XDG_DOCUMENTS_DIR or HOME)\n");
    return 1;
  }
  std::string folder = documents + kSaveFolderSuffix;
  std::string path = folder + kSettingsFileName;
  if (!plat::CreateDirectoryPath(folder)) {
    std::fprintf(stderr, "vorthane2-settings: cannot create the save folder\n");
    return 1;
  }
  std::string host;
  plat::ResolveHostPath(path, &host);
  if (!force && plat::GetFileAttributes(path) != plat::kInvalidFileAttributes) {
    std::printf("kept %s\n", host.c_str());
    return 0;
  }
  // The language is normalised by the writer (a plain word, else the default).
  if (WriteDefaultSettingsFile(path.c_str(), language) < 0) {
    std::fprintf(stderr, "vorthane2-settings: cannot write %s\n", host.c_str());
    return 1;
  }
  if (windowed || onlinePort != 0) {
    TKZRegistry settings;
    if (LoadSettingsFile(path.c_str(), &settings) < 0) return 1;
    if (windowed) settings.SetBool("DisplayWindowed", true);
    if (onlinePort != 0) settings.SetInt("OnlinePort", static_cast<int32_t>(onlinePort));
    if (SaveSettingsFile(folder.c_str(), &settings) < 0) return 1;
  }
  std::printf("wrote %s\n", host.c_str());
  return 0;
}
