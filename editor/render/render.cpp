#include "editor/render/render.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>

int Render::fix_strategy(int strategy, int use_renderfarm) {
  if (use_renderfarm) {
    if (strategy == STRATEGY_ONE_FILE) return STRATEGY_FARM_ONE_FILE;
    if (strategy == STRATEGY_LABEL_FILES) return STRATEGY_FARM_LABEL_FILES;
  } else {
    if (strategy == STRATEGY_FARM_ONE_FILE) return STRATEGY_ONE_FILE;
    if (strategy == STRATEGY_FARM_LABEL_FILES) return STRATEGY_LABEL_FILES;
  }
  return strategy;
}

void Render::get_starting_number(const char *path, int &current_number,
                                 int &number_start, int &total_digits,
                                 int min_digits) {
  total_digits = 0;
  number_start = 0;
  const char *slash = strrchr(path, '/');
  const char *zero = slash ? strchr(slash + 1, '0') : nullptr;
  if (zero) {
    const char *end = zero;
    while (isdigit((unsigned char)*end)) end++;
    // Wider runs than an int holds are numbered from their last digits'
    // width only; the value itself is capped so it cannot overflow.
    long long value = 0;
    for (const char *p = zero; p < end; p++)
      if (value < 100000000) value = value * 10 + (*p - '0');
    number_start = (int)(zero - path);
    current_number = (int)value;
    total_digits = (int)(end - zero);
  }
  if (total_digits < min_digits) {
    current_number = 1;
    number_start = (int)strlen(path);
    total_digits = min_digits;
  }
}

void Render::create_filename(char *output, const char *path,
                             int current_number, int total_digits,
                             int number_start) {
  size_t len = strlen(path);
  size_t start = number_start < 0 ? 0 : (size_t)number_start;
  if (start > len) start = len;
  size_t rest = start + (total_digits > 0 ? (size_t)total_digits : 0);
  if (rest > len) rest = len;
  std::string number = std::to_string(current_number);
  if (total_digits > 0 && (size_t)total_digits > number.size() &&
      total_digits < RENDER_PATH_SIZE)
    number.insert(0, (size_t)total_digits - number.size(), '0');
  std::string text = std::string(path, start) + number + (path + rest);
  snprintf(output, RENDER_PATH_SIZE, "%s", text.c_str());
}
