// The render graph's nodes, through which an effect reads its input: the
// previous effect of the chain or, at its start, the track's media. For now
// only the reading interface plug-ins use; without the graph a node's input
// is silence or black. The readers are virtual so that a graph built
// elsewhere can stand in.
#ifndef EDITOR_ENGINE_VIRTUALNODE_H
#define EDITOR_ENGINE_VIRTUALNODE_H

#include <stdint.h>

class VFrame;

class VirtualNode {
 public:
  VirtualNode();
  virtual ~VirtualNode();
};

class VirtualANode : public VirtualNode {
 public:
  VirtualANode();
  ~VirtualANode() override;

  // LEN samples of the node's input from START_POSITION at SAMPLE_RATE.
  virtual int read_data(double *output_temp, int64_t start_position,
                        int64_t len, int64_t sample_rate);
};

class VirtualVNode : public VirtualNode {
 public:
  VirtualVNode();
  ~VirtualVNode() override;

  // The node's input frame at START_POSITION at FRAME_RATE.
  virtual int read_data(VFrame *output_temp, int64_t start_position,
                        double frame_rate, int use_opengl);
};

#endif
