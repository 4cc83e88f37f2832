#include "editor/engine/cicache.h"

CICache::CICache() {}

CICache::~CICache() {}

File *CICache::check_out(Asset *asset, EDL *edl, int block) { return nullptr; }

int CICache::check_in(Asset *asset) { return 0; }
