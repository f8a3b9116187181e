/*
 * Finds the faults in a hand figure file and the line and column where they stand.
 * CheckHandFigureBytes splits the bytes with the loader's own ReadToken and builds the figure as
 * the load would. If no token failed, CheckDrawing runs that figure on a surface that ignores its
 * calls and compares where the drawing ended with where the tokens end. Both add to one Report,
 * which turns byte offsets into positions. CheckHandFigureFile takes the verdict from the loader
 * and puts the path before the findings.
 */
#include "themes/HandCheck.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "clock/HandFigure.h"
#include "platform/Error.h"
#include "platform/StrToInt.h"
#include "platform/RegularFile.h"
#include "themes/HandFile.h"

namespace kuvelo {

namespace {

constexpr char kComma = ',';
constexpr unsigned char kFirstPrintable = 32;
constexpr std::string_view kWarning = "警告: ";

// Runs a figure without drawing it, to see where it ends.
class NoSurface final : public Surface {
public:
    void moveTo(Point16) override {}
    void lineTo(Point16) override {}
    void polygon(std::span<const Point16>) override {}
    void ellipse(int16_t, int16_t, int16_t, int16_t) override {}
    void setPenWidth(int) override {}
    void setPenColour(ColourValue) override {}
    void setBrushColour(ColourValue) override {}
    void setBrushStyle(BrushStyle) override {}
};

// A token and the byte offset it is reported at: its first byte, or for an
// empty token where it would have begun.
struct TokenAt {
    size_t offset;
    std::string text;
};

// Steps over the commas and control bytes that ReadToken consumed around a token: two line feeds
// and then "12," read from offset 0 give 2. A range without content gives from.
size_t FirstContentByte(std::string_view bytes, size_t from, size_t to)
{
    for (size_t at = from; at < to; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= kFirstPrintable && byte != kComma)
            return at;
    }
    return from;
}

class Report {
public:
    explicit Report(std::string_view bytes) : bytes_(bytes) {}

    void add(size_t offset, std::string message, bool loads)
    {
        const std::string_view before = bytes_.substr(0, std::min(offset, bytes_.size()));
        const size_t lineStart = before.rfind('\n');
        HandFileProblem problem;
        problem.line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
        // For a token at offset 9 whose line starts after a line feed at offset 5, the column is 1
        // + 9 - 5 - 1 = 4. On the first line there is no line feed, and offset 9 gives column 10.
        problem.column = 1 + static_cast<int>(lineStart == std::string_view::npos ? offset : offset - lineStart - 1);
        problem.message = loads ? std::string(kWarning) + message : std::move(message);
        problem.loads = loads;
        problems_.push_back({offset, std::move(problem)});
    }

    std::vector<HandFileProblem> inFileOrder()
    {
        // The sort is stable because two findings can share an offset: an unknown command in the
        // last token and the missing end code keep the order they were added in.
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<HandFileProblem> result;
        for (auto& [offset, problem] : problems_)
            result.push_back(std::move(problem));
        return result;
    }

private:
    std::string_view bytes_;
    std::vector<std::pair<size_t, HandFileProblem>> problems_;
};

std::string Filled(std::string_view templ, std::string_view argument)
{
    return Error::format(templ, argument).what();
}

// Where the loaded figure ends when it is drawn, against where the file says.
void CheckDrawing(const HandFigure& figure, const std::vector<TokenAt>& stored, std::optional<size_t> endCode,
                  Report& report)
{
    NoSurface none;
    const FigureEnd end = DrawHandFigure(0, 1, 0, 0, figure, none);
    const size_t last = endCode.value_or(stored.size());
    const auto index = static_cast<size_t>(end.index);
    if (end.cutOff && index < stored.size()) {
        report.add(stored[index].offset,
                   Filled("コマンド %s の引数が図形の 1024 バイトの終わりで切れています", stored[index].text), true);
    } else if (endCode && index > *endCode) {
        // With 127 at index 3 and a drawing that ended at index 6, the 127 was used up as an
        // operand and the drawing ran on into bytes behind the stored tokens.
        report.add(stored[*endCode].offset,
                   "終了コード 127 が引数の位置にあります: 図形はこのファイルにない値で描かれます", true);
    } else if (index < last) {
        report.add(stored[index].offset,
                   Filled("%s は図形のコマンドではありません: 図形はここで終わります", stored[index].text), true);
    }
    if (!endCode && !stored.empty())
        report.add(stored.back().offset, "終了コード 127 がありません: 図形は 1024 バイトで打ち切られます", true);
}

}  // namespace

std::vector<HandFileProblem> CheckHandFigureBytes(std::string_view bytes)
{
    Report report(bytes);
    ByteSource source(bytes);
    HandFigure figure{};
    std::vector<TokenAt> stored;
    std::optional<size_t> endCode;
    bool loads = true;
    std::string token;
    // Like the load, but on past a bad token, so that every one is reported.
    while (stored.size() < figure.size()) {
        const size_t start = source.position();
        const bool more = ReadToken(source, token);
        const size_t offset = FirstContentByte(bytes, start, source.position());
        const std::optional<int32_t> value = ParseInteger(token);
        if (!value) {
            report.add(offset, Filled(msg::kNotAnInteger, token), false);
            loads = false;
            // At the end of the bytes ReadToken would return the same empty token again and again,
            // so the scan stops here instead of repeating the fault up to the size of the figure.
            if (!more)
                break;
        }
        // figure and stored grow together, so a drawing index also finds its token. The low 8 bits
        // are kept, so 300 becomes 44; a bad token counts as 0 and holds its place.
        const auto code = static_cast<int8_t>(static_cast<uint8_t>(value.value_or(0) & 0xFF));
        figure[stored.size()] = code;
        stored.push_back({offset, token});
        if (value && code == kEndCode) {
            endCode = stored.size() - 1;
            break;
        }
    }
    if (loads)
        CheckDrawing(figure, stored, endCode, report);
    return report.inFileOrder();
}

std::vector<std::string> CheckHandFigureFile(const std::string& path, bool& loads)
{
    std::string bytes;
    if (!ReadWholeFile(path, kMaxHandFileBytes, bytes)) {
        loads = false;
        // The load's own words for why it refuses the file, and what is
        // wrong with it.
        std::string message = Filled(msg::kCannotOpen, path);
        // The load is run for the text of its error; if it raises nothing, as with an empty path,
        // the message formed above stands.
        try {
            HandFigure figure{};
            LoadHandFigure(path, kBuiltinHourFigure, figure);
        } catch (const Error& error) {
            message = error.what();
        }
        if (const std::string reason = RefusalReason(path, kMaxHandFileBytes); !reason.empty())
            message += ": " + reason;
        return {path + ": " + message};
    }
    // Whether it loads is the loader's own answer; the scan says where.
    try {
        HandFigure figure{};
        LoadHandFigureFromBytes(bytes, figure);
        loads = true;
    } catch (const Error&) {
        loads = false;
    }
    std::vector<std::string> lines;
    for (const HandFileProblem& problem : CheckHandFigureBytes(bytes)) {
        lines.push_back(path + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " +
                        problem.message);
    }
    return lines;
}

}  // namespace kuvelo
