// The minimap's sprites. The batch's first colour (register c0) tints them;
// the second (register c1) carries the display's fade in its alpha.
// DISPLAY: the map (stage 0) darkened where the fog (stage 1) is unexplored,
// inside the mask of stage 2. OVERLAY: the overlay (stage 0) over the map, its
// alpha the mask's (stage 1). MARKER: a marker (stage 0) in the first colour,
// outlined in the second.
sampler2D Picture : register(s0);
sampler2D Second : register(s1);
sampler2D Third : register(s2);
float4 FirstColour : register(c0);
float4 SecondColour : register(c1);

float4 main(float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1, float2 uv2 : TEXCOORD2) : COLOR {
  const float4 picture = tex2D(Picture, uv0);
#if defined(DISPLAY)
  const float explored = tex2D(Second, uv1).r;
  return float4(picture.rgb * FirstColour.rgb * explored, FirstColour.a * SecondColour.a * tex2D(Third, uv2).a);
#elif defined(OVERLAY)
  return float4(picture.rgb * FirstColour.rgb, picture.a * FirstColour.a * tex2D(Second, uv1).a);
#else
  return float4(lerp(SecondColour.rgb, FirstColour.rgb, picture.r), picture.a * FirstColour.a * SecondColour.a);
#endif
}
