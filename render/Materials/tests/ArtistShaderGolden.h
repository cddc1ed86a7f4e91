// Golden texts of the artist material's shader generators, one whole text
// per case (tabs and line ends as generated; no line end after the last
// brace).
#pragma once

namespace materialtest {

// clang-format off
constexpr const char* kGoldenDiffuseFogUnlitPS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "PSTypes.fpa"
#include "PSProc.fpa"

// Samplers.
sampler            DiffuseS         : register (s0) ;

struct PS_INPUT
{
	float4  Color         : COLOR0 ;     // Vertex Color * Material.
	float2  Tex0          : TEXCOORD0 ;  //
	float   Fog           : FOG ;        // Fogginess.
} ;

struct PS_OUTPUT
{
	float4  Color   : COLOR;
};

float4 main (PS_INPUT In) : COLOR
{
	// The texture coordinate we're going to use.
	float2 TX               = In.Tex0.xy ;

	// Diffuse texture color.
	float4 DiffuseTX        = tex2D (DiffuseS, TX) ;

	// Generate output color (in color * 4 because it was divided by 4 in the vertex shader due to color channel characteristics).
	float4 Output ;
	Output.rgb              = (In.Color * 4) * DiffuseTX * 4 ;

	// Ambient.
	Output.rgb             *= Ambient ;

	// We also need an alpha for the output.
	Output.a                = In.Color.a ;

	// And finally, generate the fog color.
	Output                  = ProcessFog (Output, In.Fog) ;

	// All done! Return the color.
	return Output ;
})golden";

// The smallest pixel text here: with no diffuse texture there is no sampler block, no Tex0 input
// and no TX line, and without fog the FOG input and the ProcessFog call go too. The factor `*
// DiffuseTX * 4` leaves as a whole. A colour of 0.8 arrives as 0.2 and returns to 0.8 before
// Ambient scales it, while in the textured texts a texel of 0.25 is the value that leaves it at
// 0.8. The closing delimiter must stay directly against the last brace, or the text gains a line
// end.
constexpr const char* kGoldenBarePS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "PSTypes.fpa"
#include "PSProc.fpa"

struct PS_INPUT
{
	float4  Color         : COLOR0 ;     // Vertex Color * Material.
} ;

struct PS_OUTPUT
{
	float4  Color   : COLOR;
};

float4 main (PS_INPUT In) : COLOR
{
	// Generate output color (in color * 4 because it was divided by 4 in the vertex shader due to color channel characteristics).
	float4 Output ;
	Output.rgb              = (In.Color * 4) ;

	// Ambient.
	Output.rgb             *= Ambient ;

	// We also need an alpha for the output.
	Output.a                = In.Color.a ;

	// All done! Return the color.
	return Output ;
})golden";

// Dithering changes only alpha, so the rgb lines equal those of kGoldenDiffuseFogUnlitPS. It needs
// three additions that belong together: the DitherS sampler at s7, the Options register at c10
// with its DitherSettings macro, and the DitherTC input at TEXCOORD7. With an incoming alpha of
// 0.5, a DitherValue of 0 gives 0 and a value of 1 leaves 0.5. Alpha is not multiplied by 4 like
// the colour, because the vertex texts write Material.a without the quarter scale. It must be set
// before ProcessFog, which takes the whole Output.
constexpr const char* kGoldenDitherPS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "PSTypes.fpa"
#include "PSProc.fpa"

// Samplers.
sampler            DiffuseS         : register (s0) ;
sampler            DitherS          : register (s7) ;

// Constants set by the material.
float4             Options          : register (c10) ;

// Definitions for the options register.
#define            DitherSettings     Options.xyz

struct PS_INPUT
{
	float4  Color         : COLOR0 ;     // Vertex Color * Material.
	float2  Tex0          : TEXCOORD0 ;  //
	float4  DitherTC      : TEXCOORD7 ;  // Texture coordinate to grab for dithering.
	float   Fog           : FOG ;        // Fogginess.
} ;

struct PS_OUTPUT
{
	float4  Color   : COLOR;
};

float4 main (PS_INPUT In) : COLOR
{
	// The texture coordinate we're going to use.
	float2 TX               = In.Tex0.xy ;

	// Diffuse texture color.
	float4 DiffuseTX        = tex2D (DiffuseS, TX) ;

	// Generate output color (in color * 4 because it was divided by 4 in the vertex shader due to color channel characteristics).
	float4 Output ;
	Output.rgb              = (In.Color * 4) * DiffuseTX * 4 ;

	// Ambient.
	Output.rgb             *= Ambient ;

	// We also need an alpha for the output.
	Output.a                = In.Color.a * DitherValue (DitherS, In.DitherTC, DitherSettings) ;

	// And finally, generate the fog color.
	Output                  = ProcessFog (Output, In.Fog) ;

	// All done! Return the color.
	return Output ;
})golden";

// Power and strength are written into the text as macros with two decimals, so other values would
// give another text, not another register value. EyeWS comes through a colour channel and is
// unpacked first: 0.75 becomes 0.5. ReflectDL0 mirrors the light direction about the normal:
// direction (0,-1,0) with normal (0,1,0) has dot -1 and gives (0,1,0). The saturate keeps a
// negative base out of pow; a dot of 0.5 to the power 8 is about 0.004. The highlight is added
// after the PLColor multiply, so neither vertex lighting nor the diffuse texel scales it.
constexpr const char* kGoldenSpecularDefaultsPS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "PSTypes.fpa"
#include "PSProc.fpa"

// Samplers.
sampler            DiffuseS         : register (s0) ;
sampler            SpecularMapS     : register (s4) ;

// Constant float values we need.
#define            SpecularPower         8.00
#define            SpecularStrength      1.00

struct PS_INPUT
{
	float4  Color         : COLOR0 ;     // Vertex Color * Material.
	float3  EyeWS         : COLOR1 ;     // Normalized vector from PosWS to Eye (camera).
	float2  Tex0          : TEXCOORD0 ;  //
	float3  NormalWS      : TEXCOORD1 ;  //
	float3  PLColor       : TEXCOORD6 ;  // Per-vertex point light color.
	float   Fog           : FOG ;        // Fogginess.
} ;

struct PS_OUTPUT
{
	float4  Color   : COLOR;
};

float4 main (PS_INPUT In) : COLOR
{
	// The texture coordinate we're going to use.
	float2 TX               = In.Tex0.xy ;

	// Basic texture lookups.
	float4 DiffuseTX        = tex2D (DiffuseS, TX) ;
	float4 SpecularMapTX    = tex2D (SpecularMapS, TX) ;

	// We're going to use the normal we got from the vertex shader.
	float3 Normal           = In.NormalWS ;

	// We need the eye position.
	float3 EyeWS            = (In.EyeWS - 0.5) * 2.0 ;

	// Specular.
	float3 ReflectDL0       = DL [0].Dir - 2 * dot (DL [0].Dir,Normal) * Normal ;
	float3 SpecularDL0      = pow (saturate (dot (ReflectDL0, EyeWS)), SpecularPower) * SpecularMapTX * SpecularStrength ;

	// Generate output color (in color * 4 because it was divided by 4 in the vertex shader due to color channel characteristics).
	float4 Output ;
	Output.rgb              = (In.Color * 4) * DiffuseTX * 4 ;

	// Lights (from vertex shader).
	Output.rgb             *= In.PLColor ;

	// Color modifiers.
	Output.rgb             += SpecularDL0 ;

	// We also need an alpha for the output.
	Output.a                = In.Color.a ;

	// And finally, generate the fog color.
	Output                  = ProcessFog (Output, In.Fog) ;

	// All done! Return the color.
	return Output ;
})golden";

// Relief moves the texture coordinate, so TX must be finished before the lookups that use it.
// MaskS is therefore sampled twice, first at the unshifted Tex0 for the height and then at TX. The
// blue channel maps 0, 0.5 and 1 to heights of -0.02, 0 and 0.02. EyeTS is normalized over three
// components but only x and y reach the float2: for (0.6, 0, 0.8) and blue 1 the shift is 0.012 in
// x, and for (0, 0, 1) it is zero. Only ReliefStrength scales the shift, so no options register is
// declared.
constexpr const char* kGoldenReliefWithoutLodPS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "PSTypes.fpa"
#include "PSProc.fpa"

// Samplers.
sampler            DiffuseS         : register (s0) ;
sampler            MaskS            : register (s2) ;

// Constant float values we need.
#define            ReliefStrength        1.00

struct PS_INPUT
{
	float4  Color         : COLOR0 ;     // Vertex Color * Material.
	float2  Tex0          : TEXCOORD0 ;  //
	float3  EyeTS         : TEXCOORD3 ;  //
	float3  PLColor       : TEXCOORD6 ;  // Per-vertex point light color.
	float   Fog           : FOG ;        // Fogginess.
} ;

struct PS_OUTPUT
{
	float4  Color   : COLOR;
};

float4 main (PS_INPUT In) : COLOR
{
	// Calculate relief.
	float Height            = tex2D (MaskS, In.Tex0.xy).b * 0.04 - 0.02 ;
	float2 TX               = In.Tex0.xy + normalize (In.EyeTS) * Height * ReliefStrength ;

	// Basic texture lookups.
	float4 DiffuseTX        = tex2D (DiffuseS, TX) ;
	float4 MaskTX           = tex2D (MaskS, TX) ;

	// Generate output color (in color * 4 because it was divided by 4 in the vertex shader due to color channel characteristics).
	float4 Output ;
	Output.rgb              = (In.Color * 4) * DiffuseTX * 4 ;

	// Lights (from vertex shader).
	Output.rgb             *= In.PLColor ;

	// We also need an alpha for the output.
	Output.a                = In.Color.a ;

	// And finally, generate the fog color.
	Output                  = ProcessFog (Output, In.Fog) ;

	// All done! Return the color.
	return Output ;
})golden";

constexpr const char* kGoldenPointLightCount0PS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "PSTypes.fpa"
#include "PSProc.fpa"

// Samplers.
sampler            DiffuseS         : register (s0) ;

struct PS_INPUT
{
	float4  Color         : COLOR0 ;     // Vertex Color * Material.
	float2  Tex0          : TEXCOORD0 ;  //
	float3  PLColor       : TEXCOORD6 ;  // Per-vertex point light color.
	float   Fog           : FOG ;        // Fogginess.
} ;

struct PS_OUTPUT
{
	float4  Color   : COLOR;
};

float4 main (PS_INPUT In) : COLOR
{
	// The texture coordinate we're going to use.
	float2 TX               = In.Tex0.xy ;

	// Diffuse texture color.
	float4 DiffuseTX        = tex2D (DiffuseS, TX) ;

	// Generate output color (in color * 4 because it was divided by 4 in the vertex shader due to color channel characteristics).
	float4 Output ;
	Output.rgb              = (In.Color * 4) * DiffuseTX * 4 ;

	// Lights (from vertex shader).
	Output.rgb             *= In.PLColor ;

	// We also need an alpha for the output.
	Output.a                = In.Color.a ;

	// And finally, generate the fog color.
	Output                  = ProcessFog (Output, In.Fog) ;

	// All done! Return the color.
	return Output ;
})golden";

// The same text, character for character, as kGoldenPointLightCount0PS, because the pixel side
// only sees the finished PLColor and cannot tell which lights went into it. The two cases keep
// separate constants, so a change to the shared lines has to be made in both. This text reads FOG,
// which kGoldenRigidDirectionalCount0VS does not write, so the similar names do not mark a
// matching vertex and pixel pair; kGoldenSkinnedVS is one that writes each input declared here.
constexpr const char* kGoldenDirectionalCount0PS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "PSTypes.fpa"
#include "PSProc.fpa"

// Samplers.
sampler            DiffuseS         : register (s0) ;

struct PS_INPUT
{
	float4  Color         : COLOR0 ;     // Vertex Color * Material.
	float2  Tex0          : TEXCOORD0 ;  //
	float3  PLColor       : TEXCOORD6 ;  // Per-vertex point light color.
	float   Fog           : FOG ;        // Fogginess.
} ;

struct PS_OUTPUT
{
	float4  Color   : COLOR;
};

float4 main (PS_INPUT In) : COLOR
{
	// The texture coordinate we're going to use.
	float2 TX               = In.Tex0.xy ;

	// Diffuse texture color.
	float4 DiffuseTX        = tex2D (DiffuseS, TX) ;

	// Generate output color (in color * 4 because it was divided by 4 in the vertex shader due to color channel characteristics).
	float4 Output ;
	Output.rgb              = (In.Color * 4) * DiffuseTX * 4 ;

	// Lights (from vertex shader).
	Output.rgb             *= In.PLColor ;

	// We also need an alpha for the output.
	Output.a                = In.Color.a ;

	// And finally, generate the fog color.
	Output                  = ProcessFog (Output, In.Fog) ;

	// All done! Return the color.
	return Output ;
})golden";

// WM is a float3x4 and fills c16 to c18, which is why Material sits at c19. Multiplying by it
// yields three components, so PosWS gets its w of 1 back before VPM is applied. The quarter scale
// lets products up to 4 fit a colour channel limited to 0..1: vertex colour 1 times material 2 is
// sent as 0.5 and multiplied back to 2. The Color.a line must follow the Color line, since it
// replaces the scaled alpha: a material alpha of 0.5 stays 0.5, and the vertex alpha has no
// effect. Lines holding only a tab are part of the text.
constexpr const char* kGoldenRigidUnlitVS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "VSTypes.fva"
#include "VSProc.fva"

// Constants, set by the material.
float3x4           WM: register (c16);
float4             Material: register (c19) ;

// The input channels we need.
struct VS_INPUT
{
	float4  Pos          : POSITION ;
	float3  Normal       : NORMAL ;
	float2  Tex0         : TEXCOORD0 ;
	float4  Color        : COLOR ;
};

// The output channels we're going to use.
struct VS_OUTPUT
{
	float4  Pos            : POSITION ;  //
	float4  Color          : COLOR0 ;    // Vertex Color * Material.
	float2  Tex            : TEXCOORD0 ; //
	float3  NormalWS       : TEXCOORD1 ; //
} ;

VS_OUTPUT main (VS_INPUT In)
{
	VS_OUTPUT Out = (VS_OUTPUT) 0 ;
	
	// Grab data from the input stream.
	float4 Position = In.Pos ;
	float3 Normal   = In.Normal ;
	float4 PosWS      = float4 (mul (WM, Position), 1) ;
	Out.Pos           = mul (VPM, PosWS) ;
	Out.Tex           = In.Tex0 ;
	
	// Calculate normal.
	float3 NormalWS    = normalize (mul (WM, Normal)) ;
	Out.NormalWS      = NormalWS ;
	
	// Our output color (divided by four because this is a color output channel).
	Out.Color         = In.Color * Material * 0.25 ;
	Out.Color.a       = Material.a ;

	// All done!
	return Out ;
})golden";

// Both directional lights are summed per vertex, so NormalWS stays a local value and is not an
// output as it is in kGoldenRigidUnlitVS. The first light assigns PLColor and the later terms add
// to it. Ambient joins the sum here because the pixel texts without per-pixel lights multiply by
// PLColor alone. Light results of 0.3 and 0.2 with an Ambient of 0.1 give 0.6, and the pixel
// colour is then scaled by 0.6. Without the Ambient term, a vertex that both lights miss would
// turn black.
constexpr const char* kGoldenRigidDirectionalCount0VS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "VSTypes.fva"
#include "VSProc.fva"

// Constants, set by the material.
float3x4           WM: register (c16);
float4             Material: register (c19) ;

// The input channels we need.
struct VS_INPUT
{
	float4  Pos          : POSITION ;
	float3  Normal       : NORMAL ;
	float2  Tex0         : TEXCOORD0 ;
	float4  Color        : COLOR ;
};

// The output channels we're going to use.
struct VS_OUTPUT
{
	float4  Pos            : POSITION ;  //
	float4  Color          : COLOR0 ;    // Vertex Color * Material.
	float2  Tex            : TEXCOORD0 ; //
	float3  PLColor        : TEXCOORD6 ; // Per-vertex point light color.
} ;

VS_OUTPUT main (VS_INPUT In)
{
	VS_OUTPUT Out = (VS_OUTPUT) 0 ;
	
	// Grab data from the input stream.
	float4 Position = In.Pos ;
	float3 Normal   = In.Normal ;
	float4 PosWS      = float4 (mul (WM, Position), 1) ;
	Out.Pos           = mul (VPM, PosWS) ;
	Out.Tex           = In.Tex0 ;
	
	// Calculate normal.
	float3 NormalWS    = normalize (mul (WM, Normal)) ;
	
	// Per-vertex directional light calculation.
	Out.PLColor       = DoDirectionalLight (DL [0], NormalWS) ;
	Out.PLColor     += DoDirectionalLight (DL [1], NormalWS) ;
	Out.PLColor     += Ambient ;
	
	// Our output color (divided by four because this is a color output channel).
	Out.Color         = In.Color * Material * 0.25 ;
	Out.Color.a       = Material.a ;

	// All done!
	return Out ;
})golden";

// The five point lights are split by index: PL [0] and PL [1] are sent on as direction and
// attenuation for per-pixel use, while PL [2] to PL [4] are summed into PLColor. Since PL [2]
// already assigns PLColor, the first directional light uses += here, not = as in the texts without
// point lights. Ambient is left out on purpose of the sum, because kGoldenPointLights2PS adds it
// to its own total and would count it twice. The spacing before += differs between the DL [0] and
// DL [1] lines and belongs to the expected text, so do not align it.
constexpr const char* kGoldenPointLights2VS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "VSTypes.fva"
#include "VSProc.fva"

// Constants, set by the material.
float3x4           WM: register (c16);
float4             Material: register (c19) ;
TPointLight        PL [5]: register (c21) ;

// The input channels we need.
struct VS_INPUT
{
	float4  Pos          : POSITION ;
	float3  Normal       : NORMAL ;
	float2  Tex0         : TEXCOORD0 ;
	float4  Color        : COLOR ;
};

// The output channels we're going to use.
struct VS_OUTPUT
{
	float4  Pos            : POSITION ;  //
	float4  Color          : COLOR0 ;    // Vertex Color * Material.
	float2  Tex            : TEXCOORD0 ; //
	float3  NormalWS       : TEXCOORD1 ; //
	float4  PL0            : TEXCOORD4 ; // xyz=normalized(dir vertex to pl) / w=attenuation
	float4  PL1            : TEXCOORD5 ; //
	float3  PLColor        : TEXCOORD6 ; // Per-vertex point light color.
	float   Fog            : FOG ;       // Fogginess.
} ;

VS_OUTPUT main (VS_INPUT In)
{
	VS_OUTPUT Out = (VS_OUTPUT) 0 ;
	
	// Grab data from the input stream.
	float4 Position = In.Pos ;
	float3 Normal   = In.Normal ;
	float4 PosWS      = float4 (mul (WM, Position), 1) ;
	Out.Pos           = mul (VPM, PosWS) ;
	Out.Tex           = In.Tex0 ;
	
	// Calculate normal.
	float3 NormalWS    = normalize (mul (WM, Normal)) ;
	Out.NormalWS      = NormalWS ;
	
	// Per-pixel point light information for the pixel shader.
	Out.PL0           = DoPointLightPP (PL [0].Pos, PosWS, PL [0].Att) ;
	Out.PL1           = DoPointLightPP (PL [1].Pos, PosWS, PL [1].Att) ;
	
	// Per-vertex point light calculation.
	Out.PLColor       = DoPointLight (PL [2], PosWS, NormalWS) ;
	Out.PLColor      += DoPointLight (PL [3], PosWS, NormalWS) ;
	Out.PLColor      += DoPointLight (PL [4], PosWS, NormalWS) ;
	
	// Per-vertex directional light calculation.
	Out.PLColor      += DoDirectionalLight (DL [0], NormalWS) ;
	Out.PLColor     += DoDirectionalLight (DL [1], NormalWS) ;
	
	// Our output color (divided by four because this is a color output channel).
	Out.Color         = In.Color * Material * 0.25 ;
	Out.Color.a       = Material.a ;
	
	// And finally, the fog output.
	Out.Fog           = DoFog (Out.Pos.z, FogStart, InvFogRange) ;

	// All done!
	return Out ;
})golden";

// Pairs with kGoldenPointLights2VS. The two stages link by semantic and not by member name, so
// Out.Tex there feeds In.Tex0 here through TEXCOORD0. The two ColorPL elements take one register
// each, c11 and c12. Local names run one ahead of the indices: ColorPL1 uses PL0 and ColorPL [0],
// ColorPL2 uses PL1 and ColorPL [1]. All light terms are added before the single multiply, so
// Ambient 0.1, point lights 0.4 and 0.2 and a PLColor of 0.3 give a factor of 1.0. Multiplying by
// each in turn would darken the result instead.
constexpr const char* kGoldenPointLights2PS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "PSTypes.fpa"
#include "PSProc.fpa"

// Samplers.
sampler            DiffuseS         : register (s0) ;

// Constants set by the material.
float3             ColorPL [2]      : register (c11) ;

struct PS_INPUT
{
	float4  Color         : COLOR0 ;     // Vertex Color * Material.
	float2  Tex0          : TEXCOORD0 ;  //
	float3  NormalWS      : TEXCOORD1 ;  //
	float4  PL0           : TEXCOORD4 ;  //
	float4  PL1           : TEXCOORD5 ;  //
	float3  PLColor       : TEXCOORD6 ;  // Per-vertex point light color.
	float   Fog           : FOG ;        // Fogginess.
} ;

struct PS_OUTPUT
{
	float4  Color   : COLOR;
};

float4 main (PS_INPUT In) : COLOR
{
	// The texture coordinate we're going to use.
	float2 TX               = In.Tex0.xy ;

	// Diffuse texture color.
	float4 DiffuseTX        = tex2D (DiffuseS, TX) ;

	// We're going to use the normal we got from the vertex shader.
	float3 Normal           = In.NormalWS ;

	// Point lights.
	float3 ColorPL1         = DoPointLight (In.PL0.xyz, Normal, In.PL0.w, ColorPL [0]) ;
	float3 ColorPL2         = DoPointLight (In.PL1.xyz, Normal, In.PL1.w, ColorPL [1]) ;

	// Generate output color (in color * 4 because it was divided by 4 in the vertex shader due to color channel characteristics).
	float4 Output ;
	Output.rgb              = (In.Color * 4) * DiffuseTX * 4 ;

	// Per-pixel lights.
	float3 Lights           = Ambient + ColorPL1 + ColorPL2 + In.PLColor ;
	Output.rgb             *= Lights ;

	// We also need an alpha for the output.
	Output.a                = In.Color.a ;

	// And finally, generate the fog color.
	Output                  = ProcessFog (Output, In.Fog) ;

	// All done! Return the color.
	return Output ;
})golden";

// Skinning runs before the world transform and stores its results in the same Position and Normal
// locals that the rigid texts fill straight from the input, so the lines after it need no skinned
// variant. The normal goes through the same weights as the position; otherwise the lighting would
// not follow the bent mesh. CalcWeightMatrices gets no bone matrices as arguments and this text
// declares none, so they have to come from the includes. The fog line reads Out.Pos.z and must
// therefore stay after the VPM multiply.
constexpr const char* kGoldenSkinnedVS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "VSTypes.fva"
#include "VSProc.fva"

// Constants, set by the material.
float3x4           WM: register (c16);
float4             Material: register (c19) ;

// The input channels we need.
struct VS_INPUT
{
	float4  Pos          : POSITION ;
	float3  Normal       : NORMAL ;
	float2  Tex0         : TEXCOORD0 ;
	float4  Color        : COLOR ;
	float4  BlendIndices : BLENDINDICES ;
	float3  BlendWeights : BLENDWEIGHT ;
};

// The output channels we're going to use.
struct VS_OUTPUT
{
	float4  Pos            : POSITION ;  //
	float4  Color          : COLOR0 ;    // Vertex Color * Material.
	float2  Tex            : TEXCOORD0 ; //
	float3  PLColor        : TEXCOORD6 ; // Per-vertex point light color.
	float   Fog            : FOG ;       // Fogginess.
} ;

VS_OUTPUT main (VS_INPUT In)
{
	VS_OUTPUT Out = (VS_OUTPUT) 0 ;
	
	// Use the bones & weights to transform the vertex.
	float4 Position = float4 (CalcWeightMatrices (In.Pos, In.BlendIndices, In.BlendWeights), 1) ;
	float3 Normal   = CalcWeightMatrices (In.Normal, In.BlendIndices, In.BlendWeights) ;
	float4 PosWS      = float4 (mul (WM, Position), 1) ;
	Out.Pos           = mul (VPM, PosWS) ;
	Out.Tex           = In.Tex0 ;
	
	// Calculate normal.
	float3 NormalWS    = normalize (mul (WM, Normal)) ;
	
	// Per-vertex directional light calculation.
	Out.PLColor       = DoDirectionalLight (DL [0], NormalWS) ;
	Out.PLColor     += DoDirectionalLight (DL [1], NormalWS) ;
	Out.PLColor     += Ambient ;
	
	// Our output color (divided by four because this is a color output channel).
	Out.Color         = In.Color * Material * 0.25 ;
	Out.Color.a       = Material.a ;
	
	// And finally, the fog output.
	Out.Fog           = DoFog (Out.Pos.z, FogStart, InvFogRange) ;

	// All done!
	return Out ;
})golden";

constexpr const char* kGoldenWindLodVS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "VSTypes.fva"
#include "VSProc.fva"

// Constants, set by the material.
float3x4           WM: register (c16);
float4             Material: register (c19) ;
float4             VSOptions: register (c20) ;
#define            LOD VSOptions.z

// Wind-related constants, set by the material.
float4                        DeformSettings1: register (c220) ;
float4                        DeformSettings2: register (c221) ;
float4                        PulseSettings [5]: register(c222) ;

#define cAMPLITUDE            DeformSettings2.x
#define cSTRENGTH             DeformSettings1.z
#define cTIME                 DeformSettings1.w

// The input channels we need.
struct VS_INPUT
{
	float4  Pos          : POSITION ;
	float3  Normal       : NORMAL ;
	float2  Tex0         : TEXCOORD0 ;
	float4  Color        : COLOR ;
	float4  Tangent      : TANGENT ;
};

// The output channels we're going to use.
struct VS_OUTPUT
{
	float4  Pos            : POSITION ;  //
	float4  Color          : COLOR0 ;    // Vertex Color * Material.
	float3  EyeWS          : COLOR1 ;    // Normalized dir from vertex to eye.
	float2  Tex            : TEXCOORD0 ; //
	float3  NormalWS       : TEXCOORD1 ; //
	float3  PLColor        : TEXCOORD6 ; // Per-vertex point light color.
	float   Fog            : FOG ;       // Fogginess.
} ;

VS_OUTPUT main (VS_INPUT In)
{
	VS_OUTPUT Out = (VS_OUTPUT) 0 ;
	
	// Grab data from the input stream.
	float4 Position = In.Pos ;
	float3 Normal   = In.Normal ;
	float3 Tangent  = In.Tangent ;
	float4 PosWS      = float4 (mul (WM, Position), 1) ;
	
	// Since this is a wind shader, we need to transform the vertices.
	float PulseFactor  = GetPulseFactor (In.Pos.y, In.Color.b, DeformSettings2.y, DeformSettings2.z, DeformSettings2.w) ;
	float3 WindOffset  = GetDeformOffset2 (PosWS, cTIME, cSTRENGTH, cAMPLITUDE, DeformSettings1.xy, In.Color.g, PulseFactor) ;
	WindOffset        += GetPulseOffset (PosWS, PulseSettings, In.Color.g) ;
	PosWS.xyz         += WindOffset * LOD ;
	Out.Pos           = mul (VPM, PosWS) ;
	Out.Tex           = In.Tex0 ;
	
	// Calculate the eye position.
	Out.EyeWS         = (normalize (Position - CameraPos) * 0.5) + 0.5 ;	
	// Calculate normal.
	float3 NormalWS    = normalize (mul (WM, Normal)) ;
	Out.NormalWS      = NormalWS ;
	
	// Per-vertex directional light calculation.
	Out.PLColor       = DoDirectionalLight (DL [0], NormalWS) ;
	Out.PLColor     += DoDirectionalLight (DL [1], NormalWS) ;
	Out.PLColor     += Ambient ;
	
	// Our output color (divided by four because this is a color output channel).
	Out.Color         = In.Color.r * Material * 0.25 ;
	Out.Color.a       = Material.a ;
	
	// And finally, the fog output.
	Out.Fog           = DoFog (Out.Pos.z, FogStart, InvFogRange) ;

	// All done!
	return Out ;
})golden";

// An unlit text that still sends the eye vector and the normal. EyeWS goes out through COLOR1,
// which holds 0..1, so each component is packed with * 0.5 + 0.5: -0.6 becomes 0.2, and the
// unpacking shown in kGoldenSpecularDefaultsPS turns 0.2 back into -0.6. Changing one side alone
// would bend the vector. The EyeWS line ends in a tab and the normal comment follows with no blank
// line between them, so an editor that trims trailing whitespace would alter the expected text.
// Tangent is an input here and in kGoldenWindLodVS, the two vertex texts that write EyeWS.
constexpr const char* kGoldenReflectionEyeLineVS = R"golden(// Auto-generated with the Kestrun Studios Material Creator.

// Basic includes.
#include "VSTypes.fva"
#include "VSProc.fva"

// Constants, set by the material.
float3x4           WM: register (c16);
float4             Material: register (c19) ;

// The input channels we need.
struct VS_INPUT
{
	float4  Pos          : POSITION ;
	float3  Normal       : NORMAL ;
	float2  Tex0         : TEXCOORD0 ;
	float4  Color        : COLOR ;
	float4  Tangent      : TANGENT ;
};

// The output channels we're going to use.
struct VS_OUTPUT
{
	float4  Pos            : POSITION ;  //
	float4  Color          : COLOR0 ;    // Vertex Color * Material.
	float3  EyeWS          : COLOR1 ;    // Normalized dir from vertex to eye.
	float2  Tex            : TEXCOORD0 ; //
	float3  NormalWS       : TEXCOORD1 ; //
} ;

VS_OUTPUT main (VS_INPUT In)
{
	VS_OUTPUT Out = (VS_OUTPUT) 0 ;
	
	// Grab data from the input stream.
	float4 Position = In.Pos ;
	float3 Normal   = In.Normal ;
	float3 Tangent  = In.Tangent ;
	float4 PosWS      = float4 (mul (WM, Position), 1) ;
	Out.Pos           = mul (VPM, PosWS) ;
	Out.Tex           = In.Tex0 ;
	
	// Calculate the eye position.
	Out.EyeWS         = (normalize (Position - CameraPos) * 0.5) + 0.5 ;	
	// Calculate normal.
	float3 NormalWS    = normalize (mul (WM, Normal)) ;
	Out.NormalWS      = NormalWS ;
	
	// Our output color (divided by four because this is a color output channel).
	Out.Color         = In.Color * Material * 0.25 ;
	Out.Color.a       = Material.a ;

	// All done!
	return Out ;
})golden";

// clang-format on

}  // namespace materialtest
