// The work-package pool: every package done once per batch whatever the
// counts, workers made once and reused, the single-threaded batch, package
// replacement, a pool without workers, and packages really running at the
// same time.
#include "editor/compositing/loadbalance.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Serials are not reused, so they reveal a replaced package even when the new one lands at the old
// address.
std::atomic<int> next_serial{0};

class CountPackage : public LoadPackage {
 public:
  int serial = next_serial++;
  int bound = -1;  // written by init_packages, checked by the worker
};

class CountEngine;

class CountClient : public LoadClient {
 public:
  // Defined after CountEngine, because the conversion to the base class pointer needs the complete
  // type.
  explicit CountClient(CountEngine *engine);
  void process_package(LoadPackage *package) override;
  CountEngine *engine;
};

// Records which package each call got, on which thread, and whether the
// bounds of the current batch were laid out before it.
class CountEngine : public LoadServer {
 public:
  CountEngine(int clients, int packages) : LoadServer(clients, packages) {}
  void init_packages() override {
    batches++;
    seen_total = get_total_packages();
    seen_clients = get_total_clients();
    // The bound combines batch and index: package 3 of batch 2 gets 2003. A worker that ran ahead
    // of this loop would find 1003 from the previous batch, or -1 in a new package.
    for (int i = 0; i < seen_total; i++)
      ((CountPackage *)get_package(i))->bound = batches * 1000 + i;
    std::lock_guard<std::mutex> lock(mutex);
    // Dropping the old calls here means that CALLS describes the latest batch only.
    calls.clear();
  }
  LoadClient *new_client() override {
    clients_made++;
    return new CountClient(this);
  }
  LoadPackage *new_package() override { return new CountPackage; }

  struct Call {
    int number;
    int bound;
    pthread_t thread;
  };
  // Guards CALLS, which several workers append to at the same time.
  std::mutex mutex;
  std::vector<Call> calls;
  int batches = 0, seen_total = -1, seen_clients = -1, clients_made = 0;
  // When set, every call waits until this many calls are inside at once.
  int rendezvous = 0;
  // Not reset between batches, so an engine can be used for one rendezvous only.
  std::atomic<int> inside{0};
  std::atomic<bool> met{false};
};

CountClient::CountClient(CountEngine *engine) : LoadClient(engine), engine(engine) {}

void CountClient::process_package(LoadPackage *package) {
  CountPackage *p = (CountPackage *)package;
  {
    // The lock ends with this block, before the waiting below. Held any longer, it would keep the
    // other workers from getting inside, and the rendezvous could not be met.
    std::lock_guard<std::mutex> lock(engine->mutex);
    engine->calls.push_back({get_package_number(), p->bound, pthread_self()});
  }
  if (engine->rendezvous) {
    int now = ++engine->inside;
    // The time limit turns a pool that runs its packages one after another into a failed test
    // instead of one that hangs.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (now < engine->rendezvous && std::chrono::steady_clock::now() < limit) {
      std::this_thread::yield();
      now = engine->inside;
    }
    if (now >= engine->rendezvous) engine->met = true;
  }
}

// Each package index exactly once, with this batch's bounds.
void expect_each_package_once(CountEngine &e, int packages) {
  std::vector<int> hits(packages, 0);
  for (const auto &call : e.calls) {
    // The range is checked before the number is used as an index into HITS.
    ASSERT_GE(call.number, 0);
    ASSERT_LT(call.number, packages);
    hits[call.number]++;
    EXPECT_EQ(call.bound, e.batches * 1000 + call.number);
  }
  for (int i = 0; i < packages; i++) EXPECT_EQ(hits[i], 1) << "package " << i;
}

std::set<pthread_t> threads_of(CountEngine &e) {
  std::set<pthread_t> t;
  for (const auto &call : e.calls) t.insert(call.thread);
  return t;
}

TEST(LoadServer, EveryPackageOnceWhateverTheCounts) {
  struct Case {
    // These cover no packages at all, more packages than workers, fewer, and equal numbers.
    int clients, packages;
  } cases[] = {{3, 0}, {1, 1}, {2, 7}, {5, 2}, {4, 4}, {1, 9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.clients << " clients, " << c.packages << " packages");
    CountEngine e(c.clients, c.packages);
    for (int batch = 1; batch <= 3; batch++) {
      EXPECT_EQ(e.process_packages(), 0);
      EXPECT_EQ(e.batches, batch);
      EXPECT_EQ(e.seen_total, c.packages);
      EXPECT_EQ(e.seen_clients, c.clients);
      expect_each_package_once(e, c.packages);
      std::set<pthread_t> t = threads_of(e);
      // This is only an upper limit, as a quick worker may take several packages while another
      // gets none.
      EXPECT_LE((int)t.size(), c.clients);
      EXPECT_EQ(t.count(pthread_self()), 0u) << "the caller does no package itself";
    }
    // Three batches have run by now, so a pool that made its workers anew each time would have
    // three times as many.
    EXPECT_EQ(e.clients_made, c.clients);
  }
}

TEST(LoadServer, LaterBatchesReuseThreadsAndPackages) {
  CountEngine e(3, 12);
  e.process_packages();
  std::vector<LoadPackage *> packages;
  std::vector<int> serials;
  for (int i = 0; i < 12; i++) {
    packages.push_back(e.get_package(i));
    serials.push_back(((CountPackage *)e.get_package(i))->serial);
  }
  std::vector<pthread_t> tids;
  // The first batch has started the workers, so their thread ids can be read from here on.
  for (int i = 0; i < 3; i++) tids.push_back(e.get_client(i)->get_tid());
  std::set<pthread_t> seen;
  for (int batch = 0; batch < 20; batch++) {
    e.process_packages();
    expect_each_package_once(e, 12);
    for (pthread_t t : threads_of(e)) seen.insert(t);
  }
  for (int i = 0; i < 12; i++) {
    EXPECT_EQ(e.get_package(i), packages[i]);
    // An equal address alone could be a new package in reused memory; the serial settles it.
    EXPECT_EQ(((CountPackage *)e.get_package(i))->serial, serials[i]);
  }
  for (pthread_t t : seen) EXPECT_TRUE(t == tids[0] || t == tids[1] || t == tids[2]);
  EXPECT_EQ(e.clients_made, 3);
}

TEST(LoadServer, SingleBatchDoesPackageZeroOnTheCaller) {
  CountEngine e(4, 5);
  e.process_single();
  EXPECT_EQ(e.seen_total, 1);
  EXPECT_EQ(e.seen_clients, 1);
  ASSERT_EQ(e.calls.size(), 1u);
  EXPECT_EQ(e.calls[0].number, 0);
  // Batch 1 and package 0 give 1*1000 + 0.
  EXPECT_EQ(e.calls[0].bound, 1000);
  EXPECT_TRUE(pthread_equal(e.calls[0].thread, pthread_self()));
  EXPECT_EQ(e.client_list, nullptr) << "no worker thread for a single batch";

  // Threaded and single batches alternate on one pool.
  e.process_packages();
  EXPECT_EQ(e.seen_total, 5);
  expect_each_package_once(e, 5);
  e.process_single();
  EXPECT_EQ(e.calls.size(), 1u);
  // The second single batch adds no client, so the one made by the first must have been kept.
  EXPECT_EQ(e.clients_made, 5) << "one solo client beside the four workers";

  CountEngine empty(2, 0);
  empty.process_single();
  EXPECT_TRUE(empty.calls.empty());
}

TEST(LoadServer, SetPackageCountReplacesEveryPackage) {
  CountEngine e(2, 3);
  e.process_packages();
  int old_serial = ((CountPackage *)e.get_package(0))->serial;
  e.set_package_count(3);
  // The three old packages have consecutive serials, so anything above old_serial + 2 was made
  // later. The count is unchanged here, yet the packages must still be replaced.
  for (int i = 0; i < 3; i++) EXPECT_GT(((CountPackage *)e.get_package(i))->serial, old_serial + 2);
  e.set_package_count(6);
  EXPECT_EQ(e.get_total_packages(), 6);
  e.process_packages();
  expect_each_package_once(e, 6);
  e.set_package_count(0);
  e.process_packages();
  EXPECT_TRUE(e.calls.empty());
}

TEST(LoadServer, PoolThatNeverRanStartsAndJoinsNothing) {
  // Created with new so that the destructor runs at a chosen point, while both lists are still
  // null.
  CountEngine *e = new CountEngine(8, 8);
  EXPECT_EQ(e->client_list, nullptr);
  EXPECT_EQ(e->package_list, nullptr);
  delete e;
}

TEST(LoadServer, PoolWithoutClientsReportsAndStillFinishes) {
  for (int clients : {0, -2}) {
    // The constructor prints the message, so capturing has to start before the engine is declared.
    testing::internal::CaptureStdout();
    CountEngine e(clients, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "LoadServer::LoadServer total_clients == " + std::to_string(clients) + "\n");
    EXPECT_EQ(e.process_packages(), 0);
    expect_each_package_once(e, 3);
    // With no worker to hand them to, the caller does the packages itself, unlike in a pool that
    // has clients.
    EXPECT_TRUE(pthread_equal(e.calls[0].thread, pthread_self()));
  }
}

TEST(LoadServer, BaseClientOnlyReports) {
  class Bare : public LoadServer {
   public:
    Bare() : LoadServer(2, 3) {}
    LoadClient *new_client() override { return new LoadClient(this); }
    LoadPackage *new_package() override { return new LoadPackage; }
  } bare;
  testing::internal::CaptureStdout();
  bare.process_packages();
  std::string out = testing::internal::GetCapturedStdout();
  // One line for each of the three packages; the lines are identical, so the order of the workers
  // does not matter.
  EXPECT_EQ(out,
      "LoadClient::process_package\nLoadClient::process_package\n"
      "LoadClient::process_package\n");
}

TEST(LoadServer, PackagesOfOneBatchRunTogether) {
  CountEngine e(4, 4);
  // Each call is held until four are inside, so no worker can finish early and take a second
  // package. Four packages therefore need four threads.
  e.rendezvous = 4;
  e.process_packages();
  EXPECT_TRUE(e.met) << "four packages never ran at the same time";
  EXPECT_EQ(threads_of(e).size(), 4u);
}

// Many short batches with changing counts, alternating with single batches:
// the handover of next_package between batches is where races would show.
TEST(LoadServer, ManyBatchesWithChangingCounts) {
  CountEngine e(3, 1);
  for (int round = 0; round < 300; round++) {
    // The count runs from 0 to 6 but is applied in every fifth round only, so the rounds between
    // reuse the packages of the last change.
    int packages = round % 7;
    if (round % 5 == 0) e.set_package_count(packages);
    // Read back from the engine, because PACKAGES is not in force in the rounds that skip the
    // change.
    int total = e.package_total;
    if (round % 11 == 0) {
      e.process_single();
      // A single batch does one package however many there are, and none when the count is 0, as
      // in round 0.
      EXPECT_EQ(e.calls.size(), total ? 1u : 0u);
    } else {
      e.process_packages();
      expect_each_package_once(e, total);
    }
  }
}

}  // namespace
