// Linked into every libFuzzer program: the libraries' messages about
// rejected input would fill gigabytes of log in a long run, so their
// standard output goes nowhere. The fuzzer reports on standard error.
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, 1);
    close(null);
  }
  // Large pages are wasted on the inputs: the MPEG video decoder asks for
  // them for its frame memory, and a picture that claims a large size but
  // touches a few macroblocks would have the system clear two megabytes
  // for every page it touches. Small pages cost only what is touched.
  prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
  return 0;
}
