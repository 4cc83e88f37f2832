// A power-of-two OpenGL texture borrowed by a frame from the OpenGL thread's
// per-window cache. Deleting the object gives the texture back to the cache;
// the OpenGL texture itself lives until its window is deleted.
#ifndef TOOLKIT_GXTEXTURE_H
#define TOOLKIT_GXTEXTURE_H

class GX_Texture {
 public:
  GX_Texture(int w, int h, int colormodel);
  ~GX_Texture();

  // Reuses *TEXTURE when there is one, else makes it.
  static void new_texture(GX_Texture **texture, int w, int h, int colormodel);
  // Leaves the texture bound to the 2-D target with texturing enabled.
  void create_texture(int w, int h, int colormodel);
  // A unit below 0 only binds; otherwise unit TEXTURE_UNIT gets the
  // texture with linear filters, clamped edges and modulation.
  void bind(int texture_unit);
  void clear_objects();
  // The smallest power of two from 2 up that holds SIZE; 16 when the
  // powers pass *MAX first. MAX may be null.
  static int calculate_texture_size(int size, int *max);

  int get_texture_id();
  int get_texture_w();
  int get_texture_h();
  int get_texture_components();
  int get_window_id();

  int texture_id;
  int texture_w;
  int texture_h;
  int texture_components;
  int window_id;
  int colormodel;
  int w;
  int h;
};

#endif
