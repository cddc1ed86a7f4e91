// Depth copied out of a depth texture (stage 0) into colour, as the console
// path resolves it ("PS3ResolveDepth"); INVERSE writes one minus it
// ("PS3ResolveDepthINV").
sampler2D Depth : register(s0);

float4 main(float2 uv : TEXCOORD0) : COLOR {
  float depth = tex2D(Depth, uv).r;
#ifdef INVERSE
  depth = 1.0 - depth;
#endif
  return float4(depth, depth, depth, 1.0);
}
