// An edit's waveform on the track canvas, drawn from its waveform index.
#ifndef EDITOR_FILEGUI_INDEXFILEDRAW_H
#define EDITOR_FILEGUI_INDEXFILEDRAW_H

class Edit;
class IndexFile;
class ResourcePixmap;

// Draws columns X to X + W of EDIT's waveform into PIXMAP from the open
// INDEX, in the theme's waveform colour; columns beyond the indexed length
// stay empty. 0 when it drew.
int draw_index(IndexFile &index, ResourcePixmap *pixmap, Edit *edit, int x, int w);

#endif
