// What a change of the project asks the playback engines to rebuild before
// they act. Senders combine their changes with a bitwise or.
#ifndef EDITOR_ENGINE_TRANSPORTQUE_H
#define EDITOR_ENGINE_TRANSPORTQUE_H

#define CHANGE_NONE 0
#define CHANGE_PARAMS 1
#define CHANGE_EDL 17
#define CHANGE_ALL -1

#endif
