// The program: the process entry with the command line joined as one text.
#include <string>

#include "game/PC/WinMain.h"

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
  return WinMain(nullptr, nullptr, commandLine.c_str(), plat::kSwShowDefault);
}
