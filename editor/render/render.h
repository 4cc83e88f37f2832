// The render controller's file numbering and strategy rules, shared by
// every writer of numbered output files (label files, farm packages,
// background-render fragments, image sequences).
#ifndef EDITOR_RENDER_RENDER_H
#define EDITOR_RENDER_RENDER_H

// How a render job is cut into files.
#define STRATEGY_ONE_FILE 0
#define STRATEGY_LABEL_FILES 1
#define STRATEGY_FARM_ONE_FILE 2
#define STRATEGY_FARM_LABEL_FILES 3
#define STRATEGY_BACKGROUND 4

// Room for one output path, terminating NUL included.
#define RENDER_PATH_SIZE 2048

class Render {
 public:
  // STRATEGY fitted to the render-farm switch: with the farm on, the local
  // strategies become their farm forms; with it off, the reverse.
  static int fix_strategy(int strategy, int use_renderfarm);

  // Finds the number in the last component of PATH: the first '0' there
  // and the digits after it. When that run is shorter than MIN_DIGITS (or
  // there is none) the number is appended instead: CURRENT_NUMBER 1,
  // NUMBER_START the end of the path, TOTAL_DIGITS MIN_DIGITS.
  static void get_starting_number(const char *path, int &current_number,
                                  int &number_start, int &total_digits,
                                  int min_digits = 3);
  // OUTPUT (RENDER_PATH_SIZE bytes) = PATH with CURRENT_NUMBER, zero-padded
  // to TOTAL_DIGITS, in place of the TOTAL_DIGITS characters at
  // NUMBER_START. A number wider than the run widens the path; an output
  // longer than the buffer is cut.
  static void create_filename(char *output, const char *path,
                              int current_number, int total_digits,
                              int number_start);
};

#endif
