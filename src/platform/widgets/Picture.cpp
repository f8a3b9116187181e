#include "platform/widgets/Picture.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace kuvelo {

Picture::Picture(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Picture::setBitmap(Bitmap bitmap)
{
    bitmap_ = std::move(bitmap);
    if (size() != shownSize())
        resize(shownSize());
    update();
}

void Picture::setScale(double scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    if (size() != shownSize())
        resize(shownSize());
    update();
}

QSize Picture::shownSize() const
{
    if (scale_ == 1.0)
        return bitmap_.size();
    return (QSizeF(bitmap_.size()) / scale_).toSize();
}

void Picture::refresh(const QRegion& changed)
{
    if (size() != shownSize()) {
        resize(shownSize());
        update();
    } else if (changed.isEmpty()) {
        update();
    } else {
        // One rectangle: under a clip of several, Qt blends the picture in
        // spans, shared out to threads, where it otherwise copies rows.
        const QRect r = changed.boundingRect();
        if (scale_ == 1.0)
            update(r);
        else  // from picture pixels to the widget's, rounded outwards
            update(QRectF(r.x() / scale_, r.y() / scale_, r.width() / scale_, r.height() / scale_)
                       .toAlignedRect()
                       .adjusted(-1, -1, 1, 1));
    }
}

void Picture::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (bitmap_.isNull()) {
        painter.fillRect(rect(), palette().window());
    } else if (scale_ == 1.0) {
        // Only what was asked for: a tick updates where the hands lie.
        painter.drawImage(event->rect().topLeft(), bitmap_.image(), event->rect() & bitmap_.image().rect());
    } else {
        // On a screen of this pixel ratio every picture pixel is one of the screen's.
        const QRectF target(event->rect());
        const QRectF source(target.x() * scale_, target.y() * scale_, target.width() * scale_,
                            target.height() * scale_);
        painter.drawImage(target, bitmap_.image(), source);
    }
}

void Picture::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(event->button(), event->position().toPoint());
}

void Picture::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit doubleClicked();
    emit mouseDown(event->button(), event->position().toPoint());
}

}  // namespace kuvelo
