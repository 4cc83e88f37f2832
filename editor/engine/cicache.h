// The cache of open media files, one per asset path, lent to one render
// thread at a time. For now only the lending interface that video edits
// read through: without format handlers no file can be opened, so
// check_out finds none. The calls are virtual so that a cache holding
// files opened elsewhere can stand in.
#ifndef EDITOR_ENGINE_CICACHE_H
#define EDITOR_ENGINE_CICACHE_H

class Asset;
class EDL;
class File;

class CICache {
 public:
  CICache();
  virtual ~CICache();

  // The open file of ASSET's path, checked out to the caller; none when it
  // cannot be opened. With BLOCK set a file lent to another thread is
  // waited for.
  virtual File *check_out(Asset *asset, EDL *edl, int block = 1);
  // Gives the file of ASSET back.
  virtual int check_in(Asset *asset);
};

#endif
