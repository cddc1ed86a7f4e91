// The artist material's generated shader texts, their names and files.
#include "render/Materials/REArtistShaderSource.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

#include "base/Storage/EFileReplace.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/REShaderCompile.h"
#include "render/Resources/REShaderResource.h"

namespace {

// Appends the texts when the condition holds.
class TSourceText {
 public:
  // Appends the pieces in the order given, so the sequence of calls in a generator is the sequence
  // of lines in the shader. A statement may be spread over several calls, each with its own
  // condition.
  void Add(bool condition, std::initializer_list<const char*> texts) {
    if (!condition) return;
    for (const char* text : texts) text_ += text;
  }
  // Hands out the buffer itself so that lines with a filled-in value can be appended between calls
  // to Add.
  std::string& Text() { return text_; }

 private:
  std::string text_;
};

// "%.2f" without the locale: two decimals and a '.'.
std::string TwoDecimals(float value) {
  // The longest float in fixed notation has 39 digits before the point; with sign, point and two
  // decimals that is 43 characters, so 64 is enough.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  // to_chars writes no terminating zero, so the string's end comes from the returned pointer.
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.00");
}

// Replaces the first "%i" or "%.2f" of the pattern.
std::string Filled(const char* pattern, const std::string& value) {
  std::string text = pattern;
  // Looks for "%i" first and stops after one replacement: "PL [%i]" with "2" becomes "PL [2]". A
  // pattern without a placeholder comes back unchanged.
  for (const char* placeholder : {"%i", "%.2f"}) {
    const size_t at = text.find(placeholder);
    if (at != std::string::npos) return text.replace(at, std::char_traits<char>::length(placeholder), value);
  }
  return text;
}

// The conditions both generators share.
struct TConditions {
  // Works out once which parts a program needs, so the vertex and pixel texts reach the same
  // answer for the same inputs. The first nDL and nPL lights are computed per pixel (dl, pl, pl2)
  // and the remaining ones per vertex (dvl, pvl). With directional lights on and a count of 1,
  // DL[0] is a pixel light and DL[1] a vertex light. Point lights of either kind also need the
  // point-light bit.
  explicit TConditions(const TREArtistShaderInputs& in)
      : b0((in.bits & kArtistVariantPointLight) != 0),
        b1((in.bits & kArtistVariantDither) != 0),
        nDL(in.useDirectional ? in.directionalCount : 0),
        nPL(in.usePoint ? in.pointCount : 0),
        dl(in.useDirectional && nDL > 0),
        pl(b0 && in.usePoint && nPL > 0),
        pl2(b0 && in.usePoint && nPL > 1),
        lit(dl || pl || in.reflection || in.specular),
        tex(in.diffuse || in.relief || (in.normalMap && lit) || in.maskAlpha || in.reflection || in.specular),
        lodFade(in.lod && (in.relief || (in.normalMap && lit) || in.reflection || in.specular)),
        mask(in.relief || (in.specular && in.specularMultiplier) || (in.reflection && in.reflectionMultiplier) ||
             in.maskAlpha),
        constants(lodFade || b1 || pl),
        lookups(in.relief || in.specular || (in.reflection && in.reflectionMultiplier) || in.maskAlpha),
        ppl(pl || dl),
        pvl(b0 && in.usePoint && nPL < 5),
        dvl(in.useDirectional && nDL < 2),
        vl(pvl || dvl) {}

  // Members are initialised in the order of these declarations, not of the initialiser list. Later
  // ones read earlier ones, for example lit reads dl and pl, and tex reads lit, so moving a
  // declaration could make a condition read an unset value.
  bool b0, b1;
  int32_t nDL, nPL;
  bool dl, pl, pl2, lit, tex, lodFade, mask, constants, lookups, ppl, pvl, dvl, vl;
};

constexpr const char* kHeading = "// Auto-generated with the Kestrun Studios Material Creator.\n";

// Refuses separators, the drive colon and control characters. The cast matters where char is
// signed: a byte above 0x7f would be negative there, fall below 0x20 and be refused as a control
// character.
bool RefusedNameCharacter(char c) {
  return c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// Asks for the owner only when the resource is attached, and accepts it only if it is a resource
// manager; otherwise the caller gets null.
TREResourceManager* ManagerOf(const TREArtistCustomMR* resource) {
  TEObject* owner = resource->IsAttached() ? resource->GetOwner() : nullptr;
  return owner != nullptr && owner->IsKindOf(TREResourceManager::kClassId) ? static_cast<TREResourceManager*>(owner)
                                                                           : nullptr;
}

// Writes the text to the variant's file and names the program after it. A
// resource without its manager has no folder: the program is named, no file
// written.
void WriteVariant(TREArtistCustomMR* resource, TREShaderResource* shader, const std::string& name,
                  const std::string& text, bool vertex) {
  TREResourceManager* manager = ManagerOf(resource);
  TEString path;
  // A refused name returns here, before the shader resource is touched, so it keeps its former
  // name and paths.
  if (!ArtistShaderFile(manager ? manager->GetBasePath() : TEString(), name, vertex, &path)) return;
  shader->SetSecondName(name.c_str());
  if (manager == nullptr) return;
  // A failed write is logged and does not stop the function: the paths are still set and the
  // compile loop still runs.
  if (ReplaceFileContents(path.CStr(), text.data(), static_cast<int32_t>(text.size())) < 0)
    DebugPrintf("ArtistCustom: cannot write \"%s\"\n", 4, path.CStr());
  // All source indices get the same file, since one generated text serves each of them.
  for (TEString& source : shader->sourcePaths) source = path;
  // Each source index in turn on the owner's device; a failure is logged
  // and the build goes on.
  const TEStringList noDefines;
  for (int32_t index = 0; index < TREShaderResource::kPlatforms; ++index) {
    // The casts are unchecked, so the flag has to match the shader's real class. The two generator
    // functions at the end guarantee it by passing their own type.
    if (vertex)
      CompileVertexShaderResource(&noDefines, index, static_cast<TREVertexShaderResource*>(shader),
                                  manager->GetDevice());
    else
      CompilePixelShaderResource(static_cast<TREPixelShaderResource*>(shader), index, &noDefines,
                                 manager->GetDevice());
  }
}

}  // namespace

// Copies what the generators need out of the resource, so the texts depend on these values alone
// and equal inputs give equal text.
TREArtistShaderInputs ArtistShaderInputs(const TREArtistCustomMR& r, int32_t bits, int32_t flags) {
  TREArtistShaderInputs in;
  // Diffuse and normal map count as present when a texture is set. Relief, specular and reflection
  // follow their own switches instead, whether or not a texture is assigned.
  in.diffuse = r.diffuseTexture.Get() != nullptr;
  in.normalMap = r.normalMapTexture.Get() != nullptr;
  in.relief = r.relief.use != 0;
  in.reliefStrength = r.relief.strength;
  in.specular = r.specular.use != 0;
  in.specularMultiplier = r.specular.multiplier != 0;
  in.specularSize = r.specular.size;
  in.specularStrength = r.specular.strength;
  in.reflection = r.reflection.use != 0;
  in.reflectionMultiplier = r.reflection.multiplier != 0;
  in.fresnelMin = r.reflection.fresnelMin;
  in.fresnelMax = r.reflection.fresnelMax;
  in.lod = r.levelOfDetail.use != 0;
  in.maskAlpha = r.maskAlpha != 0;
  in.fog = r.fog != 0;
  in.wind = r.wind.use != 0;
  in.useDirectional = r.lighting.useDirectionalLights != 0;
  in.usePoint = r.lighting.usePointLights != 0;
  // Counts read from a pack are not clamped as set ones are: outside 0..2
  // they would ask for lights the texts have no registers for.
  in.directionalCount = std::clamp(r.lighting.DirectionalLightCount(), 0, 2);
  in.pointCount = std::clamp(r.lighting.PointLightCount(), 0, 2);
  // Bits are shared by both programs of a variant. Flags concern only the vertex text, and the
  // pixel generator passes 0 for them.
  in.bits = bits;
  in.flags = flags;
  return in;
}

// Writes the program from top to bottom: samplers, constants, input struct, then the body. Each
// declaration has to be present whenever a later piece uses its name, so a changed condition must
// be changed at both ends. The input fields meet the vertex outputs by semantic, not by name: Tex0
// here is Tex there, both TEXCOORD0.
std::string ArtistPixelShaderText(const TREArtistShaderInputs& in) {
  const TConditions c(in);
  const bool D = in.diffuse, N = in.normalMap, Rel = in.relief, Spec = in.specular, SpecM = in.specularMultiplier;
  const bool Refl = in.reflection, ReflM = in.reflectionMultiplier, MA = in.maskAlpha, Fog = in.fog;
  TSourceText t;
  t.Add(true, {kHeading, "\n", "// Basic includes.\n", "#include \"PSTypes.fpa\"\n", "#include \"PSProc.fpa\"\n"});
  t.Add(c.tex, {"\n", "// Samplers.\n"});
  // Relief needs the diffuse sampler even without a diffuse texture, because the lookup further
  // down has the same condition.
  t.Add(D || Rel, {"sampler            DiffuseS         : register (s0) ;\n"});
  t.Add(N && c.lit, {"sampler            NormalMapS       : register (s1) ;\n"});
  t.Add(c.mask, {"sampler            MaskS            : register (s2) ;\n"});
  t.Add(Refl, {"sampler            ReflectionMapS   : register (s3) ;\n"});
  t.Add(Spec, {"sampler            SpecularMapS     : register (s4) ;\n"});
  t.Add(c.b1, {"sampler            DitherS          : register (s7) ;\n"});
  t.Add(c.constants, {"\n", "// Constants set by the material.\n"});
  // One register serves two features, so it is declared if either dithering or the level-of-detail
  // fade needs it, and each gets its own define.
  t.Add(c.constants && (c.lodFade || c.b1), {"float4             Options          : register (c10) ;\n", "\n",
                                             "// Definitions for the options register.\n"});
  t.Add(c.constants && c.b1, {"#define            DitherSettings     Options.xyz\n"});
  t.Add(c.constants && c.lodFade, {"#define            LOD                Options.w\n"});
  // The array is sized by the pixel light count, so it covers c11 or c11 and c12, both inside the
  // three registers that Draw uploads from c10.
  if (c.constants && c.pl)
    t.Text() += Filled("float3             ColorPL [%i]      : register (c11) ;\n", std::to_string(c.nPL));
  t.Add(Spec || Rel || Refl, {"\n", "// Constant float values we need.\n"});
  if (Spec) {
    // These values become literals in the text, so a changed setting shows only after the program
    // is generated again. Two decimals are kept: 16 becomes 16.00, and 0.004 becomes 0.00.
    t.Text() += Filled("#define            SpecularPower         %.2f\n", TwoDecimals(in.specularSize));
    t.Text() += Filled("#define            SpecularStrength      %.2f\n", TwoDecimals(in.specularStrength));
  }
  if (Rel) t.Text() += Filled("#define            ReliefStrength        %.2f\n", TwoDecimals(in.reliefStrength));
  if (Refl) {
    t.Text() += Filled("#define            FresnelMin            %.2f\n", TwoDecimals(in.fresnelMin));
    t.Text() += Filled("#define            FresnelMax            %.2f\n", TwoDecimals(in.fresnelMax));
  }
  t.Add(true, {"\n", "struct PS_INPUT\n", "{\n", "\tfloat4  Color         : COLOR0 ;     // Vertex Color * Material.\n"});
  t.Add(Spec || Refl, {"\tfloat3  EyeWS         : COLOR1 ;     // Normalized vector from PosWS to Eye (camera).\n"});
  t.Add(c.tex, {"\tfloat2  Tex0          : TEXCOORD0 ;  //\n"});
  t.Add(c.lit, {"\tfloat3  NormalWS      : TEXCOORD1 ;  //\n"});
  t.Add(c.lit && N, {"\tfloat4  TangentWS     : TEXCOORD2 ;  //\n"});
  t.Add(Rel, {"\tfloat3  EyeTS         : TEXCOORD3 ;  //\n"});
  t.Add(c.pl, {"\tfloat4  PL0           : TEXCOORD4 ;  //\n"});
  t.Add(c.pl2, {"\tfloat4  PL1           : TEXCOORD5 ;  //\n"});
  t.Add(c.vl, {"\tfloat3  PLColor       : TEXCOORD6 ;  // Per-vertex point light color.\n"});
  t.Add(c.b1, {"\tfloat4  DitherTC      : TEXCOORD7 ;  // Texture coordinate to grab for dithering.\n"});
  t.Add(Fog, {"\tfloat   Fog           : FOG ;        // Fogginess.\n"});
  t.Add(true, {"} ;\n", "\n", "struct PS_OUTPUT\n", "{\n", "\tfloat4  Color   : COLOR;\n", "};\n\n",
               "float4 main (PS_INPUT In) : COLOR\n", "{"});
  // The mask's blue channel is the height: 0.5 gives 0.5 * 0.04 - 0.02 = 0, so no shift, while 1
  // gives 0.02 and 0 gives -0.02. This lookup uses the unshifted coordinate, since TX is derived
  // from its result.
  t.Add(Rel, {"\n", "\t// Calculate relief.\n",
              "\tfloat Height            = tex2D (MaskS, In.Tex0.xy).b * 0.04 - 0.02 ;\n"});
  // Multiplying by LOD shrinks the shift with distance, so the relief flattens out gradually
  // before the object changes to the fallback.
  t.Add(Rel && c.lodFade,
        {"\tfloat2 TX               = In.Tex0.xy + normalize (In.EyeTS) * Height * ReliefStrength * LOD ;\n"});
  t.Add(Rel && !c.lodFade,
        {"\tfloat2 TX               = In.Tex0.xy + normalize (In.EyeTS) * Height * ReliefStrength ;\n"});
  // TX is declared by exactly one of these three pieces whenever the program uses textures, since
  // relief alone already makes c.tex true. The lookups below rely on that.
  t.Add(!Rel && c.tex,
        {"\n", "\t// The texture coordinate we're going to use.\n", "\tfloat2 TX               = In.Tex0.xy ;\n"});
  t.Add(c.lookups, {"\n", "\t// Basic texture lookups.\n"});
  t.Add(!c.lookups && c.tex, {"\n", "\t// Diffuse texture color.\n"});
  t.Add(D || Rel, {"\tfloat4 DiffuseTX        = tex2D (DiffuseS, TX) ;\n"});
  t.Add(c.mask, {"\tfloat4 MaskTX           = tex2D (MaskS, TX) ;\n"});
  t.Add(Spec, {"\tfloat4 SpecularMapTX    = tex2D (SpecularMapS, TX) ;\n"});
  // The normal map keeps x in alpha and y in green, and z is rebuilt from unit length: an alpha of
  // 0.8 with green 0.5 gives x = 0.6, y = 0 and z = 0.8. The tangent's w carries the handedness,
  // which sets the direction of the binormal.
  t.Add(N && c.lit,
        {"\n", "\t// Generate normal.\n", "\tfloat4 NormalTX         = (tex2D (NormalMapS, TX).xyzw - 0.5) * 2.0 ;\n",
         "\tNormalTX.r              = NormalTX.a ;\n",
         "\tNormalTX.z              = sqrt (1-dot (NormalTX.ga, NormalTX.ga)) ; // Generate Z..\n",
         "\tfloat3 VSNormal         = In.NormalWS ;     // Officially the normal and tangents should be normalized..\n",
         "\tfloat3 Tangent          = In.TangentWS.xyz ;\n",
         "\tfloat3 Binormal         = cross (VSNormal, Tangent) * In.TangentWS.w ;\n",
         "\tfloat3 NormalWS         = normalize (ColumnMatrixTransform (Tangent, Binormal, VSNormal, NormalTX)) ;\n"});
  // At LOD 0 the result is the plain vertex normal, so the normal map fades out along with the
  // other details.
  t.Add(N && c.lit && c.lodFade, {"\tfloat3 Normal           = lerp (In.NormalWS, NormalWS, LOD) ;\n"});
  t.Add(N && c.lit && !c.lodFade, {"\tfloat3 Normal           = NormalWS ;\n"});
  // Together with the two pieces above this gives a lit program exactly one Normal, whichever path
  // it takes.
  t.Add(c.lit && !N, {"\n", "\t// We're going to use the normal we got from the vertex shader.\n",
                      "\tfloat3 Normal           = In.NormalWS ;\n"});
  // Handles the lights below the per-pixel count; the vertex text starts its own at index nDL, so
  // no light is added twice.
  t.Add(c.dl, {"\n", "\t// Directional lights.\n", "\tfloat3 ColorDL1         = DoDirectionalLight (DL [0], Normal) ;\n"});
  t.Add(in.useDirectional && c.nDL > 1, {"\tfloat3 ColorDL2         = DoDirectionalLight (DL [1], Normal) ;\n"});
  t.Add(c.pl, {"\n", "\t// Point lights.\n",
               "\tfloat3 ColorPL1         = DoPointLight (In.PL0.xyz, Normal, In.PL0.w, ColorPL [0]) ;\n"});
  t.Add(c.pl2, {"\tfloat3 ColorPL2         = DoPointLight (In.PL1.xyz, Normal, In.PL1.w, ColorPL [1]) ;\n"});
  // The vertex program packs the vector into the 0 to 1 range of a colour channel, and this
  // reverses it: 0.75 becomes 0.5 and 0.25 becomes -0.5.
  t.Add(Spec || Refl, {"\n", "\t// We need the eye position.\n", "\tfloat3 EyeWS            = (In.EyeWS - 0.5) * 2.0 ;\n"});
  t.Add(Refl, {"\n", "\t// Reflection.\n", "\tfloat3 ReflV            = EyeWS - dot (EyeWS, Normal) * Normal * 2 ;\n",
               "\tfloat3 ReflFresnel      = saturate (dot (ReflV, EyeWS)) ;\n",
               "\tfloat3 ReflectTX        = texCUBE (ReflectionMapS, ReflV) ;\n"});
  // One of four forms is written, depending on the mask and the level-of-detail fade. The mask's
  // channels each have a separate job: red scales reflection, green specular, blue is the relief
  // height and alpha the opacity.
  t.Add(Refl && ReflM && c.lodFade,
        {"\tfloat3 Reflection       = ReflectTX * MaskTX.r * lerp (FresnelMin, FresnelMax, ReflFresnel) * LOD ;\n"});
  t.Add(Refl && ReflM && !c.lodFade,
        {"\tfloat3 Reflection       = ReflectTX * MaskTX.r * lerp (FresnelMin, FresnelMax, ReflFresnel) ;\n"});
  t.Add(Refl && !ReflM && c.lodFade,
        {"\tfloat3 Reflection       = ReflectTX * lerp (FresnelMin, FresnelMax, ReflFresnel) * LOD ;\n"});
  t.Add(Refl && !ReflM && !c.lodFade,
        {"\tfloat3 Reflection       = ReflectTX * lerp (FresnelMin, FresnelMax, ReflFresnel) ;\n"});
  // The highlight comes from DL[0] alone. That array is declared in the included header, so the
  // name exists even when no directional light is computed per pixel.
  t.Add(Spec, {"\n", "\t// Specular.\n",
               "\tfloat3 ReflectDL0       = DL [0].Dir - 2 * dot (DL [0].Dir,Normal) * Normal ;\n"});
  t.Add(Spec && SpecM && c.lodFade, {"\tfloat3 SpecularDL0      = pow (saturate (dot (ReflectDL0, EyeWS)), SpecularPower) "
                                     "* SpecularMapTX * MaskTX.g * SpecularStrength * LOD ;\n"});
  t.Add(Spec && SpecM && !c.lodFade, {"\tfloat3 SpecularDL0      = pow (saturate (dot (ReflectDL0, EyeWS)), "
                                      "SpecularPower) * SpecularMapTX * MaskTX.g * SpecularStrength ;\n"});
  t.Add(Spec && !SpecM && c.lodFade, {"\tfloat3 SpecularDL0      = pow (saturate (dot (ReflectDL0, EyeWS)), "
                                      "SpecularPower) * SpecularMapTX * SpecularStrength * LOD ;\n"});
  t.Add(Spec && !SpecM && !c.lodFade, {"\tfloat3 SpecularDL0      = pow (saturate (dot (ReflectDL0, EyeWS)), "
                                       "SpecularPower) * SpecularMapTX * SpecularStrength ;\n"});
  t.Add(true, {"\n",
               "\t// Generate output color (in color * 4 because it was divided by 4 in the vertex shader due to "
               "color channel characteristics).\n",
               "\tfloat4 Output ;\n", "\tOutput.rgb              = ", "(In.Color * 4)"});
  // The output statement is still open here: the diffuse factor is optional, and the next piece
  // closes it with the semicolon in either case.
  t.Add(D || Rel, {" * DiffuseTX * 4"});
  t.Add(true, {" ;\n"});
  // Three cases exclude each other. With any pixel light the sum starts from Ambient and takes in
  // the vertex lights too; with vertex lights only, PLColor is used alone; with neither, Ambient
  // is. Each multiplies the colour exactly once.
  t.Add(c.ppl, {"\n", "\t// Per-pixel lights.\n", "\tfloat3 Lights           = ", "Ambient "});
  t.Add(c.ppl && c.dl, {"+ ColorDL1 "});
  t.Add(c.ppl && in.useDirectional && c.nDL > 1, {"+ ColorDL2 "});
  t.Add(c.ppl && c.pl, {"+ ColorPL1 "});
  t.Add(c.ppl && c.pl2, {"+ ColorPL2 "});
  t.Add(c.ppl && c.vl, {"+ In.PLColor "});
  t.Add(c.ppl, {";\n", "\tOutput.rgb             *= Lights ;\n"});
  t.Add(!c.ppl && c.vl, {"\n", "\t// Lights (from vertex shader).\n", "\tOutput.rgb             *= In.PLColor ;\n"});
  t.Add(!c.ppl && !c.vl, {"\n", "\t// Ambient.\n", "\tOutput.rgb             *= Ambient ;\n"});
  t.Add(Spec || Refl, {"\n", "\t// Color modifiers.\n"});
  // Specular and reflection are added after the lights have been multiplied in, so they are not
  // darkened by the light sum.
  t.Add(Spec, {"\tOutput.rgb             += SpecularDL0 ;\n"});
  t.Add(Refl, {"\tOutput.rgb             += Reflection ;\n"});
  t.Add(true, {"\n", "\t// We also need an alpha for the output.\n"});
  // Leaves the alpha statement open for the dither factor. That factor is 0 or 1, so a pixel that
  // the fade drops comes out with alpha 0.
  t.Add(MA, {"\tOutput.a                = MaskTX.a * In.Color.a"});
  t.Add(!MA, {"\tOutput.a                = In.Color.a"});
  t.Add(c.b1, {" * DitherValue (DitherS, In.DitherTC, DitherSettings) ;\n"});
  t.Add(!c.b1, {" ;\n"});
  // Fog comes last so that it also covers the specular and reflection added above.
  t.Add(Fog, {"\n", "\t// And finally, generate the fog color.\n", "\tOutput                  = ProcessFog (Output, In.Fog) ;\n"});
  t.Add(true, {"\n", "\t// All done! Return the color.\n", "\treturn Output ;\n", "}"});
  return t.Text();
}

// Mirrors the pixel text from the same conditions, which keeps its outputs in step with the pixel
// inputs for a given set of bits. The body skins the position, moves it to world space, applies
// the wind, projects it, and then fills the outputs that the features ask for.
std::string ArtistVertexShaderText(const TREArtistShaderInputs& in) {
  const TConditions c(in);
  const bool N = in.normalMap, Rel = in.relief, Spec = in.specular, Refl = in.reflection, Fog = in.fog;
  const bool Wind = in.wind;
  const bool f0 = (in.flags & kArtistVariantWeight) != 0, f1 = (in.flags & kArtistVariantWindPulse) != 0;
  // The same test as the pixel side's lodFade, with wind added, because the wind offset is the one
  // place where this text uses LOD.
  const bool lodWind = in.lod && (Rel || (N && c.lit) || Refl || Spec) && Wind;
  // A normal is read for relief and for light in either stage. With it left out, NormalWS could
  // not be formed further down.
  const bool needNormal = Rel || c.vl || c.lit;
  const bool needTangent = Rel || Spec || Refl || (N && c.lit);
  TSourceText t;
  t.Add(true, {kHeading, "\n", "// Basic includes.\n", "#include \"VSTypes.fva\"\n", "#include \"VSProc.fva\"\n", "\n",
               "// Constants, set by the material.\n", "float3x4           WM: register (c16);\n",
               "float4             Material: register (c19) ;\n"});
  // c20 is shared: dithering uses x and y, the wind fade uses z. Either one is reason enough to
  // declare it.
  t.Add(c.b1 || lodWind, {"float4             VSOptions: register (c20) ;\n"});
  t.Add(c.b1, {"#define            DitherOffset VSOptions\n"});
  t.Add(lodWind, {"#define            LOD VSOptions.z\n"});
  t.Add(c.pvl, {"TPointLight        PL [5]: register (c21) ;\n"});
  t.Add(Wind, {"\n", "// Wind-related constants, set by the material.\n",
               "float4                        DeformSettings1: register (c220) ;\n",
               "float4                        DeformSettings2: register (c221) ;\n"});
  // Declared only for the pulse variant, in step with the upload, which sends c222 to c226 only
  // when the object's wind flag is set.
  t.Add(Wind && f1, {"float4                        PulseSettings [5]: register(c222) ;\n"});
  t.Add(Wind, {"\n", "#define cAMPLITUDE            DeformSettings2.x\n", "#define cSTRENGTH             DeformSettings1.z\n",
               "#define cTIME                 DeformSettings1.w\n"});
  t.Add(true, {"\n", "// The input channels we need.\n", "struct VS_INPUT\n", "{\n", "\tfloat4  Pos          : POSITION ;\n"});
  t.Add(needNormal, {"\tfloat3  Normal       : NORMAL ;\n"});
  t.Add(c.tex, {"\tfloat2  Tex0         : TEXCOORD0 ;\n"});
  t.Add(true, {"\tfloat4  Color        : COLOR ;\n"});
  t.Add(needTangent, {"\tfloat4  Tangent      : TANGENT ;\n"});
  // Only the weight variant reads blend data, so a mesh without weights need not supply these
  // channels.
  t.Add(f0, {"\tfloat4  BlendIndices : BLENDINDICES ;\n", "\tfloat3  BlendWeights : BLENDWEIGHT ;\n"});
  t.Add(true, {"};\n", "\n", "// The output channels we're going to use.\n", "struct VS_OUTPUT\n", "{\n",
               "\tfloat4  Pos            : POSITION ;  //\n",
               "\tfloat4  Color          : COLOR0 ;    // Vertex Color * Material.\n"});
  t.Add(Spec || Refl, {"\tfloat3  EyeWS          : COLOR1 ;    // Normalized dir from vertex to eye.\n"});
  t.Add(c.tex, {"\tfloat2  Tex            : TEXCOORD0 ; //\n"});
  t.Add(c.lit, {"\tfloat3  NormalWS       : TEXCOORD1 ; //\n"});
  t.Add(c.lit && N, {"\tfloat4  TangentWS      : TEXCOORD2 ; //\n"});
  t.Add(Rel, {"\tfloat3  EyeTS          : TEXCOORD3 ; //\n"});
  t.Add(c.pl, {"\tfloat4  PL0            : TEXCOORD4 ; // xyz=normalized(dir vertex to pl) / w=attenuation\n"});
  t.Add(c.pl2, {"\tfloat4  PL1            : TEXCOORD5 ; //\n"});
  t.Add(c.vl, {"\tfloat3  PLColor        : TEXCOORD6 ; // Per-vertex point light color.\n"});
  t.Add(c.b1, {"\tfloat2  DitherTC       : TEXCOORD7 ; // Texture coordinate to grab for dithering.\n"});
  t.Add(Fog, {"\tfloat   Fog            : FOG ;       // Fogginess.\n"});
  t.Add(true, {"} ;\n", "\n", "VS_OUTPUT main (VS_INPUT In)\n", "{\n", "\tVS_OUTPUT Out = (VS_OUTPUT) 0 ;\n", "\t\n"});
  // The skinned and the rigid branch declare the same local names, so the rest of the program does
  // not need to know which one was written.
  t.Add(f0, {"\t// Use the bones & weights to transform the vertex.\n",
             "\tfloat4 Position = float4 (CalcWeightMatrices (In.Pos, In.BlendIndices, In.BlendWeights), 1) ;\n"});
  t.Add(f0 && needNormal, {"\tfloat3 Normal   = CalcWeightMatrices (In.Normal, In.BlendIndices, In.BlendWeights) ;\n"});
  t.Add(f0 && needTangent,
        {"\tfloat3 Tangent  = CalcWeightMatrices (In.Tangent, In.BlendIndices, In.BlendWeights) ;\n"});
  t.Add(!f0, {"\t// Grab data from the input stream.\n", "\tfloat4 Position = In.Pos ;\n"});
  t.Add(!f0 && needNormal, {"\tfloat3 Normal   = In.Normal ;\n"});
  t.Add(!f0 && needTangent, {"\tfloat3 Tangent  = In.Tangent ;\n"});
  t.Add(true, {"\tfloat4 PosWS      = float4 (mul (WM, Position), 1) ;\n"});
  // The offset has to be added before the projection below, or the wind would not move the vertex
  // on screen. Vertex green weights the sway and blue weights the pulse factor.
  t.Add(Wind, {"\t\n", "\t// Since this is a wind shader, we need to transform the vertices.\n",
               "\tfloat PulseFactor  = GetPulseFactor (In.Pos.y, In.Color.b, DeformSettings2.y, DeformSettings2.z, "
               "DeformSettings2.w) ;\n",
               "\tfloat3 WindOffset  = GetDeformOffset2 (PosWS, cTIME, cSTRENGTH, cAMPLITUDE, DeformSettings1.xy, "
               "In.Color.g, PulseFactor) ;\n"});
  t.Add(Wind && f1, {"\tWindOffset        += GetPulseOffset (PosWS, PulseSettings, In.Color.g) ;\n"});
  // With the fade active the sway shrinks to nothing as LOD reaches 0, so the object is still when
  // the fallback without wind replaces it.
  t.Add(Wind && lodWind, {"\tPosWS.xyz         += WindOffset * LOD ;\n"});
  t.Add(Wind && !lodWind, {"\tPosWS.xyz         += WindOffset ;\n"});
  t.Add(true, {"\tOut.Pos           = mul (VPM, PosWS) ;\n"});
  t.Add(c.tex, {"\tOut.Tex           = In.Tex0 ;\n"});
  // Needed by relief for its own frame and by the normal map as an output. The w component is
  // copied untransformed, as it is a sign and not part of the direction.
  t.Add(Rel || (c.lit && N), {"\t\n", "\t// Calculate the tangent.\n", "\tfloat4 TangentWS ;\n",
                              "\tTangentWS.xyz     = normalize (mul (WM, Tangent)) ;\n",
                              "\tTangentWS.w       = In.Tangent.w ;               // Handedness\n"});
  // The eye-vector line has no line end: the next text continues it.
  t.Add(Spec || Refl, {"\t\n", "\t// Calculate the eye position.\n",
                       "\tOut.EyeWS         = (normalize (Position - CameraPos) * 0.5) + 0.5 ;"});
  // Supplies the line end that the eye-vector line leaves out. Specular and reflection each make
  // c.lit true, so this piece follows whenever that line was written.
  t.Add(c.lit, {"\t\n"});
  t.Add(c.lit && N, {"\t// Calculate normal & tangent.\n"});
  t.Add(c.lit && !N, {"\t// Calculate normal.\n"});
  t.Add(c.lit, {"\tfloat3 NormalWS    = normalize (mul (WM, Normal)) ;\n", "\tOut.NormalWS      = NormalWS ;\n"});
  t.Add(c.lit && N, {"\tOut.TangentWS     = TangentWS ;\n"});
  // Covers programs that need the world normal without handing it to the pixel stage, such as one
  // with a directional count of 0, where both lights are computed per vertex. NormalWS is thus
  // declared once in either case.
  t.Add(needNormal && !c.lit,
        {"\t\n", "\t// Calculate normal.\n", "\tfloat3 NormalWS    = normalize (mul (WM, Normal)) ;\n"});
  t.Add(Rel, {"\t\n", "\t// We need this for the relief.\n",
              "\tfloat3 BinormalWS = cross (NormalWS.xyz, TangentWS.xyz) * TangentWS.w ;\n",
              "\tOut.EyeTS         = TransformToTangentSpace (CameraPos.xyz - PosWS.xyz, NormalWS.xyz, TangentWS.xyz, "
              "BinormalWS.xyz) ;\n"});
  // Passes direction and attenuation for the first one or two point lights; the pixel program
  // multiplies in their colours from c11 on.
  t.Add(c.pl, {"\t\n", "\t// Per-pixel point light information for the pixel shader.\n",
               "\tOut.PL0           = DoPointLightPP (PL [0].Pos, PosWS, PL [0].Att) ;\n"});
  t.Add(c.pl2, {"\tOut.PL1           = DoPointLightPP (PL [1].Pos, PosWS, PL [1].Att) ;\n"});
  t.Add(c.pvl, {"\t\n", "\t// Per-vertex point light calculation.\n"});
  if (c.pvl) {
    // The first vertex light assigns PLColor and the loop adds the rest. With nPL = 2 this writes
    // PL[2], then PL[3] and PL[4], so the five lights are split between the stages without
    // overlap.
    t.Text() += Filled("\tOut.PLColor       = DoPointLight (PL [%i], PosWS, NormalWS) ;\n", std::to_string(c.nPL));
    for (int32_t i = c.nPL + 1; i <= 4; ++i)
      t.Text() += Filled("\tOut.PLColor      += DoPointLight (PL [%i], PosWS, NormalWS) ;\n", std::to_string(i));
  }
  t.Add(c.dvl, {"\t\n", "\t// Per-vertex directional light calculation.\n"});
  if (c.dvl) {
    // Whichever block comes first has to assign, so this line adds only if the point lights
    // already wrote PLColor. With nDL = 0 it handles DL[0] and the loop adds DL[1]; with nDL = 1
    // it handles DL[1] and the loop writes nothing.
    t.Text() += Filled(c.pvl ? "\tOut.PLColor      += DoDirectionalLight (DL [%i], NormalWS) ;\n"
                             : "\tOut.PLColor       = DoDirectionalLight (DL [%i], NormalWS) ;\n",
                       std::to_string(c.nDL));
    for (int32_t i = c.nDL + 1; i <= 1; ++i)
      t.Text() += Filled("\tOut.PLColor     += DoDirectionalLight (DL [%i], NormalWS) ;\n", std::to_string(i));
  }
  t.Add(c.vl && !c.ppl, {"\tOut.PLColor     += Ambient ;\n"});
  t.Add(true, {"\t\n", "\t// Our output color (divided by four because this is a color output channel).\n"});
  // With wind, the green and blue vertex channels hold sway weights, so red alone is used as the
  // brightness; otherwise the sway weights would tint the surface.
  t.Add(Wind, {"\tOut.Color         = In.Color.r * Material * 0.25 ;\n"});
  t.Add(!Wind, {"\tOut.Color         = In.Color * Material * 0.25 ;\n"});
  // Replaces the alpha that the line above scaled by a quarter: a material alpha of 0.8 would have
  // become 0.2 at most, and the pixel program multiplies only rgb back by four.
  t.Add(true, {"\tOut.Color.a       = Material.a ;\n"});
  // Works from Out.Pos, so it has to come after the projection, and it includes any wind offset.
  t.Add(c.b1, {"\t\n", "\t// Since this is a dither shader, we need output for that too.\n",
               "\tOut.DitherTC      = GenerateDitherTC (Out.Pos, DitherScale, DitherOffset) ;\n"});
  t.Add(Fog, {"\t\n", "\t// And finally, the fog output.\n",
              "\tOut.Fog           = DoFog (Out.Pos.z, FogStart, InvFogRange) ;\n"});
  t.Add(true, {"\n", "\t// All done!\n", "\treturn Out ;\n", "}"});
  return t.Text();
}

// Builds a name that differs for each combination, so variants don't overwrite each other's files.
// A shader called Rock with dithering and weights becomes "Rock - soDither - Weight" for the
// vertex program and "Rock - soDither" for the pixel one. A null name counts as empty.
std::string ArtistVariantName(const char* shaderName, int32_t bits, int32_t flags, bool vertex) {
  std::string name = shaderName ? shaderName : "";
  if (bits & kArtistVariantPointLight) name += " - PointLight";
  if (bits & kArtistVariantDither) name += " - soDither";
  if (vertex && (flags & kArtistVariantWeight)) name += " - Weight";
  if (vertex && (flags & kArtistVariantWindPulse)) name += " - WindPulse";
  return name;
}

// Turns a variant name into its file path, and leaves the path argument untouched when it refuses
// the name.
bool ArtistShaderFile(const TEString& baseFolder, const std::string& name, bool vertex, TEString* path) {
  // Without separators the name is one component: ".." is the only climb.
  bool refused = name == "..";
  for (char ch : name) refused = refused || RefusedNameCharacter(ch);
  if (refused) {
    DebugPrintf("ArtistCustom: the shader name \"%s\" cannot name a file; no shader written\n", 4, name.c_str());
    return false;
  }
  // The base folder is joined without adding a separator, so it has to end in one. An empty base
  // gives a path relative to the current directory.
  std::string full = baseFolder.CStr() ? baseFolder.CStr() : "";
  full += vertex ? "Shaders\\VS\\Shader - " : "Shaders\\PS\\Shader - ";
  full += name;
  full += vertex ? ".vsh" : ".psh";
  *path = full.c_str();
  return true;
}

// Passes the same bits to the name and to the text, so the file name tells which variant it holds.
// Flags are 0 because weights and wind pulses change only the vertex program.
void GeneratePixelShaderSource(TREArtistCustomMR* resource, TREPixelShaderResource* shader, int32_t bits) {
  const std::string name = ArtistVariantName(resource->GetSecondName().CStr(), bits, 0, false);
  WriteVariant(resource, shader, name, ArtistPixelShaderText(ArtistShaderInputs(*resource, bits, 0)), false);
}

// Uses the flags as well, so one pixel variant can be paired with several vertex variants that
// share its bits: rigid or weighted, with or without pulses.
void GenerateVertexShaderSource(TREArtistCustomMR* resource, TREVertexShaderResource* shader, int32_t bits,
                                int32_t flags) {
  const std::string name = ArtistVariantName(resource->GetSecondName().CStr(), bits, flags, true);
  WriteVariant(resource, shader, name, ArtistVertexShaderText(ArtistShaderInputs(*resource, bits, flags)), true);
}
