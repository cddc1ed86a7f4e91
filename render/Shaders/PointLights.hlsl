// Point lights added over the lit frame. VERTEX ("PointLight"): the light's
// sphere (world positions) through the view and projection, with the
// screen point for reading the G-buffer.
// Pixel: each light a position and radius (registers c10 onwards) and a
// colour (c15 onwards); SPHERE ("PointLight3D") one light, COUNT lights
// over the whole view ("PointLight2D 1" to "5"); DEBUG the light's colour
// flat ("PointLightDebug"). The surface's normal is stage 6's, its colour
// stage 0's; without a surface nothing is added.
#ifdef VERTEX
#include "CommonVertex.hlsl"

struct Output {
  float4 position : POSITION;
  float4 screen : TEXCOORD0;
};

Output main(float3 position : POSITION) {
  Output o;
  o.position = ToClip(position);
  o.screen = o.position;
  return o;
}
#else
#include "Common.hlsl"
#ifndef COUNT
#define COUNT 1
#endif
sampler2D Scene : register(s0);
sampler2D Normals : register(s6);
float4 LightPlaces[5] : register(c10);
float4 LightColours[5] : register(c15);

float4 main(float4 screen : TEXCOORD0) : COLOR {
#ifdef DEBUG
  return float4(LightColours[0].rgb, 1.0);
#else
  const float2 uv = float2(screen.x / screen.w * 0.5 + 0.5, 0.5 - screen.y / screen.w * 0.5);
  const float4 texel = tex2D(Normals, uv);
  if (!LitSurface(texel.a)) return float4(0, 0, 0, 0);
  const float3 n = UnpackNormal(texel);
  float3 sum = 0;
  for (int i = 0; i < COUNT; ++i) {
    const float3 towards = LightPlaces[i].xyz - float3(uv * 2.0 - 1.0, 0.0);
    const float fall = saturate(1.0 - length(towards) / max(LightPlaces[i].w, 0.001));
    sum += LightColours[i].rgb * fall * saturate(dot(n, normalize(towards)));
  }
  return float4(tex2D(Scene, uv).rgb * sum, 1.0);
#endif
}
#endif
