// The sun and its glare. VERTEX ("Sun"): the sun quad, its corners relative
// to the camera at the far distance, kept just inside the far plane.
// VERTEX TEXTURE ("SunTexture"): the same quad moved to the middle of the
// screen (the sun's own position, c123, to the origin) and scaled by c124.
// VERTEX GLARE ("SunGlare"): the glare quad scaled and moved by the rows
// c16-c18 to the projected sun, in half-screen units with y down. Pixel:
// stage 0's texture; "Sun" in the colour of c10, "SunGlare" in the tint of
// c10, "SunTexture" as it is.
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
#if defined(GLARE)
  const float4 p = float4(corner, 1.0);
  o.position = float4(2.0 * dot(p, Placement[0]), -2.0 * dot(p, Placement[1]), 0.5, 1.0);
#elif defined(TEXTURE)
  const float4 at = ToClip(corner + CameraPosition.xyz);
  const float4 centre = ToClip(SunPosition.xyz);
  const float2 offset = at.xy / max(at.w, 0.0001) - centre.xy / max(centre.w, 0.0001);
  o.position = float4(offset * SunScale.xy, 0.5, 1.0);
#else
  const float4 at = ToClip(corner + CameraPosition.xyz);
  o.position = float4(at.xy, at.w * 0.99999, at.w);
#endif
  o.uv = uv;
  return o;
}
#else
sampler2D Picture : register(s0);
float4 Tint : register(c10);

float4 main(float2 uv : TEXCOORD0) : COLOR {
  const float4 texel = tex2D(Picture, uv);
#if defined(GLARE)
  return float4(texel.rgb * Tint.rgb, 1.0);
#elif defined(TEXTURE)
  return texel;
#else
  return float4(texel.rgb * texel.a * Tint.rgb, 1.0);
#endif
}
#endif
