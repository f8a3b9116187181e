#pragma once

namespace kuvelo {

struct TimeOfDay {
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;  // 0..999

    int minuteOfDay() const { return hour * 60 + minute; }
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

}  // namespace kuvelo
