// Shared by the engine's programs: the frame's constants as the renderer
// writes them, the rectangle matrices of the screen passes, and the
// G-buffer's reading.
//
// Vertex registers: c0 the first light's colour (x4), c1-c4 the view matrix,
// c5 fog start, 1 / fog range, fog third value, scene seconds, c6-c9 the
// view-projection matrix (each register a column: a position's clip
// coordinate is its dot product with the register), c10 the camera position
// and the largest fresnel, c11 the post-effect sizes, c12 the camera's
// forward direction and the smallest fresnel, c20-c27 a draw's two texture
// matrices (columns, as above).
// Pixel registers: c0 the first light's colour (x4), c1 the direction
// towards it, c2 and c3 the second light's, c4 the ambient colour (x4), c5
// the fog colour, c7 the fog values, c8 the smallest and largest fresnel.
//
// The G-buffer a lit surface leaves beside its colour: the normal (0..1 per
// axis) with alpha 1 in the third auxiliary texture, its specular strength
// and power in the second; a texel of alpha 0 (where the frame's clear left
// it) is no surface, and the screen passes leave the colour there alone.

float4 LightColourA : register(c0);
float4 LightDirectionA : register(c1);
float4 LightColourB : register(c2);
float4 LightDirectionB : register(c3);
float4 AmbientColour : register(c4);
float4 FogColour : register(c5);
float4 FogValues : register(c7);
float4 Fresnel : register(c8);

// Fog of a view depth: 0 at the start, 1 a range further.
float FogAmount(float depth, float4 values) {
  return saturate((depth - values.x) * values.y);
}

float3 UnpackNormal(float4 texel) {
  return normalize(texel.xyz * 2.0 - 1.0);
}

// A colour of 256 entries in a row: the curve's value for a channel.
float Curve(sampler2D table, float value) {
  return tex2D(table, float2(value * (255.0 / 256.0) + 0.5 / 256.0, 0.5)).r;
}
