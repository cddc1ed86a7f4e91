// Plain colours. VERTEX ("ColorT"): a world position through the view and
// projection with its vertex colour (the debug lines and triangles).
// Pixel: VERTEX_COLOUR the vertex colour ("Color"), WHITE white ("White"), FADE the
// colour of register c0 ("Fade"), ALPHA stage 0's alpha in white ("Alpha"),
// EMPTY black, for passes that write only depth or stencil ("Empty").
#ifdef VERTEX
#include "CommonVertex.hlsl"

struct Output {
  float4 position : POSITION;
  float4 colour : COLOR0;
};

Output main(float3 position : POSITION, float4 colour : COLOR0) {
  Output o;
  o.position = ToClip(position);
  o.colour = colour;
  return o;
}
#else
// The main pass asks for the surface buffers' variants (DO_GBUFFER1 and
// DO_GBUFFER2) while it draws the debug geometry; the variant build makes
// them for these features:
// FEATURE_NORMAL_MAP
// FEATURE_SPECULAR
// Debug geometry is no surface: the buffers get the frame clear's values.
float4 Colour : register(c0);
sampler2D Picture : register(s0);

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

float4 Plain(float4 colour, float2 uv) {
#if defined(VERTEX_COLOUR)
  return colour;
#elif defined(WHITE)
  return float4(1, 1, 1, 1);
#elif defined(FADE)
  return Colour;
#elif defined(ALPHA)
  return float4(1, 1, 1, tex2D(Picture, uv).a);
#else
  return float4(0, 0, 0, 0);
#endif
}

Output main(float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  Output o;
  o.colour = Plain(colour, uv);
#ifdef DO_GBUFFER1
  o.depth = float4(1, 1, 1, 1);
  o.normal = float4(0.5, 1.0, 0.5, 0.94);
#endif
#ifdef DO_GBUFFER2
  o.lights = float4(0, 0, 0, 0.47);
#endif
  return o;
}
#endif
