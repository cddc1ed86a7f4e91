// The interface's quads: positions in clip space, stage 0's coordinates and
// the vertex colour (VERTEX). Pixel: the texture tinted by the vertex colour
// ("Interface"); TEXT its alpha as coverage in the vertex colour
// ("InterfaceText"); BLUR that coverage softened over a texel around, for
// shadows behind text ("InterfaceTextBlur").
#ifdef VERTEX
struct Output {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 colour : COLOR0;
};

Output main(float3 position : POSITION, float2 uv : TEXCOORD0, float4 colour : COLOR0) {
  Output o;
  o.position = float4(position, 1.0);
  o.uv = uv;
  o.colour = colour;
  return o;
}
#else
sampler2D Picture : register(s0);
float4 TexelSize : register(c6);

float4 main(float2 uv : TEXCOORD0, float4 colour : COLOR0) : COLOR {
#if defined(BLUR)
  const float2 d = TexelSize.xy;
  float coverage = tex2D(Picture, uv).a * 0.4;
  coverage += (tex2D(Picture, uv + float2(d.x, 0)).a + tex2D(Picture, uv - float2(d.x, 0)).a) * 0.15;
  coverage += (tex2D(Picture, uv + float2(0, d.y)).a + tex2D(Picture, uv - float2(0, d.y)).a) * 0.15;
  return float4(colour.rgb, colour.a * coverage);
#elif defined(TEXT)
  return float4(colour.rgb, colour.a * tex2D(Picture, uv).a);
#else
  return tex2D(Picture, uv) * colour;
#endif
}
#endif
