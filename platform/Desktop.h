// The desktop back end: real windows, real input and a GL context on Linux,
// beneath the headless window layer (Window.h) and the input interfaces
// (Input.h). Off until the program starts it; tests stay headless. A build
// without the back end (VT_DESKTOP off) answers false and null throughout.
//
// Started, every window of the table gets a real window (size, placement,
// title, full screen for a popup covering the desktop); PeekMessage first
// takes the pending desktop events: keys become WM_KEYDOWN / WM_KEYUP with
// Windows virtual keys through DeliverKey (hook, focus), and DirectInput key
// items; the mouse moves the cursor and queues DirectInput mouse items (x, y,
// wheel notches of 120, buttons left, right, middle); focus and close become
// SetFocus and WM_CLOSE; game controllers become XInput users 0 to 3 (connect,
// disconnect, state, rumble); other joysticks become DirectInput
// controllers (axes, hats in hundredths of degrees, buttons), whose instance
// GUIDs are the desktop's own (stable for a device across plugging, never a
// GUID another platform gave). Main thread only.
#pragma once
#include <cstdint>
#include <string_view>

struct TPlatformWindow;

namespace plat {

struct Guid;
struct DisplayMode;

// Whether the build holds the back end.
bool DesktopBuilt();
// Whether a display answers: DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayPresent();
// Whether "--headless" is among the arguments of a command line.
bool HeadlessRequested(std::string_view commandLine);
// Starts the back end (windows, events, controllers); false (and a log line)
// when it cannot, the program then running headless. Windows made before
// the start stay headless.
bool StartDesktop();
// Closes every real window and controller; the table windows stay.
void StopDesktop();
bool DesktopStarted();
// Takes the pending desktop events into the message queue and the input
// interfaces (PeekMessage calls it while the back end runs).
void PumpDesktopEvents();

// The id the desktop gives a window's real window (tests push events for it);
// 0 for a window without one.
uint32_t DesktopWindowId(TPlatformWindow* window);

// Full-screen operation of the window's real window in the display mode
// nearest `mode`'s size and refresh rate (0: any): the screen changes mode
// and the window covers it, until a call with a null mode brings windowed
// operation (and the desktop's mode) back. False without a real window or
// when the display refuses (with a log line).
bool SetDesktopFullScreen(TPlatformWindow* window, const DisplayMode* mode);
// The mode the window's real window runs full screen in; false while it is
// windowed.
bool DesktopFullScreenMode(TPlatformWindow* window, DisplayMode* mode);

// The DirectInput key code (set-1 scan code, 0x80 added for extended keys) of
// an SDL scancode; 0 for a key without one.
uint8_t DesktopScancodeToDik(int32_t scancode);
// The virtual key WM_KEYDOWN carries for an SDL scancode (Shift, Control and
// Alt without their side); 0 for none.
uint32_t DesktopScancodeToVirtualKey(int32_t scancode);

// Whether a DirectInput instance GUID is one the desktop gives its joysticks
// (a pad mapping naming others was written under another platform).
bool IsDesktopControllerGuid(const Guid& guid);
// The DirectInput instance GUID the desktop gave a joystick (by SDL's
// instance id); false for one it does not hold as a DirectInput controller.
bool DesktopJoystickGuid(int32_t joystickId, Guid* guid);

// --- GL contexts (the graphics executor) -------------------------------------

// The process's OpenGL 3.3 core context, for drawing into real windows (or
// off screen, on a hidden window of its own): made at the first call and
// kept, every caller sharing it. Starts the video part of the back end when
// needed; null without a display or without GL 3.3.
struct GlContext;
GlContext* CreateGlContext(TPlatformWindow* window);
// The caller is done with it (its own GL objects deleted); it stays for the
// next.
void DestroyGlContext(GlContext* context);
// Makes the context current on the window's real window (the hidden one for
// a window without); answers the drawable size. False when it cannot.
bool MakeGlContextCurrent(GlContext* context, TPlatformWindow* window, int32_t* width, int32_t* height);
// Shows what was drawn into the window's real window (nothing for a window
// without).
void SwapGlWindow(GlContext* context, TPlatformWindow* window);

}  // namespace plat
