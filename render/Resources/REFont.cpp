/*
 * Loads TrueType fonts through FreeType and measures interface text that mixes characters with
 * icon and width tags. LoadFont puts the file bytes and the face into a TREFont; MeasureText sets
 * the pixel size on that face and walks the text, sending tags through ReadTagValue and characters
 * through GetGlyph. GetGlyph fills the font's atlas on first use and leaves the metrics in the
 * face's single glyph slot, so they must be read before the next glyph is asked for.
 */
#include "render/Resources/REFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Memory/EHeap.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EDictionary.h"
#include "base/Text/ELocalizedString.h"
#include "render/Device/REDevice.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureAtlas.h"

namespace {

// FT_LOAD_NO_HINTING | FT_LOAD_MONOCHROME | FT_LOAD_NO_AUTOHINT.
constexpr FT_Int32 kGlyphLoadFlags = 0x9002;

// The glyph slot's bitmap as 8-bit coverage rows in `rows`.
TREAtlasBitmap CoverageOf(const FT_Bitmap& bitmap, std::vector<uint8_t>* rows) {
  TREAtlasBitmap out;
  out.width = static_cast<int32_t>(bitmap.width);
  out.rows = static_cast<int32_t>(bitmap.rows);
  out.pitch = out.width;
  rows->assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
  for (int32_t y = 0; y < out.rows; ++y) {
    const uint8_t* from = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* to = rows->data() + static_cast<size_t>(y) * out.width;
    // A one-bit row packs eight pixels a byte, leftmost in the highest bit: x = 10 reads byte 1
    // shifted right by 5. Set bits become 255, so both pixel modes share one scale.
    for (int32_t x = 0; x < out.width; ++x)
      to[x] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((from[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : from[x];
  }
  // The result points into rows, so the caller's vector must outlive it.
  out.pixels = rows->data();
  return out;
}

// A tag's number: an optional sign and at most nine digits, nothing else.
bool ParseTagNumber(const uint16_t* text, int32_t length, int32_t* value) {
  int32_t at = 0;
  bool negative = false;
  if (length > 0 && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    at = 1;
  }
  // Nine digits reach at most 999999999, which fits 32 bits with either sign, so the loop needs no
  // overflow test. A lone sign fails here.
  if (at >= length || length - at > 9) return false;
  int32_t number = 0;
  for (; at < length; ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    number = number * 10 + (text[at] - '0');
  }
  *value = negative ? -number : number;
  return true;
}

// The width an icon adds at the pixel size.
int32_t IconWidth(const TREImage* icon, TREResourceManager* manager, int32_t size) {
  if (!icon || icon->height <= 0 || size <= 0) return 0;
  double g = 1.0;
  if (icon->scalesWithDisplay && manager && manager->GetDevice()) {
    const TREViewport& viewport = manager->GetDevice()->viewport;
    const double h = viewport.bottom - viewport.top;
    if (h > 0) {
      // Heights under 576 count as 576 here, which keeps k at 0.25 or less and y from going
      // negative. Size 22 on a 720 high viewport gives g = 33 * 720 / (720 * 22) = 1.5; g never
      // falls below 1.
      const double k = 720.0 / std::max(h, 576.0) - 1.0;
      const double y = k > 0 ? std::sqrt(2.0 * k) - 2.0 * k : 0.0;
      g = std::max(33.0 * (1.0 + y) * 720.0 / (h * size), 1.0);
    }
  }
  // The icon is fitted to the text height in proportion, then widened by a tenth and one pixel: 64
  // x 64 at size 22 with g = 1.5 gives 33 + 3 + 1 = 37.
  const int32_t w = static_cast<int32_t>(g * icon->width * size / icon->height);
  return w + w / 10 + 1;
}

}  // namespace

TREFont::TREFont() {
  icons_.SetCount(kIconSlots);
  atlas_.Adopt(new TRETextureAtlas);
  TRETextureAtlas* atlas = GetAtlas();
  atlas->width = atlas->height = kAtlasSize;
  atlas->InitAtlasCells();
  atlas->dynamicTexture = 1;
  atlas->owner = this;
}

TREFont::~TREFont() {
  if (TRETextureAtlas* atlas = GetAtlas()) {
    if (atlas->GetDevice()) atlas->DetachDevice();
    // If something else still holds the atlas, it must not keep a pointer to a destroyed font.
    atlas->owner = nullptr;
  }
  // The face reads the file's bytes: it goes first.
  ReleaseFace();
  ThreadHeapFree(file_);
}

// Clearing the pointer lets the destructor, DetachFromManager and LoadFont each call this without
// releasing a face twice.
void TREFont::ReleaseFace() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  face_ = nullptr;
}

void TREFont::DetachFromManager() {
  ReleaseFace();
  library_ = nullptr;
  manager_ = nullptr;
}

TRETextureAtlas* TREFont::GetAtlas() const { return static_cast<TRETextureAtlas*>(atlas_.Get()); }

TEObject* TREFont::GetIcon(int32_t slot) const { return icons_.GetItem(slot); }

// Null empties a slot; a slot out of range or an object that is not a TREImage changes nothing.
void TREFont::SetIcon(int32_t slot, TEObject* image) {
  if (slot >= 0 && slot < kIconSlots && (!image || image->IsKindOf(TREImage::kClassId))) icons_.SetItem(slot, image);
}

void TREFontLink::SerializeFields(TEStorageStream* stream) {
  TREResourceLink::SerializeFields(stream);
  // The base class has to read the reference first. The target is then set in upper case because
  // LoadFont stores font names that way.
  if (!stream->HasMode(kStorageModeRead)) return;
  TEString upper;
  upper.AssignUpper(GetReference().CStr());
  SetTargetByName(upper.CStr());
}

// Every step that can fail comes before the font is touched, so an error leaves its earlier face
// and bytes in place.
int32_t LoadFont(TREFont* font, TREResourceManager* manager, void* library, const char* path) {
  if (!font || !path) return 1;
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, path, true))) return 1;
  const int32_t size = file.GetSize();
  if (size <= 0) return 2;
  auto* buffer = static_cast<uint8_t*>(ThreadHeapAlloc(static_cast<size_t>(size)));
  if (!buffer) return 2;
  if (file.Read(buffer, size) != size) {
    ThreadHeapFree(buffer);
    return 2;
  }
  file.Close();
  FT_Face face = nullptr;
  // FreeType does not copy a memory font, so the buffer must live as long as the face.
  if (!library || FT_New_Memory_Face(static_cast<FT_Library>(library), buffer, size, 0, &face) != 0) {
    ThreadHeapFree(buffer);
    return 3;
  }
  // A font loaded twice keeps only the second face; the first face goes
  // before the bytes it reads.
  font->ReleaseFace();
  ThreadHeapFree(font->file_);
  font->file_ = buffer;
  font->fileSize_ = size;
  font->face_ = face;
  font->library_ = library;
  // The new face has no size set. If the old value stayed, a MeasureText at that same size would
  // skip setting it.
  font->pixelSize_ = -1;
  font->manager_ = manager;
  TEString name;
  ExtractFileName(name, path);
  TEString title;
  StripFileExtension(title, name.CStr());
  name.AssignUpper(title.CStr());
  font->SetSecondName(name.CStr());
  // Slot i and slot i + 30 hold the two versions of one icon, the offset MeasureText adds for the
  // alternate set. Without a manager the slots are emptied.
  for (int32_t i = 0; i < 30; ++i) {
    const std::string number = std::to_string(i);
    TEResource* first = manager ? manager->FindResource(("[X360_WHITE18]IMG\\" + number).c_str()) : nullptr;
    TEResource* second = manager ? manager->FindResource(("[PCMOUSE_ICONS]IMG\\" + number).c_str()) : nullptr;
    font->SetIcon(i, first);
    font->SetIcon(i + 30, second);
  }
  return 0;
}

uint32_t GetGlyph(void** faceOut, uint16_t character, TREFont* font) {
  if (faceOut) *faceOut = nullptr;
  if (!font || !font->face_) return 0;
  auto face = static_cast<FT_Face>(font->face_);
  if (faceOut) *faceOut = face;
  // A character the font lacks gives index 0, the missing-glyph shape, which is cached and
  // measured like the rest.
  const FT_UInt index = FT_Get_Char_Index(face, character);
  TRETextureAtlas* atlas = font->GetAtlas();
  int32_t metrics[2] = {0, 0};
  // On a hit FreeType loads nothing, so the stored metrics are put into the slot by hand and
  // callers read them the same way on both paths.
  if (atlas->FindAtlasGlyph(std::abs(font->pixelSize_), static_cast<int32_t>(index), nullptr, nullptr, metrics)) {
    face->glyph->metrics.horiAdvance = metrics[0];
    face->glyph->metrics.horiBearingY = metrics[1];
    return index;
  }
  // Zero metrics keep the previous glyph's advance from being counted again. The failed glyph is
  // not cached, so the next request tries once more.
  if (FT_Load_Glyph(face, index, kGlyphLoadFlags) != 0) {
    face->glyph->metrics.horiAdvance = 0;
    face->glyph->metrics.horiBearingY = 0;
    return index;
  }
  FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
  std::vector<uint8_t> rows;
  // Both values are in 1/64 pixel and are stored unrounded, so a later hit restores them exactly.
  metrics[0] = static_cast<int32_t>(face->glyph->metrics.horiAdvance);
  metrics[1] = static_cast<int32_t>(face->glyph->metrics.horiBearingY);
  atlas->InsertAtlasGlyph(static_cast<int32_t>(index), std::abs(font->pixelSize_),
                          CoverageOf(face->glyph->bitmap, &rows), metrics);
  return index;
}

bool ReadTagValue(const uint16_t* text, int32_t length, int32_t* value) {
  if (ParseTagNumber(text, length, value)) return true;
  constexpr int32_t kLongestKey = 255;
  if (length <= 0 || length > kLongestKey) return false;
  char key[kLongestKey + 1];
  bool keyForm = false;
  for (int32_t i = 0; i < length; ++i) {
    // The key is narrowed to char, so a character that is zero or above 0x7E rejects it before the
    // cast.
    if (text[i] == 0 || text[i] > 0x7E) return false;
    keyForm = keyForm || text[i] == '@';
    key[i] = static_cast<char>(text[i]);
  }
  key[length] = 0;
  TELocalizedString translated;
  if (!keyForm || !TEDictionaryManager::GetInstance()->Lookup(key, translated)) return false;
  const char16_t* wide = translated.GetWideText();
  int32_t n = 0;
  while (wide && wide[n]) ++n;
  // The translation must itself be a number; a key that leads to another key is not followed.
  return n > 0 && ParseTagNumber(reinterpret_cast<const uint16_t*>(wide), n, value);
}

int32_t MeasureText(TREFont* font, const uint16_t* text, int32_t pixelSize) {
  if (!font || !text || !text[0]) return 0;
  if (pixelSize != font->pixelSize_) {
    font->pixelSize_ = pixelSize;
    if (font->face_) FT_Set_Pixel_Sizes(static_cast<FT_Face>(font->face_), 0, static_cast<FT_UInt>(std::abs(pixelSize)));
  }
  int32_t length = 0;
  while (text[length]) ++length;
  TREResourceManager* manager = font->manager_;
  // Nine-digit width tags can add up past 32 bits; no text is long enough to
  // take 64 bits there.
  int64_t width = 0;
  for (int32_t i = 0; i < length; ++i) {
    const uint16_t c = text[i];
    if (c == '\r' || c == '\n') continue;
    // Four characters after '<' make the shortest whole tag, as in "<T=5>".
    if (c == '<' && length - i - 1 >= 4 && text[i + 2] == '=') {
      const uint16_t letter = text[i + 1];
      const bool icon = letter == 'I' || letter == 'L' || letter == 'i' || letter == 'l';
      int32_t close = i + 3;
      while (close < length && text[close] != '>') ++close;
      int32_t value = 0;
      // What fails here, such as an unclosed tag, an empty value or icon 30, is measured as
      // ordinary characters from the '<' on. For "<T=12>" at i = 0, close is 5, 12 is added and
      // the loop resumes after the '>'.
      if ((icon || letter == 'T') && close < length && close > i + 3 &&
          ReadTagValue(text + i + 3, close - i - 3, &value) &&
          (!icon || (value >= 0 && value <= 29))) {
        if (icon) {
          const int32_t slot = value + (manager && manager->GetAlternateImageSet() ? 30 : 0);
          const TEObject* image = font->GetIcon(slot);
          width += IconWidth(image && image->IsKindOf(TREImage::kClassId) ? static_cast<const TREImage*>(image) : nullptr,
                             manager, pixelSize);
        } else {
          width += value;
        }
        i = close;
        continue;
      }
    }
    void* face = nullptr;
    GetGlyph(&face, c, font);
    // The advance is cut to whole pixels, 650 in 1/64 units giving 10. The spacing follows every
    // measured character, the last included.
    if (face) width += static_cast<int64_t>(static_cast<FT_Face>(face)->glyph->metrics.horiAdvance >> 6) + font->letterSpacing_;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}
