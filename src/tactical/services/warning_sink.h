#pragma once
// The game code's warnings go to the ships' warning queues: RaiseShipWarning and the watcher of raised
// warnings are declared with the queues.
#include "tactical/warnings/warning_queue.h"
