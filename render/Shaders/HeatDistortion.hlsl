// Heat shimmer. VERTEX ("HeatDistortionParticle"): the particle's corners
// come in clip space with the screen point and the corner's own
// coordinates. The pixel program moves the frame's point (stage 0) by the
// heat distortion map (stage 1) scrolled by the phases of register c10,
// scaled by register c11, fading to the particle's edge.
#ifdef VERTEX
struct Output {
  float4 position : POSITION;
  float2 screen : TEXCOORD0;
  float2 corner : TEXCOORD1;
};

Output main(float4 position : POSITION, float2 screen : TEXCOORD0, float2 corner : TEXCOORD1) {
  Output o;
  o.position = position;
  o.screen = screen;
  o.corner = corner;
  return o;
}
#else
sampler2D Frame : register(s0);
sampler2D Heat : register(s1);
float4 Phases : register(c10);
float4 Strength : register(c11);
float4 Edge : register(c13);

float4 main(float2 screen : TEXCOORD0, float2 corner : TEXCOORD1) : COLOR {
  const float2 centred = corner * 2.0 - 1.0;
  const float fade = saturate((1.0 - dot(centred, centred)) * Edge.x);
  const float2 a = tex2D(Heat, corner + Phases.xy).rg * 2.0 - 1.0;
  const float2 b = tex2D(Heat, corner * 0.7 + Phases.zw).rg * 2.0 - 1.0;
  return float4(tex2D(Frame, screen + (a + b) * Strength.xy * fade).rgb, 1.0);
}
#endif
