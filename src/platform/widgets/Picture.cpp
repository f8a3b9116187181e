#include "platform/widgets/Picture.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace kuvelo {

namespace {

// An image rather than Qt's unnamed filler for a plain widget: a screen
// reader says its name (the time a clock shows) and follows its changes.
class AccessiblePicture final : public QAccessibleWidget {
public:
    explicit AccessiblePicture(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
};

QAccessibleInterface* PictureFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("kuvelo::Picture") && object && object->isWidgetType())
        return new AccessiblePicture(static_cast<QWidget*>(object));
    return nullptr;
}

constexpr int kFocusFrameWidth = 2;

}  // namespace

void Picture::registerAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(PictureFactory);
        return true;
    }();
    (void)installed;
}

Picture::Picture(QWidget* parent) : QWidget(parent)
{
    registerAccessible();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Picture::setFocusFrame(bool shown)
{
    if (shown == focusFrame_)
        return;
    focusFrame_ = shown;
    if (hasFocus())
        update();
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
    if (focusFrame_ && hasFocus()) {
        const QRect inside = rect().adjusted(kFocusFrameWidth / 2, kFocusFrameWidth / 2, -kFocusFrameWidth / 2,
                                             -kFocusFrameWidth / 2);
        painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusFrameWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inside);
    }
}

void Picture::keyPressEvent(QKeyEvent* event)
{
    emit keyPressed(event->key(), event->modifiers());
    // Tab and the rest still travel on.
    QWidget::keyPressEvent(event);
}

void Picture::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (focusFrame_)
        update();
}

void Picture::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (focusFrame_)
        update();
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
