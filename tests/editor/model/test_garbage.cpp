// Reference counting with deferred deletion.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "editor/model/garbage.h"

namespace {

// A shared object that records its destruction.
struct Probe : GarbageObject {
  explicit Probe(int *destroyed, const char *title = "Probe")
      : GarbageObject(title), destroyed(destroyed) {}
  // Writes through the pointer during destruction, so the counter has to outlive the probe. Probes
  // are made with new because the registry deletes them.
  ~Probe() override { (*destroyed)++; }
  int *destroyed;
};

// A shared object that holds another, like a cache item its asset.
struct Holder : GarbageObject {
  // Takes over the creator's hold on held without calling add_user(), and gives it up in the
  // destructor.
  explicit Holder(GarbageObject *held) : GarbageObject("Holder"), held(held) {}
  ~Holder() override { Garbage::delete_object(held); }
  GarbageObject *held;
};

// Compares addresses and never reads through ptr, so it may be asked about an object already
// destroyed. It walks the list without the lock, so no other thread may be changing the registry
// meanwhile.
bool listed(GarbageObject *ptr) {
  ArrayList<GarbageObject *> &objects = Garbage::garbage->objects;
  for (int i = 0; i < objects.total; i++)
    if (objects.values[i] == ptr) return true;
  return false;
}

TEST(Garbage, ObjectsAreRegisteredInOrder) {
  int destroyed = 0;
  // The registry is shared by the whole process, so counts are taken relative to what it already
  // holds.
  int before = Garbage::garbage->objects.total;
  Probe *a = new Probe(&destroyed, "Asset");
  Probe *b = new Probe(&destroyed);
  ASSERT_EQ(Garbage::garbage->objects.total, before + 2);
  EXPECT_EQ(Garbage::garbage->objects.values[before], a);
  EXPECT_EQ(Garbage::garbage->objects.values[before + 1], b);
  EXPECT_STREQ(a->title, "Asset");
  EXPECT_EQ(a->users, 0);
  EXPECT_EQ(a->deleted, 0);
  Garbage::delete_object(a);
  Garbage::delete_object(b);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(Garbage::garbage->objects.total, before);
}

TEST(Garbage, LastOfOwnerAndUsersDestroys) {
  struct Case {
    const char *what;
    int users;
  } cases[] = {{"no users: destroyed inside delete_object", 0},
               {"one user", 1},
               {"two users: the second release destroys", 2}};
  for (auto &c : cases) {
    int destroyed = 0;
    Probe *p = new Probe(&destroyed);
    for (int i = 0; i < c.users; i++) p->add_user();
    Garbage::delete_object(p);
    // An object goes once it has been given up and no user is left, whichever comes last. With two
    // users the count runs 2, 1, 0 and the second release destroys; p must not be dereferenced
    // after that.
    for (int i = 0; i < c.users; i++) {
      EXPECT_EQ(destroyed, 0) << c.what << ", before release " << i;
      p->remove_user();
    }
    EXPECT_EQ(destroyed, 1) << c.what;
    EXPECT_FALSE(listed(p)) << c.what;
  }
}

TEST(Garbage, UsedButNeverGivenUpStays) {
  int destroyed = 0;
  Probe *p = new Probe(&destroyed);
  p->add_user();
  p->remove_user();
  EXPECT_EQ(destroyed, 0);
  EXPECT_TRUE(listed(p));
  Garbage::delete_object(p);
  EXPECT_EQ(destroyed, 1);
}

TEST(Garbage, ExpiredNeighboursGoInOnePass) {
  int destroyed = 0;
  Probe *a = new Probe(&destroyed);
  Probe *b = new Probe(&destroyed);
  Probe *c = new Probe(&destroyed);
  a->add_user();
  b->add_user();
  Garbage::delete_object(a);
  Garbage::delete_object(b);
  ASSERT_EQ(destroyed, 0);
  Garbage::garbage->lock->lock("test");
  // Setting users directly avoids remove_user(), which would destroy each object by itself; this
  // way two adjacent entries are already expired when the pass starts. The lock is held across
  // both writes and the pass.
  a->users = 0;
  b->users = 0;
  Garbage::remove_expired();
  Garbage::garbage->lock->unlock();
  EXPECT_EQ(destroyed, 2);
  EXPECT_TRUE(listed(c));
  Garbage::delete_object(c);
}

// Objects leave in any order, each in constant time: whatever leaves, the
// others stay listed once each and can leave in turn.
TEST(Garbage, ObjectsLeaveInAnyOrder) {
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 3, 0, 4, 2}, {2, 0, 4, 1, 3}};
  for (const auto &order : orders) {
    int destroyed = 0;
    int before = Garbage::garbage->objects.total;
    std::vector<Probe *> probes;
    for (int i = 0; i < 5; i++) probes.push_back(new Probe(&destroyed));
    std::vector<bool> gone(5, false);
    for (int k : order) {
      Garbage::delete_object(probes[k]);
      gone[k] = true;
      for (int i = 0; i < 5; i++)
        if (!gone[i]) EXPECT_TRUE(listed(probes[i])) << i << " after " << k;
      int left = 0;
      for (bool g : gone) left += !g;
      EXPECT_EQ(Garbage::garbage->objects.total, before + left);
    }
    EXPECT_EQ(destroyed, 5);
  }
}

TEST(Garbage, UnmatchedReleaseWarnsAndCountsAsUnused) {
  int destroyed = 0;
  Probe *p = new Probe(&destroyed);
  testing::internal::CaptureStdout();
  p->remove_user();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "GarbageObject::remove_user: users=-1 Should be >= 0.\n");
  // A count of -1 must not keep the object alive: once given up, it is destroyed at once.
  Garbage::delete_object(p);
  EXPECT_EQ(destroyed, 1);
}

// An object destroyed directly warns and leaves the registry, so that no
// later pass reads freed memory (the sanitizer build would see that).
TEST(Garbage, DirectlyDestroyedObjectIsForgotten) {
  int destroyed = 0;
  Probe *p = new Probe(&destroyed, "Stray");
  p->add_user();
  testing::internal::CaptureStdout();
  delete p;
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "GarbageObject::~GarbageObject: title=Stray users=1 was not deleted by "
            "Garbage::delete_object\n");
  EXPECT_FALSE(listed(p));
  // Creating and giving up another object makes the registry work again after p is freed. The
  // total of 2 is the stray's destructor plus this one.
  Probe *q = new Probe(&destroyed);
  Garbage::delete_object(q);
  EXPECT_EQ(destroyed, 2);
}

TEST(Garbage, DestructorMayGiveUpFurtherObjects) {
  int destroyed = 0;
  Probe *asset = new Probe(&destroyed);
  Holder *item = new Holder(asset);
  // Destroying item runs its destructor, which calls delete_object() again for asset, so the
  // registry must accept a nested call in the middle of a removal.
  Garbage::delete_object(item);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(listed(item));
  EXPECT_FALSE(listed(asset));
}

TEST(Garbage, ConcurrentUsersDestroyOnce) {
  const int threads = 8;
  const int objects = 64;
  std::vector<int> destroyed(objects, 0);
  std::vector<Probe *> probes;
  for (int i = 0; i < objects; i++) {
    probes.push_back(new Probe(&destroyed[i]));
    // Keeps the count at one or more while the threads run, so none of their releases can destroy
    // a probe that another thread is about to use.
    probes.back()->add_user();  // the test's own hold
  }
  std::atomic<int> ready(0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) {
    pool.emplace_back([&, t] {
      ready++;
      while (ready < threads) {
      }
      for (int round = 0; round < 200; round++) {
        // Start points lie 7 apart, so threads meet on the same probes: thread 0 in round 7 and
        // thread 1 in round 0 both use probe 7.
        Probe *p = probes[(t * 7 + round) % objects];
        p->add_user();
        p->remove_user();
      }
    });
  }
  // Give every object up while the threads use them.
  for (int i = 0; i < objects; i++) Garbage::delete_object(probes[i]);
  // The counters are plain ints, so they are read after the join. The release that follows is the
  // last one for each probe and has to destroy it.
  for (auto &thread : pool) thread.join();
  for (int i = 0; i < objects; i++) EXPECT_EQ(destroyed[i], 0);
  for (int i = 0; i < objects; i++) probes[i]->remove_user();
  for (int i = 0; i < objects; i++) EXPECT_EQ(destroyed[i], 1) << i;
}

}  // namespace
