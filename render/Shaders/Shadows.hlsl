// The shadow passes of the post-process chain, multiplied over the frame.
// The far and near shadow maps are stages 1 and 2 (white borders), the
// first surface buffer (depth) stage 5 (stage 6 for the stencil); registers
// c0-c19 hold the shadow maps' matrices and values, c0-c3 and c4-c7 the far
// and near maps' projections of a surface point, c8 the strength and bias.
// STENCIL ("PostProcessShadowStencil"): surfaces only (others are cut), for
// the stencil. Otherwise the shadow factor: NEAR_ONLY the near map alone
// ("PostProcessShadowNearOnly"), TUNING the two maps in two tints
// ("PostProcessShadowTuning"), PROJECTION the far map's coordinates as
// colour ("PostProcessShadowProjection"), INFO_A and INFO_B the two maps'
// depths ("PostProcessShadowInfoA", "...InfoB"), CONSOLE a single tap
// ("PostProcessShadowPS3"); none both maps ("PostProcessShadow").
sampler2D FarMap : register(s1);
sampler2D NearMap : register(s2);
sampler2D DepthBuffer : register(s5);
sampler2D StencilDepth : register(s6);
float4 FarProjection[4] : register(c0);
float4 NearProjection[4] : register(c4);
float4 Values : register(c8);

// A depth of the first buffer that is a surface's, not the clear's (1).
bool SurfaceDepth(float depth) { return depth < 0.9999; }

float3 Project(float4 columns[4], float4 at) {
  return float3(dot(at, columns[0]), dot(at, columns[1]), dot(at, columns[2]));
}

float Lit(sampler2D map, float3 at) {
  return tex2D(map, at.xy).r + Values.y >= at.z ? 1.0 : 0.0;
}

float4 main(float2 uv : TEXCOORD0) : COLOR {
#ifdef STENCIL
  clip(SurfaceDepth(tex2D(StencilDepth, uv).r) ? 1.0 : -1.0);
  return float4(0, 0, 0, 0);
#else
  const float depth = tex2D(DepthBuffer, uv).r;
  if (!SurfaceDepth(depth)) return float4(1, 1, 1, 1);
  const float4 at = float4(uv * 2.0 - 1.0, depth, 1.0);
  const float3 far = Project(FarProjection, at);
  const float3 near = Project(NearProjection, at);
#if defined(PROJECTION)
  return float4(frac(far), 1.0);
#elif defined(INFO_A)
  return float4(tex2D(FarMap, far.xy).rrr, 1.0);
#elif defined(INFO_B)
  return float4(tex2D(NearMap, near.xy).rrr, 1.0);
#else
#if defined(NEAR_ONLY) || defined(CONSOLE)
  const float lit = Lit(NearMap, near);
#else
  const float lit = min(Lit(FarMap, far), Lit(NearMap, near));
#endif
  const float shade = lerp(1.0, lit, saturate(Values.x));
#ifdef TUNING
  return float4(shade, lerp(1.0, Lit(FarMap, far), saturate(Values.x)), 1.0, 1.0);
#else
  return float4(shade, shade, shade, 1.0);
#endif
#endif
#endif
}
