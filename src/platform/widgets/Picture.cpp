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
    if (size() != bitmap_.size())
        resize(bitmap_.size());
    update();
}

void Picture::refresh(const QRegion& changed)
{
    if (size() != bitmap_.size()) {
        resize(bitmap_.size());
        update();
    } else if (changed.isEmpty()) {
        update();
    } else {
        update(changed);
    }
}

void Picture::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (bitmap_.isNull())
        painter.fillRect(rect(), palette().window());
    else
        // Only what was asked for: a tick updates where the hands lie.
        painter.drawImage(event->rect().topLeft(), bitmap_.image(), event->rect() & bitmap_.image().rect());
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
