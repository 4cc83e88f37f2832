// Where readers borrow open media files: each file is lent to one reader at
// a time and given back when read. The engine's cache of open files is the
// program's; the project's edits read their frames through one.
#ifndef EDITOR_FILEIO_FILESOURCE_H
#define EDITOR_FILEIO_FILESOURCE_H

class Asset;
class EDL;
class File;

class FileSource {
 public:
  virtual ~FileSource() = default;
  // The open file of ASSET's path, lent to the caller, who gives it back
  // with check_in; null when it cannot be opened. A file lent to another
  // reader is waited for with BLOCK set, else null at once.
  virtual File *check_out(Asset *asset, EDL *edl, int block = 1) = 0;
  // Gives the file of ASSET back. Returns 0.
  virtual int check_in(Asset *asset) = 0;
};

#endif
