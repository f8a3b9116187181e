// DrawHandFigure on arbitrary 1024-byte figures, at arbitrary angles, scales
// (sane, extreme and not finite) and pivots, on a small real Canvas. Every
// call the interpreter makes is watched on its way to the canvas.
//
// Input: the figure from the first bytes (zeros behind a short one), the
// angle, scale and pivot from the last ones.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "clock/HandFigure.h"
#include "platform/Canvas.h"

#include "Check.h"

using namespace kuvelo;

namespace {

bool isCommand(int8_t b) { return (b >= 64 && b <= 68) || (b >= 80 && b <= 84); }

class Watched final : public Surface {
public:
    explicit Watched(Canvas& canvas) : canvas_(canvas) {}

    void moveTo(Point16 p) override { note(p), canvas_.moveTo(p); }
    void lineTo(Point16 p) override { note(p), canvas_.lineTo(p); }
    void polygon(std::span<const Point16> points) override
    {
        check(points.size() == 64);
        for (Point16 p : points)
            atPivot(p);
        ++calls;
        canvas_.polygon(points);
    }
    void ellipse(int16_t l, int16_t t, int16_t r, int16_t b) override
    {
        atPivot({l, t}), atPivot({r, b});
        ++calls;
        canvas_.ellipse(l, t, r, b);
    }
    void setPenWidth(int width) override
    {
        check(width >= 0 && width <= 127);  // a signed byte, negatives left out
        ++calls;
        canvas_.setPenWidth(width);
    }
    void setPenColour(ColourValue c) override { ++calls, canvas_.setPenColour(c); }
    void setBrushColour(ColourValue c) override { ++calls, canvas_.setBrushColour(c); }
    void setBrushStyle(BrushStyle s) override { ++calls, canvas_.setBrushStyle(s); }

    int calls = 0;
    bool allAtPivot = true;
    Point16 pivot{};

private:
    void note(Point16 p)
    {
        ++calls;
        atPivot(p);
    }
    void atPivot(Point16 p) { allAtPivot = allAtPivot && p == pivot; }

    Canvas& canvas_;
};

double scaleOf(FuzzedDataProvider& in)
{
    constexpr double kExtreme[] = {0.0, -0.0, 1e-300, -1e-300, 1e9, -1e9, 1e300, -1e300,
                                   std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return in.ConsumeIntegralInRange(10, 500) / 100.0;  // what the size controls offer
    case 1:
        return in.ConsumeFloatingPointInRange(-1000.0, 1000.0);
    case 2:
        return in.PickValueInArray(kExtreme);
    default:
        return in.ConsumeFloatingPoint<double>();
    }
}

double angleOf(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return in.ConsumeIntegralInRange(0, 59) * M_PI / 30;  // the minute hand's
    case 1:
        return in.ConsumeFloatingPointInRange(-1e6, 1e6);
    default:
        return in.ConsumeFloatingPoint<double>();  // huge, tiny, infinite, NaN
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const double angle = angleOf(in);
    const double scale = scaleOf(in);
    const auto px = in.ConsumeIntegral<int16_t>();
    const auto py = in.ConsumeIntegral<int16_t>();
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(kFigureSize);

    // Exactly 1024 bytes on the heap, so a read past the end meets a red zone.
    auto figure = std::make_unique<HandFigure>();
    figure->fill(0);
    if (!bytes.empty())
        std::memcpy(figure->data(), bytes.data(), bytes.size());

    Bitmap picture(QImage(24, 16, QImage::Format_RGB32));
    picture.image().fill(Qt::white);
    Canvas canvas(picture);
    Watched surface(canvas);
    surface.pivot = {px, py};
    DrawHandFigure(angle, scale, px, py, *figure, surface);

    // Every command takes at least one byte, and a polyline at most one call a point.
    check(surface.calls <= kFigureSize * 2);
    if (!isCommand((*figure)[0]))
        check(surface.calls == 0);
    if (scale == 0.0)
        check(surface.allAtPivot);
    return 0;
}
