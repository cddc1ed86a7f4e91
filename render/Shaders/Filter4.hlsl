// One direction of the blur: five taps a step (register c4) apart, weighed
// by register c5's x each.
sampler2D Source : register(s0);
float4 Step : register(c4);
float4 Weight : register(c5);

float4 main(float2 uv : TEXCOORD0) : COLOR {
  float4 sum = 0;
  for (int i = -2; i <= 2; ++i) sum += tex2D(Source, uv + Step.xy * i);
  return sum * Weight.x;
}
