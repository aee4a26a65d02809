// C++14 by its project's setting, this needs C++17 for std::optional, the directory of bar.hpp
// and the renderer itself: it builds only where hello-progress::bar brings all three.

#include "bar.hpp"

#include <optional>

int main()
{
    const std::optional<float> half = 0.5f;
    Print_Progress_Bar(*half);
    return 0;
}
