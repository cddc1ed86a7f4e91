// The shadow-map programs of the material families: the caster's depth
// (z / w) into the map. Vertex registers: c16-c18 the world rows, c30-c33
// the light's projection of the object (rows for column vectors), c40
// onwards the bone palette (three rows per bone); SKINNED ("...W2") skins
// through up to four bones, TEXTURED ("ShadowMapTex0...") passes the
// texture coordinates on. Pixel: MASKED cuts the shape by stage 0's alpha
// ("ShadowMapMasked..."), FADING ("...D") by the screen-door pattern of the
// dither map (stage 7) against the fade in c10.
#ifdef VERTEX
float4 ObjectRows[3] : register(c16);
float4 LightProjection[4] : register(c30);
float4 Bones[180] : register(c40);

struct Input {
  float3 position : POSITION;
  float2 uv : TEXCOORD0;
#ifdef SKINNED
  float4 weights : BLENDWEIGHT;
  float4 indices : BLENDINDICES;
#endif
};

struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float2 depth : TEXCOORD1;
};

Output main(Input input) {
  float4 p = float4(input.position, 1.0);
#ifdef SKINNED
  float3 skinned = 0;
  for (int i = 0; i < 4; ++i) {
    const int b = (int)input.indices[i] * 3;
    skinned += input.weights[i] * float3(dot(Bones[b], p), dot(Bones[b + 1], p), dot(Bones[b + 2], p));
  }
  p = float4(skinned, 1.0);
#endif
  Output o;
  o.position = float4(dot(LightProjection[0], p), dot(LightProjection[1], p), dot(LightProjection[2], p),
                      dot(LightProjection[3], p));
#ifdef TEXTURED
  o.uv = input.uv;
#else
  o.uv = float2(0, 0);
#endif
  o.depth = o.position.zw;
  return o;
}
#else
sampler2D Mask : register(s0);
sampler2D Dither : register(s7);
float4 Fade : register(c10);

float4 main(float2 uv : TEXCOORD0, float2 depth : TEXCOORD1) : COLOR {
#ifdef MASKED
  clip(tex2D(Mask, uv).a - 0.5);
#endif
#ifdef FADING
  clip((Fade.x - tex2D(Dither, uv * 8.0).r) * Fade.y + Fade.z);
#endif
  const float z = depth.x / depth.y;
  return float4(z, z, z, 1.0);
}
#endif
