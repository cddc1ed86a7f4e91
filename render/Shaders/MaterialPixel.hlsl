// The material families' pixel output: the colour, with DO_GBUFFER1 the
// depth and normal buffers beside it, with DO_GBUFFER2 the lights buffer;
// and the frame's lighting of a surface.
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

// The shaded colour with the surface buffers' depth (z, w, view depth) and
// normal.
Output SurfaceOutput(float4 c, float3 n, float4 depth) {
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
