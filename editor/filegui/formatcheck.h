// The last look at an output asset before anything is written: a format
// the file layer cannot write, or parts it cannot carry, are refused with
// an error box instead of failing halfway through a render.
#ifndef EDITOR_FILEGUI_FORMATCHECK_H
#define EDITOR_FILEGUI_FORMATCHECK_H

#include <string>

class Asset;

class FormatCheck {
 public:
  explicit FormatCheck(Asset *asset);

  // Nonzero when the asset is refused, after the error box was shown (or
  // the text printed, without a display).
  int check_format();
  // Why the asset is refused; empty when it is not.
  std::string problem();

  Asset *asset;
};

#endif
