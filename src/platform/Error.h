#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kuvelo {

// The one error type of the program: it carries the message the user sees.
// Raised where an operation fails; caught only by the handler dispatcher, which
// shows it in an error box.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}

    // The message template with its "%s" replaced by the argument.
    static Error format(std::string_view templ, std::string_view argument);
};

// The system's messages, used exactly as they stand.
namespace msg {
inline constexpr std::string_view kNotAnInteger = "'%s' は整数ではありません";
inline constexpr std::string_view kCannotOpen = "ファイル %s は開けません";
inline constexpr std::string_view kInvalidBitmap = "ビットマップイメージが不正です";
inline constexpr std::string_view kCannotWrite = "%s に書き込めません";
// A path whose directory or name does not fit a settings value (255 bytes).
inline constexpr std::string_view kPathTooLong =
    "パス %s は長すぎて設定に保存できません（フォルダー名とファイル名はそれぞれ 255 バイトまでです）";
inline constexpr std::string_view kNotABitmap = "ビットマップを持っている時のみイメージの変更が可能です";
}  // namespace msg

}  // namespace kuvelo
