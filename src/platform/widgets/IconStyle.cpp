#include "platform/widgets/IconStyle.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QStyleOptionMenuItem>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

namespace kuvelo {

namespace {

// Whether file is one size of the picture name: "toolbar-ext-h-16.png".
bool IsSizeOf(const QString& file, const QString& name)
{
    const QString prefix = name + QLatin1Char('-');
    const QString suffix = QStringLiteral(".png");
    if (!file.startsWith(prefix) || !file.endsWith(suffix) || file.size() <= prefix.size() + suffix.size())
        return false;
    const QStringView size = QStringView(file).mid(prefix.size(), file.size() - prefix.size() - suffix.size());
    return std::all_of(size.begin(), size.end(), [](QChar c) { return c.isDigit(); });
}

// Every size of one of Qt's own pictures.
QIcon ResourceIcon(const QString& name)
{
    const QDir folder(QStringLiteral(":/qt-project.org/styles/commonstyle/images"));
    QIcon icon;
    for (const QString& file : folder.entryList(QDir::Files)) {
        if (!IsSizeOf(file, name))
            continue;
        QImageReader reader(folder.filePath(file), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace

void IconStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    // A menu bar with the keyboard focus is in Alt's keyboard mode.
    if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)
        && !(option->state & State_Sunken)) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            QStyleOptionMenuItem chosen = *item;
            chosen.state |= State_Sunken;
            QProxyStyle::drawControl(element, &chosen, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QIcon IconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) {
        const bool rightToLeft = (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) ==
                                 Qt::RightToLeft;
        const QString name = icon == SP_ToolBarVerticalExtensionButton ? QStringLiteral("toolbar-ext-v")
                             : rightToLeft                             ? QStringLiteral("toolbar-ext-h-rtl")
                                                                       : QStringLiteral("toolbar-ext-h");
        // Where a later Qt keeps its pictures elsewhere, its own lookup it is.
        if (const QIcon found = ResourceIcon(name); !found.isNull())
            return found;
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace kuvelo
