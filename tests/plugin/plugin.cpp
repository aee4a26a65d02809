// The entry of a plugin, for a host that loads it with dlopen and looks this name up.

#include "mybars.hpp"

extern "C" void Show_Plugin() { Show_Half_Done(); }
