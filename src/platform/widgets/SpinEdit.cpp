#include "platform/widgets/SpinEdit.h"

#include <QLineEdit>
#include <algorithm>

#include "platform/StrToInt.h"

namespace kuvelo {

SpinEdit::SpinEdit(int minimum, int maximum, int value, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum)
{
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    lineEdit()->setText(QString::number(std::clamp(value, minimum_, maximum_)));
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::changed);
}

int SpinEdit::value() const
{
    return ParseInteger(lineEdit()->text().toStdString()).value_or(minimum_);
}

void SpinEdit::setValue(int value)
{
    const QString text = QString::number(std::clamp(value, minimum_, maximum_));
    if (text != lineEdit()->text())
        lineEdit()->setText(text);
}

void SpinEdit::setTypingEnabled(bool enabled)
{
    lineEdit()->setReadOnly(!enabled);
}

void SpinEdit::stepBy(int steps)
{
    setValue(value() + steps);
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    // A typed value outside the range steps in either direction, and the
    // step brings it into the range.
    const int v = value();
    StepEnabled enabled = StepNone;
    if (v != maximum_)
        enabled |= StepUpEnabled;
    if (v != minimum_)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State SpinEdit::validate(QString&, int&) const
{
    // Any text may be typed; it reads as the minimum until it is a number.
    return QValidator::Acceptable;
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    setValue(value());
}

}  // namespace kuvelo
