#include "editor/model/garbage.h"

#include <stdio.h>
#include <string.h>

#include "base/mutex.h"

Garbage *Garbage::garbage = nullptr;

GarbageObject::GarbageObject(const char *title) {
  users = 0;
  deleted = 0;
  listed = 0;
  slot = -1;
  size_t length = strlen(title);
  this->title = length < sizeof(short_title) ? short_title : new char[length + 1];
  memcpy(this->title, title, length + 1);
  Garbage::garbage->add_object(this);
}

GarbageObject::~GarbageObject() {
  if (!deleted)
    printf(
        "GarbageObject::~GarbageObject: title=%s users=%d was not deleted by "
        "Garbage::delete_object\n",
        title, users);
  // An object destroyed directly must not stay listed, or a later pass would
  // touch freed memory. One destroyed by delete_object or a pass was taken
  // out of the list by the thread now destroying it, under the registry's
  // lock: it needs the lock no more.
  if (listed && Garbage::garbage) Garbage::garbage->remove_object(this);
  if (title != short_title) delete[] title;
}

void GarbageObject::add_user() {
  Garbage::garbage->lock->lock("GarbageObject::add_user");
  users++;
  Garbage::garbage->lock->unlock();
}

void GarbageObject::remove_user() {
  Garbage::garbage->lock->lock("GarbageObject::remove_user");
  users--;
  if (users < 0) printf("GarbageObject::remove_user: users=%d Should be >= 0.\n", users);
  Garbage *garbage = Garbage::garbage;
  Garbage::remove_if_expired(this);
  garbage->lock->unlock();
}

Garbage::Garbage() { lock = new Mutex("Garbage::lock", 1); }

Garbage::~Garbage() {
  // Objects still listed outlive the registry; they must not reach it.
  if (garbage == this) garbage = nullptr;
  delete lock;
}

void Garbage::add_object(GarbageObject *ptr) {
  lock->lock("Garbage::add_object");
  ptr->slot = objects.total;
  objects.append(ptr);
  ptr->listed = 1;
  lock->unlock();
}

void Garbage::delete_object(GarbageObject *ptr) {
  Garbage *garbage = Garbage::garbage;
  garbage->lock->lock("Garbage::delete_object");
  ptr->deleted = 1;
  remove_if_expired(ptr);
  garbage->lock->unlock();
}

// Takes PTR out of the list; the last object moves into its place.
static void unlist(ArrayList<GarbageObject *> &objects, GarbageObject *ptr) {
  int slot = ptr->slot;
  if (slot >= 0 && slot < objects.total && objects.values[slot] == ptr) {
    GarbageObject *last = objects.values[objects.total - 1];
    objects.values[slot] = last;
    last->slot = slot;
    objects.total--;
  }
  ptr->listed = 0;
  ptr->slot = -1;
}

void Garbage::remove_expired() {
  ArrayList<GarbageObject *> &objects = garbage->objects;
  // A destructor may give up further objects, which runs a nested pass on
  // this thread; the bound is read again after every step for that reason.
  // An object taken out leaves the last one in its place, looked at next.
  for (int i = 0; i < objects.total;) {
    GarbageObject *ptr = objects.values[i];
    if (ptr->users <= 0 && ptr->deleted) {
      unlist(objects, ptr);
      delete ptr;
    } else {
      i++;
    }
  }
}

void Garbage::remove_if_expired(GarbageObject *ptr) {
  if (ptr->users > 0 || !ptr->deleted) return;
  if (ptr->listed) unlist(garbage->objects, ptr);
  delete ptr;
}

void Garbage::remove_object(GarbageObject *ptr) {
  lock->lock("Garbage::remove_object");
  if (ptr->listed) unlist(objects, ptr);
  lock->unlock();
}
