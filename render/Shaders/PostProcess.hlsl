// The final image and its debug views (the post-process chain). Stages: 0
// the frame, 1-3 the red, green and blue colour curves, 4 the grain, 5 the
// first surface buffer (depth), 6 the motion-blur copy, 7 the third surface
// buffer (normals). Registers: c20 curve strength, aspect, the grain's two
// weights; c21 the step of one pixel in z and w; c30 one over the width and
// height, the blur factor, the reference depth; c32 and c33 the depth of
// field's values.
// One define picks the view: none the final image ("PostProcess"); ORIGINAL
// the frame alone ("PostProcessOrg"); SIMPLE curves without grain
// ("PostProcessSimple"); DEBUG the surface buffers in four quarters
// ("PostProcessDebug"); VELOCITY the blur factor as grey
// ("PostProcessObjectVelocity"); EMISSIVE_MAP the frame's glow mask
// ("PostProcessEmissiveMap"); NORMALS, DEPTH_VIEW, ALBEDO, POSITION_VIEW, SPECULAR,
// REFLECTION one buffer ("PostProcessNormalMap", "PostProcessDepthMap",
// "PostProcessAlbedo", "PostProcessPosition", "SpecularDebug",
// "ReflectionDebug"); EDGE the outlines where depth jumps, EDGE_DEBUG the
// outlines alone ("PostProcessEdge", "PostProcessEdgeDebug"); FOCUS the depth
// of field with TAPS taps a side ("PostProcessDepthOfField", "...Fast",
// "...Slow"), CIRCLE a ring of RADIUS pixels ("...CircleSmall", "...CircleBig").
#include "Common.hlsl"

sampler2D Frame : register(s0);
sampler2D RedCurve : register(s1);
sampler2D GreenCurve : register(s2);
sampler2D BlueCurve : register(s3);
sampler2D Grain : register(s4);
sampler2D DepthBuffer : register(s5);
sampler2D BlurCopy : register(s6);
sampler2D NormalBuffer : register(s7);
float4 Mix : register(c20);
float4 PixelStep : register(c21);
float4 Screen : register(c30);
float4 Focus : register(c32);
float4 FocusScale : register(c33);

float3 Curves(float3 c) {
  const float3 curved = float3(Curve(RedCurve, c.r), Curve(GreenCurve, c.g), Curve(BlueCurve, c.b));
  return lerp(c, curved, saturate(Mix.x));
}

float EdgeAt(float2 uv) {
  const float2 d = Screen.xy;
  const float centre = tex2D(DepthBuffer, uv).r;
  const float around = tex2D(DepthBuffer, uv + float2(d.x, 0)).r + tex2D(DepthBuffer, uv - float2(d.x, 0)).r +
                       tex2D(DepthBuffer, uv + float2(0, d.y)).r + tex2D(DepthBuffer, uv - float2(0, d.y)).r;
  return saturate(abs(around - 4.0 * centre) * 8.0);
}

float4 main(float2 uv : TEXCOORD0, float2 grainUv : TEXCOORD1) : COLOR {
  const float4 frame = tex2D(Frame, uv);
#if defined(ORIGINAL) || defined(ALBEDO)
  return frame;
#elif defined(SIMPLE)
  return float4(Curves(frame.rgb), 1.0);
#elif defined(DEBUG)
  const float2 quarter = frac(uv * 2.0);
  if (uv.x < 0.5 && uv.y < 0.5) return tex2D(Frame, quarter);
  if (uv.y < 0.5) return tex2D(NormalBuffer, quarter);
  if (uv.x < 0.5) return float4(tex2D(DepthBuffer, quarter).rrr, 1.0);
  return tex2D(BlurCopy, quarter);
#elif defined(VELOCITY)
  return float4(Screen.zzz, 1.0);
#elif defined(EMISSIVE_MAP)
  return float4(frame.aaa, 1.0);
#elif defined(NORMALS)
  return float4(tex2D(NormalBuffer, uv).rgb, 1.0);
#elif defined(DEPTH_VIEW) || defined(POSITION_VIEW)
  const float depth = tex2D(DepthBuffer, uv).r;
  return float4(frac(depth), frac(depth * 0.1), frac(depth * 0.01), 1.0);
#elif defined(SPECULAR)
  return float4(tex2D(NormalBuffer, uv).aaa, 1.0);
#elif defined(REFLECTION)
  return float4(tex2D(BlurCopy, uv).rgb, 1.0);
#elif defined(EDGE)
  return float4(frame.rgb * (1.0 - EdgeAt(uv)), 1.0);
#elif defined(EDGE_DEBUG)
  return float4((1.0 - EdgeAt(uv)).xxx, 1.0);
#elif defined(FOCUS) || defined(CIRCLE)
  const float depth = tex2D(DepthBuffer, uv).r;
  const float blur = saturate(abs(depth - Focus.x) * FocusScale.z) * Focus.z;
  float4 sum = frame;
  float weight = 1.0;
#ifdef FOCUS
  for (int i = 1; i <= TAPS; ++i) {
    const float2 d = Screen.xy * i * blur;
    sum += tex2D(Frame, uv + float2(d.x, 0)) + tex2D(Frame, uv - float2(d.x, 0)) + tex2D(Frame, uv + float2(0, d.y)) +
           tex2D(Frame, uv - float2(0, d.y));
    weight += 4.0;
  }
#else
  for (int i = 0; i < 8; ++i) {
    const float angle = i * 0.785398;
    sum += tex2D(Frame, uv + float2(cos(angle), sin(angle)) * Screen.xy * RADIUS * blur);
    weight += 1.0;
  }
#endif
  return float4(sum.rgb / weight, 1.0);
#else
  // The final image: the motion-blur copy by its factor, the colour curves,
  // the grain (its weights in register c20's z and w).
  float3 c = lerp(frame.rgb, tex2D(BlurCopy, uv).rgb, Screen.z);
  c = Curves(c);
  const float grain = tex2D(Grain, grainUv).r - 0.5;
  c = c * (1.0 + grain * Mix.z) + grain * Mix.w;
  return float4(c, 1.0);
#endif
}
