// Shared by the engine's programs: the frame's constants as the renderer
// writes them, the rectangle matrices of the screen passes, and the
// G-buffer's reading.
//
// Vertex registers: c0 the ambient colour (x4), c1-c4 the view matrix,
// c5 fog start, 1 / fog range, fog third value, scene seconds, c6-c9 the
// view-projection matrix (each register a column: a position's clip
// coordinate is its dot product with the register), c10 the camera position
// and the largest fresnel, c11 the post-effect sizes, c12 the camera's
// forward direction and the smallest fresnel, c20-c27 a draw's two texture
// matrices (columns, as above).
// Pixel registers: c0 the ambient colour (x4), c1 the direction towards the
// first light, c2 its colour (x4), c3 and c4 the second light's direction
// and colour, c5 the fog colour, c7 the fog values, c8 the smallest and
// largest fresnel.
//
// The G-buffer beside the frame's colour, as the frame's clear leaves it
// where no surface was drawn: the first (float) buffer the depth (z / w,
// cleared to 1); the second the normal (0..1 per axis, cleared to "up") with
// the view depth over 1000 in alpha (cleared to 0.94); the third the normal
// again for the lights, alpha 1 on a lit surface (cleared to 0.47). The
// screen passes leave the colour alone where no surface is.

float4 AmbientColour : register(c0);
float4 LightDirectionA : register(c1);
float4 LightColourA : register(c2);
float4 LightDirectionB : register(c3);
float4 LightColourB : register(c4);
float4 FogColour : register(c5);
float4 FogValues : register(c7);
float4 Fresnel : register(c8);

// Fog of a view depth: 0 at the start, 1 a range further.
float FogAmount(float depth, float4 values) {
  return saturate((depth - values.x) * values.y);
}

// Whether a texel of the first buffer, or the alpha of the second or third,
// is a surface's and not the clear's.
bool SurfaceDepth(float depth) { return depth < 0.9999; }
bool SurfaceFogDepth(float alpha) { return alpha < 0.9; }
bool LitSurface(float alpha) { return alpha > 0.75; }

float3 UnpackNormal(float4 texel) {
  return normalize(texel.xyz * 2.0 - 1.0);
}

// A colour of 256 entries in a row: the curve's value for a channel.
float Curve(sampler2D table, float value) {
  return tex2D(table, float2(value * (255.0 / 256.0) + 0.5 / 256.0, 0.5)).r;
}
