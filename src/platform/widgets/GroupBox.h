#pragma once

#include <QGroupBox>

namespace kuvelo {

// A captioned frame drawn the classic way: the frame's top line runs through
// the middle of the caption, which breaks it near the left end, so controls
// placed a caption's height below the top lie inside the frame.
class GroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    // Where the frame's top line and the caption stand, in the box's own
    // coordinates.
    int frameTop() const;
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kuvelo
