#include "toolkit/gxtexture.h"

GX_Texture::GX_Texture() {
  window_id = -1;
  texture_id = -1;
  texture_w = 0;
  texture_h = 0;
  texture_components = 0;
}

// The per-window texture caches live with the OpenGL thread, which does not
// exist yet; until then there is no cache entry to flag, and a texture only
// forgets its id. No OpenGL call is ever made here.
GX_Texture::~GX_Texture() {
  if (texture_id >= 0) texture_id = -1;
}
