// The GL executor: the device's frames shown in its real window through
// OpenGL 3.3 core. The resources' memory stays where clears and copies land
// (the recording executor's pixel work, so both executors give the same
// pixels); a present uploads back buffer 0 into a frame texture, shows it in
// the window (scaled to the drawable, rows flipped to GL's bottom-up order)
// and reads the texture back as the shown frame, so that the front buffer,
// gamma and screenshots see what GL holds. Draws stay records.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Debug.h"
#include "platform/Desktop.h"
#include "platform/Graphics/GfxExecutor.h"
#include "platform/Graphics/GfxObjects.h"
#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"

namespace plat::gfx {
namespace {

class GlExecutor final : public Executor {
 public:
  GlExecutor(GlContext* context, WindowHandle window) : context_(context), window_(window) {}

  ~GlExecutor() override {
    if (MakeGlContextCurrent(context_, window_, nullptr, nullptr)) {
      if (frame_) glDeleteTextures(1, &frame_);
      if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    }
    DestroyGlContext(context_);
  }

  const char* Name() const override { return "gl"; }
  // A program of the stand-in compiler is translated from its kept source;
  // one that does not translate is refused with the translator's messages.
  // Byte code the compiler did not make (read from files) has no source and
  // is taken as it is.
  bool AcceptShader(const void* code, uint32_t size, bool vertex) override {
    ext::ShaderSource source;
    if (!ext::FindShaderSource(code, size, &source)) return true;
    std::string glsl, log;
    if (TranslateShader(source, vertex, &glsl, &log)) return true;
    DebugOutput(("The " + std::string(vertex ? "vertex" : "pixel") + " program \"" + source.entryPoint + "\" (" +
                 source.profile + ") does not translate for GL:\n" + log)
                    .c_str());
    return false;
  }

  void Draw(const Device& device, const DrawRecord& record) override { memory_->Draw(device, record); }
  void Clear(const ClearCommand& command) override { memory_->Clear(command); }
  void Copy(const CopyCommand& command) override { memory_->Copy(command); }

  void Present(const SurfaceView& backBuffer, WindowHandle window, FrontBuffer* front) override {
    // The back buffer's pixels as A8R8G8B8, whatever its display format.
    memory_->Present(backBuffer, window, front);
    int32_t drawableWidth = 0, drawableHeight = 0;
    if (front->width == 0 || front->height == 0 ||
        !MakeGlContextCurrent(context_, window, &drawableWidth, &drawableHeight))
      return;
    window_ = window;
    const GLsizei width = static_cast<GLsizei>(front->width), height = static_cast<GLsizei>(front->height);
    if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
    if (!frame_ || width != frameWidth_ || height != frameHeight_) {
      if (!frame_) glGenTextures(1, &frame_);
      glBindTexture(GL_TEXTURE_2D, frame_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame_, 0);
      frameWidth_ = width;
      frameHeight_ = height;
    }
    // A8R8G8B8 words are the bytes B, G, R, A: GL's BGRA of 8-bit parts.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, frame_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    front->pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    if (drawableWidth > 0 && drawableHeight > 0) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, width, height, 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
                        width == drawableWidth && height == drawableHeight ? GL_NEAREST : GL_LINEAR);
    }
    // The frame as GL holds it, top row first like the texture.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, front->pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SwapGlWindow(context_, window);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR && !errorReported_) {
      errorReported_ = true;
      char line[64];
      std::snprintf(line, sizeof line, "GL error 0x%04X while presenting\n", error);
      DebugOutput(line);
      // Tests under a display set VT_GL_STRICT: any GL error fails the run.
      if (std::getenv("VT_GL_STRICT")) {
        std::fputs(line, stderr);
        std::abort();
      }
    }
  }

 private:
  GlContext* context_;
  WindowHandle window_;
  std::unique_ptr<Executor> memory_ = MakeRecordingExecutor();
  GLuint framebuffer_ = 0;
  GLuint frame_ = 0;
  GLsizei frameWidth_ = 0;
  GLsizei frameHeight_ = 0;
  bool errorReported_ = false;
};

}  // namespace

std::unique_ptr<Executor> MakeGlExecutor(WindowHandle window) {
  GlContext* context = CreateGlContext(window);
  if (context == nullptr) {
    DebugOutput("The GL executor is not available; the device records instead\n");
    return nullptr;
  }
  return std::make_unique<GlExecutor>(context, window);
}

}  // namespace plat::gfx
