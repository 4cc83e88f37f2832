#include "editor/model/edl.h"

#include "base/mutex.h"
#include "editor/model/edlsession.h"

Mutex *EDL::id_lock = nullptr;

int EDL::next_id() {
  id_lock->lock("EDL::next_id");
  int result = EDLSession::current_id++;
  id_lock->unlock();
  return result;
}
