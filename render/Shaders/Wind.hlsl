// The wind materials' vertex programs (render/Materials/REWindMaterials.h):
// the colour draws ("WindVL", "WindPPL") and, with SHADOW, the shadow-map
// casters ("ShadowMapWind", TEXTURED "ShadowMapWindT0", "DeformShadowMap").
// PULSE5 ("_Pulse5") also bends the vertices away from the five deformers.
//
// Registers: c16-c18 the object's world rows, c19 its colour, c20 the
// snapped screen origin while fading; c90 the scene wind (direction x, z,
// strength, phase), c91 (gust, object height, mesh extent, pulse curve
// power), c92-c96 the deformers (x, y, z, radius; radius 0 is an empty
// slot), c100.x the character deform strength; shadows: c30-c33 the light's
// projection of the object. The sway grows with the vertex's height over
// the object's base, shaped by the pulse curve power, so the roots stay put.
// The variant build makes the fading variant for:
// FEATURE_DITHER
#include "CommonVertex.hlsl"

float4 ObjectRows[3] : register(c16);
float4 ObjectColour : register(c19);
float4 ScreenOrigin : register(c20);
float4 LightProjection[4] : register(c30);
float4 SceneWind : register(c90);
float4 ObjectWind : register(c91);
float4 Deformers[5] : register(c92);
float4 DeformStrength : register(c100);

struct Input {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float2 uv : TEXCOORD0;
};

#ifdef SHADOW
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float2 depth : TEXCOORD1;
};
#else
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float3 normal : TEXCOORD1;
  float4 depth : TEXCOORD2;
  float4 screen : TEXCOORD3;
  float4 colour : COLOR0;
};
#endif

float3 ThroughRows(float4 p) { return float3(dot(ObjectRows[0], p), dot(ObjectRows[1], p), dot(ObjectRows[2], p)); }

// The swayed world position of a vertex at `world`.
float3 Sway(float3 world) {
  const float extent = max(ObjectWind.z, 0.01);
  const float height = saturate((world.y - ObjectWind.y) / extent);
  const float bend = pow(height, max(ObjectWind.w, 0.01));
  const float wave = sin(SceneWind.w * 6.2831853 + world.x * 0.37 + world.z * 0.23);
  const float amount = SceneWind.z * 40.0 * (0.6 * ObjectWind.x + 0.4 * wave) * bend * extent;
  float3 moved = world + float3(SceneWind.x, 0.0, SceneWind.y) * amount;
#ifdef PULSE5
  // Each deformer pushes the vertex out of its circle (on the ground
  // plane), the harder the closer.
  for (int i = 0; i < 5; ++i) {
    const float radius = Deformers[i].w;
    const float2 away = moved.xz - Deformers[i].xz;
    const float distance = length(away);
    const float inside = radius > 0.0 ? saturate(1.0 - distance / max(radius, 0.001)) : 0.0;
    const float2 push = distance > 0.001 ? away / distance : float2(0.0, 0.0);
    moved.xz += push * inside * radius * 0.6 * DeformStrength.x * bend;
    moved.y -= inside * extent * 0.4 * DeformStrength.x * bend;
  }
#endif
  return moved;
}

Output main(Input input) {
  const float4 p = float4(input.position, 1.0);
  const float3 world = Sway(ThroughRows(p));
  Output o;
#ifdef SHADOW
  // The sway moved back into the object's frame (its rows hold no scale
  // for the plants the family draws), then the light's projection.
  const float4 local = float4(input.position + (world - ThroughRows(p)), 1.0);
  o.position = float4(dot(LightProjection[0], local), dot(LightProjection[1], local), dot(LightProjection[2], local),
                      dot(LightProjection[3], local));
#ifdef TEXTURED
  o.uv = input.uv;
#else
  o.uv = float2(0, 0);
#endif
  o.depth = o.position.zw;
#else
  o.position = ToClip(world);
  o.uv = input.uv;
  o.normal = ThroughRows(float4(input.normal, 0.0));
  o.depth = float4(o.position.z, o.position.w, ViewDepth(world), 0.0);
#ifdef DO_DITHER
  o.screen = float4(o.position.xy / o.position.w - ScreenOrigin.xy, 0.0, 1.0);
#else
  o.screen = float4(0, 0, 0, 1);
#endif
  o.colour = ObjectColour;
#endif
  return o;
}
