// Linked into every libFuzzer program: the libraries' messages about
// rejected input would fill gigabytes of log in a long run, so their
// standard output goes nowhere. The fuzzer reports on standard error.
#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, 1);
    close(null);
  }
  return 0;
}
