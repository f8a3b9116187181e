#pragma once

#include "clock/HandFigure.h"

namespace kuvelo::bench {

// Hand figures that make the interpreter and the painter work hard; each
// fills all 1024 bytes.

// Every command, 64-vertex star polygons with fills, circles, lines and
// polylines: the heaviest hand a theme can carry.
HandFigure DenseFigure();
// 341 one-unit lines: the most commands a figure can hold, each drawing little.
HandFigure ManyLinesFigure();
// 256 small circles, filled.
HandFigure ManyCirclesFigure();
// A pen colour before every line: the state changes dominate.
HandFigure PenChangesFigure();

}  // namespace kuvelo::bench
