// The material families' programs (render/Materials): one vertex program
// for every colour draw and the pixel programs of the families.
//
// Vertex registers the draws upload: c16-c18 the object's world rows (each a
// row of the world matrix for column vectors), c19 the draw's colour, c20
// the object's origin on screen snapped to its pixel while fading, c40
// onwards the bone palette (three rows per bone). With SKINNED ("_W2") the
// position and normal go through up to four bones by the vertex's blend
// weights and indices. With DO_DITHER (the fading variant) the screen
// position goes to the pixel program for the screen-door pattern.
//
// Pixel registers: c10 the fade (fade, 1,
// -0.01) or the colour (plain "Default", "InterfaceCustomBlend"), c30 the
// glow values, the frame's light constants of Common.hlsl; stages: s0 the
// diffuse texture, s1 the mask ("DefaultVL_Masked")
// or the normal map ("DefaultPPL"), s6 the glow map, s7 the dither map.
// The main pass asks for the surface buffers' variants while it draws
// opaque rows (depth and normal beside the colour), the glow pass's and the
// alpha test's; the variant build makes them for these features:
// FEATURE_DITHER
// FEATURE_ALPHA_TEST
// FEATURE_NORMAL_MAP
// FEATURE_GLOW
#ifdef VERTEX
#include "CommonVertex.hlsl"

#include "MaterialVertex.hlsl"

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float4 depth : TEXCOORD2;  // z, w, view depth
  float4 screen : TEXCOORD3;
  float4 colour : COLOR0;
};

Output main(Input input) {
  float4 p, n;
  Skin(input, p, n);
  const float3 world = ThroughRows(ObjectRows[0], ObjectRows[1], ObjectRows[2], p);
  Output o;
  o.position = ToClip(world);
  o.uv = input.uv;
  o.normal = ThroughRows(ObjectRows[0], ObjectRows[1], ObjectRows[2], n);
  o.depth = float4(o.position.z, o.position.w, ViewDepth(world), 0.0);
#ifdef DO_DITHER
  o.screen = float4(o.position.xy / o.position.w - ScreenOrigin.xy, 0.0, 1.0);
#else
  o.screen = float4(0, 0, 0, 1);
#endif
  o.colour = ObjectColour;
  return o;
}
#else
#include "Common.hlsl"

sampler2D Diffuse : register(s0);
sampler2D Second : register(s1);
sampler2D Glow : register(s6);
sampler2D Dither : register(s7);
float4 FadeOrColour : register(c10);
float4 GlowValues : register(c30);
float4 FogAlpha : register(c201);  // w: the alpha test's reference while it is on, else 0

#include "MaterialPixel.hlsl"

Output main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float4 depth : TEXCOORD2, float4 screen : TEXCOORD3,
            float4 colour : COLOR0) {
#ifdef DO_DITHER
  // The screen-door fade: the dither map's threshold against the fade.
  const float threshold = tex2D(Dither, screen.xy * 64.0).r;
  clip((FadeOrColour.x - threshold) * FadeOrColour.y + FadeOrColour.z);
#endif
  float3 n = normalize(normal);
#if defined(PLAIN) || defined(BLEND)
  float4 c = tex2D(Diffuse, uv) * FadeOrColour;
#ifdef BLEND
  c.rgb *= c.a;
#endif
#elif defined(SHIMMER)
  float4 c = float4(tex2D(Diffuse, uv * 0.5 + 0.5).rgb * colour.rgb, colour.a * 0.5);
#else
  float4 c = tex2D(Diffuse, uv) * colour;
#ifdef MASKED
  c.a *= tex2D(Second, uv).a;
#endif
#ifdef PER_PIXEL
  // The normal map tilts the vertex normal.
  const float3 tilt = tex2D(Second, uv).xyz * 2.0 - 1.0;
  n = normalize(n + float3(tilt.x, 0.0, tilt.y));
#endif
#ifdef REFLECTIVE
  c.rgb = lerp(c.rgb, FogColour.rgb, 0.25);
#endif
  c.rgb *= Lighting(n);
#endif
  // The device's alpha test (mode 127 at 0.7, the blended modes' near
  // zero): below the reference is not drawn.
  clip(c.a - FogAlpha.w);
#ifdef GLOW_ENABLED
  c.rgb += tex2D(Glow, uv).rgb * GlowValues.w;
#endif
  return SurfaceOutput(c, n, depth);
}
#endif
