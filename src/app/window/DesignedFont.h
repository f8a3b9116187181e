#pragma once

#include <QFont>

namespace kuvelo {

// The designed "ＭＳ ゴシック" at the given pixel size. Linux has no such face:
// the Japanese Gothic faces it does have stand in, in this order of preference.
QFont DesignedFont(int pixels);

}  // namespace kuvelo
