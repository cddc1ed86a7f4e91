// The program: the process entry with the command line joined as one text.
#include <string>

#include "game/PC/WinMain.h"
#ifdef VT_TEST_ENTITY
#include "kz/Network/KZNetMatchDriver.h"
#include "testsupport/NetTestEntity.h"
#endif

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine.push_back(' ');
    std::string argument = argv[i];
    bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    if (quote) commandLine.push_back('"');
    commandLine += argument;
    if (quote) commandLine.push_back('"');
  }
  // An interrupt closes the window: the program then shuts down as usual.
  plat::InstallCloseOnSignals();
#ifdef VT_TEST_ENTITY
  // Test builds: the maps' test entity, with "--flip-bit-at".
  TKZNetMatchOptions options;
  if (ParseNetMatchOptions(commandLine, &options, nullptr) && options.role != TKZNetMatchOptions::kNone)
    testsupport::InstallNetTestEntity(options.flipBitAt, options.flipEntity);
  const int result = WinMain(nullptr, nullptr, commandLine.c_str(), plat::kSwShowDefault);
  testsupport::RemoveNetTestEntity();
  return result;
#else
  return WinMain(nullptr, nullptr, commandLine.c_str(), plat::kSwShowDefault);
#endif
}
