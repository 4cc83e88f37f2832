// A text buffer read line by line as key and value, or built up line by
// line and written out at once; the defaults table reads and writes its
// files through it.
#ifndef BASE_STRINGFILE_H
#define BASE_STRINGFILE_H

#include <stddef.h>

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

#endif
