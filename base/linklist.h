// Intrusive doubly linked list. Members derive from ListItem<T>; each member
// knows the list that holds it and unlinks itself when it is deleted, so a
// member can be destroyed through any pointer without touching the list.
#ifndef BASE_LINKLIST_H
#define BASE_LINKLIST_H

template <class T>
class List;

template <class T>
class ListItem {
 public:
  ListItem() : previous(0), next(0), owner(0) {}
  virtual ~ListItem() {
    if (owner) owner->remove_pointer(this);
  }

  T *previous;
  T *next;
  List<T> *owner;
};

template <class T>
class List {
 public:
  List() : first(0), last(0) {}
  // Destroys the members, last to first.
  virtual ~List() {
    while (last) delete last;
  }

  T *append(T *item);
  // A null ITEM appends NEW_ITEM. NEW_ITEM must be in no list.
  T *insert_before(T *item, T *new_item);
  T *insert_after(T *item, T *new_item);
  // Deletes the item; its destructor unlinks it.
  void remove(T *item) {
    if (item) delete item;
  }
  // Unlinks the item without deleting it. Its own previous and next are left
  // as they were; linking it again overwrites them.
  void remove_pointer(ListItem<T> *item);
  void swap(T *item1, T *item2);

  T *first;
  T *last;
};

template <class T>
T *List<T>::append(T *item) {
  if (last) {
    last->next = item;
    item->previous = last;
    item->next = 0;
  } else {
    first = item;
    item->previous = 0;
    item->next = 0;
  }
  item->owner = this;
  last = item;
  return item;
}

template <class T>
T *List<T>::insert_before(T *item, T *new_item) {
  if (!item) return append(new_item);
  if (item == first) first = new_item;
  new_item->next = item;
  new_item->previous = item->previous;
  if (new_item->previous) new_item->previous->next = new_item;
  item->previous = new_item;
  new_item->owner = this;
  return new_item;
}

template <class T>
T *List<T>::insert_after(T *item, T *new_item) {
  if (!item) return append(new_item);
  if (item == last) last = new_item;
  new_item->previous = item;
  new_item->next = item->next;
  item->next = new_item;
  if (new_item->next) new_item->next->previous = new_item;
  new_item->owner = this;
  return new_item;
}

// The ends are recognised by the item's own links rather than by comparing
// it with first and last: the destructor of ListItem calls this while the
// derived part of the item is already gone, so the item can no longer be
// treated as a T.
template <class T>
void List<T>::remove_pointer(ListItem<T> *item) {
  if (!item) return;
  item->owner = 0;
  if (!item->next) {
    if (!item->previous) {
      first = last = 0;
      return;
    }
    last = item->previous;
  } else if (!item->previous) {
    first = item->next;
  }
  if (item->previous) item->previous->next = item->next;
  if (item->next) item->next->previous = item->previous;
}

// Rebuilds the chain with the two members exchanged; every other member keeps
// its place.
template <class T>
void List<T>::swap(T *item1, T *item2) {
  int count = 0;
  for (T *current = first; current; current = current->next) count++;
  T **members = new T *[count > 0 ? count : 1];
  int i = 0;
  for (T *current = first; current; current = current->next)
    members[i++] = current;
  while (last) remove_pointer(last);
  for (i = 0; i < count; i++) {
    T *member = members[i];
    if (member == item1)
      member = item2;
    else if (member == item2)
      member = item1;
    append(member);
  }
  delete[] members;
}

#endif
