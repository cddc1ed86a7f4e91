// The generated content of the sample game folder: the renderer's system
// textures, the boot and loading pictures with their text set in a font
// through FreeType, and the title song. Everything is made here from
// formulas and the font; nothing is taken from elsewhere.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sample {

// A picture in memory: rows top first, pixels B, G, R, A (the engine's
// format 5, the device's A8R8G8B8).
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;

  Picture() = default;
  Picture(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* At(int32_t x, int32_t y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  void Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
};

// The system textures by what they hold.
Picture PerlinNoise(int32_t size);                  // smooth tileable noise in grey
Picture StereoNoise(int32_t size);                  // independent noise per channel
Picture HeatDistortion(int32_t size);               // smooth tileable offsets in red and green (0.5 is none)
Picture Dither(int32_t size);                       // an ordered (Bayer) threshold in every channel
Picture Particle(int32_t size);                     // a sheet of soft round spots, 8 x 8 cells
Picture Lightning(int32_t width, int32_t height);   // strips with bright cores across, fading to their sides
Picture SwordTrail(int32_t width, int32_t height);  // a blade's streak fading along and across
Picture Flat(int32_t size, uint8_t r, uint8_t g, uint8_t b);
// One face of a sky-like reflection cube (faces in the device's order +x,
// -x, +y, -y, +z, -z): a gradient from ground to sky by the direction.
Picture ReflectionFace(int32_t size, int32_t face);

// Text set with FreeType from a font file; false with the reason.
class Typesetter {
 public:
  Typesetter();
  ~Typesetter();
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  bool Open(const std::string& fontPath, std::string* error);
  // The face's family name; empty without a face.
  std::string FamilyName() const;
  // The width in pixels of the line at the size.
  int32_t Measure(const std::string& text, int32_t pixelSize);
  // Draws the line with its left end at x and its baseline at y, blending
  // the colour by the glyphs' coverage.
  void Draw(Picture* picture, const std::string& text, int32_t pixelSize, int32_t x, int32_t baseline,
            uint8_t r, uint8_t g, uint8_t b);
  // The same, centred on x.
  void DrawCentred(Picture* picture, const std::string& text, int32_t pixelSize, int32_t x, int32_t baseline,
                   uint8_t r, uint8_t g, uint8_t b);

 private:
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
};

// The legal screen and the sample map's loading screen.
Picture LegalScreen(Typesetter& type, const std::string& fontName);
Picture LoadingScreen(Typesetter& type, const std::string& mapName);

// A DDS file of the picture (one level, A8R8G8B8).
bool EncodeDds(const Picture& picture, std::vector<uint8_t>* out);

// A short tune as a RIFF WAVE file (16-bit mono, 22050 Hz).
std::vector<uint8_t> TitleSong();
// The sample level's own song, alike in make.
std::vector<uint8_t> LevelSong();

// The sample's sound effects, each a RIFF WAVE file (16-bit mono, 22050 Hz)
// synthesised from tones and noise: thunder, an impact, footsteps on grass,
// stone and wood, a hit and a burning loop (whose ends meet).
struct SoundEffect {
  const char* name;
  std::vector<uint8_t> wave;
};
std::vector<SoundEffect> SoundEffects();

}  // namespace sample
