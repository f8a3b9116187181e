#include "platform/widgets/Picture.h"

#include <QMouseEvent>
#include <QPainter>

namespace kuvelo {

Picture::Picture(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Picture::setBitmap(Bitmap bitmap)
{
    bitmap_ = std::move(bitmap);
    // A picture drawn for a screen of a higher pixel ratio shows at the size
    // of its picture pixels.
    const QSize shown = bitmap_.image().deviceIndependentSize().toSize();
    if (size() != shown)
        resize(shown);
    update();
}

void Picture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (bitmap_.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawImage(0, 0, bitmap_.image());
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
