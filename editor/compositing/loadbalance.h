// The thread pool every image engine is built on. One job is cut into
// numbered packages; a fixed set of worker threads takes the packages one at
// a time, in index order, until none is left, and the caller of the batch
// waits until all of them are done.
//
// A subclass of LoadServer holds the job's parameters and lays out the
// packages (init_packages); it makes its own workers (new_client) and
// packages (new_package). A subclass of LoadClient does the work of one
// package (process_package); a subclass of LoadPackage carries its bounds.
// Workers start at the first threaded batch and sleep between batches until
// the pool is destroyed; packages are made on first use and kept.
#ifndef EDITOR_COMPOSITING_LOADBALANCE_H
#define EDITOR_COMPOSITING_LOADBALANCE_H

#include <atomic>

#include "base/condition.h"
#include "base/mutex.h"
#include "base/thread.h"

class LoadServer;

class LoadPackage {
 public:
  LoadPackage();
  virtual ~LoadPackage();

  // Posted by the worker when the package is done.
  Condition *completion_lock;
};

class LoadClient : public Thread {
 public:
  LoadClient();
  explicit LoadClient(LoadServer *server);
  // Stops and joins the worker thread; a client never started joins nothing.
  virtual ~LoadClient();

  void run() override;
  virtual void process_package(LoadPackage *package);

  // The single-threaded batch: package 0 on the calling thread.
  void run_single();
  int get_package_number() { return last_package; }
  LoadServer *get_server() { return owner_server; }

  // Set by the destructor, read by the worker between packages.
  std::atomic<int> stopping;
  int last_package;
  Condition *input_lock;
  Condition *completion_lock;
  LoadServer *owner_server;
};

class LoadServer {
 public:
  LoadServer(int total_clients, int package_total);
  virtual ~LoadServer();

  // Lays out the bounds of get_total_packages() packages; called at the
  // start of every batch, after clients and packages exist.
  virtual void init_packages();
  virtual LoadClient *new_client();
  virtual LoadPackage *new_package();

  // One batch on the worker threads; 0 when every package is done.
  int process_packages();
  // One batch of one package covering the whole job, on the calling thread.
  void process_single();
  // Replaces every package by NEW_TOTAL new ones, made at once. Between
  // batches only.
  void set_package_count(int new_total);

  // 1 for either while a single-threaded batch runs (no package when the
  // pool has none).
  int get_total_packages();
  int get_total_clients();
  LoadPackage *get_package(int number) { return package_list[number]; }
  LoadClient *get_client(int number) { return client_list[number]; }

  void create_clients();
  void create_packages();
  void delete_clients();
  void delete_packages();

  int total_clients;
  int package_total;
  int next_package;
  LoadPackage **package_list;
  LoadClient **client_list;
  LoadClient *solo_client;
  int single_mode;
  Mutex *client_lock;

 private:
  // A pool without workers does a threaded batch on the calling thread.
  void process_all_on_caller();
};

#endif
