#include "editor/model/edlsession.h"

int EDLSession::current_id = 0;
