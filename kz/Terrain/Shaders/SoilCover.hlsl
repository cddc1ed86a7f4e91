// The soil cover's plants: 24-byte block vertices (position with the ground
// height under the plant, four bytes of fade start, shade and fade length in
// half metres, texture coordinates, the height above the ground). VERTEX
// ("SoilCover"): the plant bends with the wind (c20: x, z direction times
// strength, phase) by its height above the ground and fades out between its
// fade start and end from the camera; PULSE ("SoilCover_Pulse5") also
// lights it by up to five ground lights (c21-c25: x, y, z, radius). Pixel
// ("SoilCover"): the soil cover texture (stage 0) shaded, alpha-tested by
// the fade.
#ifdef VERTEX
#include "TerrainVertex.hlsl"
float4 Wind : register(c20);
#ifdef PULSE
float4 Lights[5] : register(c21);
#endif

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 shade : TEXCOORD1;
};

Output main(float3 position : POSITION, float4 look : COLOR0, float4 uv : TEXCOORD0, float above : TEXCOORD1) {
  const float sway = sin(Wind.w + position.x * 0.3 + position.z * 0.2) * 0.5 + 0.5;
  const float3 world = position + float3(Wind.x, 0.0, Wind.z) * above * sway + float3(0.0, above, 0.0);
  const float3 eye = world - CameraPosition.xyz;
  const float start = look.r * 255.0 * 0.5, length = max(look.a * 255.0 * 0.5, 0.5);
  Output o;
  o.position = ToClip(world);
  o.uv = uv.xy;
  float light = look.g;
#ifdef PULSE
  for (int i = 0; i < 5; ++i) {
    const float3 to = world - Lights[i].xyz;
    light += Lights[i].w > 0.0 ? saturate(1.0 - dot(to, to) / (Lights[i].w * Lights[i].w)) : 0.0;
  }
#endif
  o.shade = float4(light, look.b, 0.0, saturate(1.0 - (sqrt(dot(eye, eye)) - start) / length));
  return o;
}
#else
sampler2D Plants : register(s0);

float4 main(float2 uv : TEXCOORD0, float4 shade : TEXCOORD1) : COLOR {
  const float4 texel = tex2D(Plants, uv);
  return float4(texel.rgb * (0.6 + 0.4 * shade.y) * max(shade.x, 0.5), texel.a * shade.w);
}
#endif
