#include "render/Resources/REFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

#include "base/Storage/EFileName.h"
#include "base/Storage/EStream.h"

TREFont::~TREFont() {
  ReleaseFace();
  std::free(file_);
}

void TREFont::ReleaseFace() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  face_ = nullptr;
}

int32_t LoadFont(TREFont* font, TREResourceManager*, void* library, const char* path) {
  if (!font || !path) return 1;
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path, true))) return 1;
  const int32_t size = file.GetSize();
  if (size <= 0) return 2;
  auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  if (!buffer) return 2;
  if (file.Read(buffer, size) != size) {
    std::free(buffer);
    return 2;
  }
  file.Close();
  FT_Face face = nullptr;
  if (!library || FT_New_Memory_Face(static_cast<FT_Library>(library), buffer, size, 0, &face) != 0) {
    std::free(buffer);
    return 3;
  }
  // A font loaded twice keeps only the second face.
  if (font->face_) FT_Done_Face(static_cast<FT_Face>(font->face_));
  std::free(font->file_);
  font->file_ = buffer;
  font->fileSize_ = size;
  font->face_ = face;
  font->library_ = library;
  TEString name;
  ExtractFileName(name, path);
  TEString title;
  StripFileExtension(title, name.CStr());
  name.AssignUpper(title.CStr());
  font->SetSecondName(name.CStr());
  return 0;
}
