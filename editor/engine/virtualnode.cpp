#include "editor/engine/virtualnode.h"

#include <string.h>

#include "base/vframe.h"

VirtualNode::VirtualNode() {}

VirtualNode::~VirtualNode() {}

VirtualANode::VirtualANode() {}

VirtualANode::~VirtualANode() {}

int VirtualANode::read_data(double *output_temp, int64_t start_position,
                            int64_t len, int64_t sample_rate) {
  if (len > 0) memset(output_temp, 0, sizeof(double) * len);
  return 0;
}

VirtualVNode::VirtualVNode() {}

VirtualVNode::~VirtualVNode() {}

int VirtualVNode::read_data(VFrame *output_temp, int64_t start_position,
                            double frame_rate, int use_opengl) {
  output_temp->clear_frame();
  return 0;
}
