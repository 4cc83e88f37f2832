// The pictures the program draws itself: the six overlay-mode icons packed
// as a picture archive the toolkit theme reads; and the pictures drawn as
// SVG in images/ and compiled in as PNG blobs: the splash and the About
// picture.
#ifndef EDITOR_MAINWINDOW_THEMEIMAGES_H
#define EDITOR_MAINWINDOW_THEMEIMAGES_H

#include <string>
#include <vector>

class VFrame;

// A PNG of an RGB888 or RGBA8888 frame, preceded by its length as four
// big-endian bytes (the form compiled-in pictures take).
std::vector<unsigned char> encode_png_blob(VFrame *frame);

// An archive: a little-endian table size, then each name with its NUL and
// the little-endian offset of its picture, then the pictures.
std::vector<unsigned char> pack_picture_archive(
    const std::vector<std::pair<std::string, std::vector<unsigned char>>>
        &pictures);

// The program's archive of overlay-mode icons, made once.
unsigned char *overlay_mode_archive();
// The About picture as a PNG blob.
unsigned char *about_picture_png();

extern "C" {
extern unsigned char vz_picture_splash[];
extern unsigned char vz_picture_about[];
}

#endif
