// The renderer's shared vertex constants the terrain, sky and water read.
float4 ViewProjection[4] : register(c6);
float4 CameraPosition : register(c10);

float4 ToClip(float3 world) {
  const float4 p = float4(world, 1.0);
  return float4(dot(p, ViewProjection[0]), dot(p, ViewProjection[1]), dot(p, ViewProjection[2]),
                dot(p, ViewProjection[3]));
}
