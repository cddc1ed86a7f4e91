// The material families' vertex inputs: c16-c18 the object's world rows
// (each a row of the world matrix for column vectors), c19 the draw's
// colour, c20 the object's origin on screen snapped to its pixel while
// fading, c40 onwards the bone palette (three rows per bone). With SKINNED
// the position and normal go through up to four bones by the vertex's blend
// weights and indices.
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

float3 ThroughRows(float4 r0, float4 r1, float4 r2, float4 p) { return float3(dot(r0, p), dot(r1, p), dot(r2, p)); }

// The vertex's position and normal in the object's frame, skinned.
void Skin(Input input, out float4 p, out float4 n) {
  p = float4(input.position, 1.0);
  n = float4(input.normal, 0.0);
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
}
