// The game's motion trails: ribbons of world positions with a colour and
// coordinates along the trail. VERTEX ("MotionTrail", vertex): through the
// view and projection (registers c6-c9). Pixel ("MotionTrail"): the trail's
// texture (stage 0, "[SYSTEM]TX\20") in the trail's colour (register c20)
// and the vertex colour.
#ifdef VERTEX
float4 ViewProjection[4] : register(c6);

struct Output {
  float4 position : POSITION;
  float4 colour : COLOR0;
  float2 uv : TEXCOORD0;
};

Output main(float3 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  const float4 p = float4(position, 1.0);
  Output o;
  o.position = float4(dot(p, ViewProjection[0]), dot(p, ViewProjection[1]), dot(p, ViewProjection[2]),
                      dot(p, ViewProjection[3]));
  o.colour = colour;
  o.uv = uv;
  return o;
}
#else
sampler2D Trail : register(s0);
float4 TrailColour : register(c20);

float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR {
  return tex2D(Trail, uv) * TrailColour * colour;
}
#endif
