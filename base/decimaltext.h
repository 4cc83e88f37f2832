#ifndef BASE_DECIMALTEXT_H
#define BASE_DECIMALTEXT_H

// VALUE in decimal, as "%lld" prints it, written backwards so that its
// terminator lands at END; returns the start of the text. At most 20
// characters come before END. Whole numbers are most of what the defaults
// table and the XML tags write, and formatting them by hand costs far less
// than a printf.
inline char *decimal_text(char *end, long long value) {
  char *place = end;
  *place = 0;
  // The magnitude as unsigned, which holds that of the most negative value.
  unsigned long long magnitude =
      value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
  do {
    *--place = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) *--place = '-';
  return place;
}

// TEXT read as a whole number when it is one as decimal_text writes it (an
// optional '-' and at most 18 digits, nothing else): what strtoll gives
// for it, into *VALUE. False for any other text, which the caller reads
// the long way.
inline bool decimal_whole(const char *text, long long *value) {
  const char *in = text;
  bool negative = *in == '-';
  if (negative) in++;
  long long number = 0;
  int digits = 0;
  for (; *in >= '0' && *in <= '9'; in++, digits++) {
    if (digits == 18) return false;
    number = number * 10 + (*in - '0');
  }
  if (!digits || *in) return false;
  *value = negative ? -number : number;
  return true;
}

#endif
