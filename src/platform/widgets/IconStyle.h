#pragma once

#include <QProxyStyle>

namespace kuvelo {

// The application's style as it is, but for the standard icon Qt reads from
// its own pictures at start (the menu bar's extension arrow): that is read
// as PNG outright. Qt's own lookup asks every image format plugin whether it
// knows the file, which loads them all, and their libraries, into a clock
// that reads no GIF or TIFF unless its theme picture is one.
class IconStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace kuvelo
