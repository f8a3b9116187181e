#pragma once

#include <string>

namespace kuvelo {

struct TimeOfDay {
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
};

// Where the program gets the local time from; tests give a fixed one.
class LocalTime {
public:
    virtual ~LocalTime() = default;
    virtual TimeOfDay now() = 0;
};

class SystemLocalTime final : public LocalTime {
public:
    TimeOfDay now() override;
};

// The long time format: always "HH:MM:SS", 24-hour and zero-padded, so the
// fields stand where the tick reads them whatever the locale.
std::string FormatLongTime(TimeOfDay time);

}  // namespace kuvelo
