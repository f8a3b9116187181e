#include "app/BringForward.h"

#include <QApplication>
#include <QWidget>

namespace kuvelo {

namespace {

bool IsDialogOf(const QWidget* dialog, const QWidget* window)
{
    for (const QWidget* owner = dialog->parentWidget(); owner; owner = owner->parentWidget())
        if (owner == window)
            return true;
    return false;
}

void Restore(QWidget& window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

void BringForward(QWidget& window)
{
    Restore(window);
    // After the window, so they stay above it; a hidden dialog stays hidden.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &window && top->isVisible() && IsDialogOf(top, &window))
            Restore(*top);
}

}  // namespace kuvelo
