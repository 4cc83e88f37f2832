// The one text format of the program: projects, the clipboard, undo
// snapshots, asset descriptions in index files, plug-in keyframes, batch
// lists and channel tables are written and read as tags with properties and
// text between tags.
#ifndef EDITOR_MODEL_FILEXML_H
#define EDITOR_MODEL_FILEXML_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/textstore.h"

#define XMLTAG_TITLE_SIZE 1024       // title buffer, terminator included
#define XMLTAG_MAX_PROPERTIES 1024   // properties one tag holds
#define XMLTAG_NUMBER_SIZE 32        // scratch for number conversions
#define XMLTAG_TEXT_SIZE 4096        // what the two-argument get_property writes at most
#define XMLTAG_SEARCHED_IN_ORDER 16  // tags of more properties are looked up through an index
#define XMLTAG_INDEX_SIZE 2048       // slots of that index: a power of two, twice the properties
// The largest document read from a file, far beyond any project: a larger
// one is refused with an error before any memory is sized by it.
#define FILEXML_MAX_FILE (256L << 20)

// One tag: a title and its properties, kept as text.
class XMLTag {
 public:
  XMLTag();
  ~XMLTag();
  XMLTag(const XMLTag &) = delete;
  XMLTag &operator=(const XMLTag &) = delete;

  int set_delimiters(char open_char, char close_char);
  int set_title(const char *title);
  const char *get_title();
  // Copies the title into OUT only when it is not empty.
  int get_title(char *out);
  int title_is(const char *title);

  // Appends a property. Quotes, angle brackets and newlines in TEXT are
  // stored as numeric character references so that they read back.
  int set_property(const char *name, const char *text);
  int set_property(const char *name, int32_t value);
  int set_property(const char *name, int64_t value);
  int set_property(const char *name, long long value);
  int set_property(const char *name, float value);
  int set_property(const char *name, double value);

  // The stored (still escaped) value of the first property NAME, or null.
  char *get_property(const char *name);
  // The decoded value copied into OUT, at most SIZE bytes with the
  // terminator; OUT keeps the caller's default when NAME is absent.
  char *get_property(const char *name, char *out, long size);
  // The same for a character array, bounded by its own size.
  template <size_t N>
  char *get_property(const char *name, char (&out)[N]) {
    return get_property(name, out, (long)N);
  }
  int32_t get_property(const char *name, int32_t default_);
  int64_t get_property(const char *name, int64_t default_);
  long long get_property(const char *name, long long default_);
  float get_property(const char *name, float default_);
  double get_property(const char *name, double default_);
  int test_property(const char *name, const char *value);

  const char *get_property_text(int index);
  int get_property_int(int index);
  float get_property_float(int index);

  int reset_tag();
  // Appends the written form of the tag to text.
  int write_tag();
  // Parses one tag of INPUT from POSITION, not beyond LENGTH. 0 when a tag
  // with a title or a property was read.
  int read_tag(const char *input, long &position, long length);

  char title[XMLTAG_TITLE_SIZE];
  char *property_names[XMLTAG_MAX_PROPERTIES];
  char *property_values[XMLTAG_MAX_PROPERTIES];
  int property_count;
  // The names and values of the tag, one after another in a store that
  // outlives a reset and takes the next tag's texts, so tag after tag is
  // read or written without an allocation for each property; no text of
  // the tag moves while the tag holds it.
  TextStore texts;
  // The first property of each name (one more than its number, 0 for an
  // empty slot), by the name's hash, over the first INDEXED properties.
  int16_t index[XMLTAG_INDEX_SIZE];
  int indexed;
  // The written form while a tag is written; it grows with the tag, so a
  // tag of any length keeps its close delimiter. Not NUL-terminated.
  char *text;
  int text_length;
  int text_allocated;
  char number_text[XMLTAG_NUMBER_SIZE];
  char open_char;
  char close_char;

 private:
  // What each byte ends or skips while a tag is read, for the delimiters
  // in use: one look-up for each byte in place of a comparison with each
  // character that matters there.
  enum : unsigned char {
    CLASS_GAP = 1,          // before the title and between properties
    CLASS_TITLE_END = 2,    // ends the title
    CLASS_NAME_END = 4,     // ends a property's name
    CLASS_EQUALS = 8,       // between a name and its value
    CLASS_QUOTED_END = 16,  // ends a quoted value
    CLASS_WORD_END = 32,    // ends an unquoted value
  };
  unsigned char classes[256];
  void classify();
  int is(char c, unsigned class_bits) const { return classes[(unsigned char)c] & class_bits; }
  void append_char(char c);
  void append_chars(const char *data, long count);
  // Fetches the decoded value of NAME into number_text; 0 when absent or empty.
  int fetch_number(const char *name);
  // The same for a stored value.
  int decode_number(const char *stored);
};

// A text buffer with a cursor and the current tag.
class FileXML {
 public:
  FileXML(char left_delimiter = '<', char right_delimiter = '>');
  ~FileXML();
  FileXML(const FileXML &) = delete;
  FileXML &operator=(const FileXML &) = delete;

  int append_tag();
  int append_text(const char *text);
  int append_text(const char *text, long count);
  int append_newline();
  int terminate_string();
  // Appends TEXT with '<', '>' and '&' written as entities.
  int encode_text(const char *text);
  int rewind();

  int read_tag();
  // The text from the cursor to the next tag, entities decoded; valid until
  // the next read_text.
  char *read_text();
  // Copies raw text into OUT (at most MAX - 1 characters, always
  // terminated) until a tag that begins with TAG_END.
  int read_text_until(const char *tag_end, char *output, long max);

  int read_from_file(const char *path, int ignore_error = 0);
  int read_from_string(const char *text);
  int set_shared_string(char *shared_string, long available);
  int write_to_file(const char *path);
  int write_to_file(FILE *file);
  int reallocate_string(long new_available);
  void dump();

  char *buffer;
  long position;
  long length;
  long available;
  int shared;
  XMLTag tag;
  char *output;
  long output_length;
  long output_allocated;
  char open_char;
  char close_char;
  char filename[1024];
};

#endif
