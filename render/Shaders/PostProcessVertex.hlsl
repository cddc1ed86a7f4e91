// The post-process grid and quad ("PostProcess", "PostProcessEmissive"):
// positions in clip space through the screen matrix of registers c20-c23,
// the frame's coordinates, and the grain's coordinates scaled by register
// c30's x (one over the grain's scale).
float4 ScreenMatrix[4] : register(c20);
float4 GrainScale : register(c30);

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float2 grain : TEXCOORD1;
};

Output main(float3 position : POSITION, float2 uv : TEXCOORD0, float2 grain : TEXCOORD1) {
  const float4 p = float4(position, 1.0);
  Output o;
  o.position = float4(dot(p, ScreenMatrix[0]), dot(p, ScreenMatrix[1]), dot(p, ScreenMatrix[2]), dot(p, ScreenMatrix[3]));
  o.uv = uv;
  o.grain = grain * GrainScale.x;
  return o;
}
