/*
 * Converts schedule times between text and 16-bit minutes, and tests a minute of the day against
 * three pairs of starts.
 */
#include "schedule/Schedule.h"

#include "platform/StrToInt.h"

namespace kuvelo {

namespace {

std::string TwoDigits(int part)
{
    // A negative part is below 10 as well, so it gets the "0" too.
    return part < 10 ? "0" + std::to_string(part) : std::to_string(part);
}

std::string_view Field(std::string_view text, size_t from)
{
    // substr() throws when from lies past the end; a short text gives an empty field instead.
    return from < text.size() ? text.substr(from, 2) : std::string_view{};
}

}  // namespace

std::string FormatScheduleTime(int16_t value)
{
    const int h = value / 60;
    const int m = value - 60 * h;
    return TwoDigits(h) + ":" + TwoDigits(m);
}

int16_t ParseScheduleTime(std::string_view text)
{
    const int32_t minutes = StrToInt(Field(text, 3));
    const int32_t hours = StrToInt(Field(text, 0));
    // Unsigned arithmetic wraps where signed overflow would be undefined. "12:34" gives 12 * 60 +
    // 34 = 754.
    return static_cast<int16_t>(static_cast<uint32_t>(hours) * 60u + static_cast<uint32_t>(minutes));
}

bool IsNormalPeriod(int16_t minuteOfDay, const ScheduleTimes& times)
{
    const int16_t t = minuteOfDay;
    bool normal = false;
    for (size_t pair = 0; pair < 3; ++pair) {
        // A pair with s > w runs over midnight: with 1320 and 360, minute 1380 passes t >= s and
        // minute 100 passes t < w.
        const int16_t s = times[2 * pair];
        const int16_t w = times[2 * pair + 1];
        if (s < w && s <= t && t < w)
            normal = true;
        else if (s > w && (t >= s || t < w))
            normal = true;
    }
    return normal;
}

}  // namespace kuvelo
