#pragma once

#include <QWidget>

#include "platform/Bitmap.h"

namespace kuvelo {

// Shows a Bitmap at its own size, divided by its scale (a picture drawn at a
// screen's pixel ratio shows one picture pixel per screen pixel): setting a
// picture resizes the control.
// A double click reports doubleClicked() and then mouseDown() for the same
// press, after the mouseDown() of the first press.
// A screen reader finds it as an image named by its accessible name. Keys
// it is given go to keyPressed(); with its focus frame on, it draws the
// palette's highlight around its edge while it has the focus.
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
    // Whether the focus shows as a frame; off unless set.
    void setFocusFrame(bool shown);

    // Made known to the accessibility layer once, before the first Picture.
    static void registerAccessible();

signals:
    void mouseDown(Qt::MouseButton button, QPoint point);
    void doubleClicked();
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Bitmap bitmap_;
    double scale_ = 1.0;
    bool focusFrame_ = false;
};

}  // namespace kuvelo
