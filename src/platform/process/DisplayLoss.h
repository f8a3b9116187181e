#pragma once

#include <functional>
#include <string>

namespace kuvelo {

// Qt's X11 plugin ends the program with exit() when the connection to the X
// server breaks, so no close step runs. While a DisplayLoss lives, such an
// end first runs `save` (which must need no display) and prints one line
// instead of Qt's; the exit status stays 1. `save` returns what the line
// says was done, or raises.
class DisplayLoss {
public:
    explicit DisplayLoss(std::function<std::string()> save);
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;
    ~DisplayLoss();
};

}  // namespace kuvelo
