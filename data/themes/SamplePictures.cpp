/*
 * Paints eight clock-dial pictures in code and offers them as a constant table of file names and
 * functions. Each picture function makes its own image, opens an antialiased painter on it and
 * paints from back to front, so the order of calls is part of the picture: later shapes hide
 * earlier ones. Positions round a dial come from a polar helper measured from twelve o'clock. The
 * drawing helpers share the caller's painter and leave their pen and brush set on it, so code that
 * paints directly after one has to set its own or count on what was left.
 */
#include "SamplePictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "data/BuiltinPictures.h"

namespace kuvelo {
namespace {

// A hand turns about the figure origin, which lands on the top-left corner of
// its pivot pixel; the pictures are drawn about that pixel's centre.
QPointF centreOf(int x, int y) { return {x + 0.5, y + 0.5}; }

// Degrees run clockwise from twelve: taking off 90 moves zero from three o'clock to the top, and y
// growing downwards makes the turn clockwise. At distance 10, 0 degrees gives the offset (0, -10)
// and 90 degrees gives (10, 0).
QPointF around(QPointF centre, double degrees, double distance)
{
    const double a = (degrees - 90) * std::numbers::pi / 180;
    return centre + QPointF(std::cos(a), std::sin(a)) * distance;
}

QImage canvas(int width, int height, QColor ground)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before any painting; the
    // ground shows wherever no shape covers it.
    image.fill(ground);
    return image;
}

// Antialiasing belongs to the single painter and the shape helpers do not set it, so each new
// painter passes through here before it draws.
void begin(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
}

// An outline with alpha 0, the default, means no pen at all. A pen straddles the edge, so radius
// 46 with width 3 covers 44.5 to 47.5 from the centre.
void disc(QPainter& p, QPointF centre, double radius, QColor fill, QColor outline = Qt::transparent,
          double outlineWidth = 1)
{
    p.setPen(outline.alpha() ? QPen(outline, outlineWidth) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
}

// The axes follow the painter's rotation, which is how the rabbit's and the cow's ears are tilted.
void ellipse(QPainter& p, QPointF centre, double rx, double ry, QColor fill, QColor outline = Qt::transparent,
             double outlineWidth = 1)
{
    p.setPen(outline.alpha() ? QPen(outline, outlineWidth) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawEllipse(centre, rx, ry);
}

// Sixty ticks from `outer` inwards; every fifth one longer and wider.
void ticks(QPainter& p, QPointF centre, double outer, double hourLength, double minuteLength, QColor colour,
           double hourWidth, double minuteWidth)
{
    for (int minute = 0; minute < 60; ++minute) {
        const bool hour = minute % 5 == 0;
        // A minute length of 0 leaves just the twelve hour ticks, as kungFu wants. The skip
        // matters because Qt takes pen width 0 as a one-pixel cosmetic pen, not as no pen.
        if (!hour && minuteLength <= 0)
            continue;
        // Flat caps end a tick exactly at its end points; round or square ones would add half the
        // pen width at both ends.
        p.setPen(QPen(colour, hour ? hourWidth : minuteWidth, Qt::SolidLine, Qt::FlatCap));
        // Sixty steps of 6 degrees make the full turn. With outer 64 and hour length 9, an hour
        // tick runs from 64 to 55 from the centre.
        p.drawLine(around(centre, minute * 6, outer), around(centre, minute * 6, outer - (hour ? hourLength : minuteLength)));
    }
}

// With quarterRadius left at 0 the twelve dots are all alike; above 0 it replaces the radius at
// twelve, three, six and nine.
void hourDots(QPainter& p, QPointF centre, double distance, double radius, QColor colour, double quarterRadius = 0)
{
    for (int hour = 0; hour < 12; ++hour)
        disc(p, around(centre, hour * 30, distance), hour % 3 == 0 && quarterRadius > 0 ? quarterRadius : radius,
             colour);
}

// A six-armed flake with little side branches.
void snowflake(QPainter& p, QPointF centre, double radius, QColor colour, double width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    for (int arm = 0; arm < 6; ++arm) {
        const double a = arm * 60;
        const QPointF tip = around(centre, a, radius);
        p.drawLine(centre, tip);
        // Branches leave the arm at 0.6 of its length and lean 45 degrees outwards. They reach
        // about 0.6 + 0.35 * 0.71 = 0.85 of the radius along the arm, so the arm's tip stays the
        // outermost point.
        const QPointF fork = around(centre, a, radius * 0.6);
        p.drawLine(fork, around(fork, a - 45, radius * 0.35));
        p.drawLine(fork, around(fork, a + 45, radius * 0.35));
    }
}

QImage standard()
{
    QImage image = canvas(160, 160, QColor(226, 230, 236));
    // A painter must end before its image is destroyed; declared after the image, it is destroyed
    // first.
    QPainter p(&image);
    begin(p);
    const QPointF c = centreOf(80, 80);
    // The gradient is centred up and left of the dial, which lights it from there. Past its radius
    // the last colour carries on: the far edge of the rim is about 108 from this centre, beyond
    // the 100.
    QRadialGradient rim(c + QPointF(-20, -24), 100);
    rim.setColorAt(0, QColor(120, 126, 136));
    rim.setColorAt(1, QColor(40, 44, 52));
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawEllipse(c, 77, 77);
    QRadialGradient face(c + QPointF(-18, -22), 90);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(236, 238, 242));
    p.setBrush(face);
    p.drawEllipse(c, 70, 70);
    const QColor ink(30, 32, 38);
    for (int minute = 0; minute < 60; ++minute) {
        // Minutes thin, hours bold, the quarters longer and bolder still.
        const bool hour = minute % 5 == 0, quarter = minute % 15 == 0;
        // Quarters are tested first because they are hours too. Ticks start at 66 and end at 51
        // for a quarter, 56 for another hour and 62 for a minute.
        const double length = quarter ? 15 : hour ? 10 : 4;
        p.setPen(QPen(ink, quarter ? 5 : hour ? 3.2 : 1.1, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(around(c, minute * 6, 66), around(c, minute * 6, 66 - length));
    }
    // A small red crown under the twelve, the clock's only ornament.
    p.setPen(Qt::NoPen);
    // The ticks left a wide pen on the painter, so the pen had to go before this fill, or the
    // crown would get a thick outline.
    p.setBrush(QColor(200, 30, 40));
    p.drawPolygon(QPolygonF{c + QPointF(-6, -40), c + QPointF(-6, -32), c + QPointF(6, -32), c + QPointF(6, -40),
                            c + QPointF(3, -36), c + QPointF(0, -41), c + QPointF(-3, -36)});
    return image;
}

QImage mini()
{
    QImage image = canvas(96, 96, QColor(255, 250, 240));
    QPainter p(&image);
    begin(p);
    const QPointF c = centreOf(48, 48);
    disc(p, c, 46, QColor(40, 170, 150));
    // Covers all but the outer 5 pixels of the disc below, which remain as the coloured ring.
    disc(p, c, 41, QColor(250, 252, 246));
    const std::array<QColor, 4> quarters = {QColor(240, 80, 70), QColor(250, 180, 40), QColor(70, 150, 230),
                                            QColor(150, 90, 200)};
    for (int hour = 0; hour < 12; ++hour) {
        // Hours 0, 3, 6 and 9 divide to indices 0 to 3, so the four colours go clockwise from
        // twelve.
        if (hour % 3 == 0)
            disc(p, around(c, hour * 30, 34), 4, quarters[hour / 3]);
        else
            disc(p, around(c, hour * 30, 35), 1.8, QColor(60, 70, 80));
    }
    return image;
}

QImage rabbit()
{
    QImage image = canvas(160, 192, QColor(200, 232, 250));
    QPainter p(&image);
    begin(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 205, 110));
    p.drawRect(0, 160, 160, 32);
    p.setBrush(QColor(120, 190, 95));
    p.drawEllipse(QPointF(30, 162), 40, 8);
    p.drawEllipse(QPointF(135, 164), 36, 7);

    const QColor fur(252, 252, 255), line(120, 110, 130), pink(248, 170, 190);
    const QPointF c = centreOf(80, 126);
    // Ears, head, body.
    for (double side : {-1.0, 1.0}) {
        p.save();
        // Each ear is drawn upright about its own root and then turned 12 degrees outwards; save
        // and restore keep the shift and turn from adding up or reaching later shapes. The roots,
        // at y 38, lie inside the head, which is painted later and hides them.
        p.translate(80.5 + side * 15, 38);
        p.rotate(side * 12);
        ellipse(p, QPointF(0, -18), 10, 27, fur, line, 1.5);
        ellipse(p, QPointF(0, -17), 5, 20, pink);
        p.restore();
    }
    ellipse(p, c + QPointF(0, 6), 56, 52, fur, line, 1.5);          // body
    ellipse(p, QPointF(80.5, 50), 30, 26, fur, line, 1.5);           // head
    ellipse(p, QPointF(69, 47), 3.5, 4.5, QColor(60, 30, 40));       // eyes
    ellipse(p, QPointF(92, 47), 3.5, 4.5, QColor(60, 30, 40));
    disc(p, QPointF(68, 45.5), 1.2, Qt::white);
    disc(p, QPointF(91, 45.5), 1.2, Qt::white);
    ellipse(p, QPointF(62, 57), 6, 3.5, QColor(255, 200, 210));     // cheeks
    ellipse(p, QPointF(99, 57), 6, 3.5, QColor(255, 200, 210));
    p.setBrush(pink);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF{{77, 55}, {84, 55}, {80.5, 59}});
    p.setPen(QPen(line, 1.2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this
    // start and span draw the lower half. The two arcs meet at (80.5, 59), the tip of the nose.
    p.drawArc(QRectF(74.5, 56, 6, 6), 180 * 16, 180 * 16);
    p.drawArc(QRectF(80.5, 56, 6, 6), 180 * 16, 180 * 16);
    // The dial on its tummy.
    disc(p, c, 46, QColor(255, 246, 226), QColor(230, 150, 80), 3);
    // The quarter dots reach 39 + 3.6 = 42.6 from the centre, inside the dial's outline, which
    // begins at 44.5.
    hourDots(p, c, 39, 2.2, QColor(230, 120, 60), 3.6);
    // Paws holding the dial, feet below.
    ellipse(p, c + QPointF(-49, -4), 9, 12, fur, line, 1.5);
    ellipse(p, c + QPointF(49, -4), 9, 12, fur, line, 1.5);
    ellipse(p, QPointF(52, 182), 18, 8, fur, line, 1.5);
    ellipse(p, QPointF(109, 182), 18, 8, fur, line, 1.5);
    return image;
}

QImage kungFu()
{
    QImage image = canvas(160, 160, QColor(120, 20, 24));
    QPainter p(&image);
    begin(p);
    // A lacquered wall between two pillars.
    p.setPen(Qt::NoPen);
    QLinearGradient wall(0, 0, 0, 160);
    wall.setColorAt(0, QColor(150, 28, 30));
    wall.setColorAt(1, QColor(90, 14, 18));
    p.setBrush(wall);
    p.drawRect(0, 0, 160, 160);
    p.setBrush(QColor(60, 32, 16));
    p.drawRect(0, 0, 12, 160);
    p.drawRect(148, 0, 12, 160);
    p.setBrush(QColor(230, 180, 50));
    p.drawRect(0, 6, 160, 4);
    // The gong.
    const QPointF c = centreOf(80, 82);
    p.setPen(QPen(QColor(40, 20, 10), 3));
    // The cords stop at 66 from the centre, inside the gong's radius of 68, so the gong painted
    // over them hides their ends.
    p.drawLine(QPointF(40, 10), around(c, -45, 66));
    p.drawLine(QPointF(120, 10), around(c, 45, 66));
    QRadialGradient bronze(c + QPointF(-16, -20), 90);
    bronze.setColorAt(0, QColor(255, 226, 120));
    bronze.setColorAt(0.6, QColor(220, 160, 40));
    bronze.setColorAt(1, QColor(150, 96, 20));
    p.setPen(QPen(QColor(90, 50, 10), 2));
    p.setBrush(bronze);
    p.drawEllipse(c, 68, 68);
    // Without clearing the brush, the two rings would be filled with bronze again instead of being
    // plain lines.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(160, 110, 30, 160), 1.5));
    p.drawEllipse(c, 58, 58);
    p.drawEllipse(c, 30, 30);
    ticks(p, c, 64, 9, 0, QColor(170, 20, 20), 4, 0);
    // Yin and yang under the pivot: two halves, each reaching into the other.
    const double r = 14;
    const QColor ink(20, 20, 24);
    disc(p, c, r + 1.5, QColor(40, 20, 10));
    disc(p, c, r, Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Starting at twelve and sweeping 180 degrees anticlockwise, the pie blackens the left half.
    p.drawPie(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 90 * 16, 180 * 16);
    // Half-size discs bend the straight border: the lower one carries black into the right half,
    // the upper one white into the left. The small dots come last, or these discs would cover
    // them.
    disc(p, c + QPointF(0, r / 2), r / 2, ink);
    disc(p, c + QPointF(0, -r / 2), r / 2, Qt::white);
    disc(p, c + QPointF(0, -r / 2), 2.2, ink);
    disc(p, c + QPointF(0, r / 2), 2.2, Qt::white);
    return image;
}

QImage cow()
{
    QImage image = canvas(160, 160, QColor(190, 228, 255));
    QPainter p(&image);
    begin(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 200, 90));
    p.drawRect(0, 118, 160, 42);
    const QPointF c = centreOf(80, 86);
    const QColor black(30, 28, 30), line(70, 60, 60);
    // Horns and ears behind the head.
    for (double side : {-1.0, 1.0}) {
        QPainterPath horn;
        // Multiplying x by side mirrors the shape. The horn's two base points are about 56 and 59
        // from the centre, so the head disc of radius 62, painted later, covers the base and its
        // closing line.
        horn.moveTo(c + QPointF(side * 26, -50));
        horn.quadTo(c + QPointF(side * 40, -76), c + QPointF(side * 52, -78));
        horn.quadTo(c + QPointF(side * 44, -64), c + QPointF(side * 40, -44));
        horn.closeSubpath();
        p.setPen(QPen(QColor(150, 120, 70), 1.2));
        p.setBrush(QColor(245, 230, 190));
        p.drawPath(horn);
        p.save();
        p.translate(c + QPointF(side * 62, -34));
        // The origin has moved to the ear's centre, so the turn tilts the ear in place; turning
        // before moving would swing it round the picture's corner.
        p.rotate(side * 25);
        ellipse(p, {0, 0}, 16, 8, QColor(250, 250, 250), line, 1.2);
        ellipse(p, {side * 2, 0}, 10, 4, QColor(250, 180, 190));
        p.restore();
    }
    disc(p, c, 62, QColor(252, 252, 250), line, 1.5);
    // Patches, kept inside the head.
    p.save();
    QPainterPath head;
    // The clip radius is one less than the head's, which keeps the patches off the outline. The
    // first patch would otherwise reach 74 to the left of the centre.
    head.addEllipse(c, 61, 61);
    p.setClipPath(head);
    p.setPen(Qt::NoPen);
    p.setBrush(black);
    p.drawEllipse(c + QPointF(-48, -34), 26, 20);
    p.drawEllipse(c + QPointF(46, -8), 20, 26);
    p.drawEllipse(c + QPointF(-40, 30), 16, 12);
    p.drawEllipse(c + QPointF(8, -62), 18, 10);
    // Drops the clip together with the patches' pen and brush.
    p.restore();
    // Muzzle with nostrils, eyes.
    ellipse(p, c + QPointF(0, 40), 30, 17, QColor(250, 190, 200), QColor(200, 120, 130), 1.2);
    ellipse(p, c + QPointF(-12, 40), 4, 5, QColor(150, 70, 80));
    ellipse(p, c + QPointF(12, 40), 4, 5, QColor(150, 70, 80));
    // A pair of eyes alike, white around the pupil so the one on the patch
    // shows as well as the other.
    for (double side : {-1.0, 1.0}) {
        const QPointF eye = c + QPointF(side * 24, -20);
        disc(p, eye, 7, Qt::white, line, 1.5);
        disc(p, eye + QPointF(0, 1), 4, black);
        // The offset is not mirrored by side, so both glints sit at the upper left as if from one
        // light.
        disc(p, eye + QPointF(-1.5, -0.5), 1.3, Qt::white);
    }
    // Hours as little yellow flowers.
    for (int hour = 0; hour < 12; ++hour) {
        const QPointF at = around(c, hour * 30, 53);
        for (int petal = 0; petal < 5; ++petal)
            disc(p, around(at, petal * 72, 2.6), 2.1, QColor(255, 215, 40), QColor(200, 150, 0), 0.6);
        // Painted after the petals, whose inner edges come within 0.5 of the middle, so that it
        // covers where they meet.
        disc(p, at, 1.6, QColor(230, 110, 20));
    }
    return image;
}

QImage snow()
{
    QImage image = canvas(160, 160, QColor(20, 40, 90));
    QPainter p(&image);
    begin(p);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor(14, 26, 70));
    sky.setColorAt(1, QColor(60, 100, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(0, 0, 160, 160);
    // Falling snow, always the same flakes.
    unsigned seed = 7;
    // A linear congruential generator: the seed is held by reference and moves on with each call,
    // wrapping modulo 2^32 as unsigned arithmetic does. The result is bits 16 to 30, so 0 to
    // 32767; the first draw from seed 7 is 19564, and 19564 % 160 is 44.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF; };
    for (int i = 0; i < 70; ++i) {
        const QPointF at(next() % 160, next() % 160);
        // The remainder 0, 1 or 2 gives a radius of 0.8, 1.3 or 1.8.
        disc(p, at, 0.8 + next() % 3 * 0.5, QColor(255, 255, 255, 200));
    }
    // The snow banks get no outline because the last flake's disc left the painter without a pen.
    p.setBrush(QColor(240, 246, 255));
    p.drawEllipse(QPointF(20, 168), 70, 26);
    p.drawEllipse(QPointF(140, 170), 70, 24);
    const QPointF c = centreOf(80, 78);
    QRadialGradient ice(c + QPointF(-14, -18), 80);
    ice.setColorAt(0, QColor(255, 255, 255));
    ice.setColorAt(1, QColor(200, 225, 250));
    p.setPen(QPen(QColor(150, 190, 235), 3));
    p.setBrush(ice);
    // Painted after the flakes and the banks, so no falling snow shows through the dial.
    p.drawEllipse(c, 64, 64);
    for (int hour = 0; hour < 12; ++hour) {
        if (hour % 3 == 0)
            snowflake(p, around(c, hour * 30, 53), 6.5, QColor(60, 120, 200), 1.6);
        else
            disc(p, around(c, hour * 30, 54), 2.2, QColor(110, 160, 220));
    }
    return image;
}

// One of the couple: a head with hair, a body, the arm that is not a hand.
void person(QPainter& p, QPointF head, bool woman)
{
    const QColor skin(250, 215, 185), outline(90, 60, 50);
    const QColor hair = woman ? QColor(120, 60, 30) : QColor(40, 30, 28);
    const double side = woman ? 1 : -1;  // which way is outwards
    // The rest of the body is measured down from here, so moving the head moves the whole figure.
    // Her legs and his trousers both end 84 below this line, which puts their feet level.
    const double shoulder = head.y() + 20;
    if (woman) {
        // Has to come first, so that the dress and the head cover all but the hair's edges.
        ellipse(p, head + QPointF(0, 6), 15, 18, hair);  // long hair behind
        p.setPen(QPen(outline, 1));
        p.setBrush(QColor(220, 40, 70));
        p.drawPolygon(QPolygonF{{head.x() - 12, shoulder}, {head.x() + 12, shoulder},
                                {head.x() + 26, shoulder + 66}, {head.x() - 22, shoulder + 66}});
        p.setBrush(skin);
        p.drawRect(QRectF(head.x() - 8, shoulder + 66, 5, 18));
        p.drawRect(QRectF(head.x() + 4, shoulder + 66, 5, 18));
    } else {
        p.setPen(QPen(outline, 1));
        p.setBrush(QColor(40, 60, 110));
        p.drawRect(QRectF(head.x() - 11, shoulder + 44, 10, 40));
        p.drawRect(QRectF(head.x() + 1, shoulder + 44, 10, 40));
        p.setBrush(QColor(60, 130, 210));
        // The shirt runs to 48 below the shoulder line and the trousers begin at 44, so it
        // overlaps their top and leaves no gap at the waist.
        p.drawRoundedRect(QRectF(head.x() - 14, shoulder - 2, 28, 50), 6, 6);
        p.setBrush(QColor(240, 200, 40));  // a tie
        p.drawPolygon(QPolygonF{{head.x() - 2, shoulder}, {head.x() + 2, shoulder},
                                {head.x() + 3, shoulder + 22}, {head.x(), shoulder + 26},
                                {head.x() - 3, shoulder + 22}});
    }
    // The outer arm hangs down, a little away from the body.
    p.setPen(QPen(woman ? QColor(220, 40, 70) : QColor(60, 130, 210), 7, Qt::SolidLine, Qt::RoundCap));
    // With the head 24 above the dial's centre, as couple places it, the shoulder line is 4 above
    // that centre and the outer arm starts level with the pivot.
    const QPointF outerShoulder(head.x() + side * 12, shoulder + 4);
    const QPointF elbow = outerShoulder + QPointF(side * 8, 26);
    p.drawLine(outerShoulder, elbow);
    disc(p, elbow + QPointF(side * 2, 6), 4.5, skin, outline);
    // Head.
    disc(p, head, 13, skin, outline);
    QPainterPath top;
    top.moveTo(head + QPointF(-13.5, 1));
    // From the left side, a span of -180 goes clockwise over the crown to the right. Its
    // half-width of 13.5 is the head's radius plus half its outline, so the hair covers that line.
    top.arcTo(QRectF(head.x() - 13.5, head.y() - 14, 27, 26), 180, -180);
    // The fringe curves back to the start; its middle lies 4 above the head's centre, clear of the
    // eyes, whose tops are just below that centre.
    top.quadTo(head + QPointF(0, -8), head + QPointF(-13.5, 1));
    p.setPen(Qt::NoPen);
    p.setBrush(hair);
    p.drawPath(top);
    disc(p, head + QPointF(-4.5, 2), 1.6, QColor(40, 30, 30));
    disc(p, head + QPointF(4.5, 2), 1.6, QColor(40, 30, 30));
    ellipse(p, head + QPointF(-7.5, 6), 2.6, 1.6, QColor(250, 160, 160));
    ellipse(p, head + QPointF(7.5, 6), 2.6, 1.6, QColor(250, 160, 160));
    p.setPen(QPen(QColor(170, 60, 60), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(head.x() - 3.5, head.y() + 3, 7, 5), 200 * 16, 140 * 16);
}

QImage couple()
{
    QImage image = canvas(160, 160, QColor(255, 236, 222));
    QPainter p(&image);
    begin(p);
    const QPointF c = centreOf(80, 74);
    disc(p, c, 72, QColor(255, 248, 240), QColor(240, 170, 160), 2);
    // Hours: small hearts, a big one at twelve.
    for (int hour = 0; hour < 12; ++hour) {
        const QPointF at = around(c, hour * 30, 64);
        // Twelve is tested first because 0 also divides by 3; it gets 1.6, the other quarters 1.1
        // and the remaining hours 0.75.
        const double s = hour == 0 ? 1.6 : hour % 3 == 0 ? 1.1 : 0.75;
        QPainterPath heart;
        // Two mirrored curves run from the point at the bottom to the notch and back. The offsets
        // are not turned with the hour, so the hearts stay upright all round the dial.
        heart.moveTo(at + QPointF(0, 3.5 * s));
        heart.cubicTo(at + QPointF(-6 * s, -1 * s), at + QPointF(-3 * s, -6 * s), at + QPointF(0, -2.5 * s));
        heart.cubicTo(at + QPointF(3 * s, -6 * s), at + QPointF(6 * s, -1 * s), at + QPointF(0, 3.5 * s));
        p.setPen(Qt::NoPen);
        p.setBrush(hour % 3 == 0 ? QColor(230, 60, 90) : QColor(235, 120, 140));
        p.drawPath(heart);
    }
    // They stand shoulder to shoulder; his right and her left arm are the hands.
    person(p, c + QPointF(-14, -24), false);
    // She comes second because her hem spreads to the left across his trousers: it reaches x 72.5,
    // while they end at 77.5.
    person(p, c + QPointF(14, -24), true);
    return image;
}

QImage cat()
{
    QImage image = canvas(160, 160, QColor(250, 240, 210));
    QPainter p(&image);
    begin(p);
    const QPointF c = centreOf(80, 88);
    const QColor fur(244, 160, 60), stripe(200, 110, 30), line(110, 60, 20);
    for (double side : {-1.0, 1.0}) {  // ears
        p.setPen(QPen(line, 1.5));
        p.setBrush(fur);
        // The ear's two lower corners fall inside the head's ellipse, so painting the head
        // afterwards hides the base and leaves just the tip showing.
        p.drawPolygon(QPolygonF{c + QPointF(side * 20, -56), c + QPointF(side * 58, -80), c + QPointF(side * 56, -24)});
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 190, 190));
        p.drawPolygon(QPolygonF{c + QPointF(side * 28, -52), c + QPointF(side * 52, -70), c + QPointF(side * 51, -34)});
    }
    ellipse(p, c, 66, 62, fur, line, 1.5);
    // Stripes on the forehead and cheeks.
    p.setPen(QPen(stripe, 4, Qt::SolidLine, Qt::RoundCap));
    for (double x : {-12.0, 0.0, 12.0})
        p.drawLine(c + QPointF(x, -60), c + QPointF(x * 0.8, -46));
    for (double side : {-1.0, 1.0}) {
        p.drawLine(c + QPointF(side * 64, -6), c + QPointF(side * 52, -4));
        p.drawLine(c + QPointF(side * 63, 8), c + QPointF(side * 52, 8));
    }
    ellipse(p, c + QPointF(0, 22), 30, 22, QColor(255, 244, 228));  // muzzle
    for (double side : {-1.0, 1.0}) {
        ellipse(p, c + QPointF(side * 26, -22), 9, 10, QColor(120, 200, 80), line, 1.2);
        ellipse(p, c + QPointF(side * 26, -22), 2.5, 8, QColor(20, 20, 20));
        disc(p, c + QPointF(side * 26 - 3, -26), 1.5, Qt::white);
        // Set again for each side, since the eye and its glint have just changed the painter's
        // pen.
        p.setPen(QPen(line, 1.1));
        // The factors spread the whiskers into a fan: their inner ends are 2.4 apart, at 18.4,
        // 20.8 and 23.2 below the centre, and their outer ends 8.4 apart, at 8.4, 16.8 and 25.2.
        for (double dy : {-4.0, 2.0, 8.0})
            p.drawLine(c + QPointF(side * 20, 20 + dy * 0.4), c + QPointF(side * 58, 14 + dy * 1.4));
    }
    p.setPen(QPen(line, 1));
    p.setBrush(QColor(240, 120, 140));
    p.drawPolygon(QPolygonF{c + QPointF(-6, 12), c + QPointF(6, 12), c + QPointF(0, 18)});
    p.setPen(QPen(line, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - 8, c.y() + 16, 8, 8), 180 * 16, 180 * 16);
    p.drawArc(QRectF(c.x(), c.y() + 16, 8, 8), 180 * 16, 180 * 16);
    // Hours: fish-bone dots round the edge of the face.
    hourDots(p, c, 55, 2.3, QColor(90, 50, 20), 3.4);
    return image;
}

// A new picture needs a function above and an entry here; the order is the order in which the
// files are written.
constexpr std::array kSamples = {
    SamplePicture{"rabbit.bmp", rabbit},   SamplePicture{"kungfu.bmp", kungFu},
    SamplePicture{"standard.bmp", standard}, SamplePicture{"mini.bmp", mini},
    SamplePicture{"cow.bmp", cow},         SamplePicture{"snow.bmp", snow},
    SamplePicture{"couple.bmp", couple},   SamplePicture{"cat.bmp", cat},
};

}  // namespace

// The span points at a constant array that lives as long as the program, so callers may keep it.
// Nothing is painted until an entry's draw is called, and each call paints a fresh image.
std::span<const SamplePicture> SamplePictures()
{
    return kSamples;
}

}  // namespace kuvelo
