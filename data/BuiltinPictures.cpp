#include "BuiltinPictures.h"

#include <QImageReader>
#include <QList>
#include <QString>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <vector>

// Outside the namespace: the resources of a static library are registered by name.
static QImage LoadIconResource(const QString& name)
{
    Q_INIT_RESOURCE(icons);
    // Told it is PNG and not to guess, Qt's own reader takes it without
    // loading every image format plugin to ask each whether it knows the file.
    QImageReader reader(name, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

namespace kuvelo {
namespace {

constexpr int kClockSize = 128;
constexpr int kAboutSize = 160;
constexpr int kAboutColours = 256;

// The alarm clock is laid out in the built-in picture's pixels around its dial centre.
// The centre of pixel (64, 64) is the default pivot, so the hands turn about it.
constexpr double kPivot = 64.5;
// The default minute hand is 53 pixels long; the face reaches just past it.
constexpr double kDialRadius = 57;
constexpr double kRimWidth = 4;

const QColor kGround{255, 255, 255};
const QColor kFaceLight{255, 244, 150};
const QColor kFace{255, 214, 10};
const QColor kRim{240, 168, 0};
const QColor kOutline{60, 40, 10};
const QColor kMarks{50, 36, 16};
const QColor kBell{40, 100, 225};
const QColor kBellShade{20, 55, 150};
const QColor kBellShine{150, 195, 255};
const QColor kFoot{220, 30, 30};
const QColor kFootShade{120, 15, 15};
const QColor kHammer{110, 110, 120};

// Draws a shape rotated by `degrees` clockwise from straight up, `distance` out from
// the dial centre, in coordinates where the shape points up from its base at (0, 0).
template <typename Draw>
void atAngle(QPainter& p, double degrees, double distance, Draw draw)
{
    p.save();
    p.rotate(degrees);
    p.translate(0, -distance);
    draw();
    p.restore();
}

void paintBell(QPainter& p)
{
    constexpr double r = 18;
    constexpr double lip = 3;
    QPainterPath dome;
    dome.moveTo(-r - lip, 0);
    dome.lineTo(r + lip, 0);
    dome.lineTo(r, -lip);
    dome.arcTo(QRectF(-r, -lip - r, 2 * r, 2 * r), 0, 180);
    dome.closeSubpath();

    p.setPen(QPen(kBellShade, 1.5));
    p.setBrush(kBell);
    p.drawEllipse(QPointF(0, -lip - r - 1.5), 3, 3);  // the knob
    p.drawPath(dome);
    p.setPen(QPen(kBellShine, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(-r + 5, -lip - r + 5, 2 * r - 10, 2 * r - 10), 100 * 16, 50 * 16);
}

void paintFoot(QPainter& p)
{
    p.setPen(QPen(kFootShade, 1.5));
    p.setBrush(kFoot);
    p.drawRoundedRect(QRectF(-4, -17, 8, 17), 3, 3);
    p.drawEllipse(QRectF(-6.5, -19, 13, 6));  // the pad it stands on
}

void paintHammer(QPainter& p)
{
    p.setPen(QPen(kHammer, 2.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(0, 0), QPointF(0, -4));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kHammer);
    p.drawRoundedRect(QRectF(-4.5, -6.5, 9, 3), 1.5, 1.5);
}

void paintFace(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(0, 0), kDialRadius, kDialRadius);
    p.setBrush(kRim);
    p.drawEllipse(QPointF(0, 0), kDialRadius - 1.5, kDialRadius - 1.5);

    const double inner = kDialRadius - kRimWidth;
    QRadialGradient glow(QPointF(-14, -18), inner * 1.3);
    glow.setColorAt(0, kFaceLight);
    glow.setColorAt(0.55, kFace);
    glow.setColorAt(1, kFace);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), inner, inner);
}

void paintMarks(QPainter& p)
{
    const double outer = kDialRadius - kRimWidth - 2;
    for (int minute = 0; minute < 60; ++minute) {
        const bool hour = minute % 5 == 0;
        p.save();
        p.rotate(minute * 6);
        p.setPen(QPen(kMarks, hour ? 3 : 1.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(0, -outer), QPointF(0, -(outer - (hour ? 8 : 3.5))));
        p.restore();
    }
}

// Everything but the hands, with the painter's origin at the dial centre.
void paintAlarmClock(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    constexpr double kBellAngle = 40;
    constexpr double kBellBase = 51;
    constexpr double kFootAngle = 146;
    constexpr double kFootBase = 48;
    atAngle(p, -kBellAngle, kBellBase, [&] { paintBell(p); });
    atAngle(p, kBellAngle, kBellBase, [&] { paintBell(p); });
    atAngle(p, 0, kDialRadius - 1, [&] { paintHammer(p); });
    atAngle(p, -kFootAngle, kFootBase, [&] { paintFoot(p); });
    atAngle(p, kFootAngle, kFootBase, [&] { paintFoot(p); });
    paintFace(p);
    paintMarks(p);
}

// A ring set pixel by pixel, so it is crisp and exactly symmetric about its centre pixel.
void setRing(QImage& image, QPoint centre, double inner, double outer, QColor colour)
{
    const int reach = static_cast<int>(std::ceil(outer));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const double d = std::hypot(dx, dy);
            if (d >= inner && d <= outer)
                image.setPixelColor(centre + QPoint(dx, dy), colour);
        }
    }
}

// Median cut: the box of colours that weighs most is split at its weighted median
// along its widest channel, until there are `count` boxes; each gives its mean.
QList<QRgb> medianCutPalette(const QImage& image, int count)
{
    std::unordered_map<QRgb, int> histogram;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++histogram[line[x] | 0xFF000000];
    }
    struct Entry {
        int channel[3];
        int weight;
    };
    std::vector<Entry> entries;
    for (const auto& [rgb, weight] : histogram)
        entries.push_back({{qRed(rgb), qGreen(rgb), qBlue(rgb)}, weight});

    struct Box {
        std::size_t begin, end;
        long weight;
        int widest, range;
    };
    auto makeBox = [&](std::size_t begin, std::size_t end) {
        Box box{begin, end, 0, 0, -1};
        for (int c = 0; c < 3; ++c) {
            auto [lo, hi] = std::minmax_element(
                entries.begin() + begin, entries.begin() + end,
                [c](const Entry& a, const Entry& b) { return a.channel[c] < b.channel[c]; });
            const int range = hi->channel[c] - lo->channel[c];
            if (range > box.range) {
                box.range = range;
                box.widest = c;
            }
        }
        for (std::size_t i = begin; i < end; ++i)
            box.weight += entries[i].weight;
        return box;
    };

    std::vector<Box> boxes{makeBox(0, entries.size())};
    while (static_cast<int>(boxes.size()) < count) {
        auto pick = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return (a.end - a.begin > 1 ? a.weight * a.range : -1)
                   < (b.end - b.begin > 1 ? b.weight * b.range : -1);
        });
        if (pick->end - pick->begin < 2)
            break;  // every box holds one colour: the palette is exact
        const Box box = *pick;
        std::sort(entries.begin() + box.begin, entries.begin() + box.end,
                  [c = box.widest](const Entry& a, const Entry& b) {
                      return a.channel[c] < b.channel[c];
                  });
        std::size_t split = box.begin;
        for (long seen = 0; split < box.end - 1 && seen * 2 < box.weight; ++split)
            seen += entries[split].weight;
        split = std::max(split, box.begin + 1);
        *pick = makeBox(box.begin, split);
        boxes.push_back(makeBox(split, box.end));
    }

    QList<QRgb> palette;
    for (const Box& box : boxes) {
        long sum[3] = {0, 0, 0};
        for (std::size_t i = box.begin; i < box.end; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += long{entries[i].channel[c]} * entries[i].weight;
        auto mean = [&](int c) { return static_cast<int>((sum[c] + box.weight / 2) / box.weight); };
        palette.push_back(qRgb(mean(0), mean(1), mean(2)));
    }
    return palette;
}

}  // namespace

QImage BuiltinClockPicture()
{
    QImage image(kClockSize, kClockSize, QImage::Format_RGB32);
    image.fill(kGround);
    {
        QPainter p(&image);
        p.translate(kPivot, kPivot);
        paintAlarmClock(p);
    }
    setRing(image, {64, 64}, 2.5, 4.5, Qt::black);
    return image;
}

QImage AboutPicture()
{
    constexpr double kScale = double(kAboutSize) / kClockSize;
    QImage image(kAboutSize, kAboutSize, QImage::Format_RGB32);
    image.fill(kGround);
    QPainter p(&image);
    p.scale(kScale, kScale);
    p.translate(kPivot, kPivot);
    paintAlarmClock(p);

    // Ten past ten, the hour hand a little past the ten.
    auto hand = [&](double degrees, double length, double width, QColor colour) {
        atAngle(p, degrees, 0, [&] {
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, 8), QPointF(0, -length));
        });
    };
    hand(-55, 30, 5, kOutline);
    hand(60, 44, 3.5, kOutline);
    hand(150, 46, 1.5, kFoot);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kFoot);
    p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
    p.end();

    return image.convertToFormat(QImage::Format_Indexed8, medianCutPalette(image, kAboutColours),
                                 Qt::ThresholdDither);
}

QImage ProgramIconImage(int size)
{
    // Drawn once as pictures at these sizes; another size is the next larger scaled down.
    static const int kDrawn[] = {16, 22, 24, 32, 48, 64, 128, 256};
    const int* drawn = std::find_if(std::begin(kDrawn), std::end(kDrawn), [size](int s) { return s >= size; });
    const int from = drawn == std::end(kDrawn) ? 256 : *drawn;
    const QString name = from == 32 ? QStringLiteral(":/kuvelo/icons/kuvelo-window-32.png")
                                    : QStringLiteral(":/kuvelo/icons/hicolor/%1x%1/apps/kuvelo.png").arg(from);
    QImage image = LoadIconResource(name);
    if (from != size)
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace kuvelo
