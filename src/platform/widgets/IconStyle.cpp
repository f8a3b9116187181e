#include "platform/widgets/IconStyle.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSpinBox>
#include <QWidget>
#include <algorithm>

namespace kuvelo {

namespace {

// Whether file is one size of the picture name: "toolbar-ext-h-16.png".
bool IsSizeOf(const QString& file, const QString& name)
{
    const QString prefix = name + QLatin1Char('-');
    const QString suffix = QStringLiteral(".png");
    // all_of is true for an empty range, so "toolbar-ext-h-.png" has to be turned away here by its
    // length.
    if (!file.startsWith(prefix) || !file.endsWith(suffix) || file.size() <= prefix.size() + suffix.size())
        return false;
    const QStringView size = QStringView(file).mid(prefix.size(), file.size() - prefix.size() - suffix.size());
    // For the name "toolbar-ext-h" the file "toolbar-ext-h-rtl-16.png" leaves "rtl-16", whose
    // letters keep it out of the left-to-right icon.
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
        // With detection off the reader keeps to the "png" format named above instead of trying
        // others on the file's content.
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

constexpr qreal kBaseDpi = 96;

// Whether the style would grow its sizes for this control: a control whose
// font is sized in pixels on a screen set above 96 dpi.
bool GrownByTheScreen(const QStyleOption* option, const QWidget* widget)
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi) || !widget || widget->font().pixelSize() <= 0)
        return false;
    const qreal dpi = option ? option->fontMetrics.fontDpi() : widget->logicalDpiX();
    return dpi > kBaseDpi;
}

// The metrics of the widget's font as a 96 dpi screen has them: for a font
// sized in pixels the same but for the resolution the style reads.
QFontMetrics MetricsAt96Dpi(const QWidget* widget)
{
    static const QImage screen = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = qRound(kBaseDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return QFontMetrics(widget->font(), &screen);
}

}  // namespace

int IconStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    if (!GrownByTheScreen(option, widget))
        return value;
    const qreal dpi = option ? option->fontMetrics.fontDpi() : widget->logicalDpiX();
    return qRound(value * kBaseDpi / dpi);
}

QRect IconStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                const QWidget* widget) const
{
    // The arrows of a spin box and a combo box as wide as at 96 dpi, which
    // leaves its field the room the design gave it.
    if (GrownByTheScreen(option, widget)) {
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            QStyleOptionSpinBox at96 = *spin;
            at96.fontMetrics = MetricsAt96Dpi(widget);
            return QProxyStyle::subControlRect(control, &at96, part, widget);
        }
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            QStyleOptionComboBox at96 = *combo;
            at96.fontMetrics = MetricsAt96Dpi(widget);
            return QProxyStyle::subControlRect(control, &at96, part, widget);
        }
    }
    return QProxyStyle::subControlRect(control, option, part, widget);
}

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
