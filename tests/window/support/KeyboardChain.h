#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <vector>

namespace kuvelo::test {

// The control that has the keyboard focus: a spin edit or a combo box rather
// than the line edit inside it.
inline QWidget* FocusedControl()
{
    QWidget* w = QApplication::focusWidget();
    if (w && w->parentWidget()
        && (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())))
        return w->parentWidget();
    return w;
}

// The controls the focus visits with Tab, the one that has it now first.
inline std::vector<QWidget*> TabChain(QWidget& window, size_t count)
{
    std::vector<QWidget*> chain;
    for (size_t i = 0; i < count; ++i) {
        chain.push_back(FocusedControl());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key_Tab);
    }
    return chain;
}

}  // namespace kuvelo::test
