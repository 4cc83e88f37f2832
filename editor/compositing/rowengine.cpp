/*
 * Makes the row packages and divides a range of rows among them.
 */
#include "editor/compositing/rowengine.h"

LoadPackage *RowServer::new_package() { return new RowPackage; }

void RowServer::split_rows(int first, int end) {
  int n = get_total_packages();
  if (n <= 0) return;
  // Rows 0 to 10 in 4 packages give 0-2, 2-4, 4-6 and 6-10.
  int band = (end - first) / n;
  for (int i = 0; i < n; i++) {
    get_band(i)->row1 = first + i * band;
    get_band(i)->row2 = i == n - 1 ? end : first + (i + 1) * band;
  }
}
