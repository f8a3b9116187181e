#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kuvelo {

// Six times of day in minutes since midnight: three pairs of a normal start
// and a wallpaper start.
inline constexpr int kScheduleTimeCount = 6;
using ScheduleTimes = std::array<int16_t, kScheduleTimeCount>;

// "HH:MM", each part at least two digits; negative and large values give
// odd texts ("00:0-5", "100:00") and never fail.
std::string FormatScheduleTime(int16_t value);

// Hours from characters 1-2 and minutes from 4-5, hours * 60 + minutes cut to
// 16 bits. Raises "'%s' は整数ではありません" naming the failing two
// characters, the minutes field read first.
int16_t ParseScheduleTime(std::string_view text);

// True when the minute of the day (minutes since midnight) lies in the normal
// period of at least one pair in use (a pair of two equal times is not in use).
bool IsNormalPeriod(int16_t minuteOfDay, const ScheduleTimes& times);

}  // namespace kuvelo
