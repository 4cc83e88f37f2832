// An OpenGL texture held by a frame. The OpenGL thread creates textures and
// keeps them in a per-window cache; a texture object only names its cache
// entry, so it may be destroyed on any thread without an OpenGL call.
#ifndef TOOLKIT_GXTEXTURE_H
#define TOOLKIT_GXTEXTURE_H

class GX_Texture {
 public:
  GX_Texture();
  // Gives the cache entry back for reuse; the OpenGL texture stays alive.
  ~GX_Texture();

  // -1 while no OpenGL texture is attached.
  int window_id;
  int texture_id;
  int texture_w;
  int texture_h;
  int texture_components;
};

#endif
