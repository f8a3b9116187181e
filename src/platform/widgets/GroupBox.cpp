#include "platform/widgets/GroupBox.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace kuvelo {

namespace {

constexpr int kCaptionLeft = 8;
constexpr int kCaptionGap = 2;  // the line stops this far on each side of the caption

}  // namespace

int GroupBox::frameTop() const
{
    return fontMetrics().height() / 2;
}

QRect GroupBox::captionRect() const
{
    if (title().isEmpty())
        return {};
    return {kCaptionLeft, 0, fontMetrics().horizontalAdvance(title()), fontMetrics().height()};
}

void GroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect caption = captionRect();
    if (!caption.isEmpty())
        painter.setClipRegion(QRegion(rect()) - caption.adjusted(-kCaptionGap, 0, kCaptionGap, 0));
    // An etched line: a dark one with a light one beside it, as group frames
    // have always looked.
    qDrawShadeRect(&painter, rect().adjusted(0, frameTop(), 0, 0), palette(), /*sunken=*/true, 1, 0);
    painter.setClipping(false);
    if (!caption.isEmpty())
        style()->drawItemText(&painter, caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
                              isEnabled(), title(), QPalette::WindowText);
}

}  // namespace kuvelo
