// The shadow passes of the post-process chain, multiplied over the frame.
// The near and far shadow maps are stages 1 and 2 (white borders), the
// first surface buffer (depth, z / w) stage 5 (stage 6 for the stencil).
// Registers c0-c19 are the shadow maps' block: c1-c4 and c5-c8 the near and
// far maps' texture matrices (one column a register), c9-c12 the inverse of
// the camera's view-projection (columns), c17 the shadow's strength per
// channel (blue, green, red), c18.w the depth bias.
// STENCIL ("PostProcessShadowStencil"): surfaces only (others are cut), for
// the stencil. Otherwise the shadow factor: NEAR_ONLY the near map alone
// ("PostProcessShadowNearOnly"), TUNING the two maps in two tints
// ("PostProcessShadowTuning"), PROJECTION the far map's coordinates as
// colour ("PostProcessShadowProjection"), INFO_A and INFO_B the two maps'
// depths ("PostProcessShadowInfoA", "...InfoB"), CONSOLE a single tap
// ("PostProcessShadowPS3"); none both maps ("PostProcessShadow").
sampler2D NearMap : register(s1);
sampler2D FarMap : register(s2);
sampler2D DepthBuffer : register(s5);
sampler2D StencilDepth : register(s6);
float4 NearProjection[4] : register(c1);
float4 FarProjection[4] : register(c5);
float4 InverseViewProjection[4] : register(c9);
float4 Strength : register(c17);
float4 Tuning : register(c18);

// A depth of the first buffer that is a surface's, not the clear's (1).
bool SurfaceDepth(float depth) { return depth < 0.9999; }

float4 Through(float4 columns[4], float4 at) {
  return float4(dot(at, columns[0]), dot(at, columns[1]), dot(at, columns[2]), dot(at, columns[3]));
}

// A world point's place in a map: texture coordinates and depth.
float3 Project(float4 columns[4], float4 world) {
  const float4 p = Through(columns, world);
  return p.xyz / p.w;
}

float Lit(sampler2D map, float3 at) {
  return tex2D(map, at.xy).r + Tuning.w >= at.z ? 1.0 : 0.0;
}

float4 main(float2 uv : TEXCOORD0) : COLOR {
#ifdef STENCIL
  clip(SurfaceDepth(tex2D(StencilDepth, uv).r) ? 1.0 : -1.0);
  return float4(0, 0, 0, 0);
#else
  const float depth = tex2D(DepthBuffer, uv).r;
  if (!SurfaceDepth(depth)) return float4(1, 1, 1, 1);
  const float4 clip = float4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth, 1.0);
  const float4 world = Through(InverseViewProjection, clip);
  const float4 at = float4(world.xyz / world.w, 1.0);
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
  const float3 shade = 1.0 - saturate(Strength.zyx) * (1.0 - lit);
#ifdef TUNING
  return float4(shade.r, 1.0 - saturate(Strength.y) * (1.0 - Lit(FarMap, far)), 1.0, 1.0);
#else
  return float4(shade, 1.0);
#endif
#endif
#endif
}
