// The pictures of the "Z.I.Z." theme: drawn as SVG in images/, rendered to
// PNG and packed into one picture archive compiled into the plug-in. Every
// button, toggle and patch set is composed from a glyph over the state
// backgrounds through the theme base's build_ operations.
#ifndef PLUGINS_THEME_ZIZ_ZIZPICTURES_H
#define PLUGINS_THEME_ZIZ_ZIZPICTURES_H

class Theme;

extern "C" {
// The compiled-in archive and its size in bytes.
extern unsigned char ziz_archive[];
extern const long ziz_archive_size;

// Registers every picture name of the theme table and fills the picture
// fields from ARCHIVE (SIZE bytes; every offset and length is checked
// against it). A picture that is missing or does not decode leaves its
// name with the toolkit's fallback picture and one message naming it.
void ziz_load_pictures(Theme *theme, unsigned char *archive, long size);
}

#endif
