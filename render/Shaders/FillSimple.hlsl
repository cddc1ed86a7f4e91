// A flat colour by world position ("FillSimple"): VERTEX transforms the
// position; the pixel program returns register c0's colour.
#ifdef VERTEX
#include "CommonVertex.hlsl"

float4 main(float3 position : POSITION) : POSITION { return ToClip(position); }
#else
float4 Colour : register(c0);

float4 main() : COLOR { return Colour; }
#endif
