// The render engine's TrueType font: the whole ".ttf" file in memory and a
// FreeType face made from it. Its second text is the font's name.
#pragma once
#include <cstdint>

#include "render/Resources/REResource.h"

class TREResourceManager;

class TREFont : public TREResource {
  TE_CLASS_INFO(TREFont, TREResource, 0x410205)

 public:
  TREFont() = default;
  // Frees the face, then the file buffer.
  ~TREFont() override;

  // The file size plus 4.
  int32_t GetMemoryUsage() override { return fileSize_ + 4; }

  // Frees the face; the FreeType library it came from must still exist.
  void ReleaseFace();
  void* GetFace() const { return face_; }
  int32_t GetFileSize() const { return fileSize_; }

 private:
  friend int32_t LoadFont(TREFont* font, TREResourceManager* manager, void* library, const char* path);

  void* library_ = nullptr;  // FT_Library, not owned
  void* face_ = nullptr;     // FT_Face
  uint8_t* file_ = nullptr;
  int32_t fileSize_ = 0;
};

// Reads the file into the font and makes its face: 0; 1 when the file cannot
// be opened; 2 when it is empty or cannot be read; 3 when FreeType refuses
// it. The font's name becomes the file title in upper case.
int32_t LoadFont(TREFont* font, TREResourceManager* manager, void* library, const char* path);
