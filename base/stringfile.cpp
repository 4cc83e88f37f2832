#include "base/stringfile.h"

#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/units.h"

// Text read in gets these zero bytes after it, so a reader that steps one
// past the end still lands inside the buffer.
static const int read_padding = 5;

StringFile::StringFile(long length) {
  if (length <= 0) length = 100000;
  string = new char[length + 1];
  string[0] = 0;
  available = length;
  pointer = 0;
  scratch[0] = 0;
}

StringFile::StringFile(const char *path) {
  pointer = 0;
  scratch[0] = 0;
  string = 0;
  available = 0;

  FILE *in = fopen(path, "rb");
  if (in) {
    long size = -1;
    if (!fseek(in, 0, SEEK_END)) size = ftell(in);
    // Positions are ints: a file too large for them reads as empty.
    if (size >= 0 && size <= INT_MAX - read_padding - 1 &&
        !fseek(in, 0, SEEK_SET)) {
      string = new char[size + read_padding];
      long got = fread(string, 1, size, in);
      memset(string + got, 0, read_padding + (size - got));
      available = got;
    }
    fclose(in);
  }

  if (!string) {
    string = new char[read_padding];
    memset(string, 0, read_padding);
  }
}

StringFile::~StringFile() { delete[] string; }

int StringFile::read_from_string(const char *text) {
  size_t len = strlen(text);
  char *copy = new char[len + read_padding];
  memcpy(copy, text, len);
  memset(copy + len, 0, read_padding);
  delete[] string;
  string = copy;
  available = len;
  return 0;
}

int StringFile::write_to_file(const char *path) {
  FILE *out = fopen(path, "wb");
  if (!out) return 1;
  int result = 0;
  if (pointer > 0 && fwrite(string, 1, pointer, out) != (size_t)pointer)
    result = 1;
  if (fclose(out)) result = 1;
  return result;
}

int StringFile::get_length() { return strlen(string); }

int StringFile::get_pointer() { return pointer; }

// The length of the run of TEXT that holds none of STOP (nor a NUL), but at
// most MOST: it reads no further than the character that ends the run, or
// than MOST characters, so a line of any length costs what is taken of it.
static size_t run_length(const char *text, const char *stop, size_t most) {
  size_t n = 0;
  while (n < most && text[n] && !strchr(stop, text[n])) n++;
  return n;
}

void StringFile::split_line(const char *text, size_t *pointer, const char **key,
                            size_t *key_length, const char **value,
                            size_t *value_length) {
  size_t at = *pointer;
  while (text[at] == ' ') at++;
  // Key and value end at the first character that ends them, or at their
  // length limit: the key holds at most 1,023 characters, key and value
  // 1,024 together. A long line is taken a piece at a time, each piece read
  // once.
  *key = text + at;
  *key_length = run_length(text + at, " \n", 1023);
  at += *key_length;
  *value = "";
  *value_length = 0;
  if (text[at] != '\n' && text[at]) {
    // Normally the blank between key and value.
    at++;
    *value = text + at;
    *value_length = run_length(text + at, "\n", 1024 - *key_length);
    at += *value_length;
  }
  // Past the line feed, or past the character where a length limit stopped.
  *pointer = at + 1;
}

int StringFile::readline(char *key, char *value) {
  const char *text = string;

  key[0] = 0;
  value[0] = 0;
  // Already one past the end of the text: stay there.
  if (pointer > 0 && !text[pointer - 1]) return 0;

  const char *k, *v;
  size_t at = (size_t)pointer, key_length, value_length;
  split_line(text, &at, &k, &key_length, &v, &value_length);
  memcpy(key, k, key_length);
  key[key_length] = 0;
  memcpy(value, v, value_length);
  value[value_length] = 0;
  pointer = (int)at;
  return 0;
}

int StringFile::readline() {
  char value[1024];
  return readline(scratch, value);
}

int StringFile::readline(char *value) { return readline(scratch, value); }

int StringFile::readline(char *title, int *value) {
  char text[1024];
  readline(title, text);
  *value = atol(text);
  return 0;
}

int StringFile::readline(char *title, long *value) {
  char text[1024];
  readline(title, text);
  *value = atol(text);
  return 0;
}

int StringFile::readline(char *title, float *value) {
  char text[1024];
  readline(title, text);
  *value = atof(text);
  return 0;
}

int StringFile::readline(int *value) { return readline(scratch, value); }

int StringFile::readline(long *value) { return readline(scratch, value); }

int StringFile::readline(float *value) { return readline(scratch, value); }

int StringFile::readline(Freq *freq) {
  char text[1024];
  readline(scratch, text);
  freq->freq = atol(text);
  return 0;
}

char *StringFile::make_room(long len) {
  // The buffer holds available + 1 bytes: the text and its NUL.
  while (pointer + len + 1 > available + 1) {
    long new_available = available > 0 ? available * 2 : 1024;
    char *new_string = new char[new_available + 1];
    memcpy(new_string, string, pointer);
    new_string[pointer] = 0;
    delete[] string;
    string = new_string;
    available = new_available;
  }
  return string + pointer;
}

int StringFile::writeline(const char *text, int indent) {
  if (indent < 0) indent = 0;
  long len = strlen(text);
  char *place = make_room(indent + len);
  memset(place, ' ', indent);
  memcpy(place + indent, text, len + 1);
  pointer += indent + len;
  return 0;
}

// Builds the whole line, however long, before it is appended.
int StringFile::writeline_formatted(int indent, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list ap2;
  va_copy(ap2, ap);
  int len = vsnprintf(0, 0, format, ap);
  va_end(ap);
  if (len < 0) {
    va_end(ap2);
    return 1;
  }
  char *line = new char[len + 1];
  vsnprintf(line, len + 1, format, ap2);
  va_end(ap2);
  writeline(line, indent);
  delete[] line;
  return 0;
}

int StringFile::writeline(const char *title, const char *value, int indent) {
  // The line of every defaults table: joined in place, without formatting.
  if (indent < 0) indent = 0;
  long title_len = strlen(title), value_len = strlen(value);
  char *place = make_room(indent + title_len + value_len + 2);
  memset(place, ' ', indent);
  place += indent;
  memcpy(place, title, title_len);
  place[title_len] = ' ';
  memcpy(place + title_len + 1, value, value_len);
  place[title_len + 1 + value_len] = '\n';
  place[title_len + value_len + 2] = 0;
  pointer += indent + title_len + value_len + 2;
  return 0;
}

int StringFile::writeline(const char *title, int value, int indent) {
  return writeline_formatted(indent, "%s %d\n", title, value);
}

int StringFile::writeline(const char *title, long value, int indent) {
  return writeline_formatted(indent, "%s %ld\n", title, value);
}

int StringFile::writeline(const char *title, float value, int indent) {
  return writeline_formatted(indent, "%s %f\n", title, value);
}

int StringFile::writeline(const char *title, Freq value, int indent) {
  return writeline_formatted(indent, "%s %d\n", title, value.freq);
}

int StringFile::backupline() {
  int len = strlen(string);
  int i = pointer < len ? pointer : len;
  while (i >= 0 && string[i] != '\n') i--;
  if (i < 0) {
    pointer = 0;
    return 0;
  }
  // i ends the line we want; its start follows the line feed before it.
  int start = i - 1;
  while (start >= 0 && string[start] != '\n') start--;
  pointer = start + 1;
  return 0;
}
