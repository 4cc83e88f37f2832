#include "editor/model/filexml.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <strings.h>

#include <new>

#include <sanitizer/asan_interface.h>

#include "base/decimaltext.h"
#include "editor/model/errorreport.h"

// Error reports are composed in a 1024-byte buffer and cut there on purpose.
#pragma GCC diagnostic ignored "-Wformat-truncation"

// Characters that cannot stand in a quoted property value, and the numeric
// character references they are written as, so that every value reads back
// and the file stays well-formed XML. Values without them are written byte
// for byte; a raw '&' in older files still reads as itself.
static const struct {
  char c;
  const char *reference;
} value_escapes[] = {
    {'"', "&#034;"}, {'<', "&#060;"}, {'>', "&#062;"}, {'\n', "&#010;"}, {'&', "&#038;"},
};
static const int total_value_escapes = sizeof(value_escapes) / sizeof(value_escapes[0]);
static const int reference_length = 6;

// The escape whose reference begins TEXT, or -1.
static int reference_at(const char *text) {
  for (int i = 0; i < total_value_escapes; i++)
    if (!strncmp(text, value_escapes[i].reference, reference_length)) return i;
  return -1;
}

// The reference a character is written as in a value, or null.
static inline const char *value_reference(char c) {
  switch (c) {
    case '"':
      return "&#034;";
    case '<':
      return "&#060;";
    case '>':
      return "&#062;";
    case '\n':
      return "&#010;";
    case '&':
      return "&#038;";
    default:
      return nullptr;
  }
}

// The length of TEXT, and how many of its characters are written as
// references.
static size_t value_length(const char *text, size_t *escapes) {
  size_t n = 0, count = 0;
  for (; text[n]; n++)
    if (value_reference(text[n])) count++;
  *escapes = count;
  return n;
}

static void escape_value(const char *text, char *out) {
  for (const char *in = text; *in; in++) {
    const char *reference = value_reference(*in);
    if (reference) {
      memcpy(out, reference, reference_length);
      out += reference_length;
    } else {
      *out++ = *in;
    }
  }
  *out = 0;
}

// Where the next OPEN is in TEXT from POSITION, or LENGTH.
static long next_open(const char *text, long position, long length, char open) {
  if (position >= length) return position;
  const void *found = memchr(text + position, open, (size_t)(length - position));
  return found ? (long)((const char *)found - text) : length;
}

// Decodes a stored value into OUT of SIZE bytes (terminator included).
static void decode_value(const char *in, char *out, long size) {
  if (size <= 0) return;
  // A value without an '&' is copied as it is, cut to fit.
  size_t plain = strcspn(in, "&");
  if (!in[plain]) {
    size_t length = plain < (size_t)(size - 1) ? plain : (size_t)(size - 1);
    memcpy(out, in, length);
    out[length] = 0;
    return;
  }
  long n = 0;
  while (*in && n < size - 1) {
    int escape = *in == '&' ? reference_at(in) : -1;
    if (escape >= 0) {
      out[n++] = value_escapes[escape].c;
      in += reference_length;
    } else {
      out[n++] = *in++;
    }
  }
  out[n] = 0;
}

// Copies TEXT into a field of SIZE bytes, cut to fit; TEXT may be the field
// itself (a file read again by its remembered name).
static void copy_field(char *field, const char *text, size_t size) {
  size_t length = strnlen(text, size - 1);
  memmove(field, text, length);
  field[length] = 0;
}

XMLTag::XMLTag() {
  title[0] = 0;
  property_count = 0;
  indexed = 0;
  text_allocated = 1024;
  text = new char[text_allocated];
  text_length = 0;
  number_text[0] = 0;
  open_char = '<';
  close_char = '>';
  classify();
}

XMLTag::~XMLTag() { delete[] text; }

int XMLTag::set_delimiters(char open_char, char close_char) {
  this->open_char = open_char;
  this->close_char = close_char;
  classify();
  return 0;
}

void XMLTag::classify() {
  memset(classes, 0, sizeof(classes));
  const struct {
    unsigned char c;
    unsigned char class_bits;
  } members[] = {
      {(unsigned char)open_char, CLASS_GAP},
      {' ', CLASS_GAP | CLASS_TITLE_END | CLASS_NAME_END | CLASS_EQUALS | CLASS_WORD_END},
      {'\n', CLASS_GAP | CLASS_NAME_END | CLASS_EQUALS | CLASS_QUOTED_END | CLASS_WORD_END},
      {'=', CLASS_TITLE_END | CLASS_NAME_END | CLASS_EQUALS},
      {'"', CLASS_QUOTED_END},
      {(unsigned char)close_char,
       CLASS_TITLE_END | CLASS_NAME_END | CLASS_QUOTED_END | CLASS_WORD_END},
  };
  for (const auto &m : members) classes[m.c] |= m.class_bits;
}

int XMLTag::set_title(const char *title) {
  copy_field(this->title, title, XMLTAG_TITLE_SIZE);
  return 0;
}

const char *XMLTag::get_title() { return title; }

int XMLTag::get_title(char *out) {
  if (title[0]) strcpy(out, title);
  return 0;
}

int XMLTag::set_property(const char *name, const char *text) {
  if (property_count >= XMLTAG_MAX_PROPERTIES) return 1;
  if (!text) text = "";
  // NAME or TEXT may be a text of this tag: the store never moves a text
  // while the tag holds it.
  char *name_text = texts.copy(name, strlen(name));
  // Most values have nothing to escape and go in as they are.
  size_t plain = strcspn(text, "\"<>\n&");
  char *value_text;
  if (!text[plain]) {
    value_text = texts.copy(text, plain);
  } else {
    size_t escapes;
    size_t length = value_length(text, &escapes);
    value_text = texts.room(length + escapes * (reference_length - 1));
    escape_value(text, value_text);
  }
  property_names[property_count] = name_text;
  property_values[property_count] = value_text;
  property_count++;
  return 0;
}

// Whole numbers in decimal, written back from the end of the tag's number
// scratch; the start of the text.
static char *whole_number(char (&text)[XMLTAG_NUMBER_SIZE], long long value) {
  return decimal_text(text + XMLTAG_NUMBER_SIZE - 1, value);
}

int XMLTag::set_property(const char *name, int32_t value) {
  return set_property(name, whole_number(number_text, value));
}

int XMLTag::set_property(const char *name, int64_t value) {
  return set_property(name, whole_number(number_text, (long long)value));
}

int XMLTag::set_property(const char *name, long long value) {
  return set_property(name, (int64_t)value);
}

// Integral values are written as integers ("25", not "2.500000e+01").
static int integral_value(double value, long long &integer) {
  if (!(fabs(value) < 9.0e18)) return 0;  // also rejects NaN
  integer = (long long)value;
  return (double)integer == value;
}

int XMLTag::set_property(const char *name, float value) {
  long long integer;
  if (integral_value(value, integer)) return set_property(name, whole_number(number_text, integer));
  snprintf(number_text, sizeof(number_text), "%.6e", (double)value);
  return set_property(name, number_text);
}

int XMLTag::set_property(const char *name, double value) {
  long long integer;
  if (integral_value(value, integer)) return set_property(name, whole_number(number_text, integer));
  snprintf(number_text, sizeof(number_text), "%.16e", value);
  return set_property(name, number_text);
}

// Property names are ASCII; comparing folded bytes inline, and rejecting
// on the first one, saves a library call for nearly every name a loader
// asks for that the tag does not hold at that place.
static inline unsigned char fold_ascii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? (unsigned char)(c + ('a' - 'A')) : c;
}

static inline int names_equal(const char *a, const char *b) {
  for (;; a++, b++) {
    unsigned char x = fold_ascii((unsigned char)*a), y = fold_ascii((unsigned char)*b);
    if (x != y) return 0;
    if (!x) return 1;
  }
}

// Titles compare as strcasecmp compares them, in the program's locale. The
// same bytes are the same title, and texts of different lengths never are:
// a reader tries one title after another, and most differ in length.
int XMLTag::title_is(const char *title) {
  const char *a = this->title, *b = title;
  while (*a && *a == *b) a++, b++;
  if (*a == *b) return 1;
  // Past the same bytes, the first bytes that differ decide, whatever
  // their case: they must be the same letter for the titles to be.
  if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return 0;
  while (*a && *b) a++, b++;
  if (*a || *b) return 0;
  return !strcasecmp(this->title, title);
}

// A hash of NAME folded to lower case.
static unsigned name_hash(const char *name) {
  unsigned hash = 2166136261u;
  for (; *name; name++) hash = (hash ^ fold_ascii((unsigned char)*name)) * 16777619u;
  return hash;
}

char *XMLTag::get_property(const char *name) {
  // A loader asks for each of its fields in turn: in a tag of many
  // properties a search in order would cost fields times properties.
  if (property_count <= XMLTAG_SEARCHED_IN_ORDER) {
    for (int i = 0; i < property_count; i++)
      if (names_equal(property_names[i], name)) return property_values[i];
    return nullptr;
  }
  const unsigned mask = XMLTAG_INDEX_SIZE - 1;
  if (indexed == 0) memset(index, 0, sizeof(index));
  // Properties added since the last look-up join; an earlier one of the
  // same name keeps its place.
  for (; indexed < property_count; indexed++) {
    unsigned slot = name_hash(property_names[indexed]) & mask;
    while (index[slot] && !names_equal(property_names[index[slot] - 1], property_names[indexed]))
      slot = (slot + 1) & mask;
    if (!index[slot]) index[slot] = (int16_t)(indexed + 1);
  }
  for (unsigned slot = name_hash(name) & mask; index[slot]; slot = (slot + 1) & mask)
    if (names_equal(property_names[index[slot] - 1], name)) return property_values[index[slot] - 1];
  return nullptr;
}

char *XMLTag::get_property(const char *name, char *out, long size) {
  const char *value = get_property(name);
  if (value) decode_value(value, out, size);
  return out;
}

int XMLTag::fetch_number(const char *name) {
  number_text[0] = 0;
  get_property(name, number_text, sizeof(number_text));
  return number_text[0] != 0;
}

int XMLTag::decode_number(const char *stored) {
  decode_value(stored, number_text, sizeof(number_text));
  return number_text[0] != 0;
}

int32_t XMLTag::get_property(const char *name, int32_t default_) {
  const char *stored = get_property(name);
  if (!stored) return default_;
  long long number;
  if (decimal_whole(stored, &number)) return (int32_t)number;
  if (!decode_number(stored)) return default_;
  return (int32_t)strtol(number_text, nullptr, 10);
}

int64_t XMLTag::get_property(const char *name, int64_t default_) {
  const char *stored = get_property(name);
  if (!stored) return default_;
  long long number;
  if (decimal_whole(stored, &number)) return number;
  if (!decode_number(stored)) return default_;
  return strtoll(number_text, nullptr, 10);
}

long long XMLTag::get_property(const char *name, long long default_) {
  return get_property(name, (int64_t)default_);
}

float XMLTag::get_property(const char *name, float default_) {
  if (!fetch_number(name)) return default_;
  return (float)strtod(number_text, nullptr);
}

double XMLTag::get_property(const char *name, double default_) {
  if (!fetch_number(name)) return default_;
  return strtod(number_text, nullptr);
}

int XMLTag::test_property(const char *name, const char *value) {
  for (int i = 0; i < property_count; i++)
    if (names_equal(property_names[i], name) && !strcasecmp(property_values[i], value)) return 1;
  return 0;
}

const char *XMLTag::get_property_text(int index) {
  if (index >= 0 && index < property_count) return property_names[index];
  return "";
}

int XMLTag::get_property_int(int index) {
  if (index >= 0 && index < property_count) return (int)strtol(property_names[index], nullptr, 10);
  return 0;
}

float XMLTag::get_property_float(int index) {
  if (index >= 0 && index < property_count) return (float)strtod(property_names[index], nullptr);
  return 0;
}

int XMLTag::reset_tag() {
  texts.clear();
  property_count = 0;
  indexed = 0;
  text_length = 0;
  return 0;
}

void XMLTag::append_chars(const char *data, long count) {
  if (text_length + count > text_allocated) {
    long new_allocated = text_allocated;
    while (text_length + count > new_allocated) new_allocated *= 2;
    char *new_text = new char[new_allocated];
    memcpy(new_text, text, text_length);
    delete[] text;
    text = new_text;
    text_allocated = (int)new_allocated;
  }
  memcpy(text + text_length, data, count);
  text_length += (int)count;
}

// A tag's punctuation goes in a byte at a time: stored in place while it
// fits, without a copy call for each byte.
void XMLTag::append_char(char c) {
  if (text_length < text_allocated)
    text[text_length++] = c;
  else
    append_chars(&c, 1);
}

int XMLTag::write_tag() {
  append_char(open_char);
  append_chars(title, strlen(title));
  for (int i = 0; i < property_count; i++) {
    append_char(' ');
    append_chars(property_names[i], strlen(property_names[i]));
    append_char('=');
    append_char('"');
    append_chars(property_values[i], strlen(property_values[i]));
    append_char('"');
  }
  append_char(close_char);
  return 0;
}

int XMLTag::read_tag(const char *input, long &position, long length) {
  position = next_open(input, position, length, open_char);
  if (position >= length) return 1;

  while (position < length && is(input[position], CLASS_GAP)) position++;
  if (position >= length) return 1;

  // The title; an overlong one is cut and the rest of the word dropped.
  long title_start = position;
  int n = 0;
  while (position < length && !is(input[position], CLASS_TITLE_END)) {
    if (n < XMLTAG_TITLE_SIZE - 1) title[n++] = input[position];
    position++;
  }
  title[n] = 0;
  // A first word followed by '=' is a property: the tag has no title.
  if (position < length && input[position] == '=') {
    title[0] = 0;
    position = title_start;
  }

  int done = 0;
  for (int pass = 0; pass < XMLTAG_MAX_PROPERTIES && position < length && !done; pass++) {
    while (position < length && is(input[position], CLASS_GAP)) position++;
    if (position >= length) break;
    if (input[position] == close_char) {
      position++;
      done = 1;
      break;
    }

    // Names and values are not cut: a tag written at any length reads back
    // whole.
    long name_start = position;
    while (position < length && !is(input[position], CLASS_NAME_END)) position++;
    long name_length = position - name_start;

    while (position < length && is(input[position], CLASS_EQUALS)) position++;
    int quoted = 0;
    if (position < length && input[position] == '"') {
      quoted = 1;
      position++;
    }
    long value_start = position;
    unsigned value_end = quoted ? CLASS_QUOTED_END : CLASS_WORD_END;
    while (position < length && !is(input[position], value_end)) position++;
    long value_length = position - value_start;

    if (name_length > 0 && property_count < XMLTAG_MAX_PROPERTIES) {
      property_names[property_count] = texts.copy(input + name_start, name_length);
      property_values[property_count] = texts.copy(input + value_start, value_length);
      property_count++;
    }

    if (position < length && input[position] != close_char) position++;
  }
  if (!done && position < length && input[position] == close_char) position++;

  return (property_count || title[0]) ? 0 : 1;
}

FileXML::FileXML(char left_delimiter, char right_delimiter) {
  open_char = left_delimiter;
  close_char = right_delimiter;
  tag.set_delimiters(left_delimiter, right_delimiter);
  available = 64;
  buffer = new char[available];
  buffer[0] = 0;
  position = 0;
  length = 0;
  shared = 0;
  output = nullptr;
  output_length = 0;
  output_allocated = 0;
  filename[0] = 0;
}

FileXML::~FileXML() {
  if (!shared) delete[] buffer;
  ASAN_UNPOISON_MEMORY_REGION(output, output_allocated);
  delete[] output;
}

int FileXML::append_tag() {
  tag.write_tag();
  append_text(tag.text, tag.text_length);
  tag.reset_tag();
  return 0;
}

int FileXML::append_text(const char *text) { return append_text(text, strlen(text)); }

int FileXML::append_text(const char *text, long count) {
  if (count <= 0) return 0;
  if (shared) {
    // A caller's buffer never grows: what does not fit is dropped, keeping
    // room for the terminator.
    long room = available - 1 - position;
    if (count > room) count = room > 0 ? room : 0;
  } else {
    if (position + count > available) {
      long new_available = available;
      while (position + count > new_available) new_available *= 2;
      reallocate_string(new_available);
    }
  }
  if (count > 0) {
    memcpy(buffer + position, text, count);
    position += count;
  }
  return 0;
}

int FileXML::append_newline() { return append_text("\n", 1); }

int FileXML::terminate_string() {
  if (shared) {
    if (position < available)
      buffer[position++] = 0;
    else if (available > 0)
      buffer[available - 1] = 0;
    return 0;
  }
  char nul = 0;
  return append_text(&nul, 1);
}

int FileXML::encode_text(const char *text) {
  // Runs without a character to encode go in whole.
  for (const char *in = text; *in;) {
    size_t plain = strcspn(in, "<>&");
    append_text(in, (long)plain);
    in += plain;
    switch (*in) {
      case '<':
        append_text("&lt;", 4);
        break;
      case '>':
        append_text("&gt;", 4);
        break;
      case '&':
        append_text("&amp;", 5);
        break;
      default:
        return 0;
    }
    in++;
  }
  return 0;
}

int FileXML::rewind() {
  terminate_string();
  length = strlen(buffer);
  position = 0;
  return 0;
}

int FileXML::read_tag() {
  position = next_open(buffer, position, length, open_char);
  tag.reset_tag();
  if (position >= length) return 1;
  return tag.read_tag(buffer, position, length);
}

char *FileXML::read_text() {
  long start = position;
  long end = next_open(buffer, start, length, open_char);
  long span = end - start;

  // The buffer of the last text takes the next one when it is large
  // enough; only the text and its terminator are open to the address
  // checker, as the end of an exact allocation would be.
  ASAN_UNPOISON_MEMORY_REGION(output, output_allocated);
  if (output_allocated < span + 1) {
    delete[] output;
    output_allocated = span + 1 < 256 ? 256 : span + 1;
    output = new char[output_allocated];
  }
  ASAN_POISON_MEMORY_REGION(output + span + 1, output_allocated - span - 1);
  output_length = span;

  static const struct {
    const char *entity;
    char c;
  } entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};

  // Newlines before the first character are layout; the rest is copied in
  // runs up to each '&', and only there are entities decoded.
  long stored = 0;
  long i = start;
  while (i < end && buffer[i] == '\n') i++;
  while (i < end) {
    const char *amp = (const char *)memchr(buffer + i, '&', end - i);
    long run = (amp ? amp - buffer : end) - i;
    memcpy(output + stored, buffer + i, run);
    stored += run;
    i += run;
    if (i >= end) break;
    int decoded = 0;
    for (const auto &e : entities) {
      long elen = strlen(e.entity);
      if (i + elen <= length && !strncmp(buffer + i, e.entity, elen)) {
        output[stored++] = e.c;
        i += elen;
        decoded = 1;
        break;
      }
    }
    if (!decoded) output[stored++] = buffer[i++];
  }
  // Newlines that open or close the text are layout, however many: all of
  // them go, so that the text saved again reads back the same. (An entity
  // never decodes to a newline.)
  while (stored > 0 && output[stored - 1] == '\n') stored--;
  output[stored] = 0;
  position = end;
  return output;
}

int FileXML::read_text_until(const char *tag_end, char *output, long max) {
  long n = 0;
  long end_length = strlen(tag_end);
  while (position < length) {
    if (buffer[position] == open_char) {
      int match = 1;
      for (long i = 0; i < end_length && position + 1 + i < length; i++) {
        if (buffer[position + 1 + i] != tag_end[i]) {
          match = 0;
          break;
        }
      }
      if (match) break;
    }
    // Past MAX the text is skipped, so the closing tag is still found.
    if (n < max - 1) output[n++] = buffer[position];
    position++;
  }
  if (max > 0) output[n] = 0;
  return 0;
}

int FileXML::read_from_file(const char *path, int ignore_error) {
  copy_field(filename, path, sizeof(filename));
  // A folder, a device or a pipe is no document: a folder opens and claims
  // a size of its own, a pipe's opening waits for a writer and a device may
  // never end. They are refused before they are opened.
  struct stat info;
  FILE *in = nullptr;
  if (!stat(path, &info) && !S_ISREG(info.st_mode))
    errno = EINVAL;
  else
    in = fopen(path, "rb");
  if (!in) {
    if (!ignore_error) {
      char string[1024];
      snprintf(string, sizeof(string), "%s: Error while opening \"%s\" for reading. \n%s\n",
               "int FileXML::read_from_file(char*, int)", path,
               errno == EINVAL ? "Not a regular file" : strerror(errno));
      report_error(string);
    }
    return 1;
  }
  long size = -1;
  if (!fseek(in, 0, SEEK_END)) size = ftell(in);
  if (size < 0 || fseek(in, 0, SEEK_SET)) {
    fclose(in);
    return 1;
  }
  int too_large = size > FILEXML_MAX_FILE;
  if (!too_large) {
    try {
      reallocate_string(size + 1);
    } catch (const std::bad_alloc &) {
      too_large = 1;
    }
  }
  if (too_large) {
    fclose(in);
    if (!ignore_error) {
      char string[1024];
      snprintf(string, sizeof(string), "%s: \"%s\" is too large to read: %ld bytes, at most %ld.\n",
               "int FileXML::read_from_file(char*, int)", path, size, FILEXML_MAX_FILE);
      report_error(string);
    }
    return 1;
  }
  if (shared && size + 1 > available) size = available - 1;
  long got = (long)fread(buffer, 1, size, in);
  fclose(in);
  buffer[got] = 0;
  position = 0;
  length = got;
  return 0;
}

int FileXML::read_from_string(const char *text) {
  filename[0] = 0;
  long len = strlen(text);
  if (!shared) delete[] buffer;
  shared = 0;
  available = len + 1;
  buffer = new char[available];
  memcpy(buffer, text, len + 1);
  position = 0;
  length = len;
  return 0;
}

int FileXML::set_shared_string(char *shared_string, long available) {
  filename[0] = 0;
  if (!shared) {
    delete[] buffer;
    buffer = shared_string;
    this->available = available;
    length = available;
    position = 0;
    shared = 1;
  }
  return 0;
}

// Writes the header and the text up to its first NUL. 0 on success.
static int write_text(FILE *out, const char *buffer) {
  static const char header[] = "<?xml version=\"1.0\"?>\n";
  size_t len = strlen(buffer);
  if (fwrite(header, 1, sizeof(header) - 1, out) != sizeof(header) - 1) return 1;
  if (len && fwrite(buffer, 1, len, out) != len) return 1;
  return 0;
}

int FileXML::write_to_file(const char *path) {
  copy_field(filename, path, sizeof(filename));
  char string[1024];
  FILE *out = fopen(path, "wb");
  if (!out) {
    snprintf(string, sizeof(string), "%s: Error while opening \"%s\" for writing. \n%s\n",
             "int FileXML::write_to_file(char*)", path, strerror(errno));
    report_error(string);
    return 1;
  }
  int failed = write_text(out, buffer);
  // A full disk shows up only when the buffered text is flushed.
  if (fclose(out)) failed = 1;
  if (failed && buffer[0]) {
    snprintf(string, sizeof(string), "%s: Error while writing to \"%s\": %s\n",
             "int FileXML::write_to_file(char*)", path, strerror(errno));
    report_error(string);
    return 1;
  }
  return 0;
}

int FileXML::write_to_file(FILE *file) {
  filename[0] = 0;
  if (write_text(file, buffer) && buffer[0]) {
    char string[1024];
    snprintf(string, sizeof(string), "%s: Error while writing to \"%s\": %s\n",
             "int FileXML::write_to_file(FILE*)", filename, strerror(errno));
    report_error(string);
    return 1;
  }
  return 0;
}

int FileXML::reallocate_string(long new_available) {
  if (shared) return 0;
  char *new_buffer = new char[new_available];
  long keep = position < new_available ? position : new_available;
  memcpy(new_buffer, buffer, keep);
  delete[] buffer;
  buffer = new_buffer;
  available = new_available;
  return 0;
}

void FileXML::dump() { printf("FileXML::dump:\n%s\n", buffer); }
