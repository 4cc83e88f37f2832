/* Interlace modes and fix methods of video frames, with the keywords that
 * project files and settings store them as. */
#ifndef COLORMODELS_INTERLACEMODES_H
#define COLORMODELS_INTERLACEMODES_H

#ifdef __cplusplus
extern "C" {
#endif

#define GX_ILACE_UNKNOWN 0
#define GX_ILACE_TOP_FIELD_FIRST 1
#define GX_ILACE_BOTTOM_FIELD_FIRST 2
#define GX_ILACE_NOTINTERLACED 3

#define GX_ILACEFIX_DO_NOTHING 0
#define GX_ILACEFIX_SHIFT_UPONE 1
#define GX_ILACEFIX_SHIFT_DOWNONE 2

#define GX_ILACEAUTOFIX_MANUAL 0
#define GX_ILACEAUTOFIX_AUTOMATIC 1

/* Writers take a buffer of at least 20 bytes; a value outside the table
 * writes "Error!". */
void ilacemode_to_xmltext(char *string, int ilacemode);
void ilacefixmethod_to_xmltext(char *string, int fixmethod);

/* Parsers compare ignoring case over the whole text and return the default
 * for any other text; the mode parser also takes a null text. */
int ilacemode_from_xmltext(const char *text, int thedefault);
int ilacefixmethod_from_xmltext(const char *text, int thedefault);

#ifdef __cplusplus
}
#endif

#endif
