/*
 * Gives Ogg assets their own packaging engine, others or null the default; caller deletes it.
 */
#include "editor/fileio/file.h"
#include "editor/formats/fileogg.h"
#include "editor/model/asset.h"
#include "editor/render/packagingengine.h"

PackagingEngine *File::new_packaging_engine(Asset *asset) {
  if (asset && asset->format == FILE_OGG) return new PackagingEngineOGG;
  return new PackagingEngineDefault;
}
