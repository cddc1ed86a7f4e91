// The terrain's programs. Patches draw from two streams: the shared corner
// positions (local x, 0, local z, 0..16) and the patch's 12-byte stream of
// packed colours: surface (height bits 0-7, normal x, normal z, height bits
// 8-11), layer weights (layers 0-3, summing to 252 at a flat corner) and
// layer ids (texture indices 0-27, 16 for an empty slot; ids 0 and 1 carry
// 32 at the far corners). The ground textures are one atlas of 4 x 8 tiles
// indexed by the layer id.
//
// Vertex programs: SOIL ("Soil"; with HOLES "SoilHoles" drops hole quads,
// with HOLES_ONLY "SoilHolesOnly" keeps only them), PRINT ("Soil_Print",
// the patch seen from above into the low-detail terrain's texture), CLIFF
// ("CliffA", "CliffB", "CliffSoil"; with PRINT "CliffA_Print",
// "CliffB_Print"), LOW ("LowTerrain"; with REFLECTED "LowTerrainReflected"),
// DEBUG_INFO ("DebugInfo"), RIPPLES ("WaterRipples").
// Pixel programs: LAYERS=n ("PrimarySoil1" ... "PrimarySoil4"; with BAND the
// "...D" programs that fade out towards the low-detail terrain; LAYERS=1
// with SIMPLE "SoilSimple"; with PRINT "Soil_Print" and "PrimarySoil_Print";
// with SECONDARY "SecondarySoil"), CLIFF ("Cliff"; with PRINT "Cliff_Print"),
// LOW ("LowTerrain", "LowTerrainReflected"), DEBUG_INFO ("DebugInfo"),
// RIPPLES ("WaterRipples").
//
// Registers: c123 the patch (x origin, 0, z origin, texture scale) or for
// cliffs (0, 0, 0, cliff texture scale); c124 the cliff projection axis, the
// debug colour; c48 the fade constants (range R, transition start T,
// 1 / (R - T)^2, half range^2); c49 (1 / width, -, 1 / depth, -); c20 (width
// / 2, depth / 2) for the printed passes; pixel c10 (1, 1, -0.01, -).
static const float kHeightScale = 128.0 / 4095.0;
static const float3 kSunDirection = float3(0.45, 0.8, 0.4);

float Lit(float3 normal) {
  return 0.55 + 0.45 * saturate(dot(normalize(normal), normalize(kSunDirection)));
}

#ifdef VERTEX
#include "TerrainVertex.hlsl"
// Declared in register order, as the GL executor's constant block asks.
float4 PrintScale : register(c20);
float4 Fade : register(c48);
float4 TerrainScale : register(c49);
float4 Patch : register(c123);
float4 Axis : register(c124);

// World or printed clip position.
float4 Place(float3 world) {
#ifdef PRINT
  return float4(world.x / PrintScale.x - 1.0, 1.0 - world.z / PrintScale.y, 0.5, 1.0);
#else
  return ToClip(world);
#endif
}

#if defined(SOIL) || defined(DEBUG_INFO)
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 weights : TEXCOORD1;
  float4 layers : TEXCOORD2;
  float4 normal : TEXCOORD3;
  float2 depth : TEXCOORD4;  // clip z, w
};

Output main(float3 corner : POSITION, float4 surface : TEXCOORD0, float4 weights : COLOR0, float4 ids : COLOR1) {
  const float height = (surface.r * 255.0 + round(surface.a * 255.0) * 256.0) * kHeightScale;
  const float3 world = float3(corner.x + Patch.x, height, corner.z + Patch.z);
  const float nx = surface.g * 2.0 - 1.0, nz = surface.b * 2.0 - 1.0;
  const float4 layers = fmod(round(ids * 255.0), 32.0);
  const bool hole = all(layers == float4(16.0, 16.0, 16.0, 16.0)) && surface.g == 0.0 && surface.b == 0.0;
  Output o;
  o.position = Place(world);
#if defined(HOLES)
  if (hole) o.position = float4(0.0, 0.0, 0.0, 0.0);
#elif defined(HOLES_ONLY)
  if (!hole) o.position = float4(0.0, 0.0, 0.0, 0.0);
#endif
  o.uv = world.xz / max(Patch.w, 1.0);
  o.depth = o.position.zw;
  o.weights = weights * (255.0 / 252.0);
  o.layers = layers;
  const float3 eye = world - CameraPosition.xyz;
  // Share of the near look: 1 up to the transition start, 0 at the range.
  const float fade = Fade.z > 0.0 ? saturate(1.0 - (dot(eye, eye) - Fade.y * Fade.y) * Fade.z) : 1.0;
  o.normal = float4(nx, sqrt(saturate(1.0 - nx * nx - nz * nz)), nz, fade);
  return o;
}
#elif defined(CLIFF)
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 normal : TEXCOORD3;
};

Output main(float3 world : POSITION, float4 look : TEXCOORD0) {
  Output o;
  o.position = Place(world);
  // Projected along the axis: x gives the (z, y) plane, z the (x, y) plane.
  const float2 plane = Axis.x > 0.5 ? world.zy : world.xy;
  o.uv = plane / max(Patch.w, 1.0);
  o.normal = float4(Axis.x, 0.2, Axis.z, look.r);
  return o;
}
#elif defined(LOW)
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 normal : TEXCOORD3;
  float3 eye : TEXCOORD4;
};

Output main(float3 world : POSITION, float3 normal : NORMAL) {
  Output o;
  // REFLECTED draws through the mirrored view the water sets.
  o.position = ToClip(world);
  o.uv = float2(world.x * TerrainScale.x, world.z * TerrainScale.z);
  o.normal = float4(normal, 1.0);
  o.eye = world - CameraPosition.xyz;
  return o;
}
#elif defined(RIPPLES)
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float fade : TEXCOORD1;
};

// The fade rides in the colour's alpha.
Output main(float3 world : POSITION, float2 uv : TEXCOORD0, float4 colour : COLOR0) {
  Output o;
  o.position = ToClip(world);
  o.uv = uv;
  o.fade = colour.a;
  return o;
}
#endif

#else  // pixel programs
// The main pass asks for the surface buffers' and the glow pass's variants
// while it draws the terrain; the variant build makes them for these
// features (the buffers get the frame clear's values):
// FEATURE_NORMAL_MAP
// FEATURE_SPECULAR
// FEATURE_GLOW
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

Output Surface(float4 colour) {
  Output o;
  o.colour = colour;
#ifdef DO_GBUFFER1
  o.depth = float4(1, 1, 1, 1);
  o.normal = float4(0.5, 1.0, 0.5, 0.94);
#endif
#ifdef DO_GBUFFER2
  o.lights = float4(0, 0, 0, 0.47);
#endif
  return o;
}

// A surface whose depth goes into the first buffer (z / w), for the passes
// that place it in the world: the shadows.
Output SurfaceAt(float4 colour, float2 depth) {
  Output o = Surface(colour);
#ifdef DO_GBUFFER1
  o.depth = float4(depth.x / depth.y, 0, 0, 1);
#endif
  return o;
}

sampler2D Ground : register(s0);
sampler2D Second : register(s1);
sampler2D NormalMap : register(s2);
sampler2D Detail : register(s3);
float4 Settings : register(c10);
float4 LowFade : register(c48);
float4 Colour : register(c124);

#if defined(LAYERS)
// The atlas tile of a layer id at the texture coordinates.
float4 Tile(float id, float2 uv) {
  const float2 tile = float2(fmod(id, 4.0), floor(id / 4.0));
  return tex2D(Ground, (tile + frac(uv)) / float2(4.0, 8.0));
}

Output main(float2 uv : TEXCOORD0, float4 weights : TEXCOORD1, float4 layers : TEXCOORD2,
            float4 normal : TEXCOORD3, float2 depth : TEXCOORD4) {
#ifdef SIMPLE
  float4 colour = Tile(layers.x, uv);
#else
  float4 colour = Tile(layers.x, uv) * weights.x;
  float total = weights.x;
#if LAYERS >= 2
  colour += Tile(layers.y, uv) * weights.y;
  total += weights.y;
#endif
#if LAYERS >= 3
  colour += Tile(layers.z, uv) * weights.z;
  total += weights.z;
#endif
#if LAYERS >= 4
  colour += Tile(layers.w, uv) * weights.w;
  total += weights.w;
#endif
  // Steep corners carry no weight: the soil darkens there for the cliffs
  // added over it.
  colour = (total > 0.001 ? colour / total : Tile(layers.x, uv)) * lerp(0.2, 1.0, saturate(total));
#endif
#ifdef SECONDARY
  colour *= 0.85;
#endif
  const float3 bump = tex2D(NormalMap, uv).rgb * 2.0 - 1.0;
  const float3 n = normalize(normal.xyz + float3(bump.x, 0.0, bump.y) * 0.35);
#ifdef BAND
  return SurfaceAt(float4(colour.rgb * Lit(n), normal.w), depth);
#else
  return SurfaceAt(float4(colour.rgb * Lit(n), 1.0), depth);
#endif
}
#elif defined(CLIFF)
Output main(float2 uv : TEXCOORD0, float4 normal : TEXCOORD3) {
  const float4 rock = tex2D(Ground, uv);
  const float3 bump = tex2D(NormalMap, uv).rgb * 2.0 - 1.0;
  const float shine = tex2D(Detail, uv).r * 0.1;
  const float light = Lit(float3(normal.x + bump.x * 0.5, normal.y + bump.y * 0.5, normal.z));
  // Added over the soil beneath, which its steep corners darken.
  return Surface(float4(rock.rgb * light * 0.8 + shine, 1.0));
}
#elif defined(LOW)
Output main(float2 uv : TEXCOORD0, float4 normal : TEXCOORD3, float3 eye : TEXCOORD4) {
  const float steep = saturate((0.8 - normal.y) * 4.0);
  const float4 ground = lerp(tex2D(Ground, uv), tex2D(Second, uv * 32.0), steep);
  const float detail = tex2D(NormalMap, uv * 64.0).r * 0.2 + 0.9;
  // Hidden nearer than the transition start, whole from the range on.
  const float d2 = dot(eye, eye);
  const float share = LowFade.z > 0.0 && LowFade.x > 0.0 ? saturate((d2 - LowFade.y * LowFade.y) * LowFade.z) : 1.0;
  return Surface(float4(ground.rgb * detail * Lit(normal.xyz), share));
}
#elif defined(DEBUG_INFO)
Output main() { return Surface(Colour); }
#elif defined(RIPPLES)
Output main(float2 uv : TEXCOORD0, float fade : TEXCOORD1) {
  const float4 ripple = tex2D(Ground, uv);
  return Surface(float4(ripple.rgb, ripple.a * fade));
}
#endif
#endif
