// The minimap's sprites, tinted by the batch's first colour (register c0).
// DISPLAY: the map (stage 0) inside the round mask of stage 1. OVERLAY: the
// overlay (stage 0) over the map, its alpha the mask's. MARKER: a marker
// (stage 0) in the first colour, outlined in the second (register c1).
sampler2D Picture : register(s0);
sampler2D Mask : register(s1);
float4 FirstColour : register(c0);
float4 SecondColour : register(c1);

float4 main(float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1) : COLOR {
  const float4 picture = tex2D(Picture, uv0);
#if defined(DISPLAY)
  return float4(picture.rgb * FirstColour.rgb, FirstColour.a * tex2D(Mask, uv1).a);
#elif defined(OVERLAY)
  return float4(picture.rgb * FirstColour.rgb, picture.a * FirstColour.a * tex2D(Mask, uv1).a);
#else
  return float4(lerp(SecondColour.rgb, FirstColour.rgb, picture.r), picture.a * FirstColour.a);
#endif
}
