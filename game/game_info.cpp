// The game library's anchor file: the shared facts of game_info.h are all inline.
#include "game/game_info.h"
