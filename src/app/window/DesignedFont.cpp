#include "app/window/DesignedFont.h"

#include <QStringList>

namespace kuvelo {

namespace {

const char* const kFontFamily = "ＭＳ ゴシック";

}  // namespace

QFont DesignedFont(int pixels)
{
    // Qt keeps a substitute once, however often it is added.
    QFont::insertSubstitutions(QString::fromUtf8(kFontFamily),
                               {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                                QStringLiteral("VL Gothic")});
    QFont font(QString::fromUtf8(kFontFamily));
    font.setPixelSize(pixels);
    return font;
}

}  // namespace kuvelo
