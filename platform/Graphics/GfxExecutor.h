// What carries out the device's work once the device core has checked it: a
// draw, a clear, a copy between surfaces, a present. The core owns every
// state, resource and check; an executor only acts. The recording executor
// acts on the memory of the resources (clears and copies write pixels,
// presents keep the frame) and leaves draws to their records. The GL executor
// (GfxGlExecutor.cpp) shows the frames in a real window. Internal to the
// graphics stand-in.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/Graphics/GfxTypes.h"

namespace plat::gfx {

class Device;
class Object;
struct DrawRecord;
struct FrontBuffer;

struct ClearCommand {
  SurfaceView targets[kRenderTargetCount];
  uint32_t targetCount = 0;  // 0 unless the colour is cleared
  SurfaceView depth;         // format 0 unless depth or stencil is cleared
  uint32_t flags = 0;
  Rect area;
  uint32_t color = 0;  // A8R8G8B8
  float z = 1.0f;
  uint32_t stencil = 0;
};

struct CopyCommand {
  SurfaceView source;
  Rect sourceRect;
  SurfaceView destination;
  Rect destinationRect;
  uint32_t filter = kFilterPoint;
};

class Executor {
 public:
  virtual ~Executor() = default;
  // The device holds the bound state the record names.
  virtual void Draw(const Device& device, const DrawRecord& record) = 0;
  virtual void Clear(const ClearCommand& command) = 0;
  virtual void Copy(const CopyCommand& command) = 0;
  // Back buffer 0 becomes the shown frame, in the window when it has a real
  // one.
  virtual void Present(const SurfaceView& backBuffer, WindowHandle window, FrontBuffer* front) = 0;
  // "recording" or "gl".
  virtual const char* Name() const = 0;
  // Whether a program the device accepted can run here; false (with a log
  // line) for one the executor cannot build.
  virtual bool AcceptShader(const void* /*code*/, uint32_t /*size*/, bool /*vertex*/) { return true; }
  // The memory of a surface or buffer is about to be read or written outside
  // the executor (a lock, a clear, a copy, a present, the extension
  // library): an executor that keeps copies of its own brings the memory up
  // to date and takes the memory as newer afterwards.
  virtual void Touch(Object& /*resource*/) {}
  // The object is being destroyed.
  virtual void Forget(const Object& /*object*/) {}
};

std::unique_ptr<Executor> MakeRecordingExecutor();
// The GL executor, drawing into the window's real window (or off screen);
// null (and a log line) without a GL 3.3 context or in a build without the
// desktop back end.
std::unique_ptr<Executor> MakeGlExecutor(WindowHandle window);

// A colour (A8R8G8B8) as a pixel of the format, in the format's bytes (up to
// 4); false for a format it cannot be written in.
bool PackColor(uint32_t color, uint32_t format, uint8_t out[4]);
// A pixel of a display format as A8R8G8B8 (alpha 255 where the format has
// none); false for other formats.
bool UnpackDisplayPixel(const uint8_t* pixel, uint32_t format, uint32_t* color);

}  // namespace plat::gfx
