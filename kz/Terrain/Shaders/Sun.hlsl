// The sun and its glare. VERTEX ("Sun", "SunTexture"): the sun quad, its
// corners (x, y in -1..1) around the sun's position (c123.xyz) scaled by
// c124.xyz in clip space. GLARE ("SunGlare"): the glare quad, scaled and
// moved by the rows c16-c18 to the projected sun (c41). Pixel: stage 0's
// texture in the colour of c10 (the sun colour or the glare tint).
#ifdef VERTEX
#include "TerrainVertex.hlsl"
float4 Placement[3] : register(c16);
float4 SunAt : register(c41);
float4 SunPosition : register(c123);
float4 SunScale : register(c124);

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
};

Output main(float3 corner : POSITION, float2 uv : TEXCOORD0) {
  Output o;
#ifdef GLARE
  const float4 p = float4(corner, 1.0);
  o.position = float4(dot(p, Placement[0]), dot(p, Placement[1]), 0.5, 1.0);
#else
  const float4 centre = ToClip(SunPosition.xyz + CameraPosition.xyz);
  const float2 size = SunScale.w > 0.0 && SunScale.x > 0.0 ? 1.0 / SunScale.xy : float2(0.1, 0.1);
  o.position = float4(centre.xy + corner.xy * size * centre.w * 0.4, centre.w, centre.w);
#endif
  o.uv = uv;
  return o;
}
#else
sampler2D Picture : register(s0);
float4 Tint : register(c10);

float4 main(float2 uv : TEXCOORD0) : COLOR {
  const float4 texel = tex2D(Picture, uv);
#ifdef GLARE
  return float4(texel.rgb * Tint.rgb, 1.0);
#else
  return texel * (Tint.a > 0.0 ? Tint : float4(1.0, 1.0, 1.0, 1.0));
#endif
}
#endif
