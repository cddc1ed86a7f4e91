// Screen sprites (DrawScreenSprites): positions in clip space, the
// coordinates of stages 0 to 3 through the four matrices of registers
// c20-c35.
float4 StageMatrices[16] : register(c20);

struct Output {
  float4 position : POSITION;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
  float2 uv2 : TEXCOORD2;
  float2 uv3 : TEXCOORD3;
};

float2 Through(int stage, float2 uv) {
  const float4 t = float4(uv, 0.0, 1.0);
  return float2(dot(t, StageMatrices[stage * 4]), dot(t, StageMatrices[stage * 4 + 1]));
}

Output main(float3 position : POSITION, float2 uv : TEXCOORD0) {
  Output o;
  o.position = float4(position, 1.0);
  o.uv0 = Through(0, uv);
  o.uv1 = Through(1, uv);
  o.uv2 = Through(2, uv);
  o.uv3 = Through(3, uv);
  return o;
}
