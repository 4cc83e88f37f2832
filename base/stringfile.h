// A text buffer read line by line as key and value, or built up line by
// line and written out at once; the defaults table reads and writes its
// files through it.
#ifndef BASE_STRINGFILE_H
#define BASE_STRINGFILE_H

#include <stddef.h>

#include <vector>

class Freq;

class StringFile {
 public:
  // An empty text for writing; a length of 0 stands for 100000.
  StringFile(long length = 0);
  // The whole file; a file that cannot be read gives an empty text.
  StringFile(const char *path);
  virtual ~StringFile();

  // Replaces the text by a copy of TEXT; the position stays.
  int read_from_string(const char *text);
  // Writes the text written so far; 1 when the file cannot be written.
  int write_to_file(const char *path);
  int get_length();
  int get_pointer();

  // Each readline reads one line, "key value", from the position. The key
  // holds at most 1023 characters and key and value together at most 1024,
  // so caller buffers of 1024 bytes always suffice.
  int readline(char *key, char *value);
  // The line of TEXT at *POINTER as readline splits it, in place: the key
  // and the value (not terminated) and their lengths; *POINTER moves past
  // the line. TEXT must not already be past its end.
  static void split_line(const char *text, size_t *pointer, const char **key,
                         size_t *key_length, const char **value,
                         size_t *value_length);
  int readline();
  int readline(char *value);
  int readline(char *title, int *value);
  int readline(char *title, long *value);
  int readline(char *title, float *value);
  int readline(int *value);
  int readline(long *value);
  int readline(float *value);
  int readline(Freq *freq);

  // Appends INDENT blanks and the text as it is (no format processing).
  int writeline(const char *text, int indent);
  int writeline(const char *title, const char *value, int indent);
  int writeline(const char *title, int value, int indent);
  int writeline(const char *title, long value, int indent);
  int writeline(const char *title, float value, int indent);
  int writeline(const char *title, Freq value, int indent);
  // Moves back to the start of the previous line.
  int backupline();

  char *string;
  int pointer;
  long available;
  char scratch[1024];

 private:
  int writeline_formatted(int indent, const char *format, ...);
  // Grows the buffer to take LEN more bytes and a NUL at the position;
  // where they go.
  char *make_room(long len);
};

// The "KEY VALUE" lines of a defaults text, split as the defaults table's
// load_string splits them and answered as its get() answers them: the
// first line with a key gives its value. For a text read once for a walk
// of different keys in the order they were written (a render job's codec
// settings): the text is copied once and its lines are ended in place,
// where a table copies every key and value and indexes them. The names
// asked between two loads must all be different.
class DefaultsLines {
 public:
  void load(const char *text);
  // The value of the first line with this key, or null.
  const char *find(const char *name);
  // As GX_Hash::get: a present key's value copied into VALUE (cut to
  // GX_HASH_VALUE_SIZE bytes with its NUL), else the default.
  void get(const char *name, char *value);
  int get(const char *name, int default_);
  long long get(const char *name, long long default_);
  float get(const char *name, float default_);
  double get(const char *name, double default_);

 private:
  struct Line {
    const char *key;
    const char *value;
  };
  const char *indexed_find(const char *name);
  std::vector<char> text;
  std::vector<Line> lines;
  // Lines before NEXT were either found by an earlier name or passed over
  // by a search in order and kept in SKIPPED, which are compared first.
  size_t next = 0;
  std::vector<size_t> skipped;
  // Keys compared by searches in order; past a pass over the lines, or
  // with many lines passed over, an index answers instead.
  size_t compared = 0;
  bool use_index = false;
  // Open addressing: one more than the first line of each key, 0 free.
  std::vector<size_t> slots;
};

#endif
