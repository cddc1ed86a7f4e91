// The desktop back end on SDL2: real windows for the window table, desktop
// events into the message queue and the input interfaces, game controllers as
// XInput users, GL contexts for the graphics executor.
#include "platform/Desktop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Debug.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"

namespace plat {
namespace {

// Set-1 scan codes of SDL's scancodes (USB usage numbers); 0xE0 in the high
// byte marks an extended key.
constexpr int32_t kScancodeCount = SDL_SCANCODE_RGUI + 1;
// Maps an SDL scancode to its set-1 code, filled in at compile time by the constexpr constructor.
// Entries are 16 bits wide so that the 0xE0 prefix fits beside the code, and an entry left at zero
// means the key has no code. The runs below rely on SDL numbering neighbouring keys consecutively,
// so each list must keep SDL's order and its loop bound must match the list's length.
struct ScanTable {
  uint16_t code[kScancodeCount] = {};
  constexpr ScanTable() {
    constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int32_t i = 0; i < 26; ++i) code[SDL_SCANCODE_A + i] = kLetters[i];
    // SDL places 0 after 9, as the set-1 codes do, so a single run covers all ten digits: 1 gives
    // 0x02 and 0 gives 0x02 + 9 = 0x0B.
    for (int32_t i = 0; i < 10; ++i) code[SDL_SCANCODE_1 + i] = static_cast<uint16_t>(0x02 + i);  // 1..9, 0
    // Return to Caps Lock, in SDL's order.
    constexpr uint8_t kPunctuation[] = {0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B,
                                        0x2B, 0x2B, 0x27, 0x28, 0x29, 0x33, 0x34, 0x35, 0x3A};
    for (int32_t i = 0; i < 18; ++i) code[SDL_SCANCODE_RETURN + i] = kPunctuation[i];
    // Only F1 to F10 are consecutive in set 1 (0x3B to 0x44); F11 and F12 lie elsewhere and are
    // set singly.
    for (int32_t i = 0; i < 10; ++i) code[SDL_SCANCODE_F1 + i] = static_cast<uint16_t>(0x3B + i);
    code[SDL_SCANCODE_F11] = 0x57;
    code[SDL_SCANCODE_F12] = 0x58;
    // Print Screen to Up, in SDL's order.
    constexpr uint16_t kEditing[] = {0xE037, 0x46,   0xE045, 0xE052, 0xE047, 0xE049, 0xE053,
                                     0xE04F, 0xE051, 0xE04D, 0xE04B, 0xE050, 0xE048};
    for (int32_t i = 0; i < 13; ++i) code[SDL_SCANCODE_PRINTSCREEN + i] = kEditing[i];
    // Num Lock to the numeric pad's full stop, in SDL's order.
    constexpr uint16_t kPad[] = {0x45, 0xE035, 0x37, 0x4A, 0x4E, 0xE01C, 0x4F, 0x50,
                                 0x51, 0x4B,   0x4C, 0x4D, 0x47, 0x48,   0x49, 0x52, 0x53};
    for (int32_t i = 0; i < 17; ++i) code[SDL_SCANCODE_NUMLOCKCLEAR + i] = kPad[i];
    code[SDL_SCANCODE_NONUSBACKSLASH] = 0x56;
    code[SDL_SCANCODE_APPLICATION] = 0xE05D;
    // F13 to F23 take 0x64 to 0x6E; F24 breaks the run and gets its own line.
    for (int32_t i = 0; i < 11; ++i) code[SDL_SCANCODE_F13 + i] = static_cast<uint16_t>(0x64 + i);
    code[SDL_SCANCODE_F24] = 0x76;
    constexpr uint16_t kModifiers[] = {0x1D, 0x2A, 0x38, 0xE05B, 0xE01D, 0x36, 0xE038, 0xE05C};
    for (int32_t i = 0; i < 8; ++i) code[SDL_SCANCODE_LCTRL + i] = kModifiers[i];
  }
};
constexpr ScanTable kScanTable;

// Answers 0 both for a scancode outside the table, negative ones included, and for one inside it
// without a code, so callers need to test for one value only.
uint16_t ScanCodeOf(int32_t scancode) {
  return scancode >= 0 && scancode < kScancodeCount ? kScanTable.code[scancode] : 0;
}

// XInput's button bits in SDL's controller button order (A, B, X, Y, Back,
// Guide, Start, left stick, right stick, shoulders, pad up, down, left, right).
constexpr uint16_t kPadButtons[] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0020, 0x0000, 0x0010, 0x0040,
                                    0x0080, 0x0100, 0x0200, 0x0001, 0x0002, 0x0004, 0x0008};

// SDL's vertical axes grow downwards and XInput's upwards, so the sign is turned. -32768 has no
// positive counterpart in 16 bits and is clamped to 32767; a plain negation would wrap back to
// -32768 and report the opposite direction.
int16_t UpAxis(int16_t value) { return value == -32768 ? 32767 : static_cast<int16_t>(-value); }
// Scales SDL's trigger range 0 to 32767 to XInput's 0 to 255, rounding down: 16384 gives 16384 *
// 255 / 32767 = 127. The product is computed as an int, so it does not overflow, and negative
// values count as released.
uint8_t TriggerOf(int16_t value) { return value <= 0 ? 0 : static_cast<uint8_t>(value * 255 / 32767); }

// One XInput user's slot; its index in pads_ is the user number. A null controller marks the slot
// free. The state is kept here because SDL reports one axis or button at a time, while
// SetXInputPad takes the whole pad.
struct Pad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  XInputGamepadState state;
};

// The first word of the instance GUIDs the desktop gives its joysticks.
constexpr uint32_t kGuidMarker = 0x324C4453;  // "SDL2"
// A joystick's state as DirectInput's extended joystick state.
constexpr uint32_t kPovOffset = 32, kButtonOffset = 48, kButtons = 128;

// An opened joystick and the last state reported for it. The struct has no destructor, so copying
// it is harmless, and whoever drops the entry from joysticks_ must first close the SDL handle.
struct Joystick {
  SDL_Joystick* joystick = nullptr;
  Guid instance;
  // Eight 4-byte axes from offset 0, four 4-byte hats from 32 and one byte for each button from
  // 48. The same offsets name the buffered items.
  uint8_t state[kDiJoystickStateSize] = {};
};

// Hundredths of degrees clockwise from up; centred is all ones.
uint32_t HatAngle(uint8_t hat) {
  // SDL's hat value is a set of direction bits, the diagonals being two bits together. Anything
  // but the eight directions, SDL_HAT_CENTERED included, answers the centred value.
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
  }
}

// Copies bytes instead of writing through a uint32_t pointer, since the state is a plain byte
// array with no alignment promise.
void Put(uint8_t* state, uint32_t offset, uint32_t value) { std::memcpy(state + offset, &value, 4); }

// Ties the window table to SDL windows in both directions: windows_ leads from a table handle to
// the real window, handles_ from SDL's window id back to the handle for incoming events. Both maps
// must change together. The window layer calls the overrides, and Pump carries SDL's events the
// other way.
class SdlDesktop final : public WindowBackend {
 public:
  void Created(WindowHandle window, const char* title, const Rect& rect, uint32_t style) override {
    // The window starts hidden and appears when Shown is called. The OpenGL flag has to be given
    // at creation for the shared context to be made current on the window later.
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= (style & kWsPopup) ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
    // An empty or inverted rectangle still gets a window of at least 1 x 1.
    const int32_t width = rect.Width() > 0 ? rect.Width() : 1, height = rect.Height() > 0 ? rect.Height() : 1;
    SDL_Window* real = SDL_CreateWindow(title, rect.left, rect.top, width, height, flags);
    // A desktop without GL still gets windows and input; frames are not shown.
    if (real == nullptr) real = SDL_CreateWindow(title, rect.left, rect.top, width, height, flags & ~SDL_WINDOW_OPENGL);
    if (real == nullptr) {
      DebugOutput(("A real window could not be made: " + std::string(SDL_GetError()) + "\n").c_str());
      // Neither map gets an entry, so RealWindow answers null for this handle and the window
      // carries on headless.
      return;
    }
    windows_[window] = {real, style};
    handles_[SDL_GetWindowID(real)] = window;
  }

  void Destroyed(WindowHandle window) override {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // The id must be read before the window is destroyed, as SDL finds it through the live window.
    handles_.erase(SDL_GetWindowID(it->second.real));
    SDL_DestroyWindow(it->second.real);
    windows_.erase(it);
  }

  void Moved(WindowHandle window, const Rect& rect) override {
    SDL_Window* real = RealWindow(window);
    // Windows made before the start, or whose creation failed, have nothing to move.
    if (real == nullptr) return;
    // A window in a full-screen mode of its own keeps it.
    if (windows_[window].modeSet) return;
    // A popup over the whole desktop is a full-screen window.
    int32_t desktopWidth = 0, desktopHeight = 0;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) desktopWidth = desktop.w, desktopHeight = desktop.h;
    // On a 1920 x 1080 desktop, a popup at (0, 0) of 1920 x 1080 goes full screen; the same popup
    // at (10, 0) is an ordinary borderless window. The desktop variant of full screen keeps the
    // current display mode.
    const bool fullScreen = (windows_[window].style & kWsPopup) && rect.left <= 0 && rect.top <= 0 &&
                            rect.Width() >= desktopWidth && rect.Height() >= desktopHeight;
    // Called for windowed rectangles too, so a popup that shrinks again leaves full screen before
    // its position and size are set.
    SDL_SetWindowFullscreen(real, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (fullScreen) return;
    SDL_SetWindowPosition(real, rect.left, rect.top);
    SDL_SetWindowSize(real, rect.Width() > 0 ? rect.Width() : 1, rect.Height() > 0 ? rect.Height() : 1);
  }

  void Shown(WindowHandle window, int32_t command) override {
    SDL_Window* real = RealWindow(window);
    if (real == nullptr) return;
    if (command == kSwHide) {
      SDL_HideWindow(real);
    } else {
      SDL_ShowWindow(real);
      // A window being shown is also brought to the front and asks for input focus.
      SDL_RaiseWindow(real);
    }
  }

  void CursorShown(bool shown) override { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

  void Pump() override {
    // Drains the queue completely, so events pushed in a row are handled in order within one call.
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
  }

  // Full-screen operation in the display mode nearest the one asked for (the
  // screen changes mode), or back to windowed operation with a null mode.
  bool SetFullScreen(WindowHandle window, const DisplayMode* mode) {
    SDL_Window* real = RealWindow(window);
    if (real == nullptr) return false;
    RealWindowData& data = windows_[window];
    if (mode == nullptr) {
      // Already windowed as far as display modes go: success, with nothing touched.
      if (!data.modeSet) return true;
      // Cleared before Moved is called below, which would otherwise return early and leave the
      // window without its table rectangle.
      data.modeSet = false;
      if (SDL_SetWindowFullscreen(real, 0) != 0) return Refused("leave full-screen operation");
      // The table's rectangle is applied again through Moved, which restores position and size, or
      // the desktop-covering full screen if a popup's rectangle asks for it.
      Rect rect;
      if (GetWindowRect(window, &rect)) Moved(window, rect);
      return true;
    }
    // SDL answers a negative index on failure; the first display then stands in.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(real));
    // Zero-initialised so that the pixel format stays unspecified and size and refresh rate alone
    // guide the choice. A refresh rate of 0 leaves that free as well.
    SDL_DisplayMode wanted{}, closest{};
    wanted.w = mode->width;
    wanted.h = mode->height;
    wanted.refresh_rate = mode->refresh;
    if (SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr)
      return Refused("find a display mode near " + std::to_string(mode->width) + " x " + std::to_string(mode->height));
    // The display mode is set first, because SDL switches to the window's stored mode on entering
    // full screen. The second call is skipped when the first fails.
    if (SDL_SetWindowDisplayMode(real, &closest) != 0 || SDL_SetWindowFullscreen(real, SDL_WINDOW_FULLSCREEN) != 0)
      return Refused("change to " + std::to_string(closest.w) + " x " + std::to_string(closest.h));
    // Set only after both calls succeeded, so a refused change leaves the flag as it was.
    data.modeSet = true;
    return true;
  }

  bool FullScreenMode(WindowHandle window, DisplayMode* mode) const {
    auto it = windows_.find(window);
    // Both conditions are needed: modeSet tells a mode of its own from a popup's desktop full
    // screen, and SDL's flag confirms that the real window is full screen now.
    if (it == windows_.end() || !it->second.modeSet ||
        !(SDL_GetWindowFlags(it->second.real) & SDL_WINDOW_FULLSCREEN))
      return false;
    SDL_DisplayMode current{};
    if (SDL_GetWindowDisplayMode(it->second.real, &current) != 0) return false;
    *mode = {current.w, current.h, current.refresh_rate, 0};
    return true;
  }

  SDL_Window* RealWindow(WindowHandle window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.real;
  }

  bool JoystickGuid(SDL_JoystickID id, Guid* guid) const {
    auto it = joysticks_.find(id);
    if (it == joysticks_.end()) return false;
    *guid = it->second.instance;
    return true;
  }

  // Releases everything SDL handed out while SDL is still running; StopDesktop calls it before
  // quitting the subsystems. The table's windows are not touched, they only lose their real
  // counterparts.
  void CloseAll() {
    for (auto& [handle, data] : windows_) SDL_DestroyWindow(data.real);
    windows_.clear();
    handles_.clear();
    for (uint32_t user = 0; user < kXInputUsers; ++user)
      if (pads_[user].controller) ClosePad(user);
    for (auto& [id, j] : joysticks_) {
      // The input layer is told before the handle is closed, so its devices know the controller is
      // gone.
      SetDiControllerAttached(j.instance, false);
      SDL_JoystickClose(j.joystick);
    }
    joysticks_.clear();
  }

  // The left motor's speed goes to SDL's low-frequency motor and the right one's to the
  // high-frequency motor. The last argument is the duration in milliseconds.
  void Rumble(uint32_t user, const XInputMotors& motors) {
    if (user < kXInputUsers && pads_[user].controller)
      SDL_GameControllerRumble(pads_[user].controller, motors.left, motors.right, 0xFFFF);
  }

 private:
  struct RealWindowData {
    SDL_Window* real = nullptr;
    uint32_t style = 0;
    bool modeSet = false;  // full screen in a display mode of its own
  };

  // Logs SDL's latest error and answers false, so a failing caller can return it directly. Call it
  // before any other SDL function that could replace the error text.
  static bool Refused(const std::string& what) {
    DebugOutput(("The desktop could not " + what + ": " + std::string(SDL_GetError()) + "\n").c_str());
    return false;
  }

  // Null for an id this back end did not make, such as that of the GL context's hidden window.
  WindowHandle HandleOf(uint32_t windowId) const {
    auto it = handles_.find(windowId);
    return it == handles_.end() ? nullptr : it->second;
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_WINDOWEVENT:
        // Focus, close, size and position changes are handled apart, since they first need the
        // table window.
        OnWindowEvent(event.window);
        break;
      case SDL_QUIT:
        // The desktop asks the program to end (its session ends, or the last
        // window was closed, which has been said already): every real
        // window is closed as its close button closes it.
        if (!closePosted_)
          for (const auto& [handle, data] : windows_) PostMessage(handle, kWmClose, 0, 0);
        closePosted_ = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        const int32_t scancode = event.key.keysym.scancode;
        // DirectInput reports changes only; the window hears the repeats.
        if (const uint8_t dik = DesktopScancodeToDik(scancode); dik != 0 && !event.key.repeat) QueueDiKey(dik, down);
        if (const uint32_t key = DesktopScancodeToVirtualKey(scancode)) DeliverKey(key, down);
        break;
      }
      case SDL_MOUSEMOTION: {
        Rect rect;
        // SDL's position is relative to the window, so the window's corner is added: (100, 50) in
        // a window at (40, 30) puts the cursor at (140, 80).
        if (GetWindowRect(HandleOf(event.motion.windowID), &rect))
          SetCursorPos(rect.left + event.motion.x, rect.top + event.motion.y);
        // Relative motion is queued even when the window is unknown. A zero on one axis is no
        // change and queues nothing; negative steps travel as two's complement in the unsigned
        // value.
        if (event.motion.xrel) QueueDiMouse(kDiMouseX, static_cast<uint32_t>(event.motion.xrel));
        if (event.motion.yrel) QueueDiMouse(kDiMouseY, static_cast<uint32_t>(event.motion.yrel));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // DirectInput's order: left, right, middle, then the side buttons.
        static constexpr int32_t kOrder[] = {-1, 0, 2, 1, 3, 4};
        const int32_t index = event.button.button < 6 ? kOrder[event.button.button] : -1;
        if (index >= 0)
          QueueDiMouse(kDiMouseButton0 + static_cast<uint32_t>(index), event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0);
        break;
      }
      case SDL_MOUSEWHEEL: {
        int32_t notches = event.wheel.y;
        // SDL marks wheels with reversed scrolling; turning the sign back gives the same direction
        // for the same physical turn.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches) QueueDiMouse(kDiMouseZ, static_cast<uint32_t>(notches * 120));
        break;
      }
      case SDL_JOYDEVICEADDED:
        // For an added device `which` is a device index, for the other joystick events an instance
        // id. SDL announces a game controller here as well as by its own event, so it is skipped
        // to keep it from turning up as both XInput and DirectInput.
        if (!SDL_IsGameController(event.jdevice.which)) OpenJoystick(event.jdevice.which);
        break;
      case SDL_JOYDEVICEREMOVED:
        // Pads raise this event too; they are not in joysticks_, so the lookup passes them over.
        if (auto it = joysticks_.find(event.jdevice.which); it != joysticks_.end()) {
          SetDiControllerAttached(it->second.instance, false);
          SDL_JoystickClose(it->second.joystick);
          joysticks_.erase(it);
        }
        break;
      case SDL_JOYAXISMOTION:
        // Shifts SDL's signed range to 0 to 65535 with the middle at 32768. Axes from the ninth on
        // have no place, as offset 32 is where the hats begin.
        if (event.jaxis.axis < 8)
          JoystickItem(event.jaxis.which, 4u * event.jaxis.axis, static_cast<uint32_t>(event.jaxis.value + 32768));
        break;
      case SDL_JOYHATMOTION:
        // The state has room for four hats at offsets 32, 36, 40 and 44; a fifth would write into
        // the buttons.
        if (event.jhat.hat < 4) JoystickItem(event.jhat.which, kPovOffset + 4u * event.jhat.hat, HatAngle(event.jhat.value));
        break;
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP:
        if (event.jbutton.button < kButtons)
          JoystickItem(event.jbutton.which, kButtonOffset + event.jbutton.button,
                       event.type == SDL_JOYBUTTONDOWN ? 0x80u : 0u);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        OpenPad(event.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        for (uint32_t user = 0; user < kXInputUsers; ++user)
          if (pads_[user].controller && pads_[user].id == event.cdevice.which) ClosePad(user);
        break;
      case SDL_CONTROLLERAXISMOTION:
        // Events of a controller without a user, such as a fifth one, end here.
        if (Pad* pad = PadOf(event.caxis.which)) {
          XInputGamepadState& s = pad->state;
          const int16_t v = event.caxis.value;
          switch (event.caxis.axis) {
            case SDL_CONTROLLER_AXIS_LEFTX: s.thumbLX = v; break;
            case SDL_CONTROLLER_AXIS_LEFTY: s.thumbLY = UpAxis(v); break;
            case SDL_CONTROLLER_AXIS_RIGHTX: s.thumbRX = v; break;
            case SDL_CONTROLLER_AXIS_RIGHTY: s.thumbRY = UpAxis(v); break;
            case SDL_CONTROLLER_AXIS_TRIGGERLEFT: s.leftTrigger = TriggerOf(v); break;
            case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: s.rightTrigger = TriggerOf(v); break;
            default: return;
          }
          // The pointer's distance from the start of pads_ is the XInput user number.
          SetXInputPad(static_cast<uint32_t>(pad - pads_), s);
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        // Buttons beyond the table, which newer controllers may have, are ignored. Guide has the
        // bit 0x0000, so pressing it changes nothing in the state.
        if (Pad* pad = PadOf(event.cbutton.which); pad && event.cbutton.button < std::size(kPadButtons)) {
          const uint16_t bit = kPadButtons[event.cbutton.button];
          pad->state.buttons = event.type == SDL_CONTROLLERBUTTONDOWN ? (pad->state.buttons | bit)
                                                                     : (pad->state.buttons & ~bit);
          SetXInputPad(static_cast<uint32_t>(pad - pads_), pad->state);
        }
        break;
      default:
        break;
    }
  }

  void OnWindowEvent(const SDL_WindowEvent& event) {
    WindowHandle window = HandleOf(event.windowID);
    // Events can still be queued for a window destroyed meanwhile; their id no longer leads to a
    // handle.
    if (window == nullptr) return;
    Rect rect;
    switch (event.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetActiveWindow(window);
        SetFocus(window);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        // The program loses activation, then the keyboard focus.
        if (GetActiveWindow() == window) SetActiveWindow(nullptr);
        if (GetFocus() == window) SetFocus(nullptr);
        break;
      case SDL_WINDOWEVENT_CLOSE:
        PostMessage(window, kWmClose, 0, 0);
        // SDL sends a quit after the last window's close event; the flag keeps that quit from
        // posting a second WM_CLOSE.
        closePosted_ = true;
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The event carries only the new size, so the corner comes from the table. MOVED is the
        // reverse: new corner, size from the table.
        if (GetWindowRect(window, &rect)) MoveWindow(window, rect.left, rect.top, event.data1, event.data2, true);
        break;
      case SDL_WINDOWEVENT_MOVED:
        if (GetWindowRect(window, &rect)) MoveWindow(window, event.data1, event.data2, rect.Width(), rect.Height(), true);
        break;
      default:
        break;
    }
  }

  // The controller test matters because a freed slot must not match. The pointer leads into pads_,
  // which callers use to work out the user number.
  Pad* PadOf(SDL_JoystickID id) {
    for (Pad& pad : pads_)
      if (pad.controller && pad.id == id) return &pad;
    return nullptr;
  }

  // A controller takes the first free XInput user; a fifth is left alone.
  void OpenPad(int32_t deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A controller that already has a user is not opened again, which would take a second slot.
    if (PadOf(id)) return;
    for (uint32_t user = 0; user < kXInputUsers; ++user) {
      if (pads_[user].controller) continue;
      // Opened only once a free slot is found, so a fifth controller is never opened and needs no
      // closing.
      SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
      if (controller == nullptr) return;
      pads_[user] = Pad{controller, id, {}};
      // The neutral state is stored before the user is reported connected, so no state left by an
      // earlier controller shows through.
      SetXInputPad(user, XInputGamepadState{});
      SetXInputConnected(user, true);
      const char* name = SDL_GameControllerName(controller);
      DebugOutput(("Game controller \"" + std::string(name ? name : "") + "\" is XInput user " +
                   std::to_string(user) + "\n").c_str());
      return;
    }
  }

  // A joystick that is no game controller: a DirectInput controller whose
  // instance GUID names the device (vendor, product, version, bus, and which
  // of several alike), so a pad mapping finds it again after replugging.
  void OpenJoystick(int32_t deviceIndex) {
    SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
    if (joystick == nullptr) return;
    const SDL_JoystickGUID sdl = SDL_JoystickGetGUID(joystick);
    Joystick entry;
    entry.joystick = joystick;
    // The marker makes the GUID recognisable to IsDesktopControllerGuid. The remaining fields come
    // from the device, not from the port or the order of plugging.
    entry.instance.data1 = kGuidMarker;
    entry.instance.data2 = SDL_JoystickGetVendor(joystick);
    entry.instance.data3 = SDL_JoystickGetProduct(joystick);
    const uint16_t version = SDL_JoystickGetProductVersion(joystick);
    entry.instance.data4[0] = static_cast<uint8_t>(version);
    entry.instance.data4[1] = static_cast<uint8_t>(version >> 8);
    entry.instance.data4[2] = sdl.data[2];  // the name's checksum
    entry.instance.data4[3] = sdl.data[3];
    entry.instance.data4[4] = sdl.data[0];  // the bus
    for (const auto& [id, other] : joysticks_)
      if (std::memcmp(&other.instance, &entry.instance, sizeof(Guid)) == 0) ++entry.instance.data4[6];
    // A zeroed state would mean every axis at its lowest end and every hat pointing up, so the
    // resting position is written before the first event arrives. It also covers axes and hats the
    // device lacks.
    for (uint32_t axis = 0; axis < 8; ++axis) Put(entry.state, 4 * axis, 32768);
    for (uint32_t hat = 0; hat < 4; ++hat) Put(entry.state, kPovOffset + 4 * hat, 0xFFFFFFFFu);
    DiControllerInfo info;
    info.instance = entry.instance;
    // Vendor in the low word, product in the high word: vendor 0x1234 and product 0x5678 give
    // 0x56781234.
    info.product.data1 = static_cast<uint32_t>(entry.instance.data2) | static_cast<uint32_t>(entry.instance.data3) << 16;
    // Copied by length, since the text begins with two zero bytes and a string copy would stop at
    // once.
    std::memcpy(info.product.data4, "\0\0PIDVID", 8);
    info.type = kDiTypeJoystick;
    info.joystickId = SDL_JoystickInstanceID(joystick);
    const char* name = SDL_JoystickName(joystick);
    info.productName = name ? name : "";
    // The state holds the full 0 to 65535 range; scaling to the range a program sets is left to
    // the input layer.
    info.fullRangeAxes = true;
    // The controller has to be registered before it can be attached and given a state, as these
    // calls find it by its GUID.
    AddDiController(info);
    SetDiControllerAttached(info.instance, true);
    SetDiJoystickState(info.instance, entry.state);
    DebugOutput(("Joystick \"" + info.productName + "\" is a DirectInput controller\n").c_str());
    // Keyed by instance id because later events carry that, not the device index. From here on the
    // map's entry owns the open handle.
    joysticks_[SDL_JoystickInstanceID(joystick)] = entry;
  }


  // Updates the stored state, then publishes it twice: as a full snapshot for programs that poll
  // and as a single item for those that read buffered data. Buttons take one byte, axes and hats
  // four, and the offset tells which.
  void JoystickItem(SDL_JoystickID id, uint32_t offset, uint32_t value) {
    auto it = joysticks_.find(id);
    if (it == joysticks_.end()) return;
    Joystick& j = it->second;
    if (offset >= kButtonOffset)
      j.state[offset] = static_cast<uint8_t>(value);
    else
      Put(j.state, offset, value);
    SetDiJoystickState(j.instance, j.state);
    QueueDiControllerItem(j.instance, DiItem{offset, value, 0});
  }

  void ClosePad(uint32_t user) {
    SDL_GameControllerClose(pads_[user].controller);
    // Empties the slot, so the next controller plugged in can take this user number.
    pads_[user] = Pad{};
    SetXInputConnected(user, false);
  }

  std::map<WindowHandle, RealWindowData> windows_;
  bool closePosted_ = false;  // a window's close was said to the program
  std::map<uint32_t, WindowHandle> handles_;
  Pad pads_[kXInputUsers];
  std::map<SDL_JoystickID, Joystick> joysticks_;
};

SdlDesktop* g_desktop = nullptr;

// Plain function for the motor observer; the context is the g_desktop that StartDesktop
// registered, so StopDesktop unregisters it before deleting the object.
void OnMotors(void* context, uint32_t user, const XInputMotors& motors) {
  static_cast<SdlDesktop*>(context)->Rumble(user, motors);
}

// SDL applies these attributes to windows and contexts made afterwards. StartDesktop and
// CreateGlContext both call it, so real windows and the context's hidden window ask for the same
// pixel format, which lets one context serve them all.
void SetGlAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

}  // namespace

bool DesktopBuilt() { return true; }

bool StartDesktop() {
  // Starting twice is harmless and initialises SDL's subsystems once, matching the single quit in
  // StopDesktop.
  if (g_desktop) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program closes on signals itself
  // Controllers keep reporting while none of the windows has the focus. Hints are set before the
  // subsystems start, as some are read only then.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    DebugOutput(("No desktop, running headless: " + std::string(SDL_GetError()) + "\n").c_str());
    return false;
  }
  SetGlAttributes();
  SDL_DisplayMode desktop;
  // When SDL cannot tell the desktop mode, the window layer keeps the size and modes it had.
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    SetDesktopSize(desktop.w, desktop.h);
    std::vector<DisplayMode> modes;
    // Each SDL mode is listed once for each format value, all modes of the first format coming
    // before those of the second.
    for (int32_t format : {5, 4}) {
      const int32_t count = SDL_GetNumDisplayModes(0);
      for (int32_t i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        // SDL reports 0 for an unknown refresh rate; 60 is entered instead.
        const DisplayMode entry{mode.w, mode.h, mode.refresh_rate > 0 ? mode.refresh_rate : 60, format};
        bool listed = false;
        // SDL's list can hold modes that differ only in pixel depth, which become equal entries
        // here; the linear search keeps one of each.
        for (const DisplayMode& m : modes) listed |= m == entry;
        if (!listed) modes.push_back(entry);
      }
    }
    if (!modes.empty()) SetDisplayModes(modes);
  }
  g_desktop = new SdlDesktop;
  // Registered last, once the object exists; from here the window layer calls it for each window
  // it makes.
  SetWindowBackend(g_desktop);
  SetXInputMotorObserver(&OnMotors, g_desktop);
  return true;
}

void StopDesktop() {
  if (!g_desktop) return;
  // The callbacks are withdrawn first, so neither the window layer nor the motor observer can
  // reach the object while it is taken apart.
  SetWindowBackend(nullptr);
  SetXInputMotorObserver(nullptr, nullptr);
  g_desktop->CloseAll();
  delete g_desktop;
  g_desktop = nullptr;
  // Undoes StartDesktop's initialisation only. SDL counts users of a subsystem, so video stays up
  // if CreateGlContext has started it for the shared context.
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool DesktopStarted() { return g_desktop != nullptr; }

void PumpDesktopEvents() {
  if (g_desktop) g_desktop->Pump();
}

uint32_t DesktopWindowId(TPlatformWindow* window) {
  // A null or unknown handle is simply not found in the map, which gives 0.
  SDL_Window* real = g_desktop ? g_desktop->RealWindow(window) : nullptr;
  return real ? SDL_GetWindowID(real) : 0;
}

bool IsDesktopControllerGuid(const Guid& guid) { return guid.data1 == kGuidMarker; }

bool SetDesktopFullScreen(TPlatformWindow* window, const DisplayMode* mode) {
  return g_desktop && g_desktop->SetFullScreen(window, mode);
}

bool DesktopFullScreenMode(TPlatformWindow* window, DisplayMode* mode) {
  return g_desktop && mode && g_desktop->FullScreenMode(window, mode);
}

bool DesktopJoystickGuid(int32_t joystickId, Guid* guid) {
  return g_desktop && guid && g_desktop->JoystickGuid(joystickId, guid);
}

uint8_t DesktopScancodeToDik(int32_t scancode) {
  const uint16_t code = ScanCodeOf(scancode);
  // Folds the prefix into the top bit: Right is 0xE04D and gives 0x4D | 0x80 = 0xCD, while keypad
  // 6 is 0x4D and stays so.
  return static_cast<uint8_t>((code & 0xFF) | ((code >> 8) ? 0x80 : 0));
}

uint32_t DesktopScancodeToVirtualKey(int32_t scancode) {
  const uint16_t code = ScanCodeOf(scancode);
  if (code == 0) return 0;
  // Pause and Print Screen are answered here and do not go through the general scan code mapping.
  if (code == 0xE045) return 0x13;  // Pause
  if (code == 0xE037) return 0x2C;  // Print Screen
  const uint32_t key = MapScanCodeToVirtualKey(code);
  // WM_KEYDOWN carries the key without its side, so left and right variants are joined.
  // DirectInput still tells them apart through the code.
  switch (key) {
    case kVkLShift:
    case kVkLShift + 1:
      return kVkShift;
    case kVkLControl:
    case kVkLControl + 1:
      return kVkControl;
    case kVkLMenu:
    case kVkRMenu:
      return kVkMenu;
    default:
      return key;
  }
}

// --- GL contexts -----------------------------------------------------------------

// One context for the process, made on a hidden window of its own and made
// current on whichever window draws (they share its pixel format): making a
// context costs far more than a frame, and devices come and go.
struct GlContext {
  SDL_Window* own = nullptr;
  SDL_GLContext context = nullptr;
};

GlContext* CreateGlContext(TPlatformWindow* /*window*/) {
  static GlContext* shared = nullptr;  // kept until the process ends
  // Only success is remembered; after a failure the next call tries again from the start.
  if (shared) return shared;
  // Takes its own count on the video subsystem, so the context works without StartDesktop and
  // outlives StopDesktop.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    DebugOutput(("No GL without a display: " + std::string(SDL_GetError()) + "\n").c_str());
    return nullptr;
  }
  SetGlAttributes();
  auto* gl = new GlContext;
  gl->own = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (gl->own) gl->context = SDL_GL_CreateContext(gl->own);
  // Covers both failures, as the context stays null when the window could not be made. The message
  // is built before the clean-up calls, which could change SDL's error text.
  if (gl->context == nullptr) {
    DebugOutput(("No OpenGL 3.3 context: " + std::string(SDL_GetError()) + "\n").c_str());
    if (gl->own) SDL_DestroyWindow(gl->own);
    delete gl;
    // Gives back the count taken above, so repeated failures do not pile up.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  shared = gl;
  return shared;
}

void DestroyGlContext(GlContext* /*context*/) {
  // The shared context stays; its user has deleted its own objects.
  SDL_GL_MakeCurrent(nullptr, nullptr);
}

bool MakeGlContextCurrent(GlContext* context, TPlatformWindow* window, int32_t* width, int32_t* height) {
  if (context == nullptr) return false;
  SDL_Window* real = g_desktop ? g_desktop->RealWindow(window) : nullptr;
  // Drawing for a headless window goes to the hidden one, whose drawable size is then what the
  // caller gets.
  if (real == nullptr) real = context->own;
  if (SDL_GL_MakeCurrent(real, context->context) != 0) return false;
  int w = 0, h = 0;
  // Measured in pixels, which can differ from the window's size on a scaled display. Either output
  // pointer may be null.
  SDL_GL_GetDrawableSize(real, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

void SwapGlWindow(GlContext* /*context*/, TPlatformWindow* window) {
  // Shows the frame of the context current on that window, so MakeGlContextCurrent must have been
  // called for it before drawing. The hidden window is never swapped.
  if (SDL_Window* real = g_desktop ? g_desktop->RealWindow(window) : nullptr) SDL_GL_SwapWindow(real);
}

}  // namespace plat
