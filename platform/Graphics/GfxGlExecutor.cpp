// The GL executor: the device's frames drawn and shown in its real window
// through OpenGL 3.3 core.
//
// The resources' memory stays the reference: clears and copies are the
// recording executor's pixel work on it (so both executors give the same
// pixels), locks and the extension library read and write it. GL keeps
// copies: a texture, surface or buffer is uploaded when a draw first needs it
// after its memory changed (the device says so through Touch), and what GL
// drew into a render target or depth surface is read back into its memory
// before anything reads that memory (Touch again: a clear, a copy, a lock, a
// present). GL draws in memory's row order (top row first), so textures are
// uploaded as they lie and positions are flipped instead; the vertex stage
// also moves positions by half a pixel (the device's pixel centres lie on
// whole coordinates), maps depth from 0..1 to GL's -1..1 (adding the depth
// bias) and gives the clip distances of the user clip planes; the pixel stage
// ends with the device's fog (models before 3) and alpha test.
//
// Programs are the stand-in compiler's, translated (GfxShaderTranslate.h);
// where no program is bound, a small fixed-function program stands in
// (positions transformed or already on screen, lighting or the vertices'
// colours, each stage's coordinates through its texture matrix or generated,
// vertex fog, the eight texture stages, user clip planes in world space).
// Multisampled surfaces are drawn into renderbuffers of their sample count
// and resolved when read back. A present uploads nothing: the back buffer's
// memory (brought up to date) is copied into a frame texture, shown in the
// window (scaled to the drawable) and read back as the shown frame, so that
// the front buffer, gamma and screenshots see what GL holds.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Debug.h"
#include "platform/Desktop.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/GfxExecutor.h"
#include "platform/Graphics/GfxObjects.h"
#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"

namespace plat::gfx {
namespace {

// How a device format lies in GL: the texture's format, the transfer format
// and type that read the memory as it lies, and what the shader sees of
// channels the format has not.
struct GlFormat {
  GLenum internal = 0;
  GLenum format = 0;
  GLenum type = 0;
  int32_t bytes = 0;  // per pixel in memory; 0 for block-compressed (S3TC, else decoded to BGRA)
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  GLenum attachment = GL_COLOR_ATTACHMENT0;
};

bool FormatOf(uint32_t format, GlFormat* out) {
  GlFormat f;
  switch (format) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
      // X8 without stored alpha, so that blending reads its alpha as 1, as
      // the device's does.
      f = {format == kFormatX8R8G8B8 ? static_cast<GLenum>(GL_RGB8) : static_cast<GLenum>(GL_RGBA8), GL_BGRA,
           GL_UNSIGNED_INT_8_8_8_8_REV, 4};
      if (format == kFormatX8R8G8B8) f.swizzle[3] = GL_ONE;
      break;
    case kFormatR5G6B5:
      f = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
      break;
    case kFormatA1R5G5B5:
    case kFormatX1R5G5B5:
      // X1 without a stored alpha bit, for the same reason as X8.
      f = {format == kFormatX1R5G5B5 ? static_cast<GLenum>(GL_RGB5) : static_cast<GLenum>(GL_RGB5_A1), GL_BGRA,
           GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
      if (format == kFormatX1R5G5B5) f.swizzle[3] = GL_ONE;
      break;
    case kFormatA4R4G4B4:
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2};
      break;
    case kFormatA8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
      break;
    case kFormatL8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, {GL_RED, GL_RED, GL_RED, GL_ONE}};
      break;
    case kFormatR16F:
      f = {GL_R16F, GL_RED, GL_HALF_FLOAT, 2, {GL_RED, GL_ONE, GL_ONE, GL_ONE}};
      break;
    case kFormatG16R16F:
      f = {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}};
      break;
    case kFormatR32F:
      f = {GL_R32F, GL_RED, GL_FLOAT, 4, {GL_RED, GL_ONE, GL_ONE, GL_ONE}};
      break;
    case kFormatDXT1:
    case kFormatDXT2:
    case kFormatDXT3:
    case kFormatDXT4:
    case kFormatDXT5:
      f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 0};
      break;
    case kFormatD24S8:
    case kFormatD24X8:
      // The depth in the top 24 bits, the stencil in the low byte: GL's
      // 24/8 word as it lies.
      f = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4};
      f.attachment = GL_DEPTH_STENCIL_ATTACHMENT;
      break;
    case kFormatD16:
    case kFormatD16Lockable:
      f = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2};
      f.attachment = GL_DEPTH_ATTACHMENT;
      break;
    case kFormatD32:
      f = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4};
      f.attachment = GL_DEPTH_ATTACHMENT;
      break;
    default:
      return false;
  }
  *out = f;
  return true;
}

// --- Block-compressed levels ----------------------------------------------------

uint32_t Color565(uint32_t c) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t sum) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= (((a >> shift & 255) * wa + (b >> shift & 255) * wb) / sum) << shift;
  return out;
}

// A DXT1-5 level as A8R8G8B8 words, row after row.
void DecodeBlocks(const Surface& level, std::vector<uint32_t>* out) {
  const int32_t width = level.Width(), height = level.Height();
  const uint32_t format = level.Format();
  const int32_t blockBytes = BlockBytes(format);
  out->assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  for (int32_t by = 0; by < (height + 3) / 4; ++by) {
    for (int32_t bx = 0; bx < (width + 3) / 4; ++bx) {
      const uint8_t* block = level.Bits() + static_cast<ptrdiff_t>(by) * level.Pitch() + bx * blockBytes;
      const uint8_t* colorBlock = blockBytes == 16 ? block + 8 : block;
      uint32_t alpha[16];
      for (uint32_t& a : alpha) a = 255;
      if (format == kFormatDXT2 || format == kFormatDXT3) {
        for (int i = 0; i < 16; ++i) alpha[i] = ((block[i / 2] >> (4 * (i & 1))) & 15) * 17;
      } else if (format == kFormatDXT4 || format == kFormatDXT5) {
        uint32_t table[8] = {block[0], block[1]};
        for (int i = 2; i < 8; ++i)
          table[i] = block[0] > block[1] ? ((8 - i) * table[0] + (i - 1) * table[1]) / 7
                     : i < 6             ? ((6 - i) * table[0] + (i - 1) * table[1]) / 5
                     : i == 6            ? 0
                                         : 255;
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) alpha[i] = table[(bits >> (3 * i)) & 7];
      }
      const uint32_t c0 = colorBlock[0] | colorBlock[1] << 8, c1 = colorBlock[2] | colorBlock[3] << 8;
      uint32_t colors[4] = {Color565(c0) | 0xFF000000u, Color565(c1) | 0xFF000000u};
      if (c0 > c1 || blockBytes == 16) {
        colors[2] = Mix(colors[0], colors[1], 2, 1, 3) | 0xFF000000u;
        colors[3] = Mix(colors[0], colors[1], 1, 2, 3) | 0xFF000000u;
      } else {
        colors[2] = Mix(colors[0], colors[1], 1, 1, 2) | 0xFF000000u;
        colors[3] = 0;  // transparent black
      }
      const uint32_t indices = colorBlock[4] | colorBlock[5] << 8 | colorBlock[6] << 16 |
                               static_cast<uint32_t>(colorBlock[7]) << 24;
      for (int i = 0; i < 16; ++i) {
        const int32_t x = bx * 4 + (i & 3), y = by * 4 + i / 4;
        if (x >= width || y >= height) continue;
        uint32_t color = colors[(indices >> (2 * i)) & 3];
        if (blockBytes == 16) color = (color & 0xFFFFFFu) | alpha[i] << 24;
        (*out)[static_cast<size_t>(y) * width + x] = color;
      }
    }
  }
}

// --- State numbers -------------------------------------------------------------

GLenum Compare(uint32_t function) {
  static const GLenum kFunctions[] = {GL_ALWAYS, GL_NEVER,   GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return function < 9 ? kFunctions[function] : GL_ALWAYS;
}

GLenum BlendFactor(uint32_t factor) {
  switch (factor) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

GLenum BlendOp(uint32_t op) {
  switch (op) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum StencilOp(uint32_t op) {
  static const GLenum kOps[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return op < 9 ? kOps[op] : GL_KEEP;
}

GLenum Wrap(uint32_t address) {
  switch (address) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

GLenum PrimitiveMode(uint32_t type) {
  switch (type) {
    case kPrimitivePointList: return GL_POINTS;
    case kPrimitiveLineList: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPrimitiveTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// How a vertex element's type is read: components, GL type, normalised.
bool AttributeType(uint8_t type, GLint* size, GLenum* glType, GLboolean* normalized) {
  *normalized = GL_FALSE;
  switch (type) {
    case kDeclFloat1: *size = 1; *glType = GL_FLOAT; return true;
    case kDeclFloat2: *size = 2; *glType = GL_FLOAT; return true;
    case kDeclFloat3: *size = 3; *glType = GL_FLOAT; return true;
    case kDeclFloat4: *size = 4; *glType = GL_FLOAT; return true;
    // Colours are the bytes blue, green, red, alpha.
    case kDeclColor: *size = GL_BGRA; *glType = GL_UNSIGNED_BYTE; *normalized = GL_TRUE; return true;
    case kDeclUByte4: *size = 4; *glType = GL_UNSIGNED_BYTE; return true;
    case kDeclShort2: *size = 2; *glType = GL_SHORT; return true;
    case kDeclShort4: *size = 4; *glType = GL_SHORT; return true;
    case kDeclUByte4N: *size = 4; *glType = GL_UNSIGNED_BYTE; *normalized = GL_TRUE; return true;
    case kDeclShort2N: *size = 2; *glType = GL_SHORT; *normalized = GL_TRUE; return true;
    case kDeclShort4N: *size = 4; *glType = GL_SHORT; *normalized = GL_TRUE; return true;
    case kDeclUShort2N: *size = 2; *glType = GL_UNSIGNED_SHORT; *normalized = GL_TRUE; return true;
    case kDeclUShort4N: *size = 4; *glType = GL_UNSIGNED_SHORT; *normalized = GL_TRUE; return true;
    case kDeclUDec3: *size = 4; *glType = GL_UNSIGNED_INT_2_10_10_10_REV; return true;
    case kDeclDec3N: *size = 4; *glType = GL_INT_2_10_10_10_REV; *normalized = GL_TRUE; return true;
    case kDeclFloat16x2: *size = 2; *glType = GL_HALF_FLOAT; return true;
    case kDeclFloat16x4: *size = 4; *glType = GL_HALF_FLOAT; return true;
    default: return false;
  }
}

// The elements a flexible vertex format code stands for (stream 0).
std::vector<VertexElement> FvfElements(uint32_t fvf) {
  std::vector<VertexElement> elements;
  uint16_t offset = 0;
  const auto add = [&](uint8_t type, uint8_t usage, uint8_t index, uint16_t bytes) {
    elements.push_back({0, offset, type, kDeclMethodDefault, usage, index});
    offset = static_cast<uint16_t>(offset + bytes);
  };
  if ((fvf & 0x400E) == kFvfXyzRhw)
    add(kDeclFloat4, kUsagePositionT, 0, 16);
  else if ((fvf & 0x400E) == kFvfXyz)
    add(kDeclFloat3, kUsagePosition, 0, 12);
  if (fvf & kFvfNormal) add(kDeclFloat3, kUsageNormal, 0, 12);
  if (fvf & 0x20) add(kDeclFloat1, kUsagePointSize, 0, 4);
  if (fvf & kFvfDiffuse) add(kDeclColor, kUsageColor, 0, 4);
  if (fvf & 0x80) add(kDeclColor, kUsageColor, 1, 4);
  const uint32_t coordinates = (fvf >> 8) & 0xF;
  for (uint32_t i = 0; i < coordinates && i < 8; ++i) {
    // Coordinate sizes: 0 two floats, 1 three, 2 four, 3 one.
    static const uint8_t kTypes[] = {kDeclFloat2, kDeclFloat3, kDeclFloat4, kDeclFloat1};
    static const uint16_t kBytes[] = {8, 12, 16, 4};
    const uint32_t size = (fvf >> (16 + 2 * i)) & 3;
    add(kTypes[size], kUsageTexCoord, static_cast<uint8_t>(i), kBytes[size]);
  }
  return elements;
}

// The declared type of a value one stage passes ("out" or "in" `name`), or
// empty when the program has none.
std::string VaryingType(const std::string& glsl, const char* direction, const std::string& name) {
  for (const char* type : {"vec4", "vec3", "vec2", "float"}) {
    if (glsl.find(std::string(direction) + " " + type + " " + name + ";") != std::string::npos) return type;
  }
  return "";
}

// The fixed-function stand-ins' inputs: position, diffuse and specular
// colours, the eight coordinate sets.
constexpr GLuint kFixedPosition = 0, kFixedDiffuse = 1, kFixedSpecular = 2, kFixedPointSize = 3, kFixedTexCoord = 4,
                 kFixedNormal = 12;
constexpr uint32_t kFixedStages = kTextureStageCount;

// The values the fixed-function stages pass: the two colours and the eight
// coordinate sets.
std::vector<std::string> FixedVaryings() {
  std::vector<std::string> names = {"vt_COLOR0", "vt_COLOR1"};
  for (uint32_t i = 0; i < kFixedStages; ++i) names.push_back("vt_TEXCOORD" + std::to_string(i));
  return names;
}

// The vertex stage without a program: positions through world, view and
// projection, or already on screen; the colours (diffuse white, specular
// black without them) passed on. Each stage's coordinates (the output of its
// number) are its coordinate set or coordinates generated in camera space
// (the normal, the position, the reflection of the view about the normal,
// or that reflection R as a sphere map's pair: u = Rx / m + 0.5,
// v = -Ry / m + 0.5 with m = 2 |R - (0, 0, 1)|, the centre where R is the
// view itself), through its texture matrix where its transform flags ask; a
// matrix takes a set of fewer than four components (and the sphere map's
// pair) with a 1 after the last (so that a pair's translation lies in the
// third row), the other generated ones with w 1.
// Vertices already on screen are neither generated nor transformed. The fog
// value: from the specular alpha (vertices on screen, or no vertex fog
// mode), else the vertex fog mode's function of the camera depth or, with
// range fog, the distance. Values are passed in the types the pixel program
// reads. The world position is where the user clip planes cut.
std::string FixedVertexProgram(const std::string& pixelGlsl) {
  std::string text =
      "#version 330\n"
      "layout(location = 0) in vec4 vt_in0;\n"
      "layout(location = 1) in vec4 vt_in1;\n"
      "layout(location = 2) in vec4 vt_in2;\n"
      "layout(location = 3) in vec4 vt_in3;\n"
      "layout(location = " + std::to_string(kFixedNormal) + ") in vec3 vt_normalIn;\n";
  for (uint32_t i = 0; i < kFixedStages; ++i)
    text += "layout(location = " + std::to_string(kFixedTexCoord + i) + ") in vec4 vt_coordIn" + std::to_string(i) + ";\n";
  text +=
      "uniform mat4 vt_transform;\n"
      "uniform vec4 vt_onScreen;\n"  // x, y, width, height of the viewport; width 0 when transformed
      "uniform vec4 vt_fixedDefaults;\n"  // x: the diffuse colour is given, y: range fog, z: normalised normals, w: local viewer
      "uniform mat4 vt_worldView;\n"
      "uniform mat4 vt_normalMatrix;\n"  // the inverse of world and view, transposed
      "uniform mat4 vt_world;\n"
      "uniform vec4 vt_vertexFog;\n"  // x: 0 none, 1 exponential, 2 squared, 3 linear, 4 specular alpha; start, end, density
      "uniform ivec4 vt_coordSources[8];\n"  // set, its components, generation (0 none, 1 normal, 2 position, 3 reflection, 4 sphere map), transformed
      "uniform mat4 vt_textureMatrices[8];\n"
      "uniform vec4 vt_pointScale;\n"    // x: the vertices carry a size, y: scaled by distance, z: the size state
      "uniform vec4 vt_pointFactors;\n"  // the scale's A, B, C; the viewport's height
      "vec4 vt_clipPoint;\n"
      "float vt_fixedPointSize;\n"
      "out float vt_FOG0;\n"
      // Lighting: the number of lights (-1: not lit); each light's colours
      // (diffuse, specular, ambient), camera-space position and type,
      // direction (towards where it shines) and range, attenuation and
      // falloff, the cosines of its half cones; the material (diffuse,
      // ambient, specular, emissive) and power; the ambient state; where each
      // material colour comes from (0 the material, 1 diffuse, 2 specular).
      "uniform int vt_lightCount;\n"
      "uniform vec4 vt_lightColours[24];\n"
      "uniform vec4 vt_lightPositions[8];\n"
      "uniform vec4 vt_lightDirections[8];\n"
      "uniform vec4 vt_lightFactors[8];\n"
      "uniform vec4 vt_lightCones[8];\n"
      "uniform vec4 vt_material[4];\n"
      "uniform float vt_materialPower;\n"
      "uniform vec4 vt_ambient;\n"
      "uniform ivec4 vt_materialSources;\n"  // diffuse, ambient, specular, emissive
      "vec4 vt_materialColour(int which, int source) {\n"
      "  return source == 1 ? vt_in1 : source == 2 ? vt_in2 : vt_material[which];\n"
      "}\n"
      // The diffuse and specular colours the lights give the vertex.
      "void vt_light(vec3 camera, vec3 normal, out vec4 diffuse, out vec4 specular) {\n"
      "  vec4 cd = vt_materialColour(0, vt_materialSources.x), ca = vt_materialColour(1, vt_materialSources.y);\n"
      "  vec4 cs = vt_materialColour(2, vt_materialSources.z), ce = vt_materialColour(3, vt_materialSources.w);\n"
      "  vec3 ambient = vt_ambient.rgb, lit = vec3(0.0), shine = vec3(0.0);\n"
      "  vec3 toViewer = vt_fixedDefaults.w > 0.5 ? -normalize(camera) : vec3(0.0, 0.0, -1.0);\n"
      "  for (int i = 0; i < vt_lightCount; ++i) {\n"
      "    int type = int(vt_lightPositions[i].w);\n"
      "    vec3 toLight = -vt_lightDirections[i].xyz;\n"
      "    float strength = 1.0;\n"
      "    if (type != 3) {\n"
      "      vec3 apart = vt_lightPositions[i].xyz - camera;\n"
      "      float d = length(apart);\n"
      "      toLight = d > 0.0 ? apart / d : vec3(0.0, 0.0, -1.0);\n"
      "      vec4 f = vt_lightFactors[i];\n"
      "      float k = f.x + f.y * d + f.z * d * d;\n"
      "      strength = d > vt_lightDirections[i].w ? 0.0 : k > 0.0 ? 1.0 / k : 1.0;\n"
      "      if (type == 2) {\n"
      "        float rho = dot(-toLight, vt_lightDirections[i].xyz);\n"
      "        vec2 cone = vt_lightCones[i].xy;\n"
      "        strength *= rho > cone.x ? 1.0 : rho <= cone.y ? 0.0\n"
      "                  : pow(max((rho - cone.y) / max(cone.x - cone.y, 1e-6), 0.0), f.w);\n"
      "      }\n"
      "    }\n"
      "    ambient += strength * vt_lightColours[3 * i + 2].rgb;\n"
      "    float facing = dot(normal, toLight);\n"
      "    if (facing > 0.0) {\n"
      "      lit += strength * facing * vt_lightColours[3 * i].rgb;\n"
      "      float h = max(dot(normal, normalize(toViewer + toLight)), 0.0);\n"
      "      if (vt_materialPower > 0.0) shine += strength * pow(h, vt_materialPower) * vt_lightColours[3 * i + 1].rgb;\n"
      "    }\n"
      "  }\n"
      "  diffuse = clamp(vec4(ce.rgb + ca.rgb * ambient + cd.rgb * lit, cd.a), 0.0, 1.0);\n"
      "  specular = clamp(vec4(cs.rgb * shine, vt_in2.a), 0.0, 1.0);\n"
      "}\n"
      "vec4 vt_set(int i) {\n";
  for (uint32_t i = 0; i < kFixedStages; ++i)
    text += "  if (i == " + std::to_string(i) + ") return vt_coordIn" + std::to_string(i) + ";\n";
  text +=
      "  return vec4(0.0, 0.0, 0.0, 1.0);\n"
      "}\n"
      "vec4 vt_stageCoordinates(int stage, vec3 camera, vec3 normal) {\n"
      "  ivec4 s = vt_coordSources[stage];\n"
      "  vec3 viewer = vt_fixedDefaults.w > 0.5 ? normalize(camera) : vec3(0.0, 0.0, 1.0);\n"
      "  if (s.z == 4) {\n"
      "    vec3 r = reflect(viewer, normal);\n"
      "    float m = 2.0 * length(r - vec3(0.0, 0.0, 1.0));\n"
      "    vec2 uv = m > 0.0 ? vec2(r.x / m + 0.5, -r.y / m + 0.5) : vec2(0.5);\n"
      "    return s.w == 0 ? vec4(uv, 0.0, 1.0) : vec4(uv, 1.0, 0.0) * vt_textureMatrices[stage];\n"
      "  }\n"
      "  vec4 c = s.z == 1 ? vec4(normal, 1.0) : s.z == 2 ? vec4(camera, 1.0)\n"
      "         : s.z == 3 ? vec4(reflect(viewer, normal), 1.0) : vt_set(s.x);\n"
      "  if (s.w == 0) return c;\n"
      "  if (s.z == 0 && s.y == 1) c = vec4(c.x, 1.0, 0.0, 0.0);\n"
      "  else if (s.z == 0 && s.y == 2) c = vec4(c.xy, 1.0, 0.0);\n"
      "  else if (s.z == 0 && s.y == 3) c = vec4(c.xyz, 1.0);\n"
      "  return c * vt_textureMatrices[stage];\n"
      "}\n";
  const std::vector<std::string> names = FixedVaryings();
  std::vector<std::string> types(names.size(), "vec4");
  for (size_t i = 0; i < names.size(); ++i) {
    if (!pixelGlsl.empty()) types[i] = VaryingType(pixelGlsl, "in", names[i]);
    if (!types[i].empty()) text += "out " + types[i] + " " + names[i] + ";\n";
  }
  text +=
      "void vt_main() {\n"
      "  vt_clipPoint = vec4(vt_in0.xyz, 1.0) * vt_world;\n"
      "  vec3 camera = (vec4(vt_in0.xyz, 1.0) * vt_worldView).xyz;\n"
      "  vec3 normal = (vec4(vt_normalIn, 0.0) * vt_normalMatrix).xyz;\n"
      "  if (vt_fixedDefaults.z > 0.5 && dot(normal, normal) > 0.0) normal = normalize(normal);\n"
      "  if (vt_onScreen.z > 0.0) {\n"
      "    float w = vt_in0.w != 0.0 ? 1.0 / vt_in0.w : 1.0;\n"
      "    vec2 ndc = vec2((vt_in0.x - vt_onScreen.x) / vt_onScreen.z * 2.0 - 1.0,\n"
      "                    1.0 - (vt_in0.y - vt_onScreen.y) / vt_onScreen.w * 2.0);\n"
      "    gl_Position = vec4(ndc * w, vt_in0.z * w, w);\n"
      "  } else {\n"
      "    gl_Position = vec4(vt_in0.xyz, 1.0) * vt_transform;\n"
      "  }\n"
      "  int fog = int(vt_vertexFog.x);\n"
      "  float d = vt_fixedDefaults.y > 0.5 ? length(camera) : camera.z;\n"
      "  vt_FOG0 = fog == 4 ? vt_in2.a\n"
      "          : fog == 3 ? clamp((vt_vertexFog.z - d) / (vt_vertexFog.z - vt_vertexFog.y), 0.0, 1.0)\n"
      "          : fog == 2 ? exp(-(d * vt_vertexFog.w) * (d * vt_vertexFog.w))\n"
      "          : fog == 1 ? exp(-d * vt_vertexFog.w) : 1.0;\n"
      "  vt_fixedPointSize = vt_pointScale.x > 0.5 ? vt_in3.x : vt_pointScale.z;\n"
      "  if (vt_pointScale.y > 0.5 && vt_onScreen.z <= 0.0) {\n"
      "    float r = length(camera);\n"
      "    float k = vt_pointFactors.x + vt_pointFactors.y * r + vt_pointFactors.z * r * r;\n"
      "    vt_fixedPointSize *= vt_pointFactors.w * sqrt(1.0 / max(k, 1e-12));\n"
      "  }\n"
      "  vec4 diffuse = vt_fixedDefaults.x > 0.5 ? vt_in1 : vec4(1.0), specular = vt_in2;\n"
      "  if (vt_lightCount >= 0) vt_light(camera, normal, diffuse, specular);\n";
  for (size_t i = 0; i < names.size(); ++i) {
    if (types[i].empty()) continue;
    const std::string value = i == 0   ? "diffuse"
                              : i == 1 ? "specular"
                                       : "vt_stageCoordinates(" + std::to_string(i - 2) + ", camera, normal)";
    text += "  " + names[i] + " = " + types[i] + "(" + value + ");\n";
  }
  return text + "}\n";
}

// The pixel stage without a program: the texture stages in turn, up to the
// first whose colour operation is disabled. Each samples its texture (white
// without one) at the coordinate set it names and combines its arguments
// (diffuse, current, texture, texture factor, specular, its constant; the
// complement and alpha-replicate modifiers) by its colour and alpha
// operations; the specular colour is added at the end when enabled.
// `cubes`: the stages whose textures are cube textures (bit by stage),
// sampled in three dimensions.
std::string FixedPixelProgram(const std::string& vertexGlsl, uint32_t cubes) {
  const std::vector<std::string> names = FixedVaryings();
  std::vector<std::string> types(names.size(), "vec4");
  std::string text = "#version 330\n";
  for (uint32_t i = 0; i < kFixedStages; ++i)
    text += std::string("uniform ") + (cubes >> i & 1 ? "samplerCube" : "sampler2D") + " vt_sampler" +
            std::to_string(i) + ";\n";
  text +=
      "uniform ivec4 vt_stages[8];\n"       // colour operation, arguments 1, 2, 0
      "uniform ivec4 vt_alphaStages[8];\n"  // the same for alpha
      // texture bound, coordinate set, the component projected coordinates
      // are divided by (1-4; 0 not projected)
      "uniform ivec4 vt_stageInputs[8];\n"
      "uniform vec4 vt_stageConstants[8];\n"
      "uniform vec4 vt_factor;\n"
      "uniform int vt_specularOn;\n"
      "uniform int vt_pointSprite;\n"
      "layout(location = 0) out vec4 vt_target0;\n"
      "vec4 vt_widen(float v) { return vec4(v, 0.0, 0.0, 1.0); }\n"
      "vec4 vt_widen(vec2 v) { return vec4(v, 0.0, 1.0); }\n"
      "vec4 vt_widen(vec3 v) { return vec4(v, 1.0); }\n"
      "vec4 vt_widen(vec4 v) { return v; }\n";
  for (size_t i = 0; i < names.size(); ++i) {
    if (!vertexGlsl.empty()) types[i] = VaryingType(vertexGlsl, "out", names[i]);
    if (!types[i].empty()) text += "in " + types[i] + " " + names[i] + ";\n";
  }
  text += std::string("vec4 vt_diffuse() { return ") + (types[0].empty() ? "vec4(1.0)" : "vt_widen(vt_COLOR0)") +
          "; }\n" + "vec4 vt_specular() { return " + (types[1].empty() ? "vec4(0.0)" : "vt_widen(vt_COLOR1)") +
          "; }\n" + "vec4 vt_set(int set) {\n" + "  if (vt_pointSprite != 0) return vec4(gl_PointCoord, 0.0, 1.0);\n";
  for (uint32_t i = 0; i < kFixedStages; ++i)
    if (!types[2 + i].empty())
      text += "  if (set == " + std::to_string(i) + ") return vt_widen(" + names[2 + i] + ");\n";
  text +=
      "  return vec4(0.0, 0.0, 0.0, 1.0);\n"
      "}\n"
      "vec4 vt_coord(ivec4 source) {\n"
      "  vec4 c = vt_set(source.y);\n"
      "  if (source.z > 0) c.xyz /= c[source.z - 1];\n"
      "  return c;\n"
      "}\n"
      "vec4 vt_argument(int a, vec4 current, vec4 texel, vec4 constant) {\n"
      "  int s = a & 15;\n"
      "  vec4 v = s == 0 ? vt_diffuse() : s == 1 ? current : s == 2 ? texel : s == 3 ? vt_factor\n"
      "         : s == 4 ? vt_specular() : s == 6 ? constant : vec4(0.0);\n"
      "  if ((a & 32) != 0) v = vec4(v.a);\n"
      "  if ((a & 16) != 0) v = vec4(1.0) - v;\n"
      "  return v;\n"
      "}\n"
      "vec4 vt_operate(ivec4 s, vec4 current, vec4 texel, vec4 constant) {\n"
      "  vec4 a = vt_argument(s.y, current, texel, constant), b = vt_argument(s.z, current, texel, constant);\n"
      "  vec4 c = vt_argument(s.w, current, texel, constant);\n"
      "  vec4 r = a;\n"
      "  if (s.x == 3) r = b;\n"
      "  else if (s.x == 4) r = a * b;\n"
      "  else if (s.x == 5) r = a * b * 2.0;\n"
      "  else if (s.x == 6) r = a * b * 4.0;\n"
      "  else if (s.x == 7) r = a + b;\n"
      "  else if (s.x == 8) r = a + b - 0.5;\n"
      "  else if (s.x == 9) r = (a + b - 0.5) * 2.0;\n"
      "  else if (s.x == 10) r = a - b;\n"
      "  else if (s.x == 11) r = a + b - a * b;\n"
      "  else if (s.x == 12) r = mix(b, a, vt_diffuse().a);\n"
      "  else if (s.x == 13) r = mix(b, a, texel.a);\n"
      "  else if (s.x == 14) r = mix(b, a, vt_factor.a);\n"
      "  else if (s.x == 15) r = a + b * (1.0 - texel.a);\n"
      "  else if (s.x == 16) r = mix(b, a, current.a);\n"
      "  else if (s.x == 18) r = vec4(a.rgb + a.a * b.rgb, a.a);\n"
      "  else if (s.x == 19) r = vec4(a.rgb * b.rgb + a.a, a.a);\n"
      "  else if (s.x == 20) r = vec4((1.0 - a.a) * b.rgb + a.rgb, a.a);\n"
      "  else if (s.x == 21) r = vec4((vec3(1.0) - a.rgb) * b.rgb + a.a, a.a);\n"
      "  else if (s.x == 24) r = vec4(clamp(4.0 * dot(a.rgb - 0.5, b.rgb - 0.5), 0.0, 1.0));\n"
      "  else if (s.x == 25) r = c + a * b;\n"
      "  else if (s.x == 26) r = mix(b, a, c);\n"
      "  return clamp(r, 0.0, 1.0);\n"
      "}\n"
      "void vt_main() {\n"
      "  vec4 current = vt_diffuse(), texel;\n"
      "  bool on = true;\n";
  for (uint32_t i = 0; i < kFixedStages; ++i) {
    const std::string n = std::to_string(i);
    text += "  on = on && vt_stages[" + n + "].x > 1;\n  if (on) {\n    texel = vt_stageInputs[" + n +
            "].x != 0 ? texture(vt_sampler" + n + ", vt_coord(vt_stageInputs[" + n + "])" +
            (cubes >> i & 1 ? ".xyz" : ".xy") + ") : vec4(1.0);\n"
            "    vec4 c = vt_operate(vt_stages[" + n + "], current, texel, vt_stageConstants[" + n + "]);\n"
            "    float a = vt_alphaStages[" + n + "].x > 1 ? vt_operate(vt_alphaStages[" + n +
            "], current, texel, vt_stageConstants[" + n + "]).a : current.a;\n"
            "    current = vec4(c.rgb, a);\n  }\n";
  }
  text +=
      "  if (vt_specularOn != 0) current.rgb = clamp(current.rgb + vt_specular().rgb, 0.0, 1.0);\n"
      "  vt_target0 = current;\n"
      "}\n";
  return text;
}

// What every vertex program ends with: the device's clip space to GL's,
// drawn in memory's row order.
// `passing`: statements that set the values the pixel stage reads (see
// MatchStages).
// User clip planes cut `clipPoint`: the position in the program's clip
// space (the device's rule for programs), or fixed function's world position.
// `pointSize`: the size of points the program gives (else the size state).
std::string VertexEpilogue(bool userPosition, const std::string& passing, const std::string& clipPoint,
                           const std::string& pointSize) {
  return std::string(
             "uniform vec4 vt_pixel;\n"  // 1 / viewport width, 1 / viewport height, depth bias
             "uniform vec4 vt_clipPlanes[6];\n"
             "uniform vec4 vt_pointSize;\n"  // the size state, its least and greatest
             "void main() {\n"
             "  vt_main();\n") +
         passing + "  gl_PointSize = clamp(" + pointSize + ", vt_pointSize.y, vt_pointSize.z);\n" +
         "  vec4 p = " + (userPosition ? "vt_position" : "gl_Position") +
         ";\n"
         "  gl_ClipDistance[0] = dot(vt_clipPlanes[0], " + clipPoint + ");\n"
         "  gl_ClipDistance[1] = dot(vt_clipPlanes[1], " + clipPoint + ");\n"
         "  gl_ClipDistance[2] = dot(vt_clipPlanes[2], " + clipPoint + ");\n"
         "  gl_ClipDistance[3] = dot(vt_clipPlanes[3], " + clipPoint + ");\n"
         "  gl_ClipDistance[4] = dot(vt_clipPlanes[4], " + clipPoint + ");\n"
         "  gl_ClipDistance[5] = dot(vt_clipPlanes[5], " + clipPoint + ");\n"
         "  gl_Position = vec4(p.x + p.w * vt_pixel.x, -p.y + p.w * vt_pixel.y, 2.0 * (p.z + p.w * vt_pixel.z) - p.w, p.w);\n"
         "}\n";
}

int32_t Components(const std::string& type) { return type == "float" ? 1 : type.size() == 4 ? type[3] - '0' : 0; }

// `value` (of `from`'s components) as `to`: cut, or filled with 0 and a last
// 1 as the device fills what a program leaves unwritten.
std::string Convert(const std::string& value, const std::string& from, const std::string& to) {
  const int32_t have = Components(from), want = Components(to);
  if (have >= want) return to + "(" + value + ")";
  std::string text = to + "(" + value;
  for (int32_t i = have; i < want; ++i) text += i == 3 ? ", 1.0" : ", 0.0";
  return text + ")";
}

// The values a pixel program reads ("in <type> vt_<NAME>;") and their types.
std::vector<std::pair<std::string, std::string>> PixelInputs(const std::string& glsl) {
  std::vector<std::pair<std::string, std::string>> inputs;
  size_t at = 0;
  while ((at = glsl.find("\nin ", at)) != std::string::npos) {
    at += 4;
    const size_t space = glsl.find(' ', at), end = glsl.find(';', at);
    if (space == std::string::npos || end == std::string::npos || space > end) continue;
    const std::string type = glsl.substr(at, space - at), name = glsl.substr(space + 1, end - space - 1);
    if (name.rfind("vt_", 0) == 0 && Components(type) > 0) inputs.emplace_back(name, type);
  }
  return inputs;
}

// The device passes values between the stages by semantic, whatever their
// sizes, and a value the vertex program does not write reads as 0; GL links
// only outputs and inputs of one name and type. The vertex program's own
// output of another size becomes a private variable, and an output of the
// pixel program's type is set from it (or from 0) at the end of its main:
// the statements for that are answered.
std::string MatchStages(std::string* vertexGlsl, const std::string& pixelGlsl) {
  std::string declarations, passing;
  for (const auto& [name, type] : PixelInputs(pixelGlsl)) {
    std::string written;
    for (const char* candidate : {"float", "vec2", "vec3", "vec4"})
      if (vertexGlsl->find(std::string("out ") + candidate + " " + name + ";") != std::string::npos) written = candidate;
    if (written == type) continue;
    if (written.empty()) {
      declarations += "out " + type + " " + name + ";\n";
      // A fog value not written leaves the colour unfogged.
      passing += "  " + name + " = " + type + (name == "vt_FOG0" ? "(1.0);\n" : "(0.0);\n");
      continue;
    }
    // The program writes its own size into a private variable of the name.
    const std::string local = "vt_local_" + name.substr(3);
    const std::string declared = "out " + written + " " + name + ";";
    vertexGlsl->replace(vertexGlsl->find(declared), declared.size(),
                        written + " " + local + ";\n#define " + name + " " + local);
    declarations += "#undef " + name + "\nout " + type + " " + name + ";\n";
    passing += "  " + name + " = " + Convert(local, written, type) + ";\n";
  }
  *vertexGlsl += declarations;
  return passing;
}

// Point sprites give a pixel program's coordinate sets the square's own
// coordinates (as fixed function's). Each coordinate input the program reads
// is read through a private copy of the name, set at the start of main
// from the sprite's coordinates or from the input; the lines that do so
// (leaving the name to the input again first) are answered.
std::string SpriteCoordinates(std::string* pixelGlsl) {
  std::string undefines, setting;
  for (const auto& [name, type] : PixelInputs(*pixelGlsl)) {
    if (name.rfind("vt_TEXCOORD", 0) != 0) continue;
    const std::string declared = "in " + type + " " + name + ";";
    const size_t at = pixelGlsl->find(declared);
    if (at == std::string::npos) continue;
    const std::string local = "vt_sprite_" + name.substr(3);
    pixelGlsl->replace(at, declared.size(), declared + "\n" + type + " " + local + ";\n#define " + name + " " + local);
    undefines += "#undef " + name + "\n";
    setting += "  " + local + " = vt_pointSprite != 0 ? " + Convert("vec4(gl_PointCoord, 0.0, 1.0)", "vec4", type) +
               " : " + name + ";\n";
  }
  return undefines + "uniform int vt_pointSprite;\n" + "void vt_spriteCoordinates() {\n" + setting + "}\n";
}

// What every pixel program ends with: the alpha test.
// With `fog`, the device's fog blends the colour towards the fog colour
// first: by the depth (table fog: linear, exponential, squared exponential;
// the eye distance where positions carry it in w, else z) or by the vertex
// stage's fog value.
// `sprites`: SpriteCoordinates' lines, run first (empty for fixed function).
// `fogDeclared`: the program reads the fog value itself (a FOG input), so its
// text declares it already.
std::string PixelEpilogue(bool hasTarget, bool fog, const std::string& sprites, bool fogDeclared) {
  std::string text =
      sprites +
      "uniform vec2 vt_alphaTest;\n"  // function (0: off), reference in 0..1
      "uniform vec4 vt_fog;\n"        // mode (0 off, 1 linear, 2 exponential, 3 squared, 4 vertex), start, end, density
      "uniform vec4 vt_fogColor;\n";
  if (hasTarget && fog && !fogDeclared) text += "in float vt_FOG0;\n";
  text += "void main() {\n";
  if (!sprites.empty()) text += "  vt_spriteCoordinates();\n";
  text += "  vt_main();\n";
  if (hasTarget && fog)
    text +=
        "  int mode = int(vt_fog.x);\n"
        "  if (mode != 0) {\n"
        "    float d = gl_FragCoord.w != 1.0 ? 1.0 / gl_FragCoord.w : gl_FragCoord.z;\n"
        "    float f = mode == 1 ? (vt_fog.z - d) / (vt_fog.z - vt_fog.y)\n"
        "            : mode == 2 ? exp(-d * vt_fog.w)\n"
        "            : mode == 3 ? exp(-(d * vt_fog.w) * (d * vt_fog.w)) : vt_FOG0;\n"
        "    vt_target0.rgb = mix(vt_fogColor.rgb, vt_target0.rgb, clamp(f, 0.0, 1.0));\n"
        "  }\n";
  if (hasTarget)
    text +=
        "  int f = int(vt_alphaTest.x);\n"
        "  float a = floor(clamp(vt_target0.a, 0.0, 1.0) * 255.0 + 0.5) / 255.0, r = vt_alphaTest.y;\n"
        "  bool pass = f == 0 || f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||\n"
        "              (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);\n"
        "  if (!pass) discard;\n";
  return text + "}\n";
}

GLuint CompileStage(GLenum stage, const std::string& text, std::string* log) {
  const GLuint shader = glCreateShader(stage);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
    *log += buffer;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// A GL texture mirroring a texture, a cube texture or a surface of its own
// (render target, back buffer, depth surface).
struct GfxGlExecutorImage {
  GLuint name = 0;
  GLenum target = GL_TEXTURE_2D;
  const Object* owner = nullptr;  // whose destruction ends it
  bool stale = true;              // the memory is newer than GL's copy
  std::vector<Surface*> drawn;    // levels GL drew into since they were read back
  GLuint samples = 0;             // a multisampled surface's renderbuffer, drawn into (0: none)
};

struct GlBuffer {
  GLuint name = 0;
  bool stale = true;
};

struct Program {
  GLuint name = 0;
  bool fixedVertex = false;
  bool fixedPixel = false;
  bool fog = false;  // the device's fog applies after the pixel stage
  // Bit i: the pixel program writes colour output i. A target it leaves
  // unwritten keeps its contents (GL would leave it undefined).
  uint32_t targets = 1;
  std::vector<TranslatedShader::Input> inputs;  // by location
  std::vector<uint32_t> samplers;
  std::vector<uint32_t> vertexSamplers;  // the vertex program's, by register
  GLint pixel = -1, alphaTest = -1, transform = -1, onScreen = -1, fixedDefaults = -1, stages = -1,
        alphaStages = -1, stageInputs = -1, stageConstants = -1, specularOn = -1, factor = -1, clipPlanes = -1,
        fogMode = -1, fogColor = -1, worldView = -1, world = -1, vertexFog = -1, pointSize = -1, pointScale = -1,
        pointFactors = -1, pointSprite = -1, normalMatrix = -1, coordSources = -1, textureMatrices = -1,
        lightCount = -1, lightColours = -1, lightPositions = -1, lightDirections = -1, lightFactors = -1,
        lightCones = -1, material = -1, materialPower = -1, ambient = -1, materialSources = -1;
  GLuint vertexBlock = GL_INVALID_INDEX, pixelBlock = GL_INVALID_INDEX;
};

constexpr GLuint kVertexBinding = 0, kPixelBinding = 1;
// The render state of the slope-scaled depth bias.
constexpr uint32_t kRsSlopeScaleDepthBias = 175;
constexpr GLuint kAttributeSlots = 16;
// Texture units: the pixel stage's samplers, then the vertex stage's.
constexpr uint32_t kSamplerUnits = kSamplerCount + kVertexSamplerCount;

class GlExecutor final : public Executor {
 public:
  GlExecutor(GlContext* context, WindowHandle window) : context_(context), window_(window) {}

  ~GlExecutor() override {
    if (MakeGlContextCurrent(context_, window_, nullptr, nullptr)) {
      for (auto& [key, image] : images_) {
        glDeleteTextures(1, &image.name);
        if (image.samples) glDeleteRenderbuffers(1, &image.samples);
      }
      if (copyFramebuffers_[0]) glDeleteFramebuffers(2, copyFramebuffers_);
      for (auto& [key, buffer] : buffers_) glDeleteBuffers(1, &buffer.name);
      for (auto& [key, program] : programs_) glDeleteProgram(program.name);
      if (frame_) glDeleteTextures(1, &frame_);
      GLuint framebuffers[] = {framebuffer_, drawFramebuffer_, readFramebuffer_};
      glDeleteFramebuffers(3, framebuffers);
      GLuint buffers[] = {constants_[0], constants_[1]};
      glDeleteBuffers(2, buffers);
      if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
      if (samplers_[0]) glDeleteSamplers(kSamplerUnits, samplers_);
    }
    DestroyGlContext(context_);
  }

  const char* Name() const override { return "gl"; }

  // A program of the stand-in compiler is translated from the source its
  // byte code carries; one that does not translate is refused with the
  // translator's messages. Byte code without a source (read from files) is
  // taken as it is (draws with it are left out).
  bool AcceptShader(const void* code, uint32_t size, bool vertex) override {
    const Translated& translated = TranslationOf(code, size, vertex);
    if (!translated.hasSource || translated.ok) return true;
    DebugOutput(("The " + std::string(vertex ? "vertex" : "pixel") + " program \"" + translated.entryPoint +
                 "\" (" + translated.profile + ") does not translate for GL:\n" + translated.log)
                    .c_str());
    return false;
  }

  void Touch(Object& resource) override {
    if (resource.Kind() == ObjectKind::kVertexBuffer || resource.Kind() == ObjectKind::kIndexBuffer) {
      if (auto found = buffers_.find(&resource); found != buffers_.end()) found->second.stale = true;
      return;
    }
    if (resource.Kind() != ObjectKind::kSurface) return;
    Surface& surface = static_cast<Surface&>(resource);
    auto found = images_.find(ImageKey(surface));
    if (found == images_.end()) return;
    if (!found->second.drawn.empty() && Current()) ReadBack(found->second);
    found->second.stale = true;
  }

  void Forget(const Object& object) override {
    bool current = false;
    const auto deleting = [&] { return current || (current = Current()); };
    for (auto it = images_.begin(); it != images_.end();) {
      if (it->first == &object || it->second.owner == &object) {
        if (deleting()) {
          glDeleteTextures(1, &it->second.name);
          if (it->second.samples) glDeleteRenderbuffers(1, &it->second.samples);
        }
        it = images_.erase(it);
      } else {
        ++it;
      }
    }
    if (auto found = buffers_.find(&object); found != buffers_.end()) {
      if (deleting()) glDeleteBuffers(1, &found->second.name);
      buffers_.erase(found);
    }
  }

  void Draw(const Device& device, const DrawRecord& record) override {
    if (!Current()) return;
    Setup();
    const Program* program = ProgramFor(device);
    if (!program) return;
    glUseProgram(program->name);
    if (!BindTargets(device)) return;
    const Viewport& viewport = record.viewport;
    glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
               static_cast<GLsizei>(viewport.height));
    glDepthRange(viewport.minZ, viewport.maxZ);
    ApplyStates(device, program->targets);
    SetUniforms(device, *program, viewport);
    // Point sprites: points drawn as squares whose texture coordinates run
    // 0..1 from their top left (GL's lower left, in memory's row order).
    glUniform1i(program->pointSprite,
                record.primitiveType == kPrimitivePointList && device.RenderStateAt(kRsPointSpriteEnable) != 0);
    BindTextures(device, *program);
    if (!BindVertices(device, *program)) return;
    const GLenum mode = PrimitiveMode(record.primitiveType);
    const GLsizei count = static_cast<GLsizei>(PrimitiveVertexCount(record.primitiveType, record.primitiveCount));
    if (record.indexed) {
      IndexBuffer* indices = device.Indices();
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Upload(indices, GL_ELEMENT_ARRAY_BUFFER));
      const uint32_t size = indices->IndexSize();
      glDrawElementsBaseVertex(mode, count, size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(static_cast<uintptr_t>(record.startIndex) * size),
                               record.baseVertex);
    } else {
      glDrawArrays(mode, static_cast<GLint>(record.startVertex), count);
    }
    // GL now holds the newest pixels of what it drew into.
    for (uint32_t i = 0; i < kRenderTargetCount; ++i)
      if (Surface* target = device.RenderTargetAt(i)) MarkDrawn(*target);
    if (Surface* depth = attachedDepth_) MarkDrawn(*depth);
    CheckErrors("drawing");
  }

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
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    front->pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    if (drawableWidth > 0 && drawableHeight > 0) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glDisable(GL_SCISSOR_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glBlitFramebuffer(0, 0, width, height, 0, drawableHeight, drawableWidth, 0, GL_COLOR_BUFFER_BIT,
                        width == drawableWidth && height == drawableHeight ? GL_NEAREST : GL_LINEAR);
    }
    // The frame as GL holds it, top row first like the texture.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, front->pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SwapGlWindow(context_, window);
    CheckErrors("presenting");
  }

 private:
  bool Current() { return MakeGlContextCurrent(context_, window_, nullptr, nullptr); }

  void CheckErrors(const char* doing) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR || errorReported_) return;
    errorReported_ = true;
    char line[80];
    std::snprintf(line, sizeof line, "GL error 0x%04X while %s\n", error, doing);
    DebugOutput(line);
    // Tests under a display set VT_GL_STRICT: any GL error fails the run.
    if (std::getenv("VT_GL_STRICT")) {
      std::fputs(line, stderr);
      std::abort();
    }
  }

  // `fault`: what GL should have done and did not (a program that does not
  // link, targets it cannot draw into); under VT_GL_STRICT it ends the run.
  void ReportOnce(const std::string& line, bool fault = false) {
    if (reported_.size() < 64 && reported_.insert({line, true}).second) DebugOutput((line + "\n").c_str());
    if (fault && std::getenv("VT_GL_STRICT")) {
      std::fputs((line + "\n").c_str(), stderr);
      std::abort();
    }
  }

  // The objects every draw uses, made at the first.
  void Setup() {
    if (vertexArray_) return;
    glGenVertexArrays(1, &vertexArray_);
    glGenFramebuffers(1, &drawFramebuffer_);
    glGenFramebuffers(1, &readFramebuffer_);
    glGenBuffers(2, constants_);
    glGenSamplers(kSamplerUnits, samplers_);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  }

  static const Object* ImageKey(const Surface& surface) {
    const Object* container = surface.Container();
    if (container && (container->Kind() == ObjectKind::kTexture || container->Kind() == ObjectKind::kCubeTexture))
      return container;
    return &surface;
  }

  // --- Images ------------------------------------------------------------------

  // Whether GL takes the device's block-compressed formats as they lie: its
  // S3TC extension is there, and VT_GL_DECODE_BLOCKS does not ask for our own
  // decoder (to compare the two).
  bool TakesBlocks() {
    if (takesBlocks_ >= 0) return takesBlocks_ != 0;
    takesBlocks_ = 0;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
      const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
      if (name && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0) takesBlocks_ = 1;
    }
    if (std::getenv("VT_GL_DECODE_BLOCKS")) takesBlocks_ = 0;
    DebugOutput(takesBlocks_ ? "The GL executor uploads block-compressed textures as they lie (S3TC)\n"
                             : "The GL executor decodes block-compressed textures on upload\n");
    return takesBlocks_ != 0;
  }

  // A DXT1-5 level as GL's S3TC image: the rows of blocks one after the
  // other (DXT2 and DXT4 as 3 and 5, as the decoder takes them).
  static void UploadBlocks(GLenum target, GLint level, const Surface& surface) {
    const uint32_t format = surface.Format();
    const GLenum internal = format == kFormatDXT1 ? 0x83F1   // RGBA DXT1: the punch-through alpha kept
                            : format == kFormatDXT5 || format == kFormatDXT4 ? 0x83F3
                                                                             : 0x83F2;
    const int32_t blockBytes = BlockBytes(format);
    const int32_t blocksWide = (surface.Width() + 3) / 4, blocksHigh = (surface.Height() + 3) / 4;
    const size_t rowBytes = static_cast<size_t>(blocksWide) * static_cast<size_t>(blockBytes);
    std::vector<uint8_t> blocks(rowBytes * static_cast<size_t>(blocksHigh));
    for (int32_t row = 0; row < blocksHigh; ++row)
      std::memcpy(blocks.data() + rowBytes * static_cast<size_t>(row),
                  surface.Bits() + static_cast<ptrdiff_t>(row) * surface.Pitch(), rowBytes);
    glCompressedTexImage2D(target, level, internal, surface.Width(), surface.Height(), 0,
                           static_cast<GLsizei>(blocks.size()), blocks.data());
  }

  void UploadLevel(GLenum target, GLint level, const Surface& surface) {
    GlFormat f;
    if (!FormatOf(surface.Format(), &f)) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (f.bytes == 0 && TakesBlocks()) {
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      UploadBlocks(target, level, surface);
      return;
    }
    if (f.bytes == 0) {
      std::vector<uint32_t> pixels;
      DecodeBlocks(surface, &pixels);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glTexImage2D(target, level, f.internal, surface.Width(), surface.Height(), 0, f.format, f.type, pixels.data());
      return;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, surface.Pitch() / f.bytes);
    glTexImage2D(target, level, static_cast<GLint>(f.internal), surface.Width(), surface.Height(), 0, f.format,
                 f.type, surface.Bits());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

  // The image of a texture or a surface, uploaded when its memory is newer.
  GfxGlExecutorImage* ImageOf(Object& object) {
    const Object* key = &object;
    Surface* surface = nullptr;
    if (object.Kind() == ObjectKind::kSurface) {
      surface = static_cast<Surface*>(&object);
      key = ImageKey(*surface);
      if (key != surface) return ImageOf(*const_cast<Object*>(key));
    }
    GfxGlExecutorImage& image = images_[key];
    if (!image.name) {
      glGenTextures(1, &image.name);
      image.target = object.Kind() == ObjectKind::kCubeTexture ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
      image.owner = surface && surface->Container() ? surface->Container() : key;
    }
    if (!image.stale) return &image;
    image.stale = false;
    glActiveTexture(GL_TEXTURE0 + kSamplerUnits);  // a unit no draw samples
    glBindTexture(image.target, image.name);
    uint32_t format = 0, levels = 1;
    if (surface) {
      format = surface->Format();
      UploadLevel(GL_TEXTURE_2D, 0, *surface);
    } else if (object.Kind() == ObjectKind::kTexture) {
      const Texture& texture = static_cast<const Texture&>(object);
      format = texture.Format();
      levels = texture.GetLevelCount();
      for (uint32_t level = 0; level < levels; ++level)
        UploadLevel(GL_TEXTURE_2D, static_cast<GLint>(level), *texture.LevelSurface(level));
    } else {
      const CubeTexture& cube = static_cast<const CubeTexture&>(object);
      format = cube.Format();
      levels = cube.GetLevelCount();
      for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < levels; ++level)
          UploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level), *cube.FaceSurface(face, level));
    }
    GlFormat f;
    if (FormatOf(format, &f)) glTexParameteriv(image.target, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    glTexParameteri(image.target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(image.target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels) - 1);
    SurfaceDesc desc;
    if (surface && !surface->Container() && surface->GetDesc(&desc) == kOk && desc.multiSampleType >= 2 &&
        f.bytes > 0) {
      if (!image.samples) {
        glGenRenderbuffers(1, &image.samples);
        glBindRenderbuffer(GL_RENDERBUFFER, image.samples);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(desc.multiSampleType), f.internal,
                                         surface->Width(), surface->Height());
      }
      CopySamples(image, *surface, true);
    }
    return &image;
  }

  // Where a level lies in its image: the texture target and level.
  static void LevelOf(const Surface& surface, GLenum* target, GLint* level) {
    *target = GL_TEXTURE_2D;
    *level = 0;
    const Object* container = surface.Container();
    if (!container) return;
    if (container->Kind() == ObjectKind::kTexture) {
      const Texture& texture = static_cast<const Texture&>(*container);
      for (uint32_t i = 0; i < texture.GetLevelCount(); ++i)
        if (texture.LevelSurface(i) == &surface) *level = static_cast<GLint>(i);
    } else if (container->Kind() == ObjectKind::kCubeTexture) {
      const CubeTexture& cube = static_cast<const CubeTexture&>(*container);
      for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t i = 0; i < cube.GetLevelCount(); ++i)
          if (cube.FaceSurface(face, i) == &surface) {
            *target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
            *level = static_cast<GLint>(i);
          }
    }
  }

  // `samples`: a multisampled surface's renderbuffer rather than its
  // (resolved) texture.
  void Attach(GLenum framebuffer, GLenum attachment, const GfxGlExecutorImage& image, const Surface& surface,
              bool samples = true) {
    if (samples && image.samples) {
      glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, image.samples);
      return;
    }
    GLenum target;
    GLint level;
    LevelOf(surface, &target, &level);
    glFramebufferTexture2D(framebuffer, attachment, target, image.name, level);
  }

  // A multisampled surface (the device's multisample type) is drawn into a
  // renderbuffer of that many samples; its texture holds the pixels every
  // sample starts from (after an upload) and the resolved ones (before a
  // read-back). `toSamples`: texture into the renderbuffer, else back.
  void CopySamples(GfxGlExecutorImage& image, const Surface& surface, bool toSamples) {
    GlFormat f;
    if (!FormatOf(surface.Format(), &f) || f.bytes == 0) return;
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    if (!copyFramebuffers_[0]) glGenFramebuffers(2, copyFramebuffers_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFramebuffers_[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffers_[1]);
    Attach(GL_READ_FRAMEBUFFER, f.attachment, image, surface, !toSamples);
    Attach(GL_DRAW_FRAMEBUFFER, f.attachment, image, surface, toSamples);
    const bool colour = f.attachment == GL_COLOR_ATTACHMENT0;
    if (colour) {
      glReadBuffer(GL_COLOR_ATTACHMENT0);
      glDrawBuffer(GL_COLOR_ATTACHMENT0);
    }
    const GLbitfield mask = colour ? GL_COLOR_BUFFER_BIT
                            : f.attachment == GL_DEPTH_STENCIL_ATTACHMENT ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                                                                          : GL_DEPTH_BUFFER_BIT;
    glDisable(GL_SCISSOR_TEST);  // the next draw sets it again
    glBlitFramebuffer(0, 0, surface.Width(), surface.Height(), 0, 0, surface.Width(), surface.Height(), mask,
                      GL_NEAREST);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, f.attachment, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, f.attachment, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    CheckErrors("copying samples");
  }

  void MarkDrawn(Surface& surface) {
    auto found = images_.find(ImageKey(surface));
    if (found == images_.end()) return;
    auto& drawn = found->second.drawn;
    for (Surface* s : drawn)
      if (s == &surface) return;
    drawn.push_back(&surface);
  }

  // What GL drew into the image's levels, into their memory.
  void ReadBack(GfxGlExecutorImage& image) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    for (Surface* surface : image.drawn) {
      GlFormat f;
      if (!FormatOf(surface->Format(), &f) || f.bytes == 0) continue;
      if (image.samples) CopySamples(image, *surface, false);
      Attach(GL_READ_FRAMEBUFFER, f.attachment, image, *surface, false);
      if (f.attachment == GL_COLOR_ATTACHMENT0) glReadBuffer(GL_COLOR_ATTACHMENT0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glPixelStorei(GL_PACK_ROW_LENGTH, surface->Pitch() / f.bytes);
      glReadPixels(0, 0, surface->Width(), surface->Height(), f.format, f.type, surface->Bits());
      glPixelStorei(GL_PACK_ROW_LENGTH, 0);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, f.attachment, GL_TEXTURE_2D, 0, 0);
    }
    image.drawn.clear();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    CheckErrors("reading back");
  }

  // --- Targets -----------------------------------------------------------------

  bool BindTargets(const Device& device) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    GLenum buffers[kRenderTargetCount] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    for (uint32_t i = 0; i < kRenderTargetCount; ++i) {
      Surface* target = device.RenderTargetAt(i);
      GlFormat f;
      if (target && FormatOf(target->Format(), &f) && f.bytes > 0) {
        Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, *ImageOf(*target), *target);
        buffers[i] = GL_COLOR_ATTACHMENT0 + i;
      } else {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
      }
    }
    glDrawBuffers(kRenderTargetCount, buffers);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    attachedDepth_ = nullptr;
    hasStencil_ = false;
    if (Surface* depth = device.DepthStencil()) {
      GlFormat f;
      if (FormatOf(depth->Format(), &f) && f.attachment != GL_COLOR_ATTACHMENT0) {
        Attach(GL_DRAW_FRAMEBUFFER, f.attachment, *ImageOf(*depth), *depth);
        attachedDepth_ = depth;
        hasStencil_ = f.attachment == GL_DEPTH_STENCIL_ATTACHMENT;
      }
    }
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      char line[96];
      std::snprintf(line, sizeof line, "The GL executor cannot draw into these targets (framebuffer status 0x%04X)",
                    status);
      ReportOnce(line, true);
      return false;
    }
    return true;
  }

  // --- States ------------------------------------------------------------------

  // `targets`: the colour outputs the program writes (bit per target).
  void ApplyStates(const Device& device, uint32_t targets) {
    const auto rs = [&](uint32_t state) { return device.RenderStateAt(state); };
    // Blend.
    if (rs(kRsAlphaBlendEnable)) {
      glEnable(GL_BLEND);
      const bool separate = rs(kRsSeparateAlphaBlendEnable) != 0;
      glBlendFuncSeparate(BlendFactor(rs(kRsSrcBlend)), BlendFactor(rs(kRsDestBlend)),
                          BlendFactor(separate ? rs(kRsSrcBlendAlpha) : rs(kRsSrcBlend)),
                          BlendFactor(separate ? rs(kRsDestBlendAlpha) : rs(kRsDestBlend)));
      glBlendEquationSeparate(BlendOp(rs(kRsBlendOp)), BlendOp(separate ? rs(kRsBlendOpAlpha) : rs(kRsBlendOp)));
      const uint32_t factor = rs(193);
      glBlendColor((factor >> 16 & 255) / 255.0f, (factor >> 8 & 255) / 255.0f, (factor & 255) / 255.0f,
                   (factor >> 24) / 255.0f);
    } else {
      glDisable(GL_BLEND);
    }
    // Colour writes, per target.
    static const uint32_t kWriteStates[] = {kRsColorWriteEnable, kRsColorWriteEnable1, kRsColorWriteEnable2,
                                            kRsColorWriteEnable3};
    for (GLuint i = 0; i < kRenderTargetCount; ++i) {
      const uint32_t mask = (targets >> i) & 1 ? rs(kWriteStates[i]) : 0;
      glColorMaski(i, mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    }
    // Depth.
    if (attachedDepth_ && rs(kRsZEnable)) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(Compare(rs(kRsZFunc)));
      glDepthMask(rs(kRsZWriteEnable) ? GL_TRUE : GL_FALSE);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    // Faces: the device's clockwise triangles (front by default) turn
    // counter-clockwise in GL's window coordinates, which run in memory's row
    // order.
    glFrontFace(GL_CCW);
    switch (rs(kRsCullMode)) {
      case 2:  // clockwise
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
      case 3:  // counter-clockwise
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
      default:
        glDisable(GL_CULL_FACE);
        break;
    }
    // The slope-scaled depth bias; the constant one is added by the vertex
    // epilogue (exactly, in depth units, where GL's step is the driver's).
    float slope = 0.0f;
    const uint32_t slopeBits = rs(kRsSlopeScaleDepthBias);
    std::memcpy(&slope, &slopeBits, sizeof slope);
    if (attachedDepth_ && slope != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glEnable(GL_POLYGON_OFFSET_LINE);
      glEnable(GL_POLYGON_OFFSET_POINT);
      glPolygonOffset(slope, 0.0f);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_POLYGON_OFFSET_LINE);
      glDisable(GL_POLYGON_OFFSET_POINT);
    }
    glPolygonMode(GL_FRONT_AND_BACK, rs(kRsFillMode) == 1 ? GL_POINT : rs(kRsFillMode) == 2 ? GL_LINE : GL_FILL);
    // Stencil (the counter-clockwise side is GL's back).
    if (hasStencil_ && rs(kRsStencilEnable)) {
      glEnable(GL_STENCIL_TEST);
      const GLint reference = static_cast<GLint>(rs(kRsStencilRef));
      const GLuint mask = rs(kRsStencilMask);
      glStencilMask(rs(kRsStencilWriteMask));
      glStencilFuncSeparate(GL_FRONT, Compare(rs(kRsStencilFunc)), reference, mask);
      glStencilOpSeparate(GL_FRONT, StencilOp(rs(kRsStencilFail)), StencilOp(rs(kRsStencilZFail)),
                          StencilOp(rs(kRsStencilPass)));
      const bool twoSided = rs(kRsTwoSidedStencilMode) != 0;
      glStencilFuncSeparate(GL_BACK, Compare(rs(twoSided ? kRsCcwStencilFunc : kRsStencilFunc)), reference, mask);
      glStencilOpSeparate(GL_BACK, StencilOp(rs(twoSided ? kRsCcwStencilFail : kRsStencilFail)),
                          StencilOp(rs(twoSided ? kRsCcwStencilZFail : kRsStencilZFail)),
                          StencilOp(rs(twoSided ? kRsCcwStencilPass : kRsStencilPass)));
    } else {
      glDisable(GL_STENCIL_TEST);
    }
    // The scissor rectangle, in memory's rows as GL's (an empty one keeps
    // nothing).
    if (rs(kRsScissorTestEnable)) {
      const Rect& r = device.ScissorRect();
      glEnable(GL_SCISSOR_TEST);
      glScissor(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
  }

  void SetUniforms(const Device& device, const Program& program, const Viewport& viewport) {
    if (program.pixel >= 0) {
      // The depth bias in the viewport's depth range (GL scales by it after).
      float bias = 0.0f;
      const uint32_t biasBits = device.RenderStateAt(kRsDepthBias);
      std::memcpy(&bias, &biasBits, sizeof bias);
      const float range = viewport.maxZ - viewport.minZ;
      if (!attachedDepth_ || range <= 0.0f || !std::isfinite(bias)) bias = 0.0f;
      glUniform4f(program.pixel, 1.0f / static_cast<float>(viewport.width), 1.0f / static_cast<float>(viewport.height),
                  bias / (range > 0.0f ? range : 1.0f), 0.0f);
    }
    if (program.alphaTest >= 0) {
      const bool test = device.RenderStateAt(kRsAlphaTestEnable) != 0;
      glUniform2f(program.alphaTest, test ? static_cast<float>(device.RenderStateAt(kRsAlphaFunc)) : 0.0f,
                  static_cast<float>(device.RenderStateAt(kRsAlphaRef) & 255) / 255.0f);
    }
    // The enabled clip planes: in a program's clip space, or in fixed
    // function's world space; vertices already on screen are not cut.
    const uint32_t clipEnable = program.fixedVertex && OnScreenVertices(device) ? 0 : device.RenderStateAt(kRsClipPlaneEnable);
    for (uint32_t i = 0; i < kClipPlaneCount; ++i) {
      if (clipEnable & (1u << i))
        glEnable(GL_CLIP_DISTANCE0 + i);
      else
        glDisable(GL_CLIP_DISTANCE0 + i);
    }
    // Planes not enabled are given as zeros (nothing is cut by them) too, as
    // Mesa's software path was seen to cut by a disabled distance.
    if (program.clipPlanes >= 0) {
      float planes[kClipPlaneCount][4] = {};
      for (uint32_t i = 0; i < kClipPlaneCount; ++i)
        if (clipEnable & (1u << i)) device.GetClipPlane(i, planes[i]);
      glUniform4fv(program.clipPlanes, kClipPlaneCount, &planes[0][0]);
    }
    const auto floatState = [&](uint32_t state) {
      const uint32_t bits = device.RenderStateAt(state);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    };
    // Fog: the table mode decides (by depth); without one, the vertex
    // stage's fog value (the program's, or fixed function's by its rules).
    const bool fog = device.RenderStateAt(kRsFogEnable) != 0;
    const uint32_t tableMode = device.RenderStateAt(kRsFogTableMode), vertexMode = device.RenderStateAt(kRsFogVertexMode);
    if (program.fogMode >= 0) {
      float mode = 0.0f;
      if (fog && program.fog) mode = tableMode >= 1 && tableMode <= 3 ? static_cast<float>(tableMode == 3 ? 1 : tableMode + 1) : 4.0f;
      glUniform4f(program.fogMode, mode, floatState(kRsFogStart), floatState(kRsFogEnd), floatState(kRsFogDensity));
      const uint32_t color = device.RenderStateAt(kRsFogColor);
      glUniform4f(program.fogColor, (color >> 16 & 255) / 255.0f, (color >> 8 & 255) / 255.0f, (color & 255) / 255.0f,
                  1.0f);
    }
    // Point sizes: the size state clamped to its least and greatest.
    glUniform4f(program.pointSize, floatState(kRsPointSize), floatState(kRsPointSizeMin), floatState(kRsPointSizeMax),
                0.0f);
    const bool onScreen = OnScreenVertices(device);
    // Where a stage's coordinates come from: {set, components, generation,
    // transformed} for the vertex stage; the set read and the projection
    // for the pixel stage.
    GLint sources[kFixedStages][4] = {}, inputs[kFixedStages][4] = {};
    float textureMatrices[kFixedStages][16] = {};
    const std::vector<VertexElement> elements = Elements(device);
    for (uint32_t stage = 0; stage < kFixedStages; ++stage) {
      uint32_t index = 0, flags = 0;
      device.GetTextureStageState(stage, kTssTexCoordIndex, &index);
      device.GetTextureStageState(stage, kTssTextureTransformFlags, &flags);
      const uint32_t set = index & 0xFFFF, generation = onScreen || index >> 16 > 4 ? 0 : index >> 16;
      const uint32_t count = flags & 0xFF;
      sources[stage][0] = static_cast<GLint>(set);
      sources[stage][1] = CoordinateComponents(elements, set);
      sources[stage][2] = static_cast<GLint>(generation);
      sources[stage][3] = !onScreen && count >= 1 && count <= 4;
      Matrix matrix;
      device.GetTransform(kTransformTexture0 + stage, &matrix);
      std::memcpy(textureMatrices[stage], &matrix.m[0][0], sizeof textureMatrices[stage]);
      // A program's outputs are read by set; fixed function's by stage.
      inputs[stage][0] = device.TextureAt(stage) != nullptr;
      inputs[stage][1] = program.fixedVertex ? static_cast<GLint>(stage) : static_cast<GLint>(set);
      inputs[stage][2] = flags & kTtffProjected ? (count >= 1 && count <= 4 ? static_cast<GLint>(count) : 4) : 0;
    }
    if (program.fixedVertex) {
      // What the vertices carry: the declaration's elements, or the FVF
      // code's.
      bool diffuse = false, pointSize = false;
      for (const VertexElement& e : elements) {
        diffuse = diffuse || (e.usage == kUsageColor && e.usageIndex == 0);
        pointSize = pointSize || (e.usage == kUsagePointSize && e.usageIndex == 0);
      }
      // Sizes scaled by the eye distance (in pixels of the viewport's
      // height) where the scale state asks.
      glUniform4f(program.pointScale, pointSize ? 1.0f : 0.0f, device.RenderStateAt(kRsPointScaleEnable) ? 1.0f : 0.0f,
                  floatState(kRsPointSize), 0.0f);
      glUniform4f(program.pointFactors, floatState(kRsPointScaleA), floatState(kRsPointScaleB),
                  floatState(kRsPointScaleC), static_cast<float>(viewport.height));
      glUniform4f(program.onScreen, static_cast<float>(viewport.x), static_cast<float>(viewport.y),
                  onScreen ? static_cast<float>(viewport.width) : 0.0f, static_cast<float>(viewport.height));
      glUniform4f(program.fixedDefaults, diffuse ? 1.0f : 0.0f, device.RenderStateAt(kRsRangeFogEnable) ? 1.0f : 0.0f,
                  device.RenderStateAt(kRsNormalizeNormals) ? 1.0f : 0.0f,
                  device.RenderStateAt(kRsLocalViewer) ? 1.0f : 0.0f);
      Matrix world, view, projection;
      device.GetTransform(kTransformWorld, &world);
      device.GetTransform(kTransformView, &view);
      device.GetTransform(kTransformProjection, &projection);
      const Matrix all = Multiply(Multiply(world, view), projection);
      // Row vectors times the matrix: the rows as GL's columns.
      glUniformMatrix4fv(program.transform, 1, GL_TRUE, &all.m[0][0]);
      glUniformMatrix4fv(program.world, 1, GL_TRUE, &world.m[0][0]);
      const Matrix worldView = Multiply(world, view);
      glUniformMatrix4fv(program.worldView, 1, GL_TRUE, &worldView.m[0][0]);
      // Normals go through the inverse of world and view, transposed: the
      // inverse as GL's columns is that.
      const Matrix normalMatrix = Inverse(worldView);
      glUniformMatrix4fv(program.normalMatrix, 1, GL_FALSE, &normalMatrix.m[0][0]);
      glUniform4iv(program.coordSources, kFixedStages, &sources[0][0]);
      glUniformMatrix4fv(program.textureMatrices, kFixedStages, GL_TRUE, &textureMatrices[0][0]);
      SetLighting(device, program, view, onScreen, diffuse, HasSpecular(elements));
      // The vertex fog value: the specular alpha for vertices on screen or
      // without a vertex fog mode, else the mode's function.
      const float vertexFog = !fog || tableMode != 0 ? 0.0f : onScreen || vertexMode == 0 || vertexMode > 3 ? 4.0f
                                                                                                            : static_cast<float>(vertexMode);
      glUniform4f(program.vertexFog, vertexFog, floatState(kRsFogStart), floatState(kRsFogEnd),
                  floatState(kRsFogDensity));
    }
    if (program.fixedPixel) {
      GLint colour[kFixedStages][4], alpha[kFixedStages][4];
      float constants[kFixedStages][4];
      for (uint32_t stage = 0; stage < kFixedStages; ++stage) {
        const auto tss = [&](uint32_t type) {
          uint32_t value = 0;
          device.GetTextureStageState(stage, type, &value);
          return value;
        };
        // Operation, first, second and third (the "0") argument.
        const GLint c[4] = {static_cast<GLint>(tss(1)), static_cast<GLint>(tss(2) & 63),
                            static_cast<GLint>(tss(3) & 63), static_cast<GLint>(tss(26) & 63)};
        const GLint a[4] = {static_cast<GLint>(tss(4)), static_cast<GLint>(tss(5) & 63),
                            static_cast<GLint>(tss(6) & 63), static_cast<GLint>(tss(27) & 63)};
        std::memcpy(colour[stage], c, sizeof c);
        std::memcpy(alpha[stage], a, sizeof a);
        const uint32_t k = tss(32);
        const float constant[4] = {(k >> 16 & 255) / 255.0f, (k >> 8 & 255) / 255.0f, (k & 255) / 255.0f,
                                   (k >> 24) / 255.0f};
        std::memcpy(constants[stage], constant, sizeof constant);
      }
      glUniform4iv(program.stages, kFixedStages, &colour[0][0]);
      glUniform4iv(program.alphaStages, kFixedStages, &alpha[0][0]);
      glUniform4iv(program.stageInputs, kFixedStages, &inputs[0][0]);
      glUniform4fv(program.stageConstants, kFixedStages, &constants[0][0]);
      glUniform1i(program.specularOn, device.RenderStateAt(kRsSpecularEnable) != 0);
      const uint32_t factor = device.RenderStateAt(60);
      glUniform4f(program.factor, (factor >> 16 & 255) / 255.0f, (factor >> 8 & 255) / 255.0f,
                  (factor & 255) / 255.0f, (factor >> 24) / 255.0f);
    }
    // The constant registers as they stand, one block per stage.
    if (program.vertexBlock != GL_INVALID_INDEX) {
      glBindBuffer(GL_UNIFORM_BUFFER, constants_[0]);
      glBufferData(GL_UNIFORM_BUFFER, sizeof(float) * 4 * kVertexConstantCount, device.VertexConstants(),
                   GL_STREAM_DRAW);
      glBindBufferBase(GL_UNIFORM_BUFFER, kVertexBinding, constants_[0]);
    }
    if (program.pixelBlock != GL_INVALID_INDEX) {
      glBindBuffer(GL_UNIFORM_BUFFER, constants_[1]);
      glBufferData(GL_UNIFORM_BUFFER, sizeof(float) * 4 * kPixelConstantCount, device.PixelConstants(),
                   GL_STREAM_DRAW);
      glBindBufferBase(GL_UNIFORM_BUFFER, kPixelBinding, constants_[1]);
    }
  }

  // Whether the vertices carry positions already on screen (the FVF code's
  // or the declaration's).
  static bool OnScreenVertices(const Device& device) {
    const VertexDeclaration* declaration = device.Declaration();
    if (!declaration) return (device.Fvf() & 0x400E) == kFvfXyzRhw;
    for (const VertexElement& e : declaration->Elements())
      if (e.usage == kUsagePositionT && e.usageIndex == 0) return true;
    return false;
  }

  // Lighting (vertices not on screen, the lighting state on): the active
  // lights in camera space, the material and where its colours come from
  // (a vertex colour only where the vertices carry it and the colour-vertex
  // state is on). Else the light count -1: the vertices' own colours.
  void SetLighting(const Device& device, const Program& program, const Matrix& view, bool onScreen, bool diffuse,
                   bool specular) {
    if (onScreen || !device.RenderStateAt(kRsLighting)) {
      glUniform1i(program.lightCount, -1);
      return;
    }
    const std::vector<Light> lights = device.ActiveLights();
    float colours[kMaxActiveLights * 3][4] = {}, positions[kMaxActiveLights][4] = {},
          directions[kMaxActiveLights][4] = {}, factors[kMaxActiveLights][4] = {}, cones[kMaxActiveLights][4] = {};
    const auto colour = [](const ColorValue& c, float* out) {
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
      out[3] = c.a;
    };
    // A row vector (x, y, z, w) through the view.
    const auto through = [&](const Vector3& v, float w, float* out) {
      for (int c = 0; c < 3; ++c) out[c] = v.x * view.m[0][c] + v.y * view.m[1][c] + v.z * view.m[2][c] + w * view.m[3][c];
    };
    for (size_t i = 0; i < lights.size(); ++i) {
      const Light& light = lights[i];
      colour(light.diffuse, colours[3 * i]);
      colour(light.specular, colours[3 * i + 1]);
      colour(light.ambient, colours[3 * i + 2]);
      through(light.position, 1.0f, positions[i]);
      positions[i][3] = static_cast<float>(light.type);
      through(light.direction, 0.0f, directions[i]);
      const float length = std::sqrt(directions[i][0] * directions[i][0] + directions[i][1] * directions[i][1] +
                                     directions[i][2] * directions[i][2]);
      for (int c = 0; c < 3 && length > 0.0f; ++c) directions[i][c] /= length;
      directions[i][3] = light.range;
      factors[i][0] = light.attenuation0;
      factors[i][1] = light.attenuation1;
      factors[i][2] = light.attenuation2;
      factors[i][3] = light.falloff;
      cones[i][0] = std::cos(light.theta / 2.0f);
      cones[i][1] = std::cos(light.phi / 2.0f);
    }
    glUniform1i(program.lightCount, static_cast<GLint>(lights.size()));
    glUniform4fv(program.lightColours, kMaxActiveLights * 3, &colours[0][0]);
    glUniform4fv(program.lightPositions, kMaxActiveLights, &positions[0][0]);
    glUniform4fv(program.lightDirections, kMaxActiveLights, &directions[0][0]);
    glUniform4fv(program.lightFactors, kMaxActiveLights, &factors[0][0]);
    glUniform4fv(program.lightCones, kMaxActiveLights, &cones[0][0]);
    const Material& m = device.CurrentMaterial();
    float material[4][4];
    colour(m.diffuse, material[0]);
    colour(m.ambient, material[1]);
    colour(m.specular, material[2]);
    colour(m.emissive, material[3]);
    glUniform4fv(program.material, 4, &material[0][0]);
    glUniform1f(program.materialPower, m.power);
    const uint32_t ambient = device.RenderStateAt(kRsAmbient);
    glUniform4f(program.ambient, (ambient >> 16 & 255) / 255.0f, (ambient >> 8 & 255) / 255.0f,
                (ambient & 255) / 255.0f, (ambient >> 24) / 255.0f);
    const bool colourVertex = device.RenderStateAt(kRsColorVertex) != 0;
    const auto source = [&](uint32_t state) {
      const uint32_t s = device.RenderStateAt(state);
      const bool carried = colourVertex && ((s == kMaterialSourceColor1 && diffuse) ||
                                            (s == kMaterialSourceColor2 && specular));
      return carried ? static_cast<GLint>(s) : 0;
    };
    glUniform4i(program.materialSources, source(kRsDiffuseMaterialSource), source(kRsAmbientMaterialSource),
                source(kRsSpecularMaterialSource), source(kRsEmissiveMaterialSource));
  }

  static bool HasSpecular(const std::vector<VertexElement>& elements) {
    for (const VertexElement& e : elements)
      if (e.usage == kUsageColor && e.usageIndex == 1) return true;
    return false;
  }

  // The elements the bound vertices have: the declaration's, or the FVF
  // code's.
  static std::vector<VertexElement> Elements(const Device& device) {
    return device.Declaration() ? device.Declaration()->Elements() : FvfElements(device.Fvf());
  }

  // How many components coordinate set `set` has in the vertices (0 when
  // they have none).
  static GLint CoordinateComponents(const std::vector<VertexElement>& elements, uint32_t set) {
    for (const VertexElement& e : elements) {
      GLint size;
      GLenum type;
      GLboolean normalized;
      if (e.usage == kUsageTexCoord && e.usageIndex == set && AttributeType(e.type, &size, &type, &normalized))
        return size == GL_BGRA ? 4 : size;
    }
    return 0;
  }

  // The inverse of a matrix (the identity for one without).
  static Matrix Inverse(const Matrix& m) {
    double a[4][8];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m.m[r][c] : (c - 4 == r ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
      int pivot = c;
      for (int r = c + 1; r < 4; ++r)
        if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
      if (std::fabs(a[pivot][c]) < 1e-12) {
        Matrix identity{};
        for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
        return identity;
      }
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
      const double scale = 1.0 / a[c][c];
      for (int k = 0; k < 8; ++k) a[c][k] *= scale;
      for (int r = 0; r < 4; ++r) {
        if (r == c) continue;
        const double f = a[r][c];
        for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
      }
    }
    Matrix out;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out.m[r][c] = static_cast<float>(a[r][c + 4]);
    return out;
  }

  static Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) out.m[r][c] += a.m[r][k] * b.m[k][c];
    return out;
  }

  // The pixel stage's samplers on the units of their registers, the vertex
  // stage's on the units after them.
  void BindTextures(const Device& device, const Program& program) {
    for (uint32_t unit : program.samplers)
      if (unit < kSamplerCount) BindTexture(device, unit, unit);
    for (uint32_t index : program.vertexSamplers)
      if (index < kVertexSamplerCount) BindTexture(device, kSamplerCount + index, kVertexSampler0 + index);
  }

  // Device sampler `deviceSampler`'s texture and states on texture unit
  // `unit`.
  void BindTexture(const Device& device, uint32_t unit, uint32_t deviceSampler) {
    glActiveTexture(GL_TEXTURE0 + unit);
    BaseTexture* texture = device.TextureAt(deviceSampler);
    if (!texture) {
      glBindTexture(GL_TEXTURE_2D, 0);
      glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
      return;
    }
    GfxGlExecutorImage* image = ImageOf(*texture);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(image->target, image->name);
    uint32_t s[kSamplerStateCount] = {};
    for (uint32_t type = 1; type < kSamplerStateCount; ++type) device.GetSamplerState(deviceSampler, type, &s[type]);
    const GLuint sampler = samplers_[unit];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(Wrap(s[kSampAddressU])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(Wrap(s[kSampAddressV])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(Wrap(s[kSampAddressW])));
    const uint32_t border = s[kSampBorderColor];
    const float borderColor[4] = {(border >> 16 & 255) / 255.0f, (border >> 8 & 255) / 255.0f,
                                  (border & 255) / 255.0f, (border >> 24) / 255.0f};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColor);
    const bool linearMag = s[kSampMagFilter] >= kFilterLinear, linearMin = s[kSampMinFilter] >= kFilterLinear;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (s[kSampMipFilter] == kFilterPoint)
      minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (s[kSampMipFilter] >= kFilterLinear)
      minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    float bias;
    std::memcpy(&bias, &s[kSampMipMapLodBias], sizeof bias);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias);
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(s[kSampMaxMipLevel]));
    glBindSampler(unit, sampler);
  }

  // --- Vertices ----------------------------------------------------------------

  GLuint Upload(Buffer* buffer, GLenum target) {
    GlBuffer& mirror = buffers_[buffer];
    if (!mirror.name) glGenBuffers(1, &mirror.name);
    glBindBuffer(target, mirror.name);
    if (mirror.stale) {
      glBufferData(target, buffer->Size(), buffer->Bytes(), GL_DYNAMIC_DRAW);
      mirror.stale = false;
    }
    return mirror.name;
  }

  bool BindVertices(const Device& device, const Program& program) {
    glBindVertexArray(vertexArray_);
    const std::vector<VertexElement> fvfElements =
        device.Declaration() ? std::vector<VertexElement>{} : FvfElements(device.Fvf());
    const std::vector<VertexElement>& elements = device.Declaration() ? device.Declaration()->Elements() : fvfElements;
    bool enabled[kAttributeSlots] = {};
    for (const TranslatedShader::Input& input : program.inputs) {
      if (input.location >= kAttributeSlots) continue;
      const VertexElement* element = nullptr;
      for (const VertexElement& e : elements) {
        const bool position = (e.usage == kUsagePosition || e.usage == kUsagePositionT) &&
                              (input.usage == kUsagePosition || input.usage == kUsagePositionT);
        if ((e.usage == input.usage || position) && e.usageIndex == input.usageIndex) {
          element = &e;
          break;
        }
      }
      GLint size;
      GLenum type;
      GLboolean normalized;
      if (!element || !AttributeType(element->type, &size, &type, &normalized)) continue;
      const StreamBinding& stream = device.StreamAt(element->stream);
      if (!stream.buffer) continue;
      Upload(stream.buffer, GL_ARRAY_BUFFER);
      glVertexAttribPointer(input.location, size, type, normalized, static_cast<GLsizei>(stream.stride),
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(stream.offset) + element->offset));
      glEnableVertexAttribArray(input.location);
      enabled[input.location] = true;
    }
    for (GLuint slot = 0; slot < kAttributeSlots; ++slot) {
      if (enabled[slot]) continue;
      glDisableVertexAttribArray(slot);
      glVertexAttrib4f(slot, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    return true;
  }

  // --- Programs ----------------------------------------------------------------

  // A program's translation, by its byte code: made once, through the
  // translator process (a text that crashes the HLSL front end is refused,
  // not fatal).
  struct Translated {
    bool hasSource = false;
    bool ok = false;
    TranslatedShader shader;
    std::string log, entryPoint, profile;
  };
  const Translated& TranslationOf(const void* code, uint32_t size, bool vertex) {
    std::string key(static_cast<const char*>(code), size);
    key.push_back(vertex ? 'v' : 'p');
    auto found = translations_.find(key);
    if (found != translations_.end()) return found->second;
    Translated& translated = translations_[key];
    ext::ShaderSource source;
    if (!ext::FindShaderSource(code, size, &source)) return translated;
    translated.hasSource = true;
    translated.entryPoint = source.entryPoint;
    translated.profile = source.profile;
    translated.ok = TranslateShaderIsolated(source, vertex, &translated.shader, &translated.log);
    return translated;
  }

  // The shader's translation; null for byte code without a source or one
  // that did not translate.
  const TranslatedShader* Translation(const Shader* shader, bool vertex) {
    const auto& code = shader->Code();
    const Translated& translated = TranslationOf(code.data(), static_cast<uint32_t>(code.size() * 4), vertex);
    if (translated.ok) return &translated.shader;
    ReportOnce("The GL executor leaves out draws with " + std::string(vertex ? "vertex" : "pixel") +
               " program #" + std::to_string(shader->Id()) + ": it has no program source");
    return nullptr;
  }

  const Program* ProgramFor(const Device& device) {
    const VertexShader* vertexShader = device.BoundVertexShader();
    const PixelShader* pixelShader = device.BoundPixelShader();
    // Fixed function samples cube textures through samplers of their own
    // kind: a program for each set of stages that hold them.
    uint32_t cubes = 0;
    for (uint32_t stage = 0; stage < kFixedStages && !pixelShader; ++stage)
      if (const BaseTexture* texture = device.TextureAt(stage); texture && texture->Kind() == ObjectKind::kCubeTexture)
        cubes |= 1u << stage;
    const std::string key = (vertexShader ? "v" + std::to_string(vertexShader->Id()) : "f") + ":" +
                            (pixelShader ? "p" + std::to_string(pixelShader->Id()) : "f" + std::to_string(cubes));
    if (auto found = programs_.find(key); found != programs_.end())
      return found->second.name ? &found->second : nullptr;
    Program& program = programs_[key];
    const TranslatedShader* vertex = vertexShader ? Translation(vertexShader, true) : nullptr;
    const TranslatedShader* pixel = pixelShader ? Translation(pixelShader, false) : nullptr;
    if ((vertexShader && !vertex) || (pixelShader && !pixel)) return nullptr;
    std::string vertexText, pixelText;
    bool userPosition = false;
    if (vertex) {
      vertexText = vertex->glsl;
      program.inputs = vertex->inputs;
      program.vertexSamplers = vertex->samplers;
      userPosition = vertex->userPosition;
    } else {
      vertexText = FixedVertexProgram(pixel ? pixel->glsl : "");
      program.fixedVertex = true;
      program.inputs = {{kFixedPosition, kUsagePosition, 0}, {kFixedDiffuse, kUsageColor, 0},
                        {kFixedSpecular, kUsageColor, 1}, {kFixedPointSize, kUsagePointSize, 0},
                        {kFixedNormal, kUsageNormal, 0}};
      for (uint32_t i = 0; i < kFixedStages; ++i)
        program.inputs.push_back({kFixedTexCoord + i, kUsageTexCoord, static_cast<uint8_t>(i)});
    }
    std::string sprites;
    if (pixel) {
      pixelText = pixel->glsl;
      program.samplers = pixel->samplers;
      sprites = SpriteCoordinates(&pixelText);
    } else {
      pixelText = FixedPixelProgram(vertex ? vertex->glsl : "", cubes);
      program.fixedPixel = true;
      for (uint32_t i = 0; i < kFixedStages; ++i) program.samplers.push_back(i);
    }
    program.fog = pixel ? pixel->fixedFog : true;
    if (pixel)
      for (uint32_t i = 1; i < kRenderTargetCount; ++i)
        if (pixelText.find(" vt_target" + std::to_string(i) + ";") != std::string::npos) program.targets |= 1u << i;
    pixelText += PixelEpilogue(pixelText.find("vt_target0") != std::string::npos, program.fog, sprites,
                               pixelText.find("\nin float vt_FOG0;") != std::string::npos);
    const std::string passing = MatchStages(&vertexText, pixelText);
    // A program's point size is its PSIZE output, else the size state.
    const std::string pointSize = program.fixedVertex ? "vt_fixedPointSize"
                                  : vertexText.find("out float vt_PSIZE0;") != std::string::npos ? "vt_PSIZE0"
                                                                                                 : "vt_pointSize.x";
    vertexText += VertexEpilogue(userPosition, passing, program.fixedVertex ? "vt_clipPoint" : "p", pointSize);
    std::string log;
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexText, &log);
    const GLuint ps = vs ? CompileStage(GL_FRAGMENT_SHADER, pixelText, &log) : 0;
    GLuint name = 0;
    if (vs && ps) {
      name = glCreateProgram();
      glAttachShader(name, vs);
      glAttachShader(name, ps);
      glLinkProgram(name);
      GLint ok = 0;
      glGetProgramiv(name, GL_LINK_STATUS, &ok);
      if (!ok) {
        char buffer[2048] = {};
        glGetProgramInfoLog(name, sizeof buffer, nullptr, buffer);
        log += buffer;
        glDeleteProgram(name);
        name = 0;
      }
    }
    if (vs) glDeleteShader(vs);
    if (ps) glDeleteShader(ps);
    if (!name) {
      ReportOnce("The GL executor cannot link the programs " + key + ":\n" + log, true);
      return nullptr;
    }
    program.name = name;
    glUseProgram(name);
    for (uint32_t unit : program.samplers)
      if (GLint location = glGetUniformLocation(name, ("vt_sampler" + std::to_string(unit)).c_str()); location >= 0)
        glUniform1i(location, static_cast<GLint>(unit));
    for (uint32_t index : program.vertexSamplers)
      if (GLint location = glGetUniformLocation(name, ("vt_vertexSampler" + std::to_string(index)).c_str());
          location >= 0)
        glUniform1i(location, static_cast<GLint>(kSamplerCount + index));
    program.vertexBlock = glGetUniformBlockIndex(name, "VtVertexConstants");
    program.pixelBlock = glGetUniformBlockIndex(name, "VtPixelConstants");
    if (program.vertexBlock != GL_INVALID_INDEX) glUniformBlockBinding(name, program.vertexBlock, kVertexBinding);
    if (program.pixelBlock != GL_INVALID_INDEX) glUniformBlockBinding(name, program.pixelBlock, kPixelBinding);
    program.pixel = glGetUniformLocation(name, "vt_pixel");
    program.alphaTest = glGetUniformLocation(name, "vt_alphaTest");
    program.transform = glGetUniformLocation(name, "vt_transform");
    program.onScreen = glGetUniformLocation(name, "vt_onScreen");
    program.fixedDefaults = glGetUniformLocation(name, "vt_fixedDefaults");
    program.stages = glGetUniformLocation(name, "vt_stages");
    program.alphaStages = glGetUniformLocation(name, "vt_alphaStages");
    program.stageInputs = glGetUniformLocation(name, "vt_stageInputs");
    program.stageConstants = glGetUniformLocation(name, "vt_stageConstants");
    program.specularOn = glGetUniformLocation(name, "vt_specularOn");
    program.world = glGetUniformLocation(name, "vt_world");
    program.pointSize = glGetUniformLocation(name, "vt_pointSize");
    program.pointScale = glGetUniformLocation(name, "vt_pointScale");
    program.pointFactors = glGetUniformLocation(name, "vt_pointFactors");
    program.pointSprite = glGetUniformLocation(name, "vt_pointSprite");
    program.factor = glGetUniformLocation(name, "vt_factor");
    program.clipPlanes = glGetUniformLocation(name, "vt_clipPlanes");
    program.fogMode = glGetUniformLocation(name, "vt_fog");
    program.fogColor = glGetUniformLocation(name, "vt_fogColor");
    program.worldView = glGetUniformLocation(name, "vt_worldView");
    program.vertexFog = glGetUniformLocation(name, "vt_vertexFog");
    program.normalMatrix = glGetUniformLocation(name, "vt_normalMatrix");
    program.coordSources = glGetUniformLocation(name, "vt_coordSources");
    program.textureMatrices = glGetUniformLocation(name, "vt_textureMatrices");
    program.lightCount = glGetUniformLocation(name, "vt_lightCount");
    program.lightColours = glGetUniformLocation(name, "vt_lightColours");
    program.lightPositions = glGetUniformLocation(name, "vt_lightPositions");
    program.lightDirections = glGetUniformLocation(name, "vt_lightDirections");
    program.lightFactors = glGetUniformLocation(name, "vt_lightFactors");
    program.lightCones = glGetUniformLocation(name, "vt_lightCones");
    program.material = glGetUniformLocation(name, "vt_material");
    program.materialPower = glGetUniformLocation(name, "vt_materialPower");
    program.ambient = glGetUniformLocation(name, "vt_ambient");
    program.materialSources = glGetUniformLocation(name, "vt_materialSources");
    CheckErrors("linking");
    return &program;
  }

  GlContext* context_;
  WindowHandle window_;
  std::unique_ptr<Executor> memory_ = MakeRecordingExecutor();
  std::unordered_map<const Object*, GfxGlExecutorImage> images_;
  std::unordered_map<const Object*, GlBuffer> buffers_;
  std::unordered_map<std::string, Translated> translations_;
  std::map<std::string, Program> programs_;
  std::map<std::string, bool> reported_;
  Surface* attachedDepth_ = nullptr;
  bool hasStencil_ = false;
  GLuint vertexArray_ = 0;
  GLuint drawFramebuffer_ = 0;
  GLuint readFramebuffer_ = 0;
  GLuint constants_[2] = {};
  GLuint samplers_[kSamplerUnits] = {};
  GLuint framebuffer_ = 0;
  GLuint copyFramebuffers_[2] = {};  // between a multisampled surface's samples and texture
  GLuint frame_ = 0;
  GLsizei frameWidth_ = 0;
  GLsizei frameHeight_ = 0;
  bool errorReported_ = false;
  int32_t takesBlocks_ = -1;  // -1 not asked yet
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
