#ifndef HELLO_PROGRESS_BAR_HPP
#define HELLO_PROGRESS_BAR_HPP

// Writes one line to standard output: the fill fraction, clamped to [0, 1], drawn as 26 cells
// between two vertical bars, filled cells as asterisks from the left. A NaN draws the empty bar.
// The parameter is single precision on purpose: the cell count is decided by a float product.
void Print_Progress_Bar(float fill);

#endif
