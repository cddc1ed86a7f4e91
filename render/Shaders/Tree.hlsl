// The tree material's programs (render/Materials/RETreeMaterial.h). Vertex
// ("Tree", "TreeD"; SHADOW "ShadowMapTree", TEXTURED "ShadowMapTreeT0"):
// every vertex's offset from the mesh centre is turned by the billboard
// basis (x along the basis's first column, y along its third, z along its
// second: the leaf cards face the viewer, or the shadow light), then swayed
// in the wind as the wind programs do. Pixel ("Tree", "TreeD"): the leaf
// texture by the colour and the shade.
//
// Registers: c16-c18 world rows, c19 colour, c20-c22 the basis rows, c23
// (mesh centre, shade strength), c24 (shade strength variation, frame light
// direction), c25 the snapped screen origin, c26 the scene wind, c27 (gust,
// object height, mesh extent, pulse curve power); shadows c30-c33 the
// light's projection of the object. The variant build makes these features'
// variants:
// FEATURE_DITHER
// FEATURE_ALPHA_TEST
// FEATURE_NORMAL_MAP
// FEATURE_GLOW
#ifdef VERTEX
#include "CommonVertex.hlsl"

float4 ObjectRows[3] : register(c16);
float4 ObjectColour : register(c19);
float4 Basis[3] : register(c20);
float4 CentreShade : register(c23);
float4 ShadeLight : register(c24);
float4 ScreenOrigin : register(c25);
float4 SceneWind : register(c26);
float4 ObjectWind : register(c27);
float4 LightProjection[4] : register(c30);

struct Input {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
};

#ifdef SHADOW
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float2 depth : TEXCOORD1;
};
#else
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float4 depth : TEXCOORD2;
  float4 screen : TEXCOORD3;
  float4 colour : COLOR0;
};
#endif

Output main(Input input) {
  const float3 d = input.position - CentreShade.xyz;
  const float3 card = float3(d.x, d.z, d.y);
  const float3 turned = float3(dot(Basis[0].xyz, card), dot(Basis[1].xyz, card), dot(Basis[2].xyz, card));
  const float4 c = float4(CentreShade.xyz, 1.0);
  const float3 centre = float3(dot(ObjectRows[0], c), dot(ObjectRows[1], c), dot(ObjectRows[2], c));
  float3 world = centre + turned;
  // The sway: the higher over the base, the further.
  const float extent = max(ObjectWind.z, 0.01);
  const float height = saturate((world.y - ObjectWind.y) / extent);
  const float bend = pow(height, max(ObjectWind.w, 0.01));
  const float wave = sin(SceneWind.w * 6.2831853 + world.x * 0.21 + world.z * 0.17);
  world += float3(SceneWind.x, 0.0, SceneWind.y) * (SceneWind.z * 20.0 * (0.5 * ObjectWind.x + 0.5 * wave) * bend * extent);
  Output o;
#ifdef SHADOW
  const float4 local = float4(CentreShade.xyz + (world - centre), 1.0);
  o.position = float4(dot(LightProjection[0], local), dot(LightProjection[1], local), dot(LightProjection[2], local),
                      dot(LightProjection[3], local));
#ifdef TEXTURED
  o.uv = input.uv;
#else
  o.uv = float2(0, 0);
#endif
  o.depth = o.position.zw;
#else
  o.position = ToClip(world);
  o.uv = input.uv;
  // The card's normal leans outwards from the crown's centre; the shade
  // darkens the side away from the frame light and the lower leaves.
  const float3 outward = normalize(turned + float3(0.0, 0.001, 0.0));
  o.normal = outward;
  const float lit = saturate(dot(outward, -ShadeLight.yzw)) * 0.5 + 0.5;
  const float variation = ShadeLight.x * frac(sin(dot(input.position.xz, float2(12.9898, 78.233))) * 43758.547);
  const float shade = saturate(1.0 - CentreShade.w * (1.0 - lit) * (1.0 - 0.5 * height) + variation);
  o.depth = float4(o.position.z, o.position.w, ViewDepth(world), 0.0);
#ifdef DO_DITHER
  o.screen = float4(o.position.xy / o.position.w - ScreenOrigin.xy, 0.0, 1.0);
#else
  o.screen = float4(0, 0, 0, 1);
#endif
  o.colour = float4(ObjectColour.rgb * shade, ObjectColour.a);
#endif
  return o;
}
#else
#include "Common.hlsl"

sampler2D Diffuse : register(s0);
sampler2D Glow : register(s6);
sampler2D Dither : register(s7);
float4 Fade : register(c10);
float4 GlowValues : register(c30);
float4 FogAlpha : register(c201);  // w: the alpha test's reference while it is on, else 0

struct Output {
  float4 colour : COLOR0;
#ifdef DO_GBUFFER1
  float4 depth : COLOR1;
  float4 normal : COLOR2;
#endif
#ifdef DO_GBUFFER2
  float4 lights : COLOR3;
#endif
};

Output main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float4 depth : TEXCOORD2, float4 screen : TEXCOORD3,
            float4 colour : COLOR0) {
#ifdef DO_DITHER
  const float threshold = tex2D(Dither, screen.xy * 64.0).r;
  clip((Fade.x - threshold) * Fade.y + Fade.z);
#endif
  const float3 n = normalize(normal);
  float4 c = tex2D(Diffuse, uv) * colour;
  // The device's alpha test: below the reference is not drawn.
  clip(c.a - FogAlpha.w);
  c.rgb *= AmbientColour.rgb * 0.25 + LightColourA.rgb * 0.25 + 0.5;
#ifdef GLOW_ENABLED
  c.rgb += tex2D(Glow, uv).rgb * GlowValues.w;
#endif
  Output o;
  o.colour = c;
#ifdef DO_GBUFFER1
  o.depth = float4(depth.x / depth.y, 0, 0, 1);
  o.normal = float4(n * 0.5 + 0.5, depth.z / 1000.0);
#endif
#ifdef DO_GBUFFER2
  o.lights = float4(n * 0.5 + 0.5, 0.47);
#endif
  return o;
}
#endif
