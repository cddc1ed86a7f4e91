// The headers the artist materials' generated shader texts include, as the
// program's pack tool writes them into the game folder's "Shaders" folder.
#include "render/Materials/REArtistShaderSource.h"

namespace {

// The whole literal, its comments included, is shader text. Each light fills two registers, with
// Unused padding the direction to a full one, so DL covers c0 to c3 and ends right before
// AmbientX4 at c4. The factor of 0.25 undoes the stored scale of four.
constexpr const char* kPixelTypes = R"hlsl(// The pixel side of the artist materials' generated programs: the frame's
// lights and fog as the renderer writes them (Common.hlsl), under the names
// the generated texts use. Colours are stored times four; the names here
// give them at their own scale.

struct TDirectionalLight {
  float4 Color;  // times four
  float3 Dir;    // towards the light
  float Unused;
};

TDirectionalLight DL[2] : register(c0);
float4 AmbientX4 : register(c4);
float4 FogColour : register(c5);

#define Ambient (AmbientX4.rgb * 0.25)
)hlsl";

// Uses TDirectionalLight and FogColour from the types text, so a program has to include
// PSTypes.fpa before PSProc.fpa, as the generated ones do. DitherValue divides by w for each
// pixel, which turns the interpolated coordinate into a screen position. ProcessFog leaves alpha
// alone, so fog does not change blending.
constexpr const char* kPixelFunctions = R"hlsl(// The functions the artist materials' generated pixel programs call.

float3 DoDirectionalLight(TDirectionalLight light, float3 normal) {
  return light.Color.rgb * 0.25 * saturate(dot(normal, light.Dir));
}

// A point light from its direction and attenuation as the vertex program
// passes them.
float3 DoPointLight(float3 direction, float3 normal, float attenuation, float3 colour) {
  return colour * saturate(dot(normal, normalize(direction))) * saturate(attenuation);
}

// A tangent-space vector into world space through the tangent frame.
float3 ColumnMatrixTransform(float3 tangent, float3 binormal, float3 normal, float4 v) {
  return tangent * v.x + binormal * v.y + normal * v.z;
}

// The screen-door fade: the dither map's threshold against the fade
// (settings: fade, sign, bias), 1 where the pixel stays.
float DitherValue(sampler2D dither, float4 coordinate, float3 settings) {
  const float threshold = tex2D(dither, coordinate.xy / coordinate.w).r;
  return step(0.0, (settings.x - threshold) * settings.y + settings.z);
}

// The fog colour over the colour by the vertex program's fog amount (1 no
// fog, 0 all fog).
float4 ProcessFog(float4 colour, float fog) {
  return float4(lerp(FogColour.rgb, colour.rgb, saturate(fog)), colour.a);
}
)hlsl";

// The register ranges touch without gaps: five point lights of three registers fill c21 to c35,
// two directional lights c36 to c39, and 180 bone rows c40 to c219, with wind following at c220.
// Enlarging one array would overwrite its neighbour. The point-light array itself is declared by
// the generated text; only its struct is here.
constexpr const char* kVertexTypes = R"hlsl(// The vertex side of the artist materials' generated programs: the frame's
// constants as the renderer writes them (CommonVertex.hlsl) and the draw's
// lights, under the names the generated texts use.
//
// Registers: c5 fog start and 1 / fog range, c6-c9 the view-projection (a
// row each), c10 the camera position, c21-c35 five point lights (position,
// attenuation values, colour), c36-c39 the frame's two directional lights
// (colour times four, direction towards the light), c40 onwards the bone
// palette (three rows per bone).

struct TPointLight {
  float4 Pos;    // xyz position, w range
  float4 Att;    // x 1 / range
  float4 Color;
};

struct TDirectionalLight {
  float4 Color;
  float3 Dir;
  float Unused;
};

float4 VertexFog : register(c5);
row_major float4x4 VPM : register(c6);
float4 CameraPosition : register(c10);
TDirectionalLight DL[2] : register(c36);
float4 Bones[180] : register(c40);

#define CameraPos float4(CameraPosition.xyz, 1.0)
#define FogStart VertexFog.x
#define InvFogRange VertexFog.y
#define DitherScale 64.0
#define Ambient float3(0.0, 0.0, 0.0)
)hlsl";

// In WeightedRows, weights of 0.5, 0.3 and 0.1 leave 0.1 for the fourth bone, and bone 2 reads
// rows 6 to 8. A w of 1 lets the bones' translation move a position, while a w of 0 keeps it out
// of a normal. A point light of range 10 has attenuation 0.5 at distance 5 and 0 from 10 on. The
// small constants of 0.001 keep divisions away from zero, and keep normalize from a zero vector
// where a vertex sits exactly on a pulse centre.
constexpr const char* kVertexFunctions = R"hlsl(// The functions the artist materials' generated vertex programs call.

// Through the bones of the vertex's four blend indices by its three weights
// (the fourth is what they leave); three rows per bone.
float3 WeightedRows(float4 v, float4 indices, float3 weights) {
  const float4 w = float4(weights, 1.0 - weights.x - weights.y - weights.z);
  float3 sum = float3(0.0, 0.0, 0.0);
  for (int i = 0; i < 4; ++i) {
    const int b = (int)indices[i] * 3;
    sum += w[i] * float3(dot(Bones[b], v), dot(Bones[b + 1], v), dot(Bones[b + 2], v));
  }
  return sum;
}
float3 CalcWeightMatrices(float4 position, float4 indices, float3 weights) {
  return WeightedRows(float4(position.xyz, 1.0), indices, weights);
}
float3 CalcWeightMatrices(float3 normal, float4 indices, float3 weights) {
  return WeightedRows(float4(normal, 0.0), indices, weights);
}

float3 TransformToTangentSpace(float3 v, float3 normal, float3 tangent, float3 binormal) {
  return float3(dot(v, tangent), dot(v, binormal), dot(v, normal));
}

// Direction towards a point light (xyz) and its attenuation (w).
float4 DoPointLightPP(float4 lightPosition, float4 position, float4 attenuation) {
  const float3 d = lightPosition.xyz - position.xyz;
  return float4(normalize(d), saturate(1.0 - length(d) * attenuation.x));
}

float3 DoPointLight(TPointLight light, float4 position, float3 normal) {
  const float4 d = DoPointLightPP(light.Pos, position, light.Att);
  return light.Color.rgb * saturate(dot(normal, d.xyz)) * d.w;
}

float3 DoDirectionalLight(TDirectionalLight light, float3 normal) {
  return light.Color.rgb * 0.25 * saturate(dot(normal, light.Dir));
}

// Screen position for the dither map's look-up, taken apart from the
// object's snapped origin (offset.xy) so the pattern stays on the object.
float4 GenerateDitherTC(float4 position, float scale, float4 offset) {
  return float4((position.xy - offset.xy * position.w) * scale, 0.0, position.w);
}

// 1 before the fog start, 0 a range further.
float DoFog(float depth, float start, float inverseRange) {
  return 1.0 - saturate((depth - start) * inverseRange);
}

// The wind: how far up the object a vertex sits scaled by its pulse weight.
float GetPulseFactor(float height, float weight, float meshHeight, float power, float unused) {
  return pow(saturate(height / max(meshHeight, 0.001)), max(power, 1.0)) * weight;
}

float3 GetDeformOffset2(float4 position, float time, float strength, float amplitude, float2 direction,
                        float weight, float pulse) {
  const float wave = sin(time + dot(position.xz, float2(0.13, 0.17)));
  return float3(direction.x, 0.0, direction.y) * (strength + amplitude * wave) * weight * pulse;
}

// The deformers near the object push it away from their centres.
float3 GetPulseOffset(float4 position, float4 pulses[5], float weight) {
  float3 sum = float3(0.0, 0.0, 0.0);
  for (int i = 0; i < 5; ++i) {
    const float3 d = position.xyz - pulses[i].xyz;
    sum += normalize(d + float3(0.0, 0.001, 0.0)) * saturate(1.0 - length(d) / max(pulses[i].w, 0.001));
  }
  return sum * weight;
}
)hlsl";

}  // namespace

// The names must equal the include lines that the pixel and vertex generators write, two for each
// kind of program. Renaming one here without the other would leave the generated programs unable
// to find it.
const std::vector<TREArtistShaderHeader>& ArtistShaderHeaders() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const std::vector<TREArtistShaderHeader> headers = {
      {"PSTypes.fpa", kPixelTypes},
      {"PSProc.fpa", kPixelFunctions},
      {"VSTypes.fva", kVertexTypes},
      {"VSProc.fva", kVertexFunctions},
  };
  return headers;
}
