// The surface material families' programs (render/Materials): fur shells
// (FUR), the vision pool (VISION), relief surfaces (RELIEF) and the
// waterfall (WATERFALL).
//
// Vertex registers: c16-c18 the object's world rows, c19 the colour (for
// fur the shell's colour and alpha), c20 the object's origin on screen
// snapped to its pixel while fading (fur: w the fur map's scale), c40
// onwards the bone palette. Fur: c21 = (shell offset along the normal, wind
// perturbation, wind value, the shell's wind factor). Vision: c46 the
// animation vector (the two waves' offsets). Waterfall: c30.x the scroll
// (seconds times speed).
//
// Pixel registers: fur c10 the fade; vision c11 water colour and alpha,
// c12 (image preview alpha, wave strength, wave distortion, specular
// power), c13 (wave A scale, wave B scale, wave ratio, wave shading), c14
// the light direction, c15 the specular colour; relief c10 (specular size,
// relief strength, 1), c11 the fade. c30 the glow values.
// Stages: fur s0 fur map, s1 colour map, s2 mask; vision s0 and s1 the wave
// normal maps, s2 the image; relief s0 diffuse, s1 normal map, s2 mask
// (alpha, specular, relief), s4 specular colour; waterfall s0 diffuse; s6
// the glow map, s7 the dither map.
// The main pass asks for the surface buffers' variants while it draws
// opaque rows (relief, waterfall): the variant build makes them for these
// features:
// FEATURE_DITHER
// FEATURE_ALPHA_TEST
// FEATURE_NORMAL_MAP
// FEATURE_SPECULAR
// FEATURE_GLOW
#ifdef VERTEX
#include "CommonVertex.hlsl"

// The bone variants of a program skin the mesh.
#if defined(NUM_BONES) && !defined(SKINNED)
#define SKINNED
#endif

#include "MaterialVertex.hlsl"
float4 FurShell : register(c21);
float4 WaterfallScroll : register(c30);
float4 VisionWaves : register(c46);

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float4 depth : TEXCOORD2;  // z, w, view depth
  float4 screen : TEXCOORD3;
  float4 extra : TEXCOORD4;  // fur: the fur map's uv; vision: the two waves' uv
  float3 view : TEXCOORD5;   // from the surface towards the camera
  float4 colour : COLOR0;
};

Output main(Input input) {
  float4 p, n;
  Skin(input, p, n);
  float3 world = ThroughRows(ObjectRows[0], ObjectRows[1], ObjectRows[2], p);
  const float3 normal = normalize(ThroughRows(ObjectRows[0], ObjectRows[1], ObjectRows[2], n));
  Output o;
  o.extra = float4(input.uv, input.uv);
#ifdef FUR
  // The shell pushed out along the normal; its tip bends with the wind,
  // rippled by the perturbation along the height.
  world += normal * FurShell.x;
  const float sway = FurShell.z * FurShell.w * 0.02 + sin(world.y * 8.0 + FurShell.z) * FurShell.y * FurShell.x;
  world.x += sway;
  world.z += sway * 0.5;
  o.extra = float4(input.uv * ScreenOrigin.w, input.uv);
#endif
#ifdef VISION
  o.extra = float4(input.uv + VisionWaves.xy, input.uv + VisionWaves.zw);
#endif
  float2 uv = input.uv;
#ifdef WATERFALL
  uv.y -= WaterfallScroll.x;
#endif
  o.position = ToClip(world);
  o.uv = uv;
  o.normal = normal;
  o.depth = float4(o.position.z, o.position.w, ViewDepth(world), 0.0);
#ifdef DO_DITHER
  o.screen = float4(o.position.xy / o.position.w - ScreenOrigin.xy, 0.0, 1.0);
#else
  o.screen = float4(0, 0, 0, 1);
#endif
  o.view = CameraPosition.xyz - world;
  o.colour = ObjectColour;
  return o;
}
#else
#include "Common.hlsl"

sampler2D First : register(s0);
sampler2D Second : register(s1);
sampler2D Third : register(s2);
sampler2D Fourth : register(s4);
sampler2D Glow : register(s6);
sampler2D Dither : register(s7);
float4 Values10 : register(c10);
float4 Values11 : register(c11);
float4 Values12 : register(c12);
float4 Values13 : register(c13);
float4 Values14 : register(c14);
float4 Values15 : register(c15);
float4 GlowValues : register(c30);

#include "MaterialPixel.hlsl"

Output main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float4 depth : TEXCOORD2, float4 screen : TEXCOORD3,
            float4 extra : TEXCOORD4, float3 view : TEXCOORD5, float4 colour : COLOR0) {
#ifdef RELIEF
  const float4 fade = Values11;
#else
  const float4 fade = Values10;
#endif
#ifdef DO_DITHER
  // The screen-door fade: the dither map's threshold against the fade.
  const float threshold = tex2D(Dither, screen.xy * 64.0).r;
  clip((fade.x - threshold) * fade.y + fade.z);
#endif
  float3 n = normalize(normal);
  const float3 toEye = normalize(view);
#ifdef FUR
  // Hair where the fur map's alpha says so, thinning towards the tips (the
  // shell alpha), coloured by both maps; the mask's red thins it further.
  const float4 fur = tex2D(First, extra.xy);
  const float4 tint = tex2D(Second, extra.zw);
  float4 c = float4(colour.rgb * fur.rgb * tint.rgb, colour.a * fur.a * tex2D(Third, extra.zw).r);
  c.rgb *= Lighting(n) * 2.0;
#elif defined(VISION)
  // Two wave normals mixed by the ratio, scaled by the strength, bend the
  // image and the water's highlight.
  const float3 waveA = tex2D(First, extra.xy * Values13.x).xyz * 2.0 - 1.0;
  const float3 waveB = tex2D(Second, extra.zw * Values13.y).xyz * 2.0 - 1.0;
  const float3 wave = normalize(lerp(waveA, waveB, Values13.z) * float3(Values12.y, Values12.y, 1.0));
  const float4 image = tex2D(Third, uv + wave.xy * Values12.z * 0.05);
  const float3 water = Values11.rgb * (1.0 + wave.x * Values13.w * 4.0);
  const float3 surface = normalize(float3(wave.x, 1.0, wave.y));
  const float highlight = pow(saturate(dot(reflect(Values14.xyz, surface), toEye)), Values12.w);
  float4 c = float4(lerp(water, image.rgb, Values12.x * image.a) + highlight * Values15.rgb, Values11.a);
  c.a = saturate(c.a + highlight);
#elif defined(RELIEF)
  // The mask's blue lifts the surface towards the eye by the relief
  // strength; the normal map tilts the normal; the mask's green and the
  // specular colour map light the highlight of the specular size.
  const float height = tex2D(Third, uv).b;
  const float2 shifted = uv + toEye.xz * (height - 0.5) * Values10.y * 0.04;
  const float4 mask = tex2D(Third, shifted);
  const float3 tilt = tex2D(Second, shifted).xyz * 2.0 - 1.0;
  n = normalize(n + float3(tilt.x, 0.0, tilt.y));
  float4 c = tex2D(First, shifted) * colour;
  c.a *= mask.a;
  const float shine = pow(saturate(dot(reflect(-LightDirectionA.xyz, n), toEye)), Values10.x) * mask.g;
  c.rgb = c.rgb * Lighting(n) + tex2D(Fourth, shifted).rgb * shine * Values10.z;
#else
  float4 c = tex2D(First, uv) * colour;
  c.rgb *= Lighting(n);
#endif
#ifdef GLOW_ENABLED
  c.rgb += tex2D(Glow, uv).rgb * GlowValues.w;
#endif
  return SurfaceOutput(c, n, depth);
}
#endif
