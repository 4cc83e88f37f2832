// A playback engine whose queue is looked at but never served: what the
// windows send stays in its one-slot queue for a test to read.
#ifndef VZ_TESTS_EDITOR_ENGINE_QUEUE_ENGINE_H
#define VZ_TESTS_EDITOR_ENGINE_QUEUE_ENGINE_H

#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"

namespace vztest {

// An engine without its thread: the queue and the command in hand only.
struct QueueEngine : PlaybackEngine {
  QueueEngine() : PlaybackEngine(nullptr, nullptr) {
    que = new TransportQue;
    command = new TransportCommand;
  }
  ~QueueEngine() override {
    delete que;
    delete command;
    que = nullptr;
    command = nullptr;
  }
  // The engine is busy with CODE and the slot is empty.
  void in_hand(int code) {
    command->command = code;
    que->command.reset();
  }
  int queued() { return que->command.command; }
};

}  // namespace vztest

#endif
