// The process-wide record that makes a crash or a deadlock diagnosable: the
// locks threads hold or wait for, the last 16 trace points, the buffers
// recorded while memory tracing is on and the temporary files that must not
// outlive the process. A fatal signal prints it all, deletes the temporary
// files, gives the program a last word through signal_handler and aborts.
//
// The program derives its own class, creates one object at start-up and calls
// initialize (and then enable_memory). Until then every recording call does
// nothing, so library code may trace unconditionally.
#ifndef BASE_GXSIGNALS_H
#define BASE_GXSIGNALS_H

class GX_Signals {
 public:
  GX_Signals();

  // Makes this object the active one and installs the signal handlers.
  // With REPORTER, signals sent from outside are reported on a thread of
  // their own. A process that forks workers from itself (a render node)
  // keeps to one thread: its handler only notes such a signal, and the
  // process reports it from its own waits (report_fd, report_pending).
  // Faults are reported on the faulting thread either way.
  void initialize(int reporter = 1);
  static void initialize2(int reporter = 1);
  // In a process initialised without the reporter: a descriptor that becomes
  // readable once a signal from outside is waiting for its report, for the
  // process's waits to poll beside their own; -1 in any other process.
  static int report_fd();
  // Reports the waiting signal, gives the last word and aborts; returns at
  // once when no signal waits.
  static void report_pending();
  // Called by the fatal handler after the dumps; the program closes its open
  // files here.
  virtual void signal_handler(int signum);

  static const char *sig_to_str(int number);

  // Lock table: set_lock records a caller waiting for LOCK_OBJECT and returns
  // the entry's id; set_lock2 marks that entry held; unset_lock2 removes it;
  // unset_lock removes the first held entry of a lock; unset_all_locks drops
  // every entry of a lock. Titles and locations are kept by reference.
  static int set_lock(void *lock_object, const char *title,
                      const char *location);
  static void set_lock2(int id);
  static void unset_lock2(int id);
  static void unset_lock(void *lock_object);
  static void unset_all_locks(void *lock_object);

  // Trace ring of the last 16 texts, copied.
  static void new_trace(const char *text);
  static void new_trace(const char *file, const char *function, int line);
  static void delete_traces();

  // Buffer table, recorded only while memory tracing is on.
  static void enable_memory();
  static void disable_memory();
  static void set_buffer(int size, void *address, const char *location);
  // 0 when removed (or nothing is recorded at all), 1 when not found.
  static int unset_buffer(void *address);

  // Temporary files deleted by the fatal handler; paths are copied.
  static void set_temp(const char *path);
  static void unset_temp(const char *path);

  // The steps of the fatal handler, on standard output. Called on their own
  // they take the table lock; the fatal handler prints without it when it
  // cannot have it.
  static void dump_traces();
  static void dump_locks();
  static void dump_buffers();
  static void delete_temps();

  // The initialised object; null while the record is inactive.
  static GX_Signals *global_signals;
};

#endif
