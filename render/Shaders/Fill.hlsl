// A flat colour: register c0 (colour and alpha). With MASKED, the alpha of
// the mask on stage 0 cuts it ("FillMasked").
float4 FillColour : register(c0);
#ifdef MASKED
sampler2D Mask : register(s0);
#endif

float4 main(float2 uv : TEXCOORD0) : COLOR {
#ifdef MASKED
  return float4(FillColour.rgb, FillColour.a * tex2D(Mask, uv).a);
#else
  return FillColour;
#endif
}
