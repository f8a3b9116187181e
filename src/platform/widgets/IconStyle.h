#pragma once

#include <QProxyStyle>

namespace kuvelo {

// The application's style as it is, but for the standard icon Qt reads from
// its own pictures at start (the menu bar's extension arrow): that is read
// as PNG outright. Qt's own lookup asks every image format plugin whether it
// knows the file, which loads them all, and their libraries, into a clock
// that reads no GIF or TIFF unless its theme picture is one.
// The menu bar's item that Alt or F10 has chosen shows, as the one whose
// menu is open does: Fusion marks it only while its menu is open.
// The window is laid out in pixels whatever font size the screen is set to,
// and its fonts are sized in pixels: the style's own sizes (a check box's
// box, a spin box's arrows) stay at their 96 dpi pixels too, where Fusion
// grows them with the screen's font setting and cut the captions beside them.
class IconStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace kuvelo
