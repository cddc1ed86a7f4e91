// The renderer's screen passes over the G-buffer (Common.hlsl), drawn as
// rectangles with the "Overlay" vertex program.
//   LIGHTS ("DirectionalAndAmbientLights"): the frame's colour (stage 0) lit
//     by the two lights and the ambient colour along the normal (stage 6).
//   SPECULAR ("PostProcessSpecularReflection"): added reflection of the
//     environment (stage 3, a cube) along the normal (stage 0) where the
//     depth (stage 7) has a surface, its strength the fresnel range
//     (register c25) by how far the surface turns from the view.
//   FOG_PASS ("Fog"): the fog colour over the frame, by the view depth in
//     stage 0's alpha through the fog values of register c16.
//   BLOOM_FADE ("BloomFade"): stage 0 faded by register c0.
//   SHADOW_PREVIEW ("ShadowMapPreview"): a shadow map's depth as grey.
#include "Common.hlsl"

sampler2D Stage0 : register(s0);

#if defined(LIGHTS)
sampler2D Normals : register(s6);

float4 main(float2 uv : TEXCOORD0) : COLOR {
  const float4 colour = tex2D(Stage0, uv);
  const float4 texel = tex2D(Normals, uv);
  if (!LitSurface(texel.a)) return colour;
  const float3 n = UnpackNormal(texel);
  const float3 light = AmbientColour.rgb * 0.25 + LightColourA.rgb * 0.25 * saturate(dot(n, LightDirectionA.xyz)) +
                       LightColourB.rgb * 0.25 * saturate(dot(n, LightDirectionB.xyz));
  return float4(colour.rgb * light, colour.a);
}
#elif defined(SPECULAR)
samplerCUBE Reflection : register(s3);
sampler2D DepthBuffer : register(s7);
float4 FresnelRange : register(c25);

float4 main(float2 uv : TEXCOORD0) : COLOR {
  if (!SurfaceDepth(tex2D(DepthBuffer, uv).r)) return float4(0, 0, 0, 0);
  const float3 n = UnpackNormal(tex2D(Stage0, uv));
  const float3 view = normalize(float3(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 1.0));
  const float facing = 1.0 - saturate(abs(dot(n, view)));
  const float fresnel = lerp(FresnelRange.x, FresnelRange.y, facing * facing);
  return float4(texCUBE(Reflection, reflect(view, n)).rgb * fresnel, 1.0);
}
#elif defined(FOG_PASS)
float4 FogPass : register(c16);

float4 main(float2 uv : TEXCOORD0) : COLOR {
  const float depth = tex2D(Stage0, uv).a;
  if (!SurfaceFogDepth(depth)) return float4(FogColour.rgb, 0.0);
  return float4(FogColour.rgb, FogAmount(depth * 1000.0, FogPass));
}
#elif defined(BLOOM_FADE)
float4 Fade : register(c0);

float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(Stage0, uv) * Fade; }
#else
float4 main(float2 uv : TEXCOORD0) : COLOR {
  const float depth = tex2D(Stage0, uv).r;
  return float4(depth, depth, depth, 1.0);
}
#endif
