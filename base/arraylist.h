// Growable array of values or pointers. An array of owned pointers frees its
// objects only on request (remove_all_objects and friends), by the free mode
// its owner sets in array_delete right after construction. An empty array
// holds no storage (values is null) until its first append takes room for 16
// elements: a project makes hundreds of arrays that stay empty.
#ifndef BASE_ARRAYLIST_H
#define BASE_ARRAYLIST_H

#include <stdio.h>
#include <stdlib.h>

template <class T>
class ArrayList {
 public:
  ArrayList();
  virtual ~ArrayList();

  T append(T value);
  // Free every element's object, first to last, and empty the array.
  void remove_all_objects();
  // Free the last element's object and drop it.
  void remove_object();
  // Drop every element equal to VALUE, then free VALUE once.
  void remove_object(T value);
  // Free the object of element NUMBER and close the gap.
  void remove_object_number(int number);

  T *values;
  int total;
  int available;
  // 0: delete, 1: delete [], 2: free(); anything else frees nothing.
  int array_delete;

 private:
  void free_object(T value);
};

template <class T>
ArrayList<T>::ArrayList() {
  available = 0;
  total = 0;
  array_delete = 0;
  values = 0;
}

template <class T>
ArrayList<T>::~ArrayList() {
  delete[] values;
  values = 0;
}

template <class T>
T ArrayList<T>::append(T value) {
  if (total >= available) {
    int grown = available ? available * 2 : 16;
    T *new_values = new T[grown];
    for (int i = 0; i < total; i++) new_values[i] = values[i];
    delete[] values;
    values = new_values;
    available = grown;
  }
  values[total++] = value;
  return value;
}

template <class T>
void ArrayList<T>::free_object(T value) {
  switch (array_delete) {
    case 0:
      delete value;
      break;
    case 1:
      if (value) delete[] value;
      break;
    case 2:
      free((void *)value);
      break;
    default:
      printf("Unknown function to use to free array\n");
      break;
  }
}

template <class T>
void ArrayList<T>::remove_all_objects() {
  for (int i = 0; i < total; i++) free_object(values[i]);
  total = 0;
}

template <class T>
void ArrayList<T>::remove_object() {
  if (total <= 0) {
    fprintf(stderr, "ArrayList<TYPE>::remove_object: array is 0 length.\n");
    return;
  }
  free_object(values[total - 1]);
  total--;
}

template <class T>
void ArrayList<T>::remove_object(T value) {
  int kept = 0;
  for (int i = 0; i < total; i++) {
    if (values[i] != value) values[kept++] = values[i];
  }
  total = kept;
  free_object(value);
}

template <class T>
void ArrayList<T>::remove_object_number(int number) {
  if (number < 0 || number >= total) return;
  free_object(values[number]);
  for (int i = number; i < total - 1; i++) values[i] = values[i + 1];
  total--;
}

#endif
