// The schedule arithmetic: time texts both ways and the normal-period test.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Error.h"
#include "schedule/Schedule.h"

namespace kuvelo {
namespace {

// One past the last minute of a day, 1439, so the loop over minutes stops before it.
constexpr int kMinutesPerDay = 24 * 60;

constexpr int16_t Minutes(int hours, int minutes) { return static_cast<int16_t>(hours * 60 + minutes); }

TEST(ScheduleTest, NormalPeriodsOverTheWholeDay)
{
    struct Row {
        const char* name;
        ScheduleTimes times;
        // The expected answer for a minute, stated in clock terms instead of pairs, so the
        // expectation does not repeat the arithmetic under test.
        std::function<bool(int)> normal;
    };
    constexpr int16_t nine = Minutes(9, 0), noon = Minutes(12, 0), five = Minutes(17, 0);
    // A pair is a normal start and a wallpaper start, and a start above its end wraps over
    // midnight. 1500 lies past 1439, so no minute reaches it: {1500, 600} wraps and leaves t <
    // 600, while {600, 1500} leaves t >= 600.
    const Row rows[] = {
        {"a day pair includes its normal start only", {nine, five, 0, 0, 0, 0},
         [](int t) { return nine <= t && t < five; }},
        {"a pair across midnight, as pair 3", {0, 0, 0, 0, Minutes(22, 0), Minutes(6, 0)},
         [](int t) { return t >= Minutes(22, 0) || t < Minutes(6, 0); }},
        {"overlapping pairs add up", {nine, noon, Minutes(11, 0), Minutes(14, 0), 0, 0},
         [](int t) { return nine <= t && t < Minutes(14, 0); }},
        {"a pair of equal times is not in use", {noon, noon, 0, 0, 0, 0}, [](int) { return false; }},
        {"all zero: nothing is normal", {0, 0, 0, 0, 0, 0}, [](int) { return false; }},
        {"1500 as normal start", {1500, 600, 0, 0, 0, 0}, [](int t) { return t < 600; }},
        {"1500 as wallpaper start", {600, 1500, 0, 0, 0, 0}, [](int t) { return t >= 600; }},
    };
    for (const Row& row : rows) {
        int wrong = 0;
        // A row stops after three wrong minutes, so a broken rule does not print up to 1440
        // failures.
        for (int t = 0; t < kMinutesPerDay && wrong < 3; ++t) {
            const bool normal = IsNormalPeriod(static_cast<int16_t>(t), row.times);
            if (normal != row.normal(t)) {
                ADD_FAILURE() << row.name << ": minute " << t << " gave " << normal;
                ++wrong;
            }
        }
    }
}

TEST(ScheduleTest, FormatGivesTwoDigitPartsAndOddTextsOutOfRange)
{
    struct Row {
        int16_t value;
        const char* text;
    };
    // Hours and minutes come from division that rounds toward zero, so both parts of a negative
    // value carry a sign: -65 is -1 and -5. Padding puts the zero before the sign, giving
    // "0-1:0-5".
    for (const Row& row : {Row{0, "00:00"}, Row{545, "09:05"}, Row{600, "10:00"}, Row{1439, "23:59"},
                           Row{1500, "25:00"}, Row{6000, "100:00"}, Row{-5, "00:0-5"}, Row{-65, "0-1:0-5"}})
        EXPECT_EQ(FormatScheduleTime(row.value), row.text) << row.value;
}

TEST(ScheduleTest, ParseReadsHoursAndMinutesAndIgnoresTheRest)
{
    struct Row {
        const char* text;
        int16_t value;
    };
    // The parts are not checked against a clock: "99:99" is 99 * 60 + 99 = 6039.
    for (const Row& row : {Row{"00:00", 0}, Row{"09:05", 545}, Row{"23:59", 1439}, Row{"25:00", 1500},
                           Row{" 9:05:00", 545}, Row{"09-05", 545}, Row{"10:08:37", 608}, Row{"99:99", 6039}})
        EXPECT_EQ(ParseScheduleTime(row.text), row.value) << row.text;
}

TEST(ScheduleTest, FormattedTimesComeBackAsTheyWere)
{
    // 5999 is "99:59", the last value whose hours fit two digits. 6000 becomes "100:00", which the
    // parser rejects.
    for (int16_t value : {0, 545, 1439, 1500, 5999})
        EXPECT_EQ(ParseScheduleTime(FormatScheduleTime(value)), value) << value;
}

TEST(ScheduleTest, ParseNamesTheFailingFieldMinutesFirst)
{
    struct Row {
        const char* text;
        const char* message;
    };
    // The fields are taken by position, two characters from the start and two after the third. In
    // "100:00" the minutes are therefore ":0", and the message quotes that piece.
    const Row rows[] = {
        {"00:0-5", "'0-' は整数ではありません"},  // -5 as formatted
        {"100:00", "':0' は整数ではありません"},  // 6000 as formatted
        {"ab:cd", "'cd' は整数ではありません"},   // both bad: the minutes are read first
        {"ab:05", "'ab' は整数ではありません"},
        {"  :05", "'  ' は整数ではありません"},
    };
    for (const Row& row : rows) {
        try {
            ParseScheduleTime(row.text);
            ADD_FAILURE() << row.text << ": no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), row.message) << row.text;
        }
    }
}

}  // namespace
}  // namespace kuvelo
