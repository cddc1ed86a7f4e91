// The effect buffers' quads (particles, lightning, sword trails): world
// positions with a colour and coordinates on stage 0's sheet.
// VERTEX ("ParticleT", "ParticleI", "LightningT", "SwordTrailT"): through the
// view and projection. Pixel: the sheet tinted by the vertex colour
// ("ParticleT", "ParticleI", "Lightning", "SwordTrail"); ADDITIVE the same
// premultiplied by its alpha for the additive blend ("ParticleTAdditive").
#ifdef VERTEX
#include "CommonVertex.hlsl"

struct Output {
  float4 position : POSITION;
  float4 colour : COLOR0;
  float2 uv : TEXCOORD0;
};

Output main(float3 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  Output o;
  o.position = ToClip(position);
  o.colour = colour;
  o.uv = uv;
  return o;
}
#else
sampler2D Sheet : register(s0);

float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR {
  const float4 c = tex2D(Sheet, uv) * colour;
#ifdef ADDITIVE
  return float4(c.rgb * c.a, c.a);
#else
  return c;
#endif
}
#endif
