/*
 * Holds the one session pointer, null until a session is set.
 */
#include "game/gnet_base.h"

GNetBase* NetGame = nullptr;
