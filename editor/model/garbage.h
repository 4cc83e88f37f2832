// Objects that several owners and threads use at once (assets, cache items)
// count their users and are destroyed only by Garbage: once their owner has
// given them up and the last user has let go, whichever comes last.
#ifndef EDITOR_MODEL_GARBAGE_H
#define EDITOR_MODEL_GARBAGE_H

#include "base/arraylist.h"

class Mutex;

class GarbageObject {
 public:
  GarbageObject(const char *title);
  virtual ~GarbageObject();
  GarbageObject(const GarbageObject &) = delete;
  GarbageObject &operator=(const GarbageObject &) = delete;

  void add_user();
  // Drops one user and destroys the object when it was given up and this
  // was the last user.
  void remove_user();

  int users;
  int deleted;
  // The title is kept in short_title when it fits: an asset is made for
  // every batch of a recording and every file of a project, and its title
  // then takes no allocation of its own.
  char *title;
  // Set while the object is in the registry's list, at position slot.
  int listed;
  int slot;

 private:
  char short_title[16];
};

class Garbage {
 public:
  Garbage();
  ~Garbage();

  void add_object(GarbageObject *ptr);
  // The owner gives the object up; it is destroyed now when nobody uses it.
  static void delete_object(GarbageObject *ptr);
  // Destroys every given-up object without users. The caller holds the lock.
  static void remove_expired();
  // Destroys PTR when it was given up and has no users. The caller holds
  // the lock. Only its own calls change that, so no other object is looked
  // at: giving up thousands of objects costs time in proportion.
  static void remove_if_expired(GarbageObject *ptr);
  // Forgets an object without destroying it.
  void remove_object(GarbageObject *ptr);

  Mutex *lock;
  // In the order of registration until an object leaves: the last one then
  // takes its place, so an object leaves in constant time however many
  // thousands are listed.
  ArrayList<GarbageObject *> objects;

  static Garbage *garbage;
};

#endif
