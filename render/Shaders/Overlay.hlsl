// The screen rectangles (DrawRectangle): positions already in clip space,
// texture coordinates through the draw's two matrices (registers c20-c27),
// the vertex colour passed on. Also the blur's vertex program ("Filter4").
#include "CommonVertex.hlsl"

struct Output {
  float4 position : POSITION;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
  float4 colour : COLOR0;
};

Output main(float3 position : POSITION, float2 uv : TEXCOORD0, float4 colour : COLOR0) {
  Output o;
  o.position = float4(position, 1.0);
  o.uv0 = ThroughMatrix1(uv);
  o.uv1 = ThroughMatrix2(uv);
  o.colour = colour;
  return o;
}
