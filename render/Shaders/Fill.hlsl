// A flat colour: register c0 (colour and alpha). With MASKED, the alpha of
// the mask on stage 0 cuts it ("FillMasked"). The fill material draws it in
// the opaque rows too, where the main pass asks for the surface buffers'
// and the glow pass's variants: a fill is no lit surface, the buffers get
// the frame clear's values. The variant build makes them for these
// features:
// FEATURE_NORMAL_MAP
// FEATURE_GLOW
float4 FillColour : register(c0);
#ifdef MASKED
sampler2D Mask : register(s0);
#endif

struct Output {
  float4 colour : COLOR0;
#ifdef DO_GBUFFER1
  float4 depth : COLOR1;
  float4 normal : COLOR2;
#endif
#ifdef DO_GBUFFER2
  float4 lights : COLOR3;
#endif
};

Output main(float2 uv : TEXCOORD0) {
  Output o;
#ifdef MASKED
  o.colour = float4(FillColour.rgb, FillColour.a * tex2D(Mask, uv).a);
#else
  o.colour = FillColour;
#endif
#ifdef DO_GBUFFER1
  o.depth = float4(1, 1, 1, 1);
  o.normal = float4(0.5, 1.0, 0.5, 0.94);
#endif
#ifdef DO_GBUFFER2
  o.lights = float4(0, 0, 0, 0.47);
#endif
  return o;
}
