#ifndef MYBARS_HPP
#define MYBARS_HPP

// This library offers the renderer through its own header, so its users may call
// Print_Progress_Bar too.
#include "bar.hpp"

// Draws the bar of a job half done, and sends it on at once.
void Show_Half_Done();

#endif
