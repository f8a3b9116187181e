#pragma once

#include <QWidget>

#include "platform/Bitmap.h"

namespace kuvelo {

// Shows a Bitmap at its own size, divided by its scale (a picture drawn at a
// screen's pixel ratio shows one picture pixel per screen pixel): setting a
// picture resizes the control.
// A double click reports doubleClicked() and then mouseDown() for the same
// press, after the mouseDown() of the first press.
class Picture : public QWidget {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent = nullptr);

    const Bitmap& bitmap() const { return bitmap_; }
    Bitmap& bitmap() { return bitmap_; }
    void setBitmap(Bitmap bitmap);
    // Picture pixels per widget pixel; 1 unless set.
    void setScale(double scale);
    double scale() const { return scale_; }
    // The control's size for the picture: its pixels divided by the scale.
    QSize shownSize() const;
    // Shows what has been drawn on bitmap() since, and takes its size: only
    // the changed part, or all of it when that is empty.
    void refresh(const QRegion& changed = {});

signals:
    void mouseDown(Qt::MouseButton button, QPoint point);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Bitmap bitmap_;
    double scale_ = 1.0;
};

}  // namespace kuvelo
