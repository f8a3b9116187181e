#include "Figures.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kuvelo::bench {

namespace {

// Appends commands and refuses to run past the figure's end.
class FigureWriter {
public:
    FigureWriter() { figure_.fill(kEndCode); }

    int room() const { return kFigureSize - at_; }

    FigureWriter& put(std::initializer_list<int> bytes)
    {
        if (static_cast<int>(bytes.size()) > room())
            throw std::logic_error("figure overflows 1024 bytes");
        for (int b : bytes)
            figure_[at_++] = static_cast<int8_t>(b);
        return *this;
    }

    // Eight digits, most significant first: flag, blue, green, red.
    FigureWriter& colour(int code, uint32_t bgr)
    {
        put({code});
        for (int shift = 28; shift >= 0; shift -= 4)
            put({static_cast<int>((bgr >> shift) & 0xF)});
        return *this;
    }

    // A 64-pointed star about (cx, 0), lying along the hand; X stays below
    // 64 so the run goes on to its 64th vertex.
    FigureWriter& star(int cx, int outer, int inner)
    {
        put({67});
        for (int v = 0; v < 64; ++v) {
            const double a = v * std::numbers::pi / 32;
            const int r = v % 2 ? inner : outer;
            put({cx + static_cast<int>(std::lround(r * std::cos(a))), static_cast<int>(std::lround(r * std::sin(a)))});
        }
        return *this;
    }

    HandFigure figure() const { return figure_; }

private:
    HandFigure figure_{};
    int at_ = 0;
};

}  // namespace

HandFigure DenseFigure()
{
    FigureWriter w;
    for (int unit = 0; unit < 5; ++unit) {
        w.colour(81, 0x00000080u + unit * 0x00102000u);  // pen
        w.colour(82, 0x00C0C000u - unit * 0x00201000u);  // brush
        w.star(10 + unit * 4, 40 - unit * 3, 18);
        w.put({68, 20 + unit * 6, unit - 2, 8});          // circle
        w.put({64, 0, 0, 65, 60, unit * 4 - 8});          // move, line
        w.put({80, 1 + unit % 3});                        // pen width
        w.put({66, 0, -6, 10, -4, 20, -2, 30, 0, 40, 2, 50, 4, 60, 6, 60, -6});  // polyline of 8
        w.put({83, 84});                                  // hollow, then solid white
    }
    w.star(30, 30, 12);
    w.put({80, 2, 65, 63, 0});
    if (w.room() != 0)
        throw std::logic_error("dense figure leaves bytes unused");
    return w.figure();
}

HandFigure ManyLinesFigure()
{
    FigureWriter w;
    for (int i = 0; w.room() >= 3; ++i)
        w.put({65, i % 2 ? 20 : 21, i % 4 < 2 ? 0 : 1});
    return w.figure();
}

HandFigure ManyCirclesFigure()
{
    FigureWriter w;
    for (int i = 0; w.room() >= 4; ++i)
        w.put({68, i % 50, (i % 7) - 3, 3});
    return w.figure();
}

HandFigure PenChangesFigure()
{
    FigureWriter w;
    for (int i = 0; w.room() >= 12; ++i) {
        w.colour(81, (i % 2 ? 0x000000FFu : 0x00FF0000u));
        w.put({65, i % 2 ? 40 : 0, i % 3});
    }
    return w.figure();
}

}  // namespace kuvelo::bench
