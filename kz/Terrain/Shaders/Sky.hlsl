// The sky dome's layers: meshes around the camera (moved with it), each
// with its texture on stage 0. VERTEX ("Skydome" the far clouds, CLOUDS
// "Clouds" the other layers, the lightning and the landmark); c20 the
// layer's texture motion (offset u, v); pixel c10 the layer's colour, whose
// alpha scales the texture's.
#ifdef VERTEX
#include "TerrainVertex.hlsl"
float4 Motion : register(c20);

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float height : TEXCOORD1;
};

Output main(float3 position : POSITION, float2 uv : TEXCOORD0) {
  Output o;
  // At the far end of the depth range, whatever the camera's distance.
  const float4 clip = ToClip(position + CameraPosition.xyz);
  o.position = clip.xyww;
  o.uv = uv + Motion.xy;
  o.height = position.y;
  return o;
}
#else
sampler2D Layer : register(s0);
float4 Tint : register(c10);

float4 main(float2 uv : TEXCOORD0, float height : TEXCOORD1) : COLOR {
  const float4 tint = Tint.a > 0.0 ? Tint : float4(1.0, 1.0, 1.0, 1.0);
  const float4 texel = tex2D(Layer, uv);
#ifdef CLOUDS
  return float4(texel.rgb * tint.rgb, texel.a * tint.a);
#else
  return float4(texel.rgb * tint.rgb, tint.a * saturate(0.5 + height * 0.01));
#endif
}
#endif
