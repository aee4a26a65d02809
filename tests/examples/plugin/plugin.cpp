// The entry of a plugin, for a host that loads it with dlopen and looks this name up. What the
// plugin offers comes from the library that it takes in whole.

extern "C" int Plugin_Version() { return 1; }
