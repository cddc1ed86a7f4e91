// The sky dome's layers: meshes placed around the eye by the world matrix
// (c16-c18), drawn at the far end of the depth range whatever their size.
// Without CLOUDS ("Skydome", the far clouds hemisphere): each vertex's colour
// carries its direction and height band (blue: the fraction between two of
// the eight directions, green: the band, red: the direction, alpha: the
// height within the band), which pick from the band colour table (c40, 5
// rows of 9 entries, the ninth repeating the first) the tint added to the
// texture; c86 the flash (direction x, -, direction z, intensity) that
// lights the side it comes from; pixel c0 the sky value vector (its z the
// intensity) and c1 the sky colour. With CLOUDS ("Clouds": the landscapes,
// the near clouds, the landmark and the lightning): c40 the texture
// rectangle (step u, step v, origin u, origin v), c19 the layer's colour,
// its alpha scaling the texture's.
#ifdef VERTEX
#include "TerrainVertex.hlsl"
float4 World[3] : register(c16);
#ifdef CLOUDS
float4 LayerColour : register(c19);
float4 Frame : register(c40);
#else
float4 Bands[45] : register(c40);
float4 Flash : register(c86);
#endif

float4 Far(float3 world) {
  const float4 clip = ToClip(world);
  return float4(clip.xy, clip.w * 0.99999, clip.w);
}

float3 ToWorld(float3 position) {
  const float4 p = float4(position, 1.0);
  return float3(dot(p, World[0]), dot(p, World[1]), dot(p, World[2]));
}

#ifdef CLOUDS
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 colour : TEXCOORD1;
};

Output main(float3 position : POSITION, float2 uv : TEXCOORD0) {
  Output o;
  o.position = Far(ToWorld(position));
  o.uv = uv * Frame.xy + Frame.zw;
  o.colour = LayerColour;
  return o;
}
#else
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 tint : TEXCOORD1;
};

Output main(float3 position : POSITION, float4 code : COLOR0, float2 uv : TEXCOORD0) {
  Output o;
  const float3 world = ToWorld(position);
  o.position = Far(world);
  o.uv = uv;
  const int direction = int(code.r * 255.0 + 0.5);
  const int band = int(code.g * 255.0 + 0.5);
  const int above = min(band + 1, 4);
  const float4 here = lerp(Bands[band * 9 + direction], Bands[band * 9 + direction + 1], code.b);
  const float4 up = lerp(Bands[above * 9 + direction], Bands[above * 9 + direction + 1], code.b);
  const float3 eye = float3(World[0].w, World[1].w, World[2].w);
  const float3 outward = normalize(world - eye);
  const float2 across = normalize(outward.xz + float2(0.00001, 0.0));
  const float flash = Flash.w * saturate(dot(across, Flash.xz)) * (1.0 - saturate(outward.y));
  o.tint = float4(lerp(here.rgb, up.rgb, code.a), flash);
  return o;
}
#endif
#else
sampler2D Layer : register(s0);
#ifdef CLOUDS
float4 main(float2 uv : TEXCOORD0, float4 colour : TEXCOORD1) : COLOR {
  const float4 texel = tex2D(Layer, uv);
  return float4(texel.rgb * colour.rgb, texel.a * colour.a);
}
#else
float4 SkyValue : register(c0);
float4 SkyColour : register(c1);

float4 main(float2 uv : TEXCOORD0, float4 tint : TEXCOORD1) : COLOR {
  const float4 texel = tex2D(Layer, uv);
  // The flash brightens the side of the sky it lies on.
  const float3 lit = texel.rgb * SkyColour.rgb * SkyValue.z + tint.rgb + tint.a * 0.5;
  return float4(lit, 1.0);
}
#endif
#endif
