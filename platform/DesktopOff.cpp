// A build without the desktop back end: headless only.
#include "platform/Desktop.h"
#include "platform/Graphics/GfxExecutor.h"
#include "platform/Graphics/GfxShaderTranslate.h"

namespace plat {

// A constant answer, fixed at build time, so it can be asked before anything else is started.
bool DesktopBuilt() { return false; }
// Refuses at once, and DesktopStarted stays false afterwards, so StopDesktop has nothing to undo.
bool StartDesktop() { return false; }
void StopDesktop() {}
bool DesktopStarted() { return false; }
void PumpDesktopEvents() {}
uint32_t DesktopWindowId(TPlatformWindow*) { return 0; }
bool IsDesktopControllerGuid(const Guid&) { return false; }
// The Guid is left unwritten, so a caller must check the result before reading it.
bool DesktopJoystickGuid(int32_t, Guid*) { return false; }
bool SetDesktopFullScreen(TPlatformWindow*, const DisplayMode*) { return false; }
bool DesktopFullScreenMode(TPlatformWindow*, DisplayMode*) { return false; }
uint8_t DesktopScancodeToDik(int32_t) { return 0; }
uint32_t DesktopScancodeToVirtualKey(int32_t) { return 0; }
GlContext* CreateGlContext(TPlatformWindow*) { return nullptr; }
void DestroyGlContext(GlContext*) {}
// Neither integer output is written on this failure.
bool MakeGlContextCurrent(GlContext*, TPlatformWindow*, int32_t*, int32_t*) { return false; }
void SwapGlWindow(GlContext*, TPlatformWindow*) {}

namespace gfx {
std::unique_ptr<Executor> MakeGlExecutor(WindowHandle) { return nullptr; }
// Needs a valid log, whose text is replaced rather than appended to. The TranslatedShader is left
// as it was.
bool TranslateShader(const ext::ShaderSource&, bool, TranslatedShader*, std::string* log) {
  *log = "programs are not translated in a build without the desktop back end";
  return false;
}
bool ParseSemantic(const std::string&, uint8_t*, uint8_t*) { return false; }
// Same contract as TranslateShader: log must be valid and the result object stays untouched.
bool TranslateShaderIsolated(const ext::ShaderSource&, bool, TranslatedShader*, std::string* log) {
  *log = "programs are not translated in a build without the desktop back end";
  return false;
}
}  // namespace gfx

}  // namespace plat
