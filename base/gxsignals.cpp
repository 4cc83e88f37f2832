#include "base/gxsignals.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

GX_Signals *GX_Signals::global_signals = 0;

namespace {

// An ordered table of heap entries it owns. Removing an entry frees it and
// closes the gap, so entries stay in insertion order.
struct signal_table {
  void **values;
  int size;
  int allocated;
};

struct lock_entry {
  void *lock_object;
  const char *title;
  const char *location;
  int is_owner;
  int id;
};

struct buffer_entry {
  int size;
  void *address;
  const char *location;
};

const int LOCK_TABLE_LIMIT = 100;
const int TRACE_RING = 16;

const char *const signal_titles[] = {
    "NULL",    "SIGHUP",  "SIGINT",  "SIGQUIT", "SIGILL",  "SIGTRAP",
    "SIGABRT", "SIGBUS",  "SIGFPE",  "SIGKILL", "SIGUSR1", "SIGSEGV",
    "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM",
};

// The table lock is the innermost lock of the process: nothing else is taken
// while it is held. Its holder is remembered so that the fatal handler can
// tell whether the thread it runs on was interrupted inside a recording call.
pthread_mutex_t table_lock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<pthread_t> table_holder(0);
std::atomic<int> table_held(0);

std::atomic<int> handler_entered(0);
std::atomic<pthread_t> handler_thread(0);
std::atomic<int> memory_tracing(0);
int next_lock_id = 0;
int trace_position = 0;
signal_table lock_table = {0, 0, 0};
signal_table trace_table = {0, 0, 0};
signal_table buffer_table = {0, 0, 0};
signal_table temp_table = {0, 0, 0};

GX_Signals *active() {
  return __atomic_load_n(&GX_Signals::global_signals, __ATOMIC_ACQUIRE);
}

void lock_table_lock() {
  pthread_mutex_lock(&table_lock);
  table_holder.store(pthread_self());
  table_held.store(1);
}

void unlock_table_lock() {
  table_held.store(0);
  pthread_mutex_unlock(&table_lock);
}

// Inside the fatal handler: waits a little for another thread to leave its
// recording call, and gives up at once when the interrupted thread is this
// one (it would wait for itself for ever). Returns 1 when the lock was taken.
int handler_table_lock() {
  if (table_held.load() && pthread_equal(table_holder.load(), pthread_self()))
    return 0;
  for (int i = 0; i < 500; i++) {
    if (pthread_mutex_trylock(&table_lock) == 0) {
      table_holder.store(pthread_self());
      table_held.store(1);
      return 1;
    }
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, 0);
  }
  return 0;
}

// The fatal handler may read a table that the thread it interrupted was
// changing. Every change therefore keeps the table readable at each step:
// an entry is in place before it is counted, uncounted before it is freed,
// and an old array is freed only after the new one is in use. The signal
// fences keep the compiler from reordering those steps.
void table_append(signal_table *table, void *entry) {
  if (table->size >= table->allocated) {
    int new_allocated = table->allocated ? table->allocated * 2 : 4096;
    void **new_values = (void **)malloc(sizeof(void *) * new_allocated);
    if (!new_values) {
      free(entry);
      return;
    }
    if (table->size)
      memcpy(new_values, table->values, sizeof(void *) * table->size);
    void **old_values = table->values;
    table->values = new_values;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    table->allocated = new_allocated;
    free(old_values);
  }
  table->values[table->size] = entry;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  table->size++;
}

void table_remove(signal_table *table, int number) {
  void *entry = table->values[number];
  for (int i = number; i < table->size - 1; i++)
    table->values[i] = table->values[i + 1];
  std::atomic_signal_fence(std::memory_order_seq_cst);
  table->size--;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  free(entry);
}

void table_clear(signal_table *table) {
  int size = table->size;
  table->size = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (int i = 0; i < size; i++) free(table->values[i]);
}

const char *text_or_null(const char *text) { return text ? text : "(null)"; }

// Faults that come back at once when the handler returns to the faulting
// instruction.
int is_synchronous_fault(int signum) {
  return signum == SIGSEGV || signum == SIGFPE || signum == SIGILL ||
         signum == SIGBUS;
}

void print_traces() {
  if (!trace_table.size) return;
  for (int i = trace_position; i < trace_table.size; i++)
    printf("    %s\n", (char *)trace_table.values[i]);
  for (int i = 0; i < trace_position; i++)
    printf("    %s\n", (char *)trace_table.values[i]);
}

void print_locks() {
  printf("signal_entry: lock table size=%d\n", lock_table.size);
  for (int i = 0; i < lock_table.size; i++) {
    lock_entry *entry = (lock_entry *)lock_table.values[i];
    printf("    %p %s %s %s\n", entry->lock_object, text_or_null(entry->title),
           text_or_null(entry->location), entry->is_owner ? "*" : "");
  }
}

void print_buffers() {
  printf("GX_Signals::dump_buffers: buffer table size=%d\n", buffer_table.size);
  for (int i = 0; i < buffer_table.size; i++) {
    buffer_entry *entry = (buffer_entry *)buffer_table.values[i];
    printf("    %d %p %s\n", entry->size, entry->address,
           text_or_null(entry->location));
  }
}

void print_and_delete_temps() {
  printf("GX_Signals::delete_temps: deleting %d temp files\n", temp_table.size);
  for (int i = 0; i < temp_table.size; i++) {
    printf("    %s\n", (char *)temp_table.values[i]);
    remove((char *)temp_table.values[i]);
  }
}

// The report, the program's last word and the abort.
void report_and_abort(int signum) {
  handler_thread.store(pthread_self());
  // The table lock is held across all the dumps so that no other thread
  // changes a table while it is printed, and released before the program's
  // last word, which may take locks of its own.
  int locked = handler_table_lock();
  printf("signal_entry: got %s my pid=%d execution table size=%d:\n",
         GX_Signals::sig_to_str(signum), (int)getpid(), trace_table.size);
  print_traces();
  print_locks();
  print_buffers();
  print_and_delete_temps();
  fflush(stdout);
  if (locked) unlock_table_lock();

  GX_Signals *signals = active();
  if (signals) signals->signal_handler(signum);
  fflush(stdout);
  abort();
}

// Signals sent from outside (a kill, a Ctrl-C, a hang-up) are reported on a
// thread of their own. The thread they interrupt may hold any lock at that
// moment (the allocator's, an output stream's, the tables', a file's that
// the last word closes), and a report on that thread that needs one of them
// would wait for ever; on another thread it waits at most until the
// interrupted thread has gone on and let the lock go.
const int kAsynchronous[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
sem_t report_request;
std::atomic<int> report_signal(0);
// The process whose reporter runs: a child forked without it reports on
// the interrupted thread as before.
std::atomic<pid_t> reporter_process(0);

void *reporter_main(void *) {
  sigset_t outside;
  sigemptyset(&outside);
  for (int signum : kAsynchronous) sigaddset(&outside, signum);
  pthread_sigmask(SIG_BLOCK, &outside, 0);
  while (sem_wait(&report_request) != 0) {
  }
  report_and_abort(report_signal.load());
  return 0;
}

// A process without the reporter (one that must stay single-threaded to
// fork) cannot report inside the handler either: the report prints and
// frees, which the interrupted code may be doing at that moment. Its handler
// only notes the signal and writes a byte to this pipe; the process's waits
// poll the read end and report outside the handler (report_pending).
int deferred_pipe[2] = {-1, -1};
std::atomic<pid_t> deferred_process(0);
// A signal noted by the handler whose report has not begun yet.
std::atomic<int> deferred_pending(0);

void start_deferred() {
  if (deferred_process.load() == getpid()) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK)) return;
  // A fork's own pipe replaces the one it inherited.
  if (deferred_pipe[0] >= 0) {
    close(deferred_pipe[0]);
    close(deferred_pipe[1]);
  }
  deferred_pipe[0] = fds[0];
  deferred_pipe[1] = fds[1];
  deferred_process.store(getpid());
}

void start_reporter() {
  if (reporter_process.load() == getpid()) return;
  if (sem_init(&report_request, 0, 0)) return;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, reporter_main, 0) == 0)
    reporter_process.store(getpid());
  pthread_attr_destroy(&attributes);
}

// However the report goes, the process ends: a report stuck for this long
// gives way to the alarm's default action.
const unsigned kReportDeadline = 30;
// The interrupted thread waits this long (in 10 ms steps) for the report to
// end the process, so a signal raised by a thread does not return while the
// report runs, and then goes on, letting go the locks it held.
const int kInterruptedWait = 100;

void fatal_signal_handler(int signum) {
  // Where the report waits for the process's loop, the handler stays: the
  // same signal sent again meanwhile would else end the process unreported.
  if (is_synchronous_fault(signum) || reporter_process.load() == getpid() ||
      deferred_process.load() != getpid())
    signal(signum, SIG_DFL);

  int expected = 0;
  if (!handler_entered.compare_exchange_strong(expected, 1)) {
    if (deferred_pending.load()) {
      // The first signal waits for the process's loop to report it; a fault
      // cannot wait and is reported here instead, anything else adds nothing.
      if (is_synchronous_fault(signum)) {
        deferred_pending.store(0);
        report_and_abort(signum);
      }
      return;
    }
    // A report is already being written. Letting this signal end the process
    // would cut that report short and pass for a clean exit, so the process
    // ends only by the abort of the reporting thread.
    if (pthread_equal(handler_thread.load(), pthread_self())) {
      // The reporting thread itself: a fault in the report cannot be
      // returned from, anything else can wait until the report is done.
      if (is_synchronous_fault(signum)) abort();
      return;
    }
    for (int i = 0; i < 1000; i++) {
      struct timespec pause = {0, 10000000};
      nanosleep(&pause, 0);
    }
    abort();
  }
  signal(SIGALRM, SIG_DFL);
  alarm(kReportDeadline);

  // A fault cannot be returned from: it is reported where it happened.
  if (is_synchronous_fault(signum)) report_and_abort(signum);
  if (reporter_process.load() != getpid()) {
    if (deferred_process.load() != getpid()) report_and_abort(signum);
    // The interrupted code goes on as if nothing happened: errno too.
    int saved_errno = errno;
    report_signal.store(signum);
    deferred_pending.store(1);
    char byte = (char)signum;
    ssize_t written = write(deferred_pipe[1], &byte, 1);
    (void)written;
    errno = saved_errno;
    return;
  }

  report_signal.store(signum);
  sem_post(&report_request);
  for (int i = 0; i < kInterruptedWait; i++) {
    struct timespec pause = {0, 10000000};
    nanosleep(&pause, 0);
  }
}

void recoverable_signal_handler(int signum) {
  printf("signal_entry_recoverable: got %s my pid=%d\n",
         GX_Signals::sig_to_str(signum), (int)getpid());
  fflush(stdout);
}

}  // namespace

GX_Signals::GX_Signals() {}

void GX_Signals::initialize(int reporter) {
  __atomic_store_n(&global_signals, this, __ATOMIC_RELEASE);
  initialize2(reporter);
}

void GX_Signals::initialize2(int reporter) {
  static const int fatal_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,
                                      SIGSEGV, SIGTERM, SIGFPE};
  if (reporter)
    start_reporter();
  else
    start_deferred();
  for (int signum : fatal_signals) signal(signum, fatal_signal_handler);
  signal(SIGPIPE, recoverable_signal_handler);
}

int GX_Signals::report_fd() {
  return deferred_process.load() == getpid() ? deferred_pipe[0] : -1;
}

void GX_Signals::report_pending() {
  if (deferred_process.load() != getpid() || !deferred_pending.load()) return;
  // This thread reports from here on: a signal that comes before the report
  // has begun finds either the signal still pending or this thread named,
  // and returns to let the report end the process, instead of waiting in
  // its handler for a report that waits for the handler to return.
  handler_thread.store(pthread_self());
  int expected = 1;
  if (!deferred_pending.compare_exchange_strong(expected, 0)) return;
  report_and_abort(report_signal.load());
}

void GX_Signals::signal_handler(int signum) {
  printf("GX_Signals::signal_handler\n");
}

const char *GX_Signals::sig_to_str(int number) {
  if (number < 0 ||
      number >= (int)(sizeof(signal_titles) / sizeof(signal_titles[0])))
    return "UNKNOWN";
  return signal_titles[number];
}

int GX_Signals::set_lock(void *lock_object, const char *title,
                         const char *location) {
  if (!active()) return 0;
  lock_entry *entry = (lock_entry *)malloc(sizeof(lock_entry));
  if (!entry) return 0;
  entry->lock_object = lock_object;
  entry->title = title;
  entry->location = location;
  entry->is_owner = 0;

  lock_table_lock();
  // Entries of callers that never released are dropped with all others
  // rather than filling the table.
  if (lock_table.size >= LOCK_TABLE_LIMIT) table_clear(&lock_table);
  int id = next_lock_id;
  entry->id = id;
  // Wraps rather than overflowing in a long run.
  next_lock_id = (int)((unsigned)next_lock_id + 1u);
  table_append(&lock_table, entry);
  unlock_table_lock();
  return id;
}

void GX_Signals::set_lock2(int id) {
  if (!active()) return;
  lock_table_lock();
  for (int i = lock_table.size - 1; i >= 0; i--) {
    lock_entry *entry = (lock_entry *)lock_table.values[i];
    if (entry->id == id) {
      entry->is_owner = 1;
      break;
    }
  }
  unlock_table_lock();
}

void GX_Signals::unset_lock2(int id) {
  if (!active()) return;
  lock_table_lock();
  for (int i = lock_table.size - 1; i >= 0; i--) {
    if (((lock_entry *)lock_table.values[i])->id == id) {
      table_remove(&lock_table, i);
      break;
    }
  }
  unlock_table_lock();
}

void GX_Signals::unset_lock(void *lock_object) {
  if (!active()) return;
  lock_table_lock();
  for (int i = 0; i < lock_table.size; i++) {
    lock_entry *entry = (lock_entry *)lock_table.values[i];
    if (entry->lock_object == lock_object && entry->is_owner) {
      table_remove(&lock_table, i);
      break;
    }
  }
  unlock_table_lock();
}

void GX_Signals::unset_all_locks(void *lock_object) {
  if (!active()) return;
  lock_table_lock();
  for (int i = 0; i < lock_table.size;) {
    if (((lock_entry *)lock_table.values[i])->lock_object == lock_object)
      table_remove(&lock_table, i);
    else
      i++;
  }
  unlock_table_lock();
}

void GX_Signals::new_trace(const char *text) {
  if (!active()) return;
  char *copy = strdup(text ? text : "");
  if (!copy) return;
  lock_table_lock();
  if (trace_table.size < TRACE_RING) {
    table_append(&trace_table, copy);
  } else {
    void *old_text = trace_table.values[trace_position];
    trace_table.values[trace_position] = copy;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    free(old_text);
    trace_position++;
    if (trace_position >= trace_table.size) trace_position = 0;
  }
  unlock_table_lock();
}

void GX_Signals::new_trace(const char *file, const char *function, int line) {
  if (!active()) return;
  char text[2048];
  snprintf(text, sizeof(text), "%s: %s: %d", text_or_null(file),
           text_or_null(function), line);
  new_trace(text);
}

void GX_Signals::delete_traces() {
  if (!active()) return;
  lock_table_lock();
  table_clear(&trace_table);
  trace_position = 0;
  unlock_table_lock();
}

void GX_Signals::enable_memory() { memory_tracing.store(1); }

void GX_Signals::disable_memory() { memory_tracing.store(0); }

void GX_Signals::set_buffer(int size, void *address, const char *location) {
  if (!active() || !memory_tracing.load()) return;
  buffer_entry *entry = (buffer_entry *)malloc(sizeof(buffer_entry));
  if (!entry) return;
  entry->size = size;
  entry->address = address;
  entry->location = location;
  lock_table_lock();
  table_append(&buffer_table, entry);
  unlock_table_lock();
}

int GX_Signals::unset_buffer(void *address) {
  if (!active() || !memory_tracing.load()) return 0;
  int result = 1;
  lock_table_lock();
  for (int i = 0; i < buffer_table.size; i++) {
    if (((buffer_entry *)buffer_table.values[i])->address == address) {
      table_remove(&buffer_table, i);
      result = 0;
      break;
    }
  }
  unlock_table_lock();
  return result;
}

void GX_Signals::set_temp(const char *path) {
  if (!path) return;
  char *copy = strdup(path);
  if (copy) table_append(&temp_table, copy);
}

void GX_Signals::unset_temp(const char *path) {
  if (!path) return;
  for (int i = 0; i < temp_table.size; i++) {
    if (!strcmp((char *)temp_table.values[i], path)) {
      table_remove(&temp_table, i);
      break;
    }
  }
}

void GX_Signals::dump_traces() {
  lock_table_lock();
  print_traces();
  unlock_table_lock();
}

void GX_Signals::dump_locks() {
  lock_table_lock();
  print_locks();
  unlock_table_lock();
}

void GX_Signals::dump_buffers() {
  lock_table_lock();
  print_buffers();
  unlock_table_lock();
}

void GX_Signals::delete_temps() {
  lock_table_lock();
  print_and_delete_temps();
  unlock_table_lock();
}
