/*
 * Runs a batch by letting workers draw packages from a shared counter, next_package, which
 * client_lock guards. The caller prepares clients, packages and bounds, resets the counter, wakes
 * the workers through their input_lock and then waits on the completion locks of packages and
 * clients. Two other paths use an unstarted solo client on the calling thread instead.
 */
#include "editor/compositing/loadbalance.h"

#include <stdio.h>

LoadPackage::LoadPackage() {
  completion_lock = new Condition(0, "LoadPackage::completion_lock", 0);
}

LoadPackage::~LoadPackage() { delete completion_lock; }

LoadClient::LoadClient() : LoadClient(nullptr) {}

LoadClient::LoadClient(LoadServer *server)
    : Thread(1, 0, 0), stopping(0), last_package(0), owner_server(server) {
  input_lock = new Condition(0, "LoadClient::input_lock", 0);
  completion_lock = new Condition(0, "LoadClient::completion_lock", 0);
}

LoadClient::~LoadClient() {
  // The flag must be set before the wake-up, so that the sleeping worker sees it and leaves run.
  // The join comes before the deletes because run uses both locks.
  stopping = 1;
  input_lock->unlock();
  join();
  delete input_lock;
  delete completion_lock;
}

void LoadClient::run() {
  LoadServer *server = owner_server;
  while (!stopping) {
    input_lock->lock("LoadClient::run");
    if (stopping) return;

    server->client_lock->lock("LoadClient::run");
    if (server->next_package < server->package_total) {
      last_package = server->next_package;
      LoadPackage *package = server->package_list[server->next_package++];
      server->client_lock->unlock();
      // Come back for another package without waiting for the caller.
      input_lock->unlock();
      process_package(package);
      package->completion_lock->unlock();
    } else {
      // Reached once per worker and batch. Until this post the worker may still read next_package,
      // so the caller waits for it before returning.
      completion_lock->unlock();
      server->client_lock->unlock();
    }
  }
}

void LoadClient::process_package(LoadPackage *package) { printf("LoadClient::process_package\n"); }

void LoadClient::run_single() {
  if (owner_server->package_total != 0) process_package(owner_server->package_list[0]);
}

LoadServer::LoadServer(int total_clients, int package_total)
    : total_clients(total_clients),
      package_total(package_total < 0 ? 0 : package_total),
      next_package(0),
      package_list(nullptr),
      client_list(nullptr),
      solo_client(nullptr),
      single_mode(0) {
  if (total_clients <= 0) printf("LoadServer::LoadServer total_clients == %d\n", total_clients);
  client_lock = new Mutex("LoadServer::client_lock", 0);
}

// Workers go first, since run uses both the package list and client_lock.
LoadServer::~LoadServer() {
  delete_clients();
  delete_packages();
  delete client_lock;
}

void LoadServer::init_packages() {}
// create_clients dereferences the result at once, so a subclass that runs batches must return an
// object here.
LoadClient *LoadServer::new_client() { return nullptr; }
LoadPackage *LoadServer::new_package() { return nullptr; }

void LoadServer::create_clients() {
  if (single_mode) {
    if (!solo_client) {
      solo_client = new_client();
      solo_client->owner_server = this;
    }
    return;
  }
  if (client_list || total_clients <= 0) return;
  client_list = new LoadClient *[total_clients];
  for (int i = 0; i < total_clients; i++) {
    client_list[i] = new_client();
    // Set before start, because run reads owner_server once, on entry.
    client_list[i]->owner_server = this;
    client_list[i]->start();
  }
}

void LoadServer::create_packages() {
  if (package_list) return;
  package_list = new LoadPackage *[package_total];
  for (int i = 0; i < package_total; i++) package_list[i] = new_package();
}

void LoadServer::delete_clients() {
  if (client_list) {
    // total_clients serves as the length of client_list and must not change while the list exists.
    for (int i = 0; i < total_clients; i++) delete client_list[i];
    delete[] client_list;
    client_list = nullptr;
  }
  delete solo_client;
  solo_client = nullptr;
}

void LoadServer::delete_packages() {
  if (!package_list) return;
  for (int i = 0; i < package_total; i++) delete package_list[i];
  delete[] package_list;
  package_list = nullptr;
}

void LoadServer::set_package_count(int new_total) {
  // The old packages are deleted while package_total still holds their count.
  delete_packages();
  package_total = new_total < 0 ? 0 : new_total;
  create_packages();
}

// A single batch has one package, or none when the pool has none: an
// init_packages laying out "one" package of an empty list would write past
// it.
int LoadServer::get_total_packages() {
  return single_mode ? (package_total > 0 ? 1 : 0) : package_total;
}
int LoadServer::get_total_clients() { return single_mode ? 1 : total_clients; }

int LoadServer::process_packages() {
  single_mode = 0;
  if (total_clients <= 0) {
    process_all_on_caller();
    return 0;
  }
  create_clients();
  create_packages();
  init_packages();
  // The counter and the bounds must be ready before the first input_lock post, as a worker may
  // take a package immediately.
  next_package = 0;

  for (int i = 0; i < total_clients; i++) client_list[i]->input_lock->unlock();
  for (int i = 0; i < package_total; i++)
    package_list[i]->completion_lock->lock("LoadServer::process_packages 1");
  for (int i = 0; i < total_clients; i++)
    client_list[i]->completion_lock->lock("LoadServer::process_packages 2");
  return 0;
}

// With single_mode set, init_packages sees a total of at most 1 and package 0 spans the whole job.
// The mode stays set until process_packages clears it.
void LoadServer::process_single() {
  single_mode = 1;
  create_clients();
  create_packages();
  init_packages();
  next_package = 0;
  solo_client->run_single();
}

void LoadServer::process_all_on_caller() {
  // The solo client does every package in index order, as one worker would.
  single_mode = 1;
  create_clients();
  // single_mode is on only to make create_clients build the solo client. It must be off again
  // before init_packages, or just one package would be laid out for the loop below.
  single_mode = 0;
  create_packages();
  init_packages();
  for (next_package = 0; next_package < package_total; next_package++) {
    solo_client->last_package = next_package;
    solo_client->process_package(package_list[next_package]);
  }
}
