// The vertex side of the shared constants (Common.hlsl).
float4 VertexLightColour : register(c0);
float4 ViewColumns[4] : register(c1);
float4 VertexFog : register(c5);
float4 ViewProjection[4] : register(c6);
float4 CameraPosition : register(c10);
float4 PostEffectSizes : register(c11);
float4 CameraForward : register(c12);
float4 TextureMatrix1[4] : register(c20);
float4 TextureMatrix2[4] : register(c24);

float4 ToClip(float3 world) {
  const float4 p = float4(world, 1.0);
  return float4(dot(p, ViewProjection[0]), dot(p, ViewProjection[1]), dot(p, ViewProjection[2]),
                dot(p, ViewProjection[3]));
}

float ViewDepth(float3 world) {
  return dot(float4(world, 1.0), ViewColumns[2]);
}

float2 ThroughMatrix1(float2 uv) {
  const float4 t = float4(uv, 0.0, 1.0);
  return float2(dot(t, TextureMatrix1[0]), dot(t, TextureMatrix1[1]));
}

float2 ThroughMatrix2(float2 uv) {
  const float4 t = float4(uv, 0.0, 1.0);
  return float2(dot(t, TextureMatrix2[0]), dot(t, TextureMatrix2[1]));
}
