// Project session settings. For now only the counter behind the process-wide
// object ids.
#ifndef EDITOR_MODEL_EDLSESSION_H
#define EDITOR_MODEL_EDLSESSION_H

class EDLSession {
 public:
  // The next id that EDL::next_id hands out.
  static int current_id;
};

#endif
