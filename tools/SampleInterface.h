// The sample's interface: a readable layout source compiled into archived
// component trees, written as the interface resource of "Interface.rpk".
#pragma once
#include <string>

class TintComponentList;
class TSystemResourcePack;

namespace sample {

// Compiles the layout text into `roots` (one tree per unindented line):
// true, or false with "line N: why" in *error and `roots` left empty. Needs
// the widget classes registered.
bool CompileInterfaceLayout(const std::string& text, TintComponentList* roots, std::string* error);

// The layout source: the named file, then every other "*.layout" file of
// its folder in name order, each starting its own trees. False with the
// unreadable file's path in *error.
bool ReadSampleLayouts(const std::string& layoutPath, std::string* text, std::string* error);

// Reads the layout sources (ReadSampleLayouts) and writes "Resources\Interface.clb": the library
// "INTERFACE" with one interface resource "Menus" holding its trees. 0, or
// 1 after a reported failure.
int WriteSampleInterface(const std::string& layoutPath);

// The lobby's two player-colour pictures (the host's, then the guest's): the
// black and white icons of the system pack's multiplayer settings, named
// after the interface library's swatches.
void FillSampleMultiplayerSettings(TSystemResourcePack& pack);

}  // namespace sample
