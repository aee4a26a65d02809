#ifndef HELLO_PROGRESS_BAR_HPP
#define HELLO_PROGRESS_BAR_HPP

// Writes one line to standard output: the fill fraction, clamped to [0, 1], drawn as 26 cells
// between two vertical bars, filled cells as asterisks from the left. A NaN draws the empty bar.
// The parameter is single precision on purpose: the cell count is decided by a float product.
// The call neither flushes nor reports errors: a failed write shows only once the line leaves the
// stream's buffer, so the caller flushes or closes stdout and checks the stream.
void Print_Progress_Bar(float fill);

#endif
