/* Interlace modes of projects and assets, the fix methods that shift an
 * asset's fields to match the project, and the auto-fix option; their display
 * texts, XML keywords and YUV4MPEG2 interlace codes. Plain C with C linkage,
 * exported from libmovcore, without state. */
#ifndef COLORMODELS_INTERLACEMODES_H
#define COLORMODELS_INTERLACEMODES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Interlace modes. */
#define GX_ILACE_UNKNOWN            0
#define GX_ILACE_TOP_FIELD_FIRST    1
#define GX_ILACE_BOTTOM_FIELD_FIRST 2
#define GX_ILACE_NOTINTERLACED      3

/* Fix methods. */
#define GX_ILACEFIX_DO_NOTHING    0
#define GX_ILACEFIX_SHIFT_UPONE   1
#define GX_ILACEFIX_SHIFT_DOWNONE 2

/* Auto-fix options. */
#define GX_ILACEAUTOFIX_MANUAL    0
#define GX_ILACEAUTOFIX_AUTOMATIC 1

/* Buffer sizes the writers need: the longest text of each plus the NUL. */
#define GX_ILACE_TEXT_SIZE          20 /* modes and fix methods, texts and keywords */
#define GX_ILACE_YUV4MPEG_TEXT_SIZE 34
#define GX_ILACE_AUTOFIX_TEXT_SIZE  36

/* Writers: the NUL-terminated text of a value, "Error!" for a value outside
 * the table. */
void ilacemode_to_text(char *buffer, int mode);
void ilacemode_to_xmltext(char *buffer, int mode);
void ilacefixmethod_to_text(char *buffer, int method);
void ilacefixmethod_to_xmltext(char *buffer, int method);
void ilaceautofixoption_to_text(char *buffer, int option);
void ilace_yuv4mpeg_mode_to_text(char *buffer, int code);

/* Parsers: the value whose whole text equals TEXT, ignoring letter case;
 * DEFAULT_VALUE for any other text. Only ilacemode_from_xmltext takes null. */
int ilacemode_from_text(const char *text, int default_value);
int ilacemode_from_xmltext(const char *text, int default_value);
int ilacefixmethod_from_text(const char *text, int default_value);
int ilacefixmethod_from_xmltext(const char *text, int default_value);
int ilaceautofixoption_from_text(const char *text, int default_value);

/* YUV4MPEG2 interlace codes: -1 unknown, 0 progressive, 1 top field first,
 * 2 bottom field first. Codes outside those give GX_ILACE_UNKNOWN. */
int ilace_gx_to_yuv4mpeg(int mode);
int ilace_yuv4mpeg_to_gx(int code);

/* The fix method that makes an asset's field order match the project's: a
 * shift up by one line when one is top first and the other bottom first,
 * nothing otherwise. Shifting down is only ever chosen by hand. */
int ilaceautofixmethod(int project_mode, int asset_mode);
/* The method to apply: the automatic one when AUTOFIX_OPTION is
 * GX_ILACEAUTOFIX_AUTOMATIC, else the asset's own. */
int ilaceautofixmethod2(int project_mode, int autofix_option, int asset_mode, int asset_fixmethod);

#ifdef __cplusplus
}
#endif

#endif
