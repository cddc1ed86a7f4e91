// The reflective families' programs (render/Materials): the vertex-lit and
// per-pixel reflective surfaces (REFLECTIVE, with PER_PIXEL the normal-mapped
// ones) and the player character's Vorthane surface (VORTHANE). SKINNED
// ("_W2", "W2") skins the mesh by up to four bones.
//
// Vertex registers: c16-c18 the object's world rows, c19 the colour, c20 the
// object's origin on screen snapped to its pixel while fading (not the
// Vorthane draw, which never fades), c40 onwards the bone palette.
//
// Pixel registers: reflective c10 the fade (fade, 1, -0.01), per-pixel c11
// (first, second reflection parameter: the reflection's weight facing the
// eye and at grazing angles); Vorthane c10 (specular size, reflection
// strength, unused, specular strength). c30 the glow values.
// Stages: vertex-lit s0 diffuse, s1 reflection mask, s2 reflection map;
// per-pixel and Vorthane s0 diffuse, s1 normal map, s2 reflection map, s3
// mask (Vorthane: red the highlight, green the reflection); s6 the glow
// map, s7 the dither map. The reflection map is read as a sphere map by
// the reflected view direction.
// The main pass asks for the surface buffers' variants while it draws
// opaque rows: the variant build makes them for these features:
// FEATURE_DITHER
// FEATURE_ALPHA_TEST
// FEATURE_NORMAL_MAP
// FEATURE_SPECULAR
// FEATURE_GLOW
#ifdef VERTEX
#include "CommonVertex.hlsl"

#include "MaterialVertex.hlsl"

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float4 depth : TEXCOORD2;  // z, w, view depth
  float4 screen : TEXCOORD3;
  float3 view : TEXCOORD4;  // from the surface towards the camera
  float4 colour : COLOR0;
};

Output main(Input input) {
  float4 p, n;
  Skin(input, p, n);
  const float3 world = ThroughRows(ObjectRows[0], ObjectRows[1], ObjectRows[2], p);
  Output o;
  o.position = ToClip(world);
  o.uv = input.uv;
  o.normal = normalize(ThroughRows(ObjectRows[0], ObjectRows[1], ObjectRows[2], n));
  o.depth = float4(o.position.z, o.position.w, ViewDepth(world), 0.0);
#if defined(DO_DITHER) && !defined(VORTHANE)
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

sampler2D Diffuse : register(s0);
sampler2D Second : register(s1);
sampler2D ReflectionMap : register(s2);
sampler2D Fourth : register(s3);
sampler2D Glow : register(s6);
sampler2D Dither : register(s7);
float4 Values10 : register(c10);
float4 Values11 : register(c11);
float4 GlowValues : register(c30);
float4 FogAlpha : register(c201);  // w: the alpha test's reference while it is on, else 0

#include "MaterialPixel.hlsl"

// The reflection map as a sphere map, looked up by the eye's direction
// mirrored about the normal.
float3 Reflected(float3 n, float3 toEye) {
  const float3 r = reflect(-toEye, n);
  return tex2D(ReflectionMap, r.xz * 0.5 + 0.5).rgb;
}

Output main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float4 depth : TEXCOORD2, float4 screen : TEXCOORD3,
            float3 view : TEXCOORD4, float4 colour : COLOR0) {
#if defined(DO_DITHER) && !defined(VORTHANE)
  // The screen-door fade: the dither map's threshold against the fade.
  const float threshold = tex2D(Dither, screen.xy * 64.0).r;
  clip((Values10.x - threshold) * Values10.y + Values10.z);
#endif
  float3 n = normalize(normal);
  const float3 toEye = normalize(view);
  float4 c = tex2D(Diffuse, uv) * colour;
#if defined(PER_PIXEL) || defined(VORTHANE)
  // The normal map tilts the vertex normal.
  const float3 tilt = tex2D(Second, uv).xyz * 2.0 - 1.0;
  n = normalize(n + float3(tilt.x, 0.0, tilt.y));
#endif
  const float facing = saturate(dot(n, toEye));
#ifdef VORTHANE
  // The mask's red weights the highlight of the specular size, its green
  // the reflection.
  const float4 mask = tex2D(Fourth, uv);
  const float shine = pow(saturate(dot(reflect(-LightDirectionA.xyz, n), toEye)), max(Values10.x, 1.0));
  c.rgb = c.rgb * Lighting(n) + LightColourA.rgb * 0.25 * shine * Values10.w * mask.r;
  c.rgb = lerp(c.rgb, Reflected(n, toEye), saturate(mask.g * Values10.y * 0.5));
#else
#ifdef PER_PIXEL
  const float weight = tex2D(Fourth, uv).r * lerp(Values11.y, Values11.x, facing);
#elif defined(MASKED)
  const float weight = tex2D(Second, uv).r;
#else
  const float weight = 0.35;
#endif
  c.rgb = lerp(c.rgb * Lighting(n), Reflected(n, toEye), saturate(weight * (1.0 - facing * 0.5)));
#endif
  // The device's alpha test (mode 127 at 0.7, the blended modes' near
  // zero): below the reference is not drawn.
  clip(c.a - FogAlpha.w);
#ifdef GLOW_ENABLED
  c.rgb += tex2D(Glow, uv).rgb * GlowValues.w;
#endif
  return SurfaceOutput(c, n, depth);
}
#endif
