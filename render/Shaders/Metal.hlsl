// The metal family's programs (render/Materials/REMetalMaterial.*): normal-
// mapped specular surfaces reflecting a cube map, masked per texel, in
// distance levels; the forward programs of blended or immediate draws; the
// glow-only pass; WaterfallV2 (WATERFALL_V2), whose diffuse and normal maps
// scroll.
//
// Vertex registers: c16-c18 the object's world rows, c19 the colour, c20
// the object's origin on screen snapped to its pixel while fading, c21
// (WaterfallV2) the diffuse scroll (xy) and the normal-map scroll (zw) per
// second, c40 onwards the bone palette.
// Pixel registers: c10 the fade, c11 (specular size, reflection strength,
// specular strength, detail fade: the weight of this level against the
// next cheaper one), c30 the glow values.
// Stages: s0 diffuse, s1 normal map, s2 mask (alpha, specular in green,
// reflection in blue), s3 the reflection cube map, s6 the glow map, s7 the
// dither map.
// Pixel levels: FULL, NO_TEX_NORMALS, NO_REFLECTION,
// NO_REFLECTION_NO_SPECULAR, NAKED, GLOW_ONLY, FORWARD.
// FEATURE_DITHER
// FEATURE_LOD
// FEATURE_NORMAL_MAP
// FEATURE_SPECULAR
// FEATURE_GLOW
#ifdef VERTEX
#include "CommonVertex.hlsl"

#if defined(NUM_BONES) && !defined(SKINNED)
#define SKINNED
#endif

#include "MaterialVertex.hlsl"
float4 Scroll : register(c21);

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float4 depth : TEXCOORD2;  // z, w, view depth
  float4 screen : TEXCOORD3;
  float2 normalUv : TEXCOORD4;
  float3 view : TEXCOORD5;  // from the surface towards the camera
  float4 colour : COLOR0;
};

Output main(Input input) {
  float4 p, n;
  Skin(input, p, n);
  const float3 world = ThroughRows(ObjectRows[0], ObjectRows[1], ObjectRows[2], p);
  Output o;
  o.position = ToClip(world);
  o.uv = input.uv;
  o.normalUv = input.uv;
#ifdef WATERFALL_V2
  // The scene seconds (c5.w) times the speeds.
  o.uv += Scroll.xy * VertexFog.w;
  o.normalUv += Scroll.zw * VertexFog.w;
#endif
  o.normal = normalize(ThroughRows(ObjectRows[0], ObjectRows[1], ObjectRows[2], n));
  o.depth = float4(o.position.z, o.position.w, ViewDepth(world), 0.0);
#ifdef DO_DITHER
  o.screen = float4(o.position.xy / o.position.w - ScreenOrigin.xy, 0.0, 1.0);
#else
  o.screen = float4(0, 0, 0, 1);
#endif
  o.view = CameraPosition.xyz - world;
  o.colour = ObjectColour;
  return o;
}
#else
#include "Common.hlsl"

sampler2D Diffuse : register(s0);
sampler2D NormalMap : register(s1);
sampler2D Mask : register(s2);
samplerCUBE Reflection : register(s3);
sampler2D Glow : register(s6);
sampler2D Dither : register(s7);
float4 FadeValues : register(c10);
float4 MetalValues : register(c11);
float4 GlowValues : register(c30);

#include "MaterialPixel.hlsl"

// One level's colour: the lit diffuse, the highlight of the specular size
// scaled by the mask's green and the strength, the cube map's reflection
// scaled by the mask's blue and the strength.
float3 Shade(float4 base, float4 mask, float3 n, float3 toEye, bool normals, bool specular, bool reflection,
             float3 tilt) {
  if (normals) n = normalize(n + float3(tilt.x, 0.0, tilt.y));
  float3 c = base.rgb * Lighting(n);
  if (specular) {
    const float shine = pow(saturate(dot(reflect(-LightDirectionA.xyz, n), toEye)), MetalValues.x);
    c += LightColourA.rgb * 0.25 * shine * mask.g * MetalValues.z;
  }
  if (reflection) c += texCUBE(Reflection, reflect(-toEye, n)).rgb * mask.b * MetalValues.y;
  return c;
}

Output main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float4 depth : TEXCOORD2, float4 screen : TEXCOORD3,
            float2 normalUv : TEXCOORD4, float3 view : TEXCOORD5, float4 colour : COLOR0) {
#ifdef DO_DITHER
  const float threshold = tex2D(Dither, screen.xy * 64.0).r;
  clip((FadeValues.x - threshold) * FadeValues.y + FadeValues.z);
#endif
  const float3 n = normalize(normal);
  const float3 toEye = normalize(view);
  const float4 base = tex2D(Diffuse, uv) * colour;
  const float4 mask = tex2D(Mask, uv);
  const float3 tilt = tex2D(NormalMap, normalUv).xyz * 2.0 - 1.0;
  float4 c = float4(base.rgb, base.a * mask.a);
#if defined(GLOW_ONLY)
  // Only the alpha channel is written: the glow's brightness.
  const float3 glow = tex2D(Glow, uv).rgb * GlowValues.w;
  c = float4(0, 0, 0, saturate(dot(glow, float3(0.3, 0.59, 0.11))));
#elif defined(NO_TEX_NORMALS)
  c.rgb = Shade(base, mask, n, toEye, false, true, true, tilt);
#ifdef ENABLE_LODDING
  c.rgb = lerp(Shade(base, mask, n, toEye, false, false, false, tilt), c.rgb, MetalValues.w);
#endif
#elif defined(NO_REFLECTION)
  c.rgb = Shade(base, mask, n, toEye, true, true, false, tilt);
#elif defined(NO_REFLECTION_NO_SPECULAR)
  c.rgb = Shade(base, mask, n, toEye, true, false, false, tilt);
#elif defined(NAKED)
  c.rgb = Shade(base, mask, n, toEye, false, false, false, tilt);
#else
  // FULL and FORWARD.
  c.rgb = Shade(base, mask, n, toEye, true, true, true, tilt);
#ifdef ENABLE_LODDING
  c.rgb = lerp(Shade(base, mask, n, toEye, false, true, true, tilt), c.rgb, MetalValues.w);
#endif
#endif
#if defined(GLOW_ENABLED) && !defined(GLOW_ONLY)
  c.rgb += tex2D(Glow, uv).rgb * GlowValues.w;
#endif
  return SurfaceOutput(c, n, depth);
}
#endif
