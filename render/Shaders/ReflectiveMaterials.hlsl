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

float4 ObjectRows[3] : register(c16);
float4 ObjectColour : register(c19);
float4 ScreenOrigin : register(c20);
float4 Bones[180] : register(c40);

struct Input {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
#ifdef SKINNED
  float4 weights : BLENDWEIGHT;
  float4 indices : BLENDINDICES;
#endif
};

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float4 depth : TEXCOORD2;  // z, w, view depth
  float4 screen : TEXCOORD3;
  float3 view : TEXCOORD4;  // from the surface towards the camera
  float4 colour : COLOR0;
};

float3 ThroughRows(float4 r0, float4 r1, float4 r2, float4 p) { return float3(dot(r0, p), dot(r1, p), dot(r2, p)); }

Output main(Input input) {
  float4 p = float4(input.position, 1.0);
  float4 n = float4(input.normal, 0.0);
#ifdef SKINNED
  float3 skinnedP = 0, skinnedN = 0;
  for (int i = 0; i < 4; ++i) {
    const int b = (int)input.indices[i] * 3;
    skinnedP += input.weights[i] * ThroughRows(Bones[b], Bones[b + 1], Bones[b + 2], p);
    skinnedN += input.weights[i] * ThroughRows(Bones[b], Bones[b + 1], Bones[b + 2], n);
  }
  p = float4(skinnedP, 1.0);
  n = float4(skinnedN, 0.0);
#endif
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

struct Output {
  float4 colour : COLOR0;
#ifdef DO_GBUFFER1
  float4 depth : COLOR1;
  float4 normal : COLOR2;
#endif
#ifdef DO_GBUFFER2
  float4 lights : COLOR3;
#endif
};

// The two frame lights and the ambient colour along the normal.
float3 Lighting(float3 n) {
  return AmbientColour.rgb * 0.25 + LightColourA.rgb * 0.25 * saturate(dot(n, LightDirectionA.xyz)) +
         LightColourB.rgb * 0.25 * saturate(dot(n, LightDirectionB.xyz));
}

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
  Output o;
  o.colour = c;
#ifdef DO_GBUFFER1
  o.depth = float4(depth.x / depth.y, 0, 0, 1);
  o.normal = float4(n * 0.5 + 0.5, depth.z / 1000.0);
#endif
#ifdef DO_GBUFFER2
  o.lights = float4(n * 0.5 + 0.5, 0.47);
#endif
  return o;
}
#endif
