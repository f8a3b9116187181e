#include "platform/widgets/SpinEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <algorithm>

#include "platform/StrToInt.h"

namespace kuvelo {

namespace {

// Qt's own interface for a spin box that is no QSpinBox reads the value
// properties but steps nothing by its increase and decrease actions.
class AccessibleSpinEdit final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSpinEdit(SpinEdit* spin) : QAccessibleWidget(spin, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(spin()->value());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return spin()->value(); }
    void setCurrentValue(const QVariant& value) override { spin()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return spin()->maximum(); }
    QVariant minimumValue() const override { return spin()->minimum(); }
    QVariant minimumStepSize() const override { return spin()->singleStep(); }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        // As the arrows step, through the change handlers that carry over.
        if (action == increaseAction())
            spin()->stepBy(1);
        else if (action == decreaseAction())
            spin()->stepBy(-1);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    SpinEdit* spin() const { return static_cast<SpinEdit*>(widget()); }
};

QAccessibleInterface* SpinEditFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("kuvelo::SpinEdit") && object && object->isWidgetType())
        return new AccessibleSpinEdit(static_cast<SpinEdit*>(object));
    return nullptr;
}

}  // namespace

SpinEdit::SpinEdit(int minimum, int maximum, int value, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum)
{
    static const bool registered = [] {
        QAccessible::installFactory(SpinEditFactory);
        return true;
    }();
    (void)registered;
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    lineEdit()->setText(QString::number(std::clamp(value, minimum_, maximum_)));
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::changed);
    // A screen reader hears the new value; with none listening this is a flag test.
    connect(this, &SpinEdit::changed, this, [this] {
        if (!QAccessible::isActive())
            return;
        QAccessibleValueChangeEvent event(this, this->value());
        QAccessible::updateAccessibility(&event);
    });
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
