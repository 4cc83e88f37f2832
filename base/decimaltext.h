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

#endif
