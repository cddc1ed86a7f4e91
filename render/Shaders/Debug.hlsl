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
float4 Colour : register(c0);
sampler2D Picture : register(s0);

float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR {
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
#endif
