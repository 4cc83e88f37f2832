// The fragment programs of the OpenGL command server. A program joins a
// fetch stage, which reads the frame's texture into gl_FragColor, with an
// optional blend stage, which works on gl_FragColor. Colours are 0..1; the
// chroma of 8-bit YUV textures is neutral at 128/255.
#ifndef EDITOR_COMPOSITING_ZORIRIVI3DSHADERS_H
#define EDITOR_COMPOSITING_ZORIRIVI3DSHADERS_H

namespace zoririvi3d_shaders {

#define ZORIRIVI3D_CHROMA "0.50196078"

inline const char *plain_fetch =
    "uniform sampler2D tex;\n"
    "void main()\n"
    "{\n"
    "\tgl_FragColor = texture2D(tex, gl_TexCoord[0].st);\n"
    "}\n";

inline const char *yuv_to_rgb =
    "uniform sampler2D tex;\n"
    "void main()\n"
    "{\n"
    "\tvec3 yuv = texture2D(tex, gl_TexCoord[0].st).rgb;\n"
    "\tfloat u = yuv.g - " ZORIRIVI3D_CHROMA
    ";\n"
    "\tfloat v = yuv.b - " ZORIRIVI3D_CHROMA
    ";\n"
    "\tgl_FragColor = vec4(yuv.r + 1.402 * v,\n"
    "\t\tyuv.r - 0.34414 * u - 0.71414 * v,\n"
    "\t\tyuv.r + 1.772 * u, 1.0);\n"
    "}\n";

inline const char *yuva_to_rgba =
    "uniform sampler2D tex;\n"
    "void main()\n"
    "{\n"
    "\tvec4 yuva = texture2D(tex, gl_TexCoord[0].st);\n"
    "\tfloat u = yuva.g - " ZORIRIVI3D_CHROMA
    ";\n"
    "\tfloat v = yuva.b - " ZORIRIVI3D_CHROMA
    ";\n"
    "\tgl_FragColor = vec4(yuva.r + 1.402 * v,\n"
    "\t\tyuva.r - 0.34414 * u - 0.71414 * v,\n"
    "\t\tyuva.r + 1.772 * u, yuva.a);\n"
    "}\n";

inline const char *fade_rgba =
    "uniform sampler2D tex;\n"
    "uniform float alpha;\n"
    "void main()\n"
    "{\n"
    "\tgl_FragColor = texture2D(tex, gl_TexCoord[0].st);\n"
    "\tgl_FragColor.a *= alpha;\n"
    "}\n";

inline const char *fade_yuv =
    "uniform sampler2D tex;\n"
    "uniform float alpha;\n"
    "void main()\n"
    "{\n"
    "\tgl_FragColor = texture2D(tex, gl_TexCoord[0].st);\n"
    "\tgl_FragColor.r *= alpha;\n"
    "\tgl_FragColor.gb = (gl_FragColor.gb - vec2(" ZORIRIVI3D_CHROMA
    ")) * alpha +\n"
    "\t\tvec2(" ZORIRIVI3D_CHROMA
    ");\n"
    "}\n";

// Mask programs: tex1 holds the mask drawn at 1/scale of the frame's size.
inline const char *mask_yuv =
    "uniform sampler2D tex;\n"
    "uniform sampler2D tex1;\n"
    "uniform float scale;\n"
    "void main()\n"
    "{\n"
    "\tgl_FragColor = texture2D(tex, gl_TexCoord[0].st);\n"
    "\tfloat m = texture2D(tex1, gl_TexCoord[0].st / scale).r;\n"
    "\tgl_FragColor.r *= m;\n"
    "\tgl_FragColor.gb = (gl_FragColor.gb - vec2(" ZORIRIVI3D_CHROMA
    ")) * m +\n"
    "\t\tvec2(" ZORIRIVI3D_CHROMA
    ");\n"
    "}\n";

inline const char *mask_rgb =
    "uniform sampler2D tex;\n"
    "uniform sampler2D tex1;\n"
    "uniform float scale;\n"
    "void main()\n"
    "{\n"
    "\tgl_FragColor = texture2D(tex, gl_TexCoord[0].st);\n"
    "\tfloat m = texture2D(tex1, gl_TexCoord[0].st / scale).r;\n"
    "\tgl_FragColor.rgb *= m;\n"
    "}\n";

inline const char *mask_alpha =
    "uniform sampler2D tex;\n"
    "uniform sampler2D tex1;\n"
    "uniform float scale;\n"
    "void main()\n"
    "{\n"
    "\tgl_FragColor = texture2D(tex, gl_TexCoord[0].st);\n"
    "\tfloat m = texture2D(tex1, gl_TexCoord[0].st / scale).r;\n"
    "\tgl_FragColor.a *= m;\n"
    "}\n";

// Blend stages.
inline const char *premultiply =
    "void main()\n"
    "{\n"
    "\tgl_FragColor.rgb *= gl_FragColor.a;\n"
    "}\n";

// The canvas-reading stages: D is the destination under the fragment, read
// from the copy in tex2; S the fetched colour with alpha a.
#define ZORIRIVI3D_BLEND(formula)                                    \
  "uniform sampler2D tex2;\n"                                        \
  "uniform vec2 tex2_dimensions;\n"                                  \
  "void main()\n"                                                    \
  "{\n"                                                              \
  "\tvec4 D = texture2D(tex2, gl_FragCoord.xy / tex2_dimensions);\n" \
  "\tvec4 S = gl_FragColor;\n"                                       \
  "\tfloat a = S.a;\n"                                               \
  "\tvec3 f = " formula                                              \
  ";\n"                                                              \
  "\tgl_FragColor.rgb = f * a + D.rgb * (1.0 - a);\n"                \
  "\tgl_FragColor.a = max(a, D.a);\n"                                \
  "}\n"

inline const char *blend_addition = ZORIRIVI3D_BLEND("S.rgb + D.rgb");
inline const char *blend_subtract = ZORIRIVI3D_BLEND("max(D.rgb - S.rgb, vec3(0.0))");
inline const char *blend_multiply = ZORIRIVI3D_BLEND("S.rgb * D.rgb");
inline const char *blend_max = ZORIRIVI3D_BLEND("max(S.rgb, D.rgb)");
// A channel of S at 0 gives 1.0 there.
inline const char *blend_divide = ZORIRIVI3D_BLEND(
    "vec3(S.r == 0.0 ? 1.0 : D.r / S.r, S.g == 0.0 ? 1.0 : D.g / S.g, "
    "S.b == 0.0 ? 1.0 : D.b / S.b)");

#undef ZORIRIVI3D_BLEND

}  // namespace zoririvi3d_shaders

#endif
