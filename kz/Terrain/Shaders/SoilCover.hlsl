// The soil cover's plants: 24-byte block vertices (position with the ground
// height under the plant; the fade start, shade, colour and fade length
// bytes in packed-colour order: z the fade start, y the shade, x the colour,
// w the fade length, in half metres for the fades; the texture bytes, u in
// x and v in y; the height above the ground). VERTEX ("SoilCover"): the
// plant bends with the wind (c90: wind x, z, speed x 0.015, time; c91 the
// wind at the block's four corners) by its height above the ground and
// fades out between its fade start and end from the camera; PULSE
// ("SoilCover_Pulse5") also bends it away from up to five pulses that
// passing characters leave in the scene's wind field (c92-c96: x, y, z,
// radius; radius 0 none), the more the nearer it stands. Pixel ("SoilCover"): the soil cover texture (stage 0)
// shaded, alpha-tested by the fade.
#ifdef VERTEX
#include "TerrainVertex.hlsl"
float4 Shading : register(c90);
float4 Corners : register(c91);
#ifdef PULSE
float4 Pulses[5] : register(c92);
#endif

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 shade : TEXCOORD1;
};

Output main(float3 position : POSITION, float4 look : COLOR0, float4 uv : TEXCOORD0, float above : BLENDWEIGHT) {
  // The wind across the block from its corners' values.
  const float2 inBlock = frac(position.xz / 8.0);
  const float corner = lerp(lerp(Corners.x, Corners.y, inBlock.x), lerp(Corners.z, Corners.w, inBlock.x), inBlock.y);
  const float sway = sin(Shading.w * 2.0 + position.x * 0.3 + position.z * 0.2) * 0.5 + 0.5;
  // Still air leaves the plants upright.
  const float bend = (corner * 0.5 + sway) * Shading.z * 20.0;
  float3 world = position + float3(Shading.x, 0.0, Shading.y) * above * bend + float3(0.0, above, 0.0);
#ifdef PULSE
  for (int i = 0; i < 5; ++i) {
    const float2 away = position.xz - Pulses[i].xz;
    const float closeness = Pulses[i].w > 0.0 ? saturate(1.0 - sqrt(dot(away, away)) / Pulses[i].w) : 0.0;
    world.xz += normalize(away + float2(0.001, 0.0)) * (above * 1.5 * closeness);
  }
#endif
  const float3 eye = world - CameraPosition.xyz;
  const float start = look.z * 255.0 * 0.5, length = max(look.w * 255.0 * 0.5, 0.5);
  Output o;
  o.position = ToClip(world);
  o.uv = uv.xy;
  o.shade = float4(look.y, look.x, 0.0, saturate(1.0 - (sqrt(dot(eye, eye)) - start) / length));
  return o;
}
#else
sampler2D Plants : register(s0);

float4 main(float2 uv : TEXCOORD0, float4 shade : TEXCOORD1) : COLOR {
  const float4 texel = tex2D(Plants, uv);
  return float4(texel.rgb * (0.6 + 0.4 * shade.y) * max(shade.x, 0.5), texel.a * shade.w);
}
#endif
