// The render engine's TrueType font: the whole ".ttf" file in memory, a
// FreeType face made from it, a glyph cache in a 512 x 512 texture atlas
// filled on demand (glyphs keyed by pixel size and glyph index, each with its
// advance and top bearing), and 60 icon images that text embeds with tags:
// "<I=n>" (also "L", "i", "l"; n 0-29) an icon, "<T=n>" n pixels of width.
// Its second text is the font's name.
//
// Main thread only (interface drawing).
#pragma once
#include <cstdint>

#include "render/Resources/REResource.h"
#include "base/Object/EObjectList.h"
#include "render/Resources/REResourceLink.h"

class TREResourceManager;
class TRETextureAtlas;

class TREFont : public TREResource {
  TE_CLASS_INFO(TREFont, TREResource, 0x410205)

 public:
  static constexpr int32_t kIconSlots = 60;  // 0-29 the first set, 30-59 the second
  static constexpr int32_t kAtlasSize = 512;
  static constexpr int32_t kAtlasCell = 16;

  TREFont();
  // Detaches and clears the atlas, releases the face, then frees the file.
  ~TREFont() override;

  // The file size plus 4.
  int32_t GetMemoryUsage() override { return fileSize_ + 4; }

  // Frees the face; the FreeType library it came from must still exist.
  void ReleaseFace();
  // For the resource manager as it goes: frees the face (the manager's
  // FreeType library goes with it) and forgets the manager. The font then
  // measures its width tags only.
  void DetachFromManager();
  void* GetFace() const { return face_; }
  int32_t GetFileSize() const { return fileSize_; }
  int32_t GetPixelSize() const { return pixelSize_; }
  int32_t GetLetterSpacing() const { return letterSpacing_; }
  void SetLetterSpacing(int32_t pixels) { letterSpacing_ = pixels; }
  TRETextureAtlas* GetAtlas() const;
  // The icon image of a slot, or null.
  TEObject* GetIcon(int32_t slot) const;
  void SetIcon(int32_t slot, TEObject* image);

 private:
  friend int32_t LoadFont(TREFont* font, TREResourceManager* manager, void* library, const char* path);
  friend int32_t MeasureText(TREFont* font, const uint16_t* text, int32_t pixelSize);
  friend uint32_t GetGlyph(void** face, uint16_t character, TREFont* font);

  int32_t pixelSize_ = -1;
  int32_t letterSpacing_ = 0;
  TEObjectList icons_;
  void* library_ = nullptr;  // FT_Library, not owned
  void* face_ = nullptr;     // FT_Face
  uint8_t* file_ = nullptr;  // the thread heap's
  int32_t fileSize_ = 0;
  TERef atlas_;
  // Not counted: a manager going before its fonts clears it
  // (DetachFromManager).
  TREResourceManager* manager_ = nullptr;
};

// The link naming a font from data: fonts only, offering the manager's font
// list; its text is upper-cased when read, as font names are.
class TREFontLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TREFontLink, TREResourceLink, 0x410207)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  uint32_t GetTargetClassId() override { return TREFont::kClassId; }

 protected:
  uint32_t GetListClassId() const override { return 0x410206; }
};

// Reads the file into the font and makes its face: 0; 1 when the file cannot
// be opened; 2 when it is empty or cannot be read; 3 when FreeType refuses
// it. The font's name becomes the file title in upper case; the icons are
// the manager's "[X360_WHITE18]IMG\0" to "\29" and "[PCMOUSE_ICONS]IMG\0" to
// "\29" (slots without an image stay empty).
int32_t LoadFont(TREFont* font, TREResourceManager* manager, void* library, const char* path);
// Makes sure the glyph of the character at the font's pixel size is in the
// atlas and that the face's glyph slot carries its advance and top bearing;
// the glyph index, the face handed out (0 and null without a face).
uint32_t GetGlyph(void** face, uint16_t character, TREFont* font);
// A text tag's value ("<T=n>", "<I=n>"): a whole decimal number of at most
// nine digits, or a text key ("AREA@SECTION@KEY") whose text in the current
// language is one. False for anything else.
bool ReadTagValue(const uint16_t* text, int32_t length, int32_t* value);
// The width in pixels of a zero-terminated UTF-16 text on one line at the
// pixel size, tags included; 0 for a null or empty text. A sum beyond the
// 32-bit range answers its nearest end.
int32_t MeasureText(TREFont* font, const uint16_t* text, int32_t pixelSize);
