#pragma once

#include <initializer_list>

#include "clock/HandFigure.h"

namespace kuvelo::test {

// A hand figure of the given codes, the rest of its 1024 bytes zero.
inline HandFigure Figure(std::initializer_list<int> codes)
{
    HandFigure figure{};
    int at = 0;
    for (int code : codes)
        figure[at++] = static_cast<int8_t>(code);
    return figure;
}

}  // namespace kuvelo::test
