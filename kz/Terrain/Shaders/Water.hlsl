// The water. VERTEX: the plane at the water level through the view and
// projection ("Water"; POOL "Pool" for pool surfaces), with NORMAL_MAP
// ("WaterNormalMap") the plane as the camera sees it laid into the
// normal-map target by the x, y and w rows of c12-c14. Registers: c41-c44 the reflection projection, c46 the
// wave offsets (x, z of waves 1, x, z of waves 2), c47-c50 the normal-map
// projection. Pixel: "Water" mixes the reflection (stage 1) by the wave
// normals (stage 0) with the water colour and specular of c11-c16 (c13.x
// the specular power);
// "WaterNormalMap" adds the two wave textures (stages 0 and 1) into one
// normal map; "Pool" is the water's look without a reflection, and the
// pool material's surfaces.
// "Pool" places its vertices by the object's world rows c140-c142 (the
// water scene's plane hands it the identity rows). Its pixel program reads
// c17.x: 0 the water plane's own values (as "Water"), 1 a pool's (the pool
// material and the water scene's pool set-up): c11 the water colour, c12
// (reflectiveness, wave strength, wave distortion, specular power), c13
// (wave A scale, wave B scale, wave ratio, wave shading), c14 (min alpha,
// max alpha, alpha delta), c15 the four wave values, c16 the specular
// colour; stage 1 the reflection read as a sphere map.
#ifdef VERTEX
#include "TerrainVertex.hlsl"
float4 Target[3] : register(c12);
float4 Reflection[4] : register(c41);
float4 Waves : register(c46);
float4 NormalProjection[4] : register(c47);

float4 Project(float4 rows[4], float4 p) {
  return float4(dot(p, rows[0]), dot(p, rows[1]), dot(p, rows[2]), dot(p, rows[3]));
}

#ifdef NORMAL_MAP
struct Output {
  float4 position : POSITION;
  float2 waves1 : TEXCOORD0;
  float2 waves2 : TEXCOORD1;
};

Output main(float3 world : POSITION) {
  const float4 p = float4(world, 1.0);
  Output o;
  // The camera's view of the plane: rows x, y and w.
  o.position = float4(dot(p, Target[0]), dot(p, Target[1]), 0.0, dot(p, Target[2]));
  o.waves1 = world.xz * 0.05 + Waves.xy;
  o.waves2 = world.xz * 0.031 + Waves.zw;
  return o;
}
#else
struct Output {
  float4 position : POSITION;
  float4 normalUv : TEXCOORD0;
  float4 reflectionUv : TEXCOORD1;
  float3 eye : TEXCOORD2;
#ifdef POOL
  float3 world : TEXCOORD3;
#endif
};

#ifdef POOL
float4 ObjectRows[3] : register(c140);
#endif

Output main(float3 position : POSITION) {
#ifdef POOL
  const float4 local = float4(position, 1.0);
  const float3 world = float3(dot(ObjectRows[0], local), dot(ObjectRows[1], local), dot(ObjectRows[2], local));
#else
  const float3 world = position;
#endif
  const float4 p = float4(world, 1.0);
  Output o;
  o.position = ToClip(world);
  o.normalUv = Project(NormalProjection, p);
  o.reflectionUv = Project(Reflection, p);
  o.eye = CameraPosition.xyz - world;
#ifdef POOL
  o.world = world;
#endif
  return o;
}
#endif
#else
sampler2D Normals : register(s0);
sampler2D Mirror : register(s1);
sampler2D Scene : register(s2);
float4 WaterColour : register(c11);
float4 Specular : register(c12);
float4 Shading : register(c13);

#ifdef NORMAL_MAP
float4 main(float2 waves1 : TEXCOORD0, float2 waves2 : TEXCOORD1) : COLOR {
  const float3 n = tex2D(Normals, waves1).rgb + tex2D(Mirror, waves2).rgb - 1.0;
  return float4(normalize(n) * 0.5 + 0.5, 1.0);
}
#else
#ifdef POOL
float4 PoolAlpha : register(c14);
float4 PoolWaves : register(c15);
float4 PoolSpecular : register(c16);
float4 PoolLayout : register(c17);

// A pool's look from its own values: two wave trains moved by the wave
// values and mixed by the ratio tilt the surface, which mirrors the
// reflection by the reflectiveness towards grazing angles and shines with
// the specular colour and power.
float4 PoolSurface(float3 eye, float3 world) {
  const float2 a = world.xz * Shading.x + PoolWaves.xy * 10.0;
  const float2 b = world.xz * Shading.y * 1.7 + PoolWaves.zw * 10.0;
  const float2 tilt = lerp(float2(sin(a.x), cos(a.y)), float2(cos(b.y), sin(b.x)), Shading.z) * Specular.y * 0.1;
  const float3 n = normalize(float3(tilt.x, 1.0, tilt.y));
  const float3 view = normalize(eye);
  const float facing = saturate(dot(view, n));
  const float3 r = reflect(-view, n);
  const float3 mirrored = tex2D(Mirror, r.xz * 0.5 + 0.5 + tilt * Specular.z * 0.1).rgb;
  const float fresnel = Specular.x * (0.2 + 0.8 * pow(1.0 - facing, 3.0));
  const float3 sun = normalize(float3(0.45, 0.8, 0.4));
  const float shine = pow(saturate(dot(r, sun)), max(Specular.w, 1.0));
  const float3 colour = lerp(WaterColour.rgb, mirrored, fresnel) * (1.0 + Shading.w * (tilt.x + tilt.y) * 10.0) +
                        shine * PoolSpecular.rgb;
  const float alpha = lerp(PoolAlpha.x, PoolAlpha.y, saturate((1.0 - facing) * PoolAlpha.z * 0.25 + fresnel));
  return float4(colour, alpha);
}
#endif

#ifdef POOL
float4 main(float4 normalUv : TEXCOORD0, float4 reflectionUv : TEXCOORD1, float3 eye : TEXCOORD2,
            float3 world : TEXCOORD3) : COLOR {
  if (PoolLayout.x > 0.5) return PoolSurface(eye, world);
#else
float4 main(float4 normalUv : TEXCOORD0, float4 reflectionUv : TEXCOORD1, float3 eye : TEXCOORD2) : COLOR {
#endif
  const float3 n = tex2Dproj(Normals, normalUv).rgb * 2.0 - 1.0;
  const float3 view = normalize(eye);
  const float facing = saturate(dot(view, float3(0.0, 1.0, 0.0)));
  const float fresnel = 0.2 + 0.8 * pow(1.0 - facing, 3.0);
  const float4 base = WaterColour.a > 0.0 ? WaterColour : float4(0.1, 0.25, 0.3, 0.7);
#ifdef POOL
  const float3 mirrored = base.rgb;
#else
  const float4 shifted = reflectionUv + float4(n.x, n.y, 0.0, 0.0) * 0.05 * reflectionUv.w;
  const float3 mirrored = tex2Dproj(Mirror, shifted).rgb;
#endif
  const float3 sun = normalize(float3(0.45, 0.8, 0.4));
  const float shine = pow(saturate(dot(reflect(-view, normalize(float3(n.x, 1.0, n.y))), sun)), Shading.x);
  // The waves and ripples shade the surface as they tilt it.
  const float3 colour = lerp(base.rgb, mirrored, fresnel) * (0.9 + 0.3 * (n.x + n.y)) +
                        shine * (Specular.a > 0.0 ? Specular.rgb : 0.6);
  return float4(colour, lerp(base.a, 1.0, fresnel));
}
#endif
#endif
