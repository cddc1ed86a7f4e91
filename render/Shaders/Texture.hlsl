// Stage 0's texture as it is. With WITH_DEPTH ("TextureAndDepth") stage 1's red
// channel becomes the depth written.
sampler2D Colour : register(s0);
#ifdef WITH_DEPTH
sampler2D Depth : register(s1);

struct Output {
  float4 colour : COLOR0;
  float depth : DEPTH;
};

Output main(float2 uv : TEXCOORD0) {
  Output o;
  o.colour = tex2D(Colour, uv);
  o.depth = tex2D(Depth, uv).r;
  return o;
}
#else
float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(Colour, uv); }
#endif
