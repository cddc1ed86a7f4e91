/*
 * Computes textures as B, G, R, A pictures and sounds as 16-bit mono WAVE byte arrays, and draws
 * text into pictures with FreeType. Textures come from per-pixel formulas over a hashed lattice
 * noise, whose fixed seeds make each run repeat the same values. Sounds pass from doubles through
 * a clamping conversion to samples, and then into one WAVE writer. A Typesetter needs a successful
 * Open before its text calls have any effect; without a face, measuring gives 0 and drawing leaves
 * the picture as it was. Finished pictures go to EncodeDds as a single surface.
 */
#include "tools/SampleContent.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Graphics/GfxImage.h"

namespace sample {

namespace {

constexpr double kPi = 3.14159265358979323846;

// 16-bit mono PCM samples as a RIFF WAVE file.
std::vector<uint8_t> WaveFile(int32_t rate, const std::vector<int16_t>& samples) {
  std::vector<uint8_t> file;
  // Writes the low bytes of the value, least significant first, as RIFF wants them whatever the
  // host's byte order: 16 in four bytes becomes 10 00 00 00 in hex.
  const auto word = [&file](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  file.insert(file.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out the tag and the size field itself: 4 bytes for WAVE, 8 + 16 for the
  // format chunk and 8 for the data chunk's header make 36, then the samples. The whole file is 44
  // bytes plus the data.
  word(36 + dataBytes, 4);
  file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  word(16, 4);
  word(1, 2);  // PCM
  word(1, 2);  // mono
  word(static_cast<uint32_t>(rate), 4);
  // Bytes a second, which is the rate times the 2 bytes of a mono frame: 22050 gives 44100. The
  // next two fields, the frame size and the bits a sample, must agree with it.
  word(static_cast<uint32_t>(rate) * 2, 4);
  word(2, 2);
  word(16, 2);
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  word(dataBytes, 4);
  for (int16_t sample : samples) word(static_cast<uint16_t>(sample), 2);
  return file;
}

// Clamping comes before the scaling, so a mix that is too loud flattens at the limit instead of
// wrapping to the opposite sign. 1.0 gives 32767 and -1.0 gives -32767; -32768 is not produced.
int16_t ToSample(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

// Noise from a fixed seed, through a one-pole low-pass (0 < smoothing < 1:
// the larger, the darker), shaped by the envelope of the time in seconds.
template <class Envelope>
std::vector<int16_t> Noise(int32_t rate, double seconds, double smoothing, uint32_t seed, Envelope envelope) {
  const int32_t count = static_cast<int32_t>(seconds * rate);
  std::vector<int16_t> samples;
  samples.reserve(static_cast<size_t>(count));
  double filtered = 0.0;
  uint32_t state = seed;
  for (int32_t i = 0; i < count; ++i) {
    // A linear congruential step that relies on unsigned wrap-around. The next line drops the low
    // 8 bits, which are the least random in such a generator, and maps the other 24 to the range
    // from -1 up to just under 1.
    state = state * 1664525u + 1013904223u;
    const double white = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    filtered = filtered * smoothing + white * (1.0 - smoothing);
    // The low-pass also makes the noise quieter, so the division raises it again, more for darker
    // sounds: smoothing 0.2 divides by 0.82, while 0.985 divides by about 0.11. Peaks can pass 1
    // after this and are clamped by ToSample.
    samples.push_back(ToSample(filtered * envelope(static_cast<double>(i) / rate) / (1.0 - smoothing * 0.9)));
  }
  return samples;
}

// Rounds to nearest and clamps to 0..255, so callers may pass sums above 1, as the lightning does
// where glow and core overlap. 0.5 becomes 128.
uint8_t Byte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value * 255.0), 0L, 255L)); }

// A fixed hash of a lattice point and a seed, 0..1.
double Hash(int32_t x, int32_t y, uint32_t seed) {
  // The coordinates are made unsigned before multiplying, so that negative ones and large products
  // wrap in a defined way. The shifts then carry high bits down into the low 24, the only ones the
  // result uses; dividing by 0xFFFFFF lets both 0 and 1 occur.
  uint32_t h =
      static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return static_cast<double>(h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
}

// Value noise with the lattice repeating every `period` cells: tileable.
double LatticeNoise(double x, double y, int32_t period, uint32_t seed) {
  const int32_t x0 = static_cast<int32_t>(std::floor(x)), y0 = static_cast<int32_t>(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  // The smoothstep curve has zero slope at both ends, so neighbouring cells join without visible
  // creases along the lattice lines.
  const double sx = fx * fx * (3.0 - 2.0 * fx), sy = fy * fy * (3.0 - 2.0 * fy);
  const auto at = [&](int32_t i, int32_t j) {
    // The double modulo brings negative indices into range too: with period 4, -1 becomes 3 and 4
    // becomes 0. The last cell therefore blends toward the first lattice point, which makes the
    // noise tile.
    return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
  };
  const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Four octaves of tileable noise over a picture of `size`, 0..1.
double Octaves(int32_t x, int32_t y, int32_t size, uint32_t seed) {
  double sum = 0.0, weight = 0.0, amplitude = 1.0;
  int32_t period = 4;
  for (int32_t octave = 0; octave < 4; ++octave) {
    // Scales the picture to exactly `period` cells, so its right and bottom edges meet the left
    // and top in each octave. For size 256 the first octave has cells 64 pixels wide, and the
    // fourth, with period 32, has cells of 8.
    const double scale = static_cast<double>(period) / size;
    sum += amplitude * LatticeNoise(x * scale, y * scale, period, seed + octave);
    weight += amplitude;
    amplitude *= 0.5;
    period *= 2;
  }
  // The amplitudes 1, 0.5, 0.25 and 0.125 add up to 1.875; dividing by that sum keeps the result
  // within 0..1.
  return sum / weight;
}

}  // namespace

// Takes the colour as r, g, b, a but stores it blue first. Neither this nor At checks bounds, so x
// and y must lie inside the picture.
void Picture::Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t* p = At(x, y);
  p[0] = b;
  p[1] = g;
  p[2] = r;
  p[3] = a;
}

Picture PerlinNoise(int32_t size) {
  Picture picture(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const uint8_t v = Byte(Octaves(x, y, size, 1));
      picture.Set(x, y, v, v, v, 255);
    }
  return picture;
}

// Hashes each pixel directly with no interpolation, so neighbours are unrelated; a separate seed
// for each channel keeps the four channels apart.
Picture StereoNoise(int32_t size) {
  Picture picture(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x)
      picture.Set(x, y, Byte(Hash(x, y, 11)), Byte(Hash(x, y, 12)), Byte(Hash(x, y, 13)),
                  Byte(Hash(x, y, 14)));
  return picture;
}

// Octaves uses four consecutive seeds from the one given, so 21 and 31 leave red and green with no
// seed in common, and the two offsets vary independently.
Picture HeatDistortion(int32_t size) {
  Picture picture(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x)
      picture.Set(x, y, Byte(Octaves(x, y, size, 21)), Byte(Octaves(x, y, size, 31)), 128, 255);
  return picture;
}

Picture Dither(int32_t size) {
  // The 4 x 4 Bayer matrix, repeated.
  static const int32_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  Picture picture(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      // Puts each rank 0..15 at the middle of its sixteenth of the byte range: 0 gives 8, 1 gives
      // 24 and 15 gives 248. No threshold is therefore fully 0 or 255.
      const uint8_t v = static_cast<uint8_t>((kBayer[y % 4][x % 4] * 2 + 1) * 8);
      picture.Set(x, y, v, v, v, v);
    }
  return picture;
}

Picture Particle(int32_t size) {
  Picture picture(size, size);
  // The size must be at least 8, since a cell of 0 pixels would make the remainders below divide
  // by zero. A multiple of 8 gives whole cells only.
  const int32_t cell = size / 8;
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const double dx = ((x % cell) + 0.5) / cell * 2.0 - 1.0, dy = ((y % cell) + 0.5) / cell * 2.0 - 1.0;
      const double d = std::sqrt(dx * dx + dy * dy);
      // Past the cell's inscribed circle the distance exceeds 1, and the clamp keeps the corners
      // at zero; without it, squaring would make them visible again. The colour stays white and
      // only alpha carries the shape.
      const double a = std::clamp(1.0 - d, 0.0, 1.0);
      picture.Set(x, y, 255, 255, 255, Byte(a * a));
    }
  return picture;
}

Picture Lightning(int32_t width, int32_t height) {
  // The beam's texture index picks a strip across the sheet: indices 0 to 3
  // the eighths of its first half, 4 and 5 the quarters of its second. Each
  // strip holds its own core; along the sheet the last third (the top rows)
  // is the beam's tip, fading out toward the top.
  Picture picture(width, height);
  for (int32_t y = 0; y < height; ++y) {
    const double along = (y + 0.5) / height;
    const double tip = std::min(1.0, along * 3.0);
    for (int32_t x = 0; x < width; ++x) {
      const double u = (x + 0.5) / width;
      const double strip = u < 0.5 ? 0.125 : 0.25;
      // Finds the left edge of the strip holding u. For u = 0.3 the strip is 0.125 wide and starts
      // at 0.25, so `across` is |0.05 / 0.125 * 2 - 1| = 0.2, close to the core at 0. For u = 0.8
      // the strip starts at 0.75.
      const double first = u < 0.5 ? std::floor(u / strip) * strip : 0.5 + std::floor((u - 0.5) / strip) * strip;
      const double across = std::fabs((u - first) / strip * 2.0 - 1.0);
      // The core falls off ten times as fast in the exponent as the glow: at 0.2 across, the core
      // is down to about 0.20 while the glow is still about 0.85. At a strip's edge the glow is
      // about 0.02, so neighbouring strips barely touch.
      const double core = std::exp(-across * across * 40.0) * tip, glow = std::exp(-across * across * 4.0) * tip;
      picture.Set(x, y, Byte(0.6 * glow + core), Byte(0.7 * glow + core), Byte(glow + core), Byte(glow));
    }
  }
  return picture;
}

Picture SwordTrail(int32_t width, int32_t height) {
  Picture picture(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // The streak is strongest at the left edge and fades out to the right; across, it falls as a
      // parabola from the middle row to nothing at the top and bottom.
      const double along = 1.0 - (x + 0.5) / width;
      const double across = std::fabs((y + 0.5) / height * 2.0 - 1.0);
      const double a = along * (1.0 - across * across);
      picture.Set(x, y, 255, 255, 255, Byte(a));
    }
  return picture;
}

Picture Flat(int32_t size, uint8_t r, uint8_t g, uint8_t b) {
  Picture picture(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) picture.Set(x, y, r, g, b, 255);
  return picture;
}

Picture ReflectionFace(int32_t size, int32_t face) {
  Picture picture(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const double s = (x + 0.5) / size * 2.0 - 1.0, t = (y + 0.5) / size * 2.0 - 1.0;
      // The direction's height on each face (the cube's face layout).
      double up = 0.0;
      switch (face) {
        case 2:
          up = 1.0;
          break;
        case 3:
          up = -1.0;
          break;
        default:
          // Rows run top first, so a negative t is the upper half of a side face.
          up = -t;
          break;
      }
      // Dividing by the direction's length turns `up` into its true height from -1 to 1, so the
      // shade agrees where side faces meet the top and bottom ones. The middle of face 2 gives sky
      // 1, while the middle of a side face's top edge gives about 0.85.
      const double sky = std::clamp(up / std::sqrt(1.0 + s * s + t * t) * 0.5 + 0.5, 0.0, 1.0);
      picture.Set(x, y, Byte(0.25 + 0.35 * sky), Byte(0.22 + 0.45 * sky), Byte(0.18 + 0.7 * sky), 255);
    }
  return picture;
}

// ---- Text ---------------------------------------------------------------------------

Typesetter::Typesetter() {
  // A constructor has no result to return, so a failed start just leaves library_ null, and Open
  // reports it.
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) library_ = library;
}

Typesetter::~Typesetter() {
  // The face must go first: FT_Done_FreeType also destroys the faces of its library, and the
  // pointer would be dangling afterwards.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool Typesetter::Open(const std::string& fontPath, std::string* error) {
  if (!library_) {
    *error = "FreeType does not start";
    return false;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(library_), fontPath.c_str(), 0, &face) != 0) {
    *error = "FreeType cannot read the font " + fontPath;
    return false;
  }
  // The face is kept only once FreeType has read it, so a failed Open leaves face_ as it was.
  // `error` is written without a check and must not be null.
  face_ = face;
  return true;
}

std::string Typesetter::FamilyName() const {
  const auto* face = static_cast<const FT_FaceRec*>(face_);
  return face && face->family_name ? face->family_name : "";
}

int32_t Typesetter::Measure(const std::string& text, int32_t pixelSize) {
  auto* face = static_cast<FT_Face>(face_);
  // A width of 0 tells FreeType to use the height for both. The size is state of the shared face,
  // so Measure and Draw each set it again before loading glyphs.
  if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return 0;
  int32_t width = 0;
  for (unsigned char c : text)
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
      width += static_cast<int32_t>(face->glyph->advance.x >> 6);
  return width;
}

void Typesetter::Draw(Picture* picture, const std::string& text, int32_t pixelSize, int32_t x,
                      int32_t baseline, uint8_t r, uint8_t g, uint8_t b) {
  auto* face = static_cast<FT_Face>(face_);
  if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return;
  int32_t pen = x;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& bitmap = glyph->bitmap;
    for (uint32_t row = 0; row < bitmap.rows; ++row)
      for (uint32_t column = 0; column < bitmap.width; ++column) {
        const int32_t px = pen + glyph->bitmap_left + static_cast<int32_t>(column);
        // bitmap_top counts upward from the baseline to the glyph's first row while picture rows
        // count downward, hence the subtraction. Pixels that fall outside the picture are skipped
        // one by one, so text may overhang the edges.
        const int32_t py = baseline - glyph->bitmap_top + static_cast<int32_t>(row);
        if (px < 0 || py < 0 || px >= picture->width || py >= picture->height) continue;
        const uint32_t coverage = bitmap.buffer[row * bitmap.pitch + column];
        uint8_t* p = picture->At(px, py);
        // Integer blend by coverage 0..255: colour 120 over 20 at coverage 128 gives (120 * 128 +
        // 20 * 127) / 255 = 70. The picture's alpha is left alone.
        p[0] = static_cast<uint8_t>((b * coverage + p[0] * (255 - coverage)) / 255);
        p[1] = static_cast<uint8_t>((g * coverage + p[1] * (255 - coverage)) / 255);
        p[2] = static_cast<uint8_t>((r * coverage + p[2] * (255 - coverage)) / 255);
      }
    pen += static_cast<int32_t>(glyph->advance.x >> 6);
  }
}

void Typesetter::DrawCentred(Picture* picture, const std::string& text, int32_t pixelSize, int32_t x,
                             int32_t baseline, uint8_t r, uint8_t g, uint8_t b) {
  Draw(picture, text, pixelSize, x - Measure(text, pixelSize) / 2, baseline, r, g, b);
}

namespace {

// A dark vertical gradient with a thin frame inset from the edges.
Picture Backdrop(int32_t width, int32_t height, double red, double green, double blue) {
  Picture picture(width, height);
  for (int32_t y = 0; y < height; ++y) {
    const double shade = 0.35 + 0.65 * (1.0 - static_cast<double>(y) / height);
    for (int32_t x = 0; x < width; ++x) {
      // Columns 12 and width - 13 leave 12 pixels outside the frame on either side, and rows do
      // the same. The range tests stop the four lines at the corners instead of running on to the
      // picture's edges.
      const bool frame = (x == 12 || x == width - 13 || y == 12 || y == height - 13) && x >= 12 && y >= 12 &&
                         x <= width - 13 && y <= height - 13;
      if (frame)
        picture.Set(x, y, 200, 170, 90);
      else
        picture.Set(x, y, Byte(red * shade), Byte(green * shade), Byte(blue * shade));
    }
  }
  return picture;
}

}  // namespace

Picture LegalScreen(Typesetter& type, const std::string& fontName) {
  Picture picture = Backdrop(720, 400, 0.18, 0.10, 0.22);
  type.DrawCentred(&picture, "VORTHANE II", 64, 360, 130, 235, 205, 120);
  type.DrawCentred(&picture, "A native engine and game for Linux", 24, 360, 185, 230, 230, 230);
  type.DrawCentred(&picture, "This sample's pictures, programs and sounds", 20, 360, 250, 200, 200, 210);
  type.DrawCentred(&picture, "are made by the project's own tools.", 20, 360, 278, 200, 200, 210);
  type.DrawCentred(&picture, "Text set in " + fontName + ".", 18, 360, 340, 170, 170, 185);
  return picture;
}

Picture LoadingScreen(Typesetter& type, const std::string& mapName) {
  Picture picture = Backdrop(720, 400, 0.08, 0.16, 0.20);
  type.DrawCentred(&picture, "LOADING", 56, 360, 150, 235, 205, 120);
  type.DrawCentred(&picture, mapName, 30, 360, 215, 230, 230, 230);
  type.DrawCentred(&picture, "The sample map of this game folder", 20, 360, 300, 190, 200, 210);
  return picture;
}

bool EncodeDds(const Picture& picture, std::vector<uint8_t>* out) {
  // The view borrows the picture's pixels without copying them, with rows packed at 4 bytes a
  // pixel. The cast is there because the view holds a non-const pointer.
  const plat::gfx::SurfaceView view{picture.width, picture.height, plat::gfx::kFormatA8R8G8B8,
                                    picture.width * 4, const_cast<uint8_t*>(picture.pixels.data())};
  return plat::gfx::EncodeDds(plat::gfx::kFormatA8R8G8B8, {view}, out);
}

namespace {

struct Note {
  double frequency;  // Hz
  int32_t eighths;
};

// The notes as plucked tones with a soft second harmonic.
std::vector<uint8_t> Tune(const Note* notes, size_t noteCount) {
  constexpr int32_t kRate = 22050;
  std::vector<int16_t> samples;
  for (size_t n = 0; n < noteCount; ++n) {
    const Note& note = notes[n];
    // An eighth lasts a quarter of a second; the integer division makes it 5512 samples, so a note
    // of 2 has 11024.
    const int32_t count = kRate / 4 * note.eighths;
    for (int32_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kRate;
      // Rises over 25 ms and then decays, starting afresh for each note. The rise from zero avoids
      // a click where a note begins, as the one before is cut off while still sounding: a note of
      // 2 ends at about 0.22.
      const double envelope = std::min(1.0, t * 40.0) * std::exp(-3.0 * t);
      const double v =
          envelope * (std::sin(2 * kPi * note.frequency * t) + 0.3 * std::sin(4 * kPi * note.frequency * t));
      samples.push_back(static_cast<int16_t>(std::lround(std::clamp(v * 0.35, -1.0, 1.0) * 32767.0)));
    }
  }
  return WaveFile(kRate, samples);
}

}  // namespace

std::vector<uint8_t> TitleSong() {
  // A slow rising figure.
  static const Note kNotes[] = {{220.0, 2}, {261.6, 2}, {329.6, 2}, {293.7, 2},
                                {220.0, 4}, {196.0, 2}, {246.9, 2}, {293.7, 4}};
  return Tune(kNotes, std::size(kNotes));
}

std::vector<uint8_t> LevelSong() {
  // A marching figure in D minor, falling back to its first note.
  static const Note kNotes[] = {{146.8, 2}, {146.8, 1}, {174.6, 1}, {220.0, 2}, {196.0, 2},
                                {174.6, 2}, {164.8, 2}, {146.8, 4}};
  return Tune(kNotes, std::size(kNotes));
}

std::vector<SoundEffect> SoundEffects() {
  constexpr int32_t kRate = 22050;
  const auto decay = [](double attack, double rate) {
    // Captures by value, because the returned envelope is used after this call's parameters are
    // gone. `attack` must be above 0, or the first sample would be 0 / 0.
    return [attack, rate](double t) { return std::min(1.0, t / attack) * std::exp(-rate * t); };
  };
  std::vector<SoundEffect> effects;
  // A long dark rumble with a second swell.
  effects.push_back({"Thunder", WaveFile(kRate, Noise(kRate, 2.5, 0.985, 11, [](double t) {
                                          // The swell multiplies the decaying roar by up to 1.6 at
                                          // half a second and is over after one second, where min
                                          // holds the sine at zero.
                                          return 0.9 * std::min(1.0, t / 0.02) * std::exp(-1.6 * t) *
                                                 (1.0 + 0.6 * std::sin(kPi * std::min(t, 1.0)));
                                        }))});
  effects.push_back({"Impact", WaveFile(kRate, Noise(kRate, 0.35, 0.8, 23, decay(0.002, 14.0)))});
  effects.push_back({"FootstepGrass", WaveFile(kRate, Noise(kRate, 0.18, 0.55, 31, decay(0.01, 25.0)))});
  effects.push_back({"FootstepStone", WaveFile(kRate, Noise(kRate, 0.12, 0.2, 37, decay(0.001, 45.0)))});
  effects.push_back({"FootstepWood", WaveFile(kRate, Noise(kRate, 0.16, 0.9, 41, decay(0.002, 30.0)))});
  // A hit: a falling tone over a short burst.
  std::vector<int16_t> hit = Noise(kRate, 0.3, 0.6, 43, decay(0.001, 30.0));
  for (size_t i = 0; i < hit.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The phase is (180 - 150 t) t, so the pitch heard is its derivative, 180 - 300 t: it falls
    // from 180 Hz to 90 Hz over the 0.3 seconds.
    const double tone = 0.5 * std::exp(-12.0 * t) * std::sin(2 * kPi * (180.0 - 150.0 * t) * t);
    hit[i] = ToSample(hit[i] / 32767.0 + tone);
  }
  effects.push_back({"Hit", WaveFile(kRate, hit)});
  // A burning loop: crackle over a steady roar, faded at both ends into the
  // other so that the loop point is not heard.
  std::vector<int16_t> fire = Noise(kRate, 2.0, 0.93, 47, [](double) { return 0.35; });
  const std::vector<int16_t> crackle = Noise(kRate, 2.0, 0.1, 53, [](double t) {
    // The eighth power leaves only short bursts where both sines peak together. Negative products
    // are cut to zero first, since an even power would turn them into extra bursts.
    return std::pow(std::max(0.0, std::sin(2 * kPi * 7.3 * t) * std::sin(2 * kPi * 2.1 * t)), 8.0);
  });
  for (size_t i = 0; i < fire.size(); ++i) fire[i] = ToSample((fire[i] + crackle[i] * 0.6) / 32767.0);
  const size_t overlap = kRate / 10;
  for (size_t i = 0; i < overlap; ++i) {
    const double w = static_cast<double>(i) / overlap;
    const size_t tail = fire.size() - overlap + i;
    // Fades the last tenth of a second (2205 samples) into the start. At i = 0 the weight is all
    // on the tail, so the first sample is the one that followed the last sample kept, and the loop
    // runs on without a jump. The tail is then cut off, leaving 1.9 of the 2 seconds.
    fire[i] = ToSample((fire[i] * w + fire[tail] * (1.0 - w)) / 32767.0);
  }
  fire.resize(fire.size() - overlap);
  effects.push_back({"BurningLoop", WaveFile(kRate, fire)});
  // A farther thunder, the thunder list's second entry: a longer, duller
  // roll without the swell (last, so the other samples keep their ids).
  effects.push_back({"ThunderFar", WaveFile(kRate, Noise(kRate, 3.2, 0.993, 13, [](double t) {
                                             return 0.7 * std::min(1.0, t / 0.08) * std::exp(-1.1 * t);
                                           }))});
  // A step in shallow water: a wet slap (after the farther thunder, so the
  // others keep their ids).
  effects.push_back({"FootstepWater", WaveFile(kRate, Noise(kRate, 0.22, 0.7, 43, decay(0.004, 18.0)))});
  return effects;
}

}  // namespace sample
