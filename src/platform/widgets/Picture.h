#pragma once

#include <QWidget>

#include "platform/Bitmap.h"

namespace kuvelo {

// Shows a Bitmap at its own size (its device-independent size when it has a
// pixel ratio): setting a picture resizes the control.
// A double click reports doubleClicked() and then mouseDown() for the same
// press, after the mouseDown() of the first press.
class Picture : public QWidget {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent = nullptr);

    const Bitmap& bitmap() const { return bitmap_; }
    Bitmap& bitmap() { return bitmap_; }
    void setBitmap(Bitmap bitmap);
    // Shows what has been drawn on bitmap() since.
    void refresh() { update(); }

signals:
    void mouseDown(Qt::MouseButton button, QPoint point);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Bitmap bitmap_;
};

}  // namespace kuvelo
