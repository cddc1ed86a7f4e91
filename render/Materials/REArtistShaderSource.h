// The source texts of an artist custom material's shader variants: each text
// is assembled from fixed pieces chosen by the material's textures, switches
// and options and by the variant's keys, written as
// "Shaders\PS\Shader - <name>.psh" or "Shaders\VS\Shader - <name>.vsh" below
// the owner's base folder, and named in the variant's program resource.
//
// Numbers are printed with two decimals and a '.', whatever the process
// locale. The texts include "PSTypes.fpa", "PSProc.fpa", "VSTypes.fva" and
// "VSProc.fva", the render engine's own headers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/Text/EString.h"

class TREArtistCustomMR;
class TREPixelShaderResource;
class TREVertexShaderResource;

// What the material asks of one variant.
struct TREArtistShaderInputs {
  bool diffuse = false, normalMap = false;
  bool relief = false, specular = false, specularMultiplier = false;
  bool reflection = false, reflectionMultiplier = false;
  bool lod = false, maskAlpha = false, fog = false, wind = false;
  bool useDirectional = false, usePoint = false;
  int32_t directionalCount = 0, pointCount = 0;
  float specularSize = 0.0f, specularStrength = 0.0f, reliefStrength = 0.0f;
  float fresnelMin = 0.0f, fresnelMax = 0.0f;
  int32_t bits = 0, flags = 0;
};
// The inputs of the resource as it stands (its acquired textures count).
TREArtistShaderInputs ArtistShaderInputs(const TREArtistCustomMR& resource, int32_t bits, int32_t flags);

std::string ArtistPixelShaderText(const TREArtistShaderInputs& in);
std::string ArtistVertexShaderText(const TREArtistShaderInputs& in);
// The shader name, then " - PointLight" and " - soDither" for the bits and,
// for vertex variants, " - Weight" and " - WindPulse" for the flags.
std::string ArtistVariantName(const char* shaderName, int32_t bits, int32_t flags, bool vertex);
// The variant's file below the folder: "Shaders\PS\Shader - " + name +
// ".psh", or the vertex form. False (logged at level 4) for a name that
// holds "\", "/", ":" or a control character, or is "..".
bool ArtistShaderFile(const TEString& baseFolder, const std::string& name, bool vertex, TEString* path);

// Generates the variant's text, writes its file below the owner's base
// folder (replacing it whole), and names the program and its three source
// files after it. A refused name or an unwritable file leaves the program
// without sources; the build goes on either way.
void GeneratePixelShaderSource(TREArtistCustomMR* resource, TREPixelShaderResource* shader, int32_t bits);
void GenerateVertexShaderSource(TREArtistCustomMR* resource, TREVertexShaderResource* shader, int32_t bits,
                                int32_t flags);

// The headers the texts include ("PSTypes.fpa", "PSProc.fpa", "VSTypes.fva",
// "VSProc.fva"): the frame's and the draw's registers under the names the
// texts use, and the functions they call. They live in the game folder's
// "Shaders" folder, above the folders of the generated files.
struct TREArtistShaderHeader {
  const char* name;
  const char* text;
};
const std::vector<TREArtistShaderHeader>& ArtistShaderHeaders();
