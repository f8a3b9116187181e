#pragma once

#include <QAbstractSpinBox>

namespace kuvelo {

// A number field with arrows whose value is its text read as an integer.
// Unlike QSpinBox it lets a typed value outside the range stand until the
// field loses the focus, and it reports every change of its text, by typing,
// by stepping or by the program, through changed(). A step from a value
// outside the range lands on the nearer end.
// Its value, minimum and maximum are properties, which is where a screen
// reader's value interface and its increase and decrease actions find them.
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY changed USER true)
    Q_PROPERTY(int minimum READ minimum CONSTANT)
    Q_PROPERTY(int maximum READ maximum CONSTANT)
    Q_PROPERTY(int singleStep READ singleStep CONSTANT)
public:
    SpinEdit(int minimum, int maximum, int value, QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int singleStep() const { return 1; }

    // The text read as an integer; a text that is no integer reads as the minimum.
    int value() const;
    // Brought into range first; the text changes (and changed() fires) only
    // when it differs.
    void setValue(int value);

    // Typing off: the arrows and the Up/Down keys still step.
    void setTypingEnabled(bool enabled);

    void stepBy(int steps) override;

signals:
    void changed();

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int minimum_;
    int maximum_;
};

}  // namespace kuvelo
