// The glow of emissive surfaces over the frame ("PostProcessEmissive"):
// the frame's colour (stage 0) where its alpha marks glow, alpha-blended
// (the block tests alpha against 0.01, so the rest is left alone).
sampler2D Frame : register(s0);

float4 main(float2 uv : TEXCOORD0) : COLOR {
  const float4 frame = tex2D(Frame, uv);
  return float4(frame.rgb, frame.a * 0.5);
}
