// The bloom. CLAMP ("BloomClamp"): the bright pass, what lies above the
// threshold (register c1's x) scaled by register c0. Otherwise the blurred
// bright image (stage 0) scaled by register c0, added to the frame by the
// blend, dithered by the stereo noise (stage 1) against banding.
sampler2D Source : register(s0);
float4 Scale : register(c0);
#ifdef CLAMP
float4 Threshold : register(c1);

float4 main(float2 uv : TEXCOORD0) : COLOR {
  const float4 c = tex2D(Source, uv);
  return float4(max(c.rgb - Threshold.x, 0.0) * Scale.rgb, 1.0);
}
#else
sampler2D Noise : register(s1);

float4 main(float2 uv : TEXCOORD0) : COLOR {
  const float noise = tex2D(Noise, uv * 8.0).r - 0.5;
  return float4(tex2D(Source, uv).rgb * Scale.rgb + noise / 255.0, 1.0);
}
#endif
