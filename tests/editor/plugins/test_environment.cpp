// What main sets up before any project object exists: the registry of shared
// objects and the lock behind object ids.
#include <gtest/gtest.h>

#include "base/mutex.h"
#include "editor/model/edl.h"
#include "editor/model/garbage.h"

namespace {

class ModelEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    Garbage::garbage = new Garbage;
    EDL::id_lock = new Mutex("EDL::id_lock");
  }
};

testing::Environment *const model_environment =
    testing::AddGlobalTestEnvironment(new ModelEnvironment);

}  // namespace
