#include "clock/HandFigure.h"

#include <cmath>

namespace kuvelo {

namespace {

enum Code : int8_t {
    kMove = 64,
    kLine = 65,
    kPolyline = 66,
    kPolygon = 67,
    kCircle = 68,
    kPenWidth = 80,
    kPenColour = 81,
    kBrushColour = 82,
    kHollowBrush = 83,
    kSolidBrush = 84,
};

constexpr int kPolygonVertices = 64;
constexpr int kColourDigits = 8;
// In a run, an X byte of this or more is the next command, not a point.
constexpr int8_t kFirstCommandByte = 64;
constexpr int kNoCommand = -1;

// The bytes a command takes after its code, kNoCommand for a byte that is no
// command. A polyline or polygon takes its first point here; the rest of its
// run is read while it lasts.
constexpr int OperandCount(int8_t code)
{
    switch (code) {
    case kMove:
    case kLine:
    case kPolyline:
    case kPolygon:
        return 2;
    case kCircle:
        return 3;
    case kPenWidth:
        return 1;
    case kPenColour:
    case kBrushColour:
        return kColourDigits;
    case kHollowBrush:
    case kSolidBrush:
        return 0;
    default:
        return kNoCommand;
    }
}

// The figure's origin at the pivot, its +X along the hand.
class Placement {
public:
    Placement(double angle, double scale, int16_t pivotX, int16_t pivotY)
        : cos_(std::cos(angle)), sin_(std::sin(angle)), scale_(scale),
          pivotX_(pivotX), pivotY_(pivotY)
    {
    }

    double turnedX(double x, double y) const { return x * cos_ - y * sin_; }
    double turnedY(double x, double y) const { return x * sin_ + y * cos_; }

    int16_t placeX(double term) const { return Place(pivotX_, scale_ * term); }
    int16_t placeY(double term) const { return Place(pivotY_, scale_ * term); }

    Point16 point(int8_t x, int8_t y) const
    {
        return {placeX(turnedX(x, y)), placeY(turnedY(x, y))};
    }

private:
    // The scaled term is rounded once, half to even, and the pivot added to the
    // integer; the sum wraps like the signed 16-bit coordinates it becomes.
    // Below this a rounded double converts to int64_t exactly.
    static constexpr double kExactInt64 = 0x1p62;

    static int16_t Place(int16_t pivot, double scaledTerm)
    {
        const double rounded = std::nearbyint(scaledTerm);
        if (std::abs(rounded) < kExactInt64) [[likely]]
            return static_cast<int16_t>(static_cast<uint16_t>(pivot + static_cast<int64_t>(rounded)));
        // Absurd scales are no reason for undefined conversions; wrap them too.
        const double wrapped = std::isfinite(rounded) ? std::fmod(rounded, 65536.0) : 0.0;
        return static_cast<int16_t>(pivot + static_cast<int32_t>(wrapped));
    }

    double cos_;
    double sin_;
    double scale_;
    int16_t pivotX_;
    int16_t pivotY_;
};

// Two hexadecimal digits as one byte; the digits are signed, so out-of-range
// ones still give a byte.
uint32_t DigitPair(int8_t high, int8_t low)
{
    return static_cast<uint8_t>(16 * high + low);
}

// Eight digits, most significant first: flag, blue, green, red.
ColourValue ColourOfDigits(const int8_t* d)
{
    const uint32_t flag = DigitPair(d[0], d[1]);
    const uint32_t blue = DigitPair(d[2], d[3]);
    const uint32_t green = DigitPair(d[4], d[5]);
    const uint32_t red = DigitPair(d[6], d[7]);
    return static_cast<ColourValue>(flag << 24 | blue << 16 | green << 8 | red);
}

}  // namespace

FigureEnd DrawHandFigure(double angle, double scale, int16_t pivotX, int16_t pivotY,
                    const HandFigure& figure, Surface& surface)
{
    const Placement place(angle, scale, pivotX, pivotY);
    // Whether `count` bytes from index `at` all lie inside the figure.
    const auto fits = [](int at, int count) { return at + count <= kFigureSize; };
    const auto pointAt = [&](int at) { return place.point(figure[at], figure[at + 1]); };
    const auto runEndsAt = [&](int at) { return !fits(at, 1) || figure[at] >= kFirstCommandByte; };

    int i = 0;
    while (i < kFigureSize) {
        const int count = OperandCount(figure[i]);
        const int operands = i + 1;
        // The figure ends at a byte that is no command, or at a command whose
        // operands run past its end.
        if (count == kNoCommand || !fits(operands, count))
            return {i, count != kNoCommand};
        const int8_t code = figure[i];
        // A run of points moves i further.
        i = operands + count;
        switch (code) {
        case kMove:
            surface.moveTo(pointAt(operands));
            break;
        case kLine:
            surface.lineTo(pointAt(operands));
            break;
        case kPolyline: {
            surface.moveTo(pointAt(operands));
            int next = i;
            // The second point is taken whatever its bytes, even a command.
            while (fits(next, 2)) {
                surface.lineTo(pointAt(next));
                next += 2;
                if (runEndsAt(next))
                    break;
            }
            i = next;
            break;
        }
        case kPolygon: {
            std::array<Point16, kPolygonVertices> vertices;
            int given = 0;
            int next = operands;
            while (fits(next, 2)) {
                vertices[given++] = pointAt(next);
                next += 2;
                // A full polygon ends the run whatever byte follows.
                if (given == kPolygonVertices || runEndsAt(next))
                    break;
            }
            for (int v = given; v < kPolygonVertices; ++v)
                vertices[v] = vertices[given - 1];
            surface.polygon(vertices);
            i = next;
            break;
        }
        case kCircle: {
            const int8_t x = figure[operands];
            const int8_t y = figure[operands + 1];
            const int radius = figure[operands + 2];
            const double cx = place.turnedX(x, y);
            const double cy = place.turnedY(x, y);
            surface.ellipse(place.placeX(cx - radius), place.placeY(cy - radius),
                            place.placeX(cx + radius), place.placeY(cy + radius));
            break;
        }
        case kPenWidth:
            if (figure[operands] >= 0)
                surface.setPenWidth(figure[operands]);
            break;
        case kPenColour:
            surface.setPenColour(ColourOfDigits(&figure[operands]));
            break;
        case kBrushColour:
            surface.setBrushColour(ColourOfDigits(&figure[operands]));
            break;
        case kHollowBrush:
            surface.setBrushStyle(BrushStyle::Hollow);
            break;
        case kSolidBrush:
            surface.setBrushStyle(BrushStyle::Solid);
            break;
        }
    }
    return {kFigureSize, false};
}

}  // namespace kuvelo
