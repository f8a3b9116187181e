#pragma once

#include <QPushButton>

namespace kuvelo {

// A push button that Return and keypad Enter press when it has the focus,
// as Space does.
class PushButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kuvelo
