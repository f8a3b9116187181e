/*
 * Turns the program's arguments into one command and carries it out without a window: it draws the
 * clock into a picture file, checks hand files, or prints help, the version or a mistake.
 * ParseCommandLine fills a CommandLine from the words and touches no file; RunCommandLine switches
 * on its action, prints the short answers at once and creates a Qt application only for Render and
 * Check. Mistakes in the words come back as the action Usage and end in exit code 2. Failures of
 * the work mostly travel as exceptions up to RunCommandLine, which prints them and returns 1.
 */
#include "app/CommandLine.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <string_view>

#include "data/BuiltinPictures.h"
#include "platform/AtomicFile.h"
#include "platform/BitmapFile.h"
#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/Canvas.h"
#include "platform/LocalTime.h"
#include "platform/PictureFile.h"
#include "platform/ProgramDirectory.h"
#include "platform/RegularFile.h"
#include "platform/TIniFile.h"
#include "themes/HandCheck.h"
#include "themes/HandFile.h"
#include "themes/Settings.h"

#ifndef KUVELO_VERSION
// Stands in when the build defines no version, so that --version still has a string literal to
// print.
#define KUVELO_VERSION "0"
#endif

namespace kuvelo {

namespace {

// Exit codes: 0 when the work succeeded, 1 when a well-formed command failed, 2 when the words
// themselves were wrong.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kMistake = 2;
// The --scale message and the help text spell this limit out as 8, so they have to change with it.
constexpr int kMaxScale = 8;

// Printed on stdout at the head of --help and on stderr below a mistake; the longer list of
// options belongs to --help alone and is added in RunCommandLine.
const char* const kUsage =
    "使い方: kuvelo --render FILE [--theme NAME] [--time HH:MM] [--scale N] [--smooth]\n"
    "               [--over PICTURE --size WxH [--style STYLE] [--place PLACE] [--margin N]]\n"
    "        kuvelo --check FILE...\n"
    "        kuvelo --show\n"
    "        kuvelo --help | --version\n";

// Qt's own words, which its application object takes from the clock's start:
// the session restart a session manager gives, and the ones a user gives for
// a style, a style sheet (a high-contrast one) or a right-to-left layout.
// Each is one word or, named here with its value, two ("-style Fusion" or
// "-style=Fusion").
constexpr std::string_view kQtWordsWithValue[] = {
    "-session", "--session", "-style", "-stylesheet", "-platform", "-platformtheme", "-platformpluginpath",
    "-plugin", "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-display", "-geometry", "-name"};
// These are compared whole, so a form with "=" after one of them does not count as Qt's.
constexpr std::string_view kQtWordsAlone[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

// How many words of Qt's own start at arguments[at]: 0 for a word of Kuvelo's.
size_t QtWordsAt(const std::vector<std::string>& arguments, size_t at)
{
    const std::string_view word = arguments[at];
    if (std::ranges::find(kQtWordsAlone, word) != std::end(kQtWordsAlone))
        return 1;
    for (const std::string_view option : kQtWordsWithValue) {
        // A value word that is missing makes this no Qt word: with "-style" as the last argument
        // the answer is 0, and AllQtWords then fails. Kuvelo's own "--style" differs from "-style"
        // by a dash and is not matched here.
        if (word == option)
            return at + 1 < arguments.size() ? 2 : 0;
        // The "=" test keeps a longer option from passing as a shorter one: "-stylesheet=a.qss"
        // starts with "-style", but the next character is "s", so the loop goes on until it
        // reaches "-stylesheet".
        if (word.size() > option.size() && word.starts_with(option) && word[option.size()] == '=')
            return 1;
    }
    return 0;
}

// Whether every word is one of Qt's own.
bool AllQtWords(const std::vector<std::string>& arguments)
{
    for (size_t at = 0; at < arguments.size();) {
        const size_t words = QtWordsAt(arguments, at);
        // Leaving on 0 is also what keeps the loop moving, since every other answer advances by
        // one or two words. "-style Fusion -reverse" steps from 0 to 2 to 3 and ends as true; an
        // empty list is true as well.
        if (words == 0)
            return false;
        at += words;
    }
    return true;
}

// Builds a fresh CommandLine, so whatever ParseCommandLine had already filled in is dropped and
// the caller gets just the action Usage and the text.
CommandLine Mistake(std::string error)
{
    CommandLine line;
    line.action = CommandLine::Action::Usage;
    line.error = std::move(error);
    return line;
}

QString Quoted(const QString& value)
{
    return QStringLiteral("'") + value + QStringLiteral("'");
}

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// A word of the command line as text for the parser, without losing a byte:
// in a word that is no UTF-8 (a name in another code page), every byte above
// ASCII stands as a lone low surrogate U+DC80..U+DCFF, which no UTF-8 text
// holds, so that WordBytes gives the exact bytes back.
constexpr char16_t kEscapedByte = 0xDC00;

QString WordText(const std::string& word)
{
    // The choice is made for the whole word: valid UTF-8 is decoded normally, and otherwise every
    // byte from 0x80 up is escaped one by one, even those that would form a valid character.
    if (IsValidUtf8(word))
        return QString::fromStdString(word);
    QString text;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        // Byte 0x83 becomes U+DC83, while an ASCII byte keeps its value. Options and "=" therefore
        // stay readable to the parser in a word whose value is in another code page.
        text += QChar(byte < 0x80 ? char16_t{byte} : char16_t(kEscapedByte + byte));
    }
    return text;
}

std::string WordBytes(const QString& text)
{
    std::string bytes;
    qsizetype run = 0;  // start of the text not yet given back
    // Runs one step past the end on purpose: at i == size the last unescaped run is written out.
    // For "a", U+DC83, "b" the step i = 1 gives "a" and the byte 0x83 and sets run to 2, and the
    // step i = 3 gives "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool escaped = i < text.size() && text[i].unicode() >= kEscapedByte + 0x80 &&
                             text[i].unicode() <= kEscapedByte + 0xFF;
        if (!escaped && i < text.size())
            continue;
        bytes += Utf8(text.mid(run, i - run));
        if (escaped)
            bytes += static_cast<char>(text[i].unicode() - kEscapedByte);
        run = i + 1;
    }
    return bytes;
}

// "H:MM" or "HH:MM", 0:00 to 23:59.
bool ParseTime(const QString& text, RenderRequest& request)
{
    // Both captures hold at most two digits, so toInt cannot overflow or fail below. "7:05" gives
    // 7 and 5; "7:5" does not match, and "24:00" matches but falls to the range test.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    if (hour > 23 || minute > 59)
        return false;
    // Written only after every test has passed, and both together, so a refused time leaves the
    // request as it was.
    request.hour = hour;
    request.minute = minute;
    return true;
}

bool EndsWith(const std::string& file, const char* ending)
{
    // Upper and lower case are alike, so "CLOCK.PNG" counts as ".png".
    return QString::fromStdString(file).endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

// Qt's parser words its mistakes in English; the command line says them in
// its own words, which are Japanese as the window's are. Qt stops at the first
// option it cannot take, so the words are walked as it walks them.
std::string ParserMistake(const QCommandLineParser& parser, const QStringList& words,
                          const QList<QCommandLineOption>& options)
{
    // The words keep their bytes here too: a name in another code page is
    // said as it was typed.
    if (!parser.unknownOptionNames().isEmpty())
        return WordBytes(QStringLiteral("--") + parser.unknownOptionNames().front() +
                         QStringLiteral(" という指定はありません"));
    // Starts at 1 because words[0] is the program's name, and stops at "--", after which the
    // parser takes everything as positional.
    for (qsizetype i = 1; i < words.size() && words[i] != QStringLiteral("--"); ++i) {
        const QString& word = words[i];
        if (!word.startsWith(QLatin1Char('-')) || word == QStringLiteral("-"))
            continue;
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        QString name = equals < 0 ? word : word.left(equals);
        // The option tables hold names without dashes, and a single dash is accepted for long
        // names, so "-theme" and "--theme" both have to come down to "theme".
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        for (const QCommandLineOption& option : options) {
            if (!option.names().contains(name))
                continue;
            // An option was declared with a value name exactly when it takes a value, so the value
            // name serves as the test here and as the word shown in the message.
            const bool takesValue = !option.valueName().isEmpty();
            // A value may be the next word, so it is missing only if the option ends the line: a
            // final "--scale" is answered with a request for N.
            if (takesValue && equals < 0 && i + 1 == words.size())
                return WordBytes(QStringLiteral("--") + name + QStringLiteral(" の後に ") + option.valueName() +
                                 QStringLiteral(" を指定してください"));
            if (!takesValue && equals >= 0)
                return WordBytes(QStringLiteral("--") + name + QStringLiteral(" は値をとりません: ") + Quoted(word));
            // Steps over the value, which may itself begin with a dash; without this, the value of
            // "--theme -x" would be examined as an option.
            if (takesValue && equals < 0)
                ++i;
        }
    }
    // Reached when the parser failed but the walk found neither a missing value nor an unwanted
    // one.
    return "指定が正しくありません";
}

// Whichever of --help and --version comes first is answered, as GNU programs do.
std::optional<CommandLine::Action> Answer(const QCommandLineParser& parser)
{
    // The parser lists the names in the order and the spelling in which they were typed, hence the
    // test for both "help" and "h".
    for (const QString& name : parser.optionNames()) {
        if (name == QStringLiteral("help") || name == QStringLiteral("h"))
            return CommandLine::Action::Help;
        if (name == QStringLiteral("version"))
            return CommandLine::Action::Version;
    }
    return std::nullopt;
}

bool IsThemeOf(const std::string& envIni, const std::string& name)
{
    // The default section is accepted whether or not the names read from the file contain it.
    if (SameProfileName(name, envini::kDefaultSection))
        return true;
    return !IsUnseenName(ThemeNamesFromFile(envIni), name);
}

// On the command line a refused file is named with the reason, where the
// window keeps its one message.
template <typename Load>
auto WithReason(const std::string& path, int64_t maxBytes, Load load)
{
    try {
        // Loads that return nothing pass through here too, since a function may return the result
        // of a void call.
        return load();
    } catch (const Error& error) {
        const std::string reason = RefusalReason(path, maxBytes);
        // Only the "cannot open" error for this very path gets a reason added, and the text is the
        // one thing compared. Any other error, or one for which no reason is found, is thrown on
        // unchanged.
        if (std::string_view(error.what()) != Error::format(msg::kCannotOpen, path).what() || reason.empty())
            throw;
        throw Error(std::string(error.what()) + ": " + reason);
    }
}

// A picture that fits no memory left is a null one after drawing; without
// this it would be reported as a picture that cannot be written.
void RequireDrawn(const QImage& image, QSize size)
{
    // Has to run before the picture is saved; the size is passed in because a null image no longer
    // knows what was asked for.
    if (image.isNull())
        throw Error::format("時計の絵 (%s) を描くメモリが足りません",
                            std::to_string(size.width()) + " × " + std::to_string(size.height()));
}

void Print(FILE* to, const std::string& text)
{
    std::fputs(text.c_str(), to);
}

int Render(const RenderRequest& request)
{
    const std::optional<ProgramDirs> dirs = ProgramDirsOfThisRun();
    if (!dirs) {
        Print(stderr, kNoProgramFolderMessage);
        return kFailed;
    }
    // A program folder the clock never started in yet gets the sample themes,
    // as the clock's first start would give it.
    ProvideStartingFiles(dirs->program, dirs->sharedData);
    // One reading supplies both hour and minute, so the two cannot fall on different sides of a
    // full hour. They are used only where the request names no time.
    const TimeOfDay now = SystemLocalTime().now();
    // The picture is complete before saving starts, so an error in the theme or its files leaves
    // an existing target file untouched.
    SaveClockPicture(RenderTheme(dirs->program, request, now.hour, now.minute), request.file);
    return kDone;
}

int Check(const std::vector<std::string>& files)
{
    // A failed file does not end the loop: the rest are still checked and their problems printed.
    // The exit code follows from whether each file loads, not from whether problems were printed.
    bool all = true;
    for (const std::string& file : files) {
        bool loads = false;
        for (const std::string& problem : CheckHandFigureFile(file, loads))
            Print(stdout, problem + "\n");
        all = all && loads;
    }
    return all ? kDone : kFailed;
}

}  // namespace

bool IsShowRequest(const std::vector<std::string>& arguments)
{
    // The exact spelling and nothing beside it. "-show", or --show with another word, goes to
    // ParseCommandLine, which refuses it.
    return arguments.size() == 1 && arguments.front() == "--show";
}

bool IsCommandLine(const std::vector<std::string>& arguments)
{
    // One word that is not Qt's is enough. A lone --show also gives true, and ParseCommandLine
    // would call it a mistake, so IsShowRequest has to be asked first.
    return !arguments.empty() && !AllQtWords(arguments);
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    QCommandLineParser parser;
    // Makes "-render" mean "--render" instead of a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption render(QStringLiteral("render"), {}, QStringLiteral("FILE"));
    const QCommandLineOption theme(QStringLiteral("theme"), {}, QStringLiteral("NAME"));
    const QCommandLineOption time(QStringLiteral("time"), {}, QStringLiteral("HH:MM"));
    const QCommandLineOption scale(QStringLiteral("scale"), {}, QStringLiteral("N"));
    const QCommandLineOption smooth(QStringLiteral("smooth"));
    const QCommandLineOption check(QStringLiteral("check"));
    const QCommandLineOption over(QStringLiteral("over"), {}, QStringLiteral("PICTURE"));
    const QCommandLineOption size(QStringLiteral("size"), {}, QStringLiteral("WxH"));
    const QCommandLineOption style(QStringLiteral("style"), {}, QStringLiteral("STYLE"));
    const QCommandLineOption place(QStringLiteral("place"), {}, QStringLiteral("PLACE"));
    const QCommandLineOption margin(QStringLiteral("margin"), {}, QStringLiteral("N"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption version(QStringLiteral("version"));
    // Alone it is no command (IsShowRequest); here only to say so.
    const QCommandLineOption show(QStringLiteral("show"));
    const QList<QCommandLineOption> options{render, theme, time, scale, smooth, check, help,
                                            version, over, size, style, place, margin, show};
    parser.addOptions(options);

    // The parser skips the first word as the program's name, while arguments comes without it;
    // leaving this out would lose the first real word.
    QStringList words{QStringLiteral("kuvelo")};
    for (const std::string& word : arguments)
        words << WordText(word);
    if (!parser.parse(words))
        return Mistake(ParserMistake(parser, words, options));

    CommandLine line;
    const QStringList positional = parser.positionalArguments();
    // Comes before the checks on combinations, so --help is answered even among options that do
    // not go together. A line the parser could not read has already been refused above.
    if (const std::optional<CommandLine::Action> answer = Answer(parser)) {
        line.action = *answer;
        return line;
    }
    if (parser.isSet(show))
        return Mistake("--show はほかの指定と一緒には使えません");
    // Options that mean something only with --over. They count as render options too, so --check
    // refuses them and, without --render, they get the message about --render.
    const bool overOnly = parser.isSet(size) || parser.isSet(style) || parser.isSet(place) || parser.isSet(margin);
    const bool renderOnly = parser.isSet(theme) || parser.isSet(time) || parser.isSet(scale) ||
                            parser.isSet(smooth) || parser.isSet(over) || overOnly;
    if (parser.isSet(check)) {
        if (parser.isSet(render) || renderOnly)
            return Mistake("--check は --render とその設定と一緒には使えません");
        if (positional.isEmpty())
            return Mistake("--check には調べる針のファイルを指定してください");
        line.action = CommandLine::Action::Check;
        for (const QString& file : positional)
            line.files.push_back(WordBytes(file));
        return line;
    }
    if (!parser.isSet(render)) {
        if (renderOnly)
            return Mistake("--theme, --time, --scale, --smooth, --over は --render と一緒に使います");
        return Mistake(positional.isEmpty() ? "何をするかを指定してください"
                                            : Utf8(QStringLiteral("余分な引数です: ") + Quoted(positional.front())));
    }
    if (!positional.isEmpty())
        return Mistake(Utf8(QStringLiteral("余分な引数です: ") + Quoted(positional.front())));

    // From here on the request inside line is filled in place; options left out keep the defaults
    // of RenderRequest.
    RenderRequest& request = line.render;
    request.file = WordBytes(parser.value(render));
    // SaveClockPicture chooses the format by the ending alone and writes everything but ".png" as
    // a bitmap, so other endings have to be stopped here.
    if (!EndsWith(request.file, ".bmp") && !EndsWith(request.file, ".png"))
        return Mistake("--render のファイル名は .bmp か .png で終わるものにしてください: '" + request.file + "'");
    request.theme = WordBytes(parser.value(theme));
    // An empty theme means "the theme in use" to RenderTheme, so "--theme=" is refused rather than
    // silently drawing that one.
    if (parser.isSet(theme) && request.theme.empty())
        return Mistake("--theme にテーマの名前を指定してください");
    if (parser.isSet(time) && !ParseTime(parser.value(time), request))
        return Mistake(Utf8(QStringLiteral("--time は 0:00 から 23:59 までの HH:MM で指定してください: ") +
                            Quoted(parser.value(time))));
    if (parser.isSet(scale)) {
        bool number = false;
        const int n = parser.value(scale).toInt(&number);
        // toInt ignores white space around a number; the comparison with the trimmed text refuses
        // such values, so " 3" is a mistake although it converts to 3.
        if (!number || n < 1 || n > kMaxScale || parser.value(scale).trimmed() != parser.value(scale))
            return Mistake(Utf8(QStringLiteral("--scale は 1 から 8 までの整数で指定してください: ") +
                                Quoted(parser.value(scale))));
        request.style.scale = n;
    }
    request.style.smooth = parser.isSet(smooth);
    if (parser.isSet(over)) {
        request.over = WordBytes(parser.value(over));
        static const QRegularExpression sizeForm(QStringLiteral("^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$"));
        // Without --size the value is empty and does not match, so one message covers a missing
        // size, a malformed one and an empty picture name. Each side is 1 to 99999 with no leading
        // zero: "1920x1080" gives 1920 and 1080, "0x100" is refused.
        const QRegularExpressionMatch match = sizeForm.match(parser.value(size));
        if (!match.hasMatch() || request.over.empty())
            return Mistake(Utf8(QStringLiteral("--over には絵のファイルと --size WxH (例 1920x1080) を指定してください: ") +
                                Quoted(parser.value(size))));
        request.size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
        if (parser.isSet(style)) {
            const std::optional<WallpaperStyle> s = WallpaperStyleNamed(Utf8(parser.value(style)));
            if (!s)
                return Mistake(Utf8(QStringLiteral("--style は zoom, scaled, centred, stretched, spanned, tiled, none "
                                                   "のどれかです: ") + Quoted(parser.value(style))));
            request.overStyle = *s;
        }
        if (parser.isSet(place)) {
            const std::optional<ClockCorner> c = ClockCornerNamed(Utf8(parser.value(place)));
            if (!c)
                return Mistake(Utf8(QStringLiteral("--place は centre, top-left, top-right, bottom-left, bottom-right "
                                                   "のどれかです: ") + Quoted(parser.value(place))));
            request.corner = *c;
        }
        if (parser.isSet(margin)) {
            bool number = false;
            const int n = parser.value(margin).toInt(&number);
            // The message below gives the upper limit as 4096 in words of its own; it has to
            // follow this constant.
            if (!number || n < 0 || n > envini::kMaxOverMargin)
                return Mistake(Utf8(QStringLiteral("--margin は 0 から 4096 までの整数で指定してください: ") +
                                    Quoted(parser.value(margin))));
            request.margin = n;
        }
    } else if (overOnly) {
        return Mistake("--size, --style, --place, --margin は --over と一緒に使います");
    }
    line.action = CommandLine::Action::Render;
    return line;
}

Bitmap RenderTheme(const std::string& programDir, const RenderRequest& request, int nowHour, int nowMinute)
{
    // The two parts are joined as they stand, so the path separator must already be in one of
    // them.
    const std::string envIni = programDir + std::string(kSettingsFileName);
    const TIniFile ini(envIni);
    const Bitmap builtin(BuiltinClockPicture());
    const PictureSize builtinSize{builtin.width(), builtin.height()};
    Settings s;
    // The theme in use as a start reads it; another as a switch to it does.
    ReadSettings(ini, s, false, builtinSize, programDir);
    if (!request.theme.empty()) {
        if (!IsThemeOf(envIni, request.theme))
            throw Error::format("テーマ %s は Env.ini にありません", request.theme);
        // ReadTheme is told which theme to read through s alone, so the name has to be set before
        // the call. It works on the settings already read above, not on empty ones.
        s.SectName = request.theme;
        ReadTheme(ini, s, ThemeRead::Switch, builtinSize, programDir);
    }
    // With no picture file named, the built-in picture is used with an empty layer. The limit
    // given to WithReason is the largest possible number, so size is in effect no reason for
    // refusing a picture.
    const LoadedPicture loaded = s.PictureFile.empty()
                                     ? LoadedPicture{builtin, {}}
                                     : WithReason(s.PictureFile, std::numeric_limits<int64_t>::max(),
                                                  [&] { return LoadPictureFile(s.PictureFile); });
    HandFigure hourFigure{};
    HandFigure minuteFigure{};
    WithReason(s.HourHandFile, kMaxHandFileBytes,
               [&] { LoadHandFigure(s.HourHandFile, kBuiltinHourFigure, hourFigure); });
    WithReason(s.MinuteHandFile, kMaxHandFileBytes,
               [&] { LoadHandFigure(s.MinuteHandFile, kBuiltinMinuteFigure, minuteFigure); });

    ClockStyle style = request.style;
    // Either side can turn smoothing on: --smooth adds to the theme's setting, and leaving it out
    // does not switch the theme's off.
    style.smooth = style.smooth || s.SmoothHands;
    const ClockTheme face{loaded.bitmap, hourFigure, minuteFigure, s.HX, s.HY, s.MX, s.MY, s.HHSize, s.MHSize};
    const int hour = request.hour.value_or(nowHour);
    const int minute = request.minute.value_or(nowMinute);
    if (request.over.empty()) {
        Bitmap clock = DrawClock(face, hour, minute, style);
        RequireDrawn(clock.image(), loaded.bitmap.size() * ClockScale(style));
        return clock;
    }

    // As the tick composes it: the user's picture is read as the desktop's.
    const QImage wallpaper = WithReason(request.over, std::numeric_limits<int64_t>::max(), [&] {
        // Reading two bytes first tells a file that cannot be read from one that holds no picture.
        // The first throws the "cannot open" text that WithReason recognises and extends; the
        // second returns a null image, reported below as an invalid picture.
        std::string head;
        if (ReadRegularFilePrefix(request.over, 2, head) != ReadStatus::Read)
            throw Error::format(msg::kCannotOpen, request.over);
        return ReadWallpaperPicture(request.over);
    });
    if (wallpaper.isNull())
        throw Error(std::string(msg::kInvalidBitmap) + " (" + request.over + ")");
    // The picture is already in memory, so the loader hands it back whatever path it is asked for.
    // The base is a single screen at the origin, of the size given by --size.
    WallpaperComposer composer([&](const std::string&) { return wallpaper; });
    composer.setBase({request.over, request.overStyle, qRgb(0, 0, 0)}, {QRect(QPoint(0, 0), request.size)});
    // The same factor goes to the picture, the hand positions and the canvas; if one of them
    // differed, the hands would not fit the face.
    const double scale = ClockScale(style);
    const QImage picture = loaded.layer.isNull() ? ScaledPicture(loaded.bitmap, scale).image()
                                                 : ScaledLayer(loaded.layer, scale);
    // The command line wins over the theme for place and margin separately, so --margin alone
    // keeps the theme's corner.
    const ClockPlace at{request.corner.value_or(static_cast<ClockCorner>(s.OverPlace)),
                        request.margin.value_or(s.OverMargin)};
    const HandPlacements hands = PlaceHands(face, hour, minute, scale);
    composer.compose(picture, at, [&](Bitmap& piece) {
        Canvas canvas(piece, {style.smooth, scale});
        DrawClockHands(canvas, minuteFigure, hands.minute, hourFigure, hands.hour);
    });
    Bitmap composed(composer.screen());
    RequireDrawn(composed.image(), request.size);
    return composed;
}

void SaveClockPicture(const Bitmap& clock, const std::string& file)
{
    if (!EndsWith(file, ".png")) {
        SaveBitmapFile(clock.image(), file);
        return;
    }
    // RGB888 has no alpha channel, so the PNG is opaque. The conversion needs memory of its own
    // and gives a null image if that fails, hence the second check.
    QImage image = clock.image().convertToFormat(QImage::Format_RGB888);
    RequireDrawn(image, clock.size());
    image.setDevicePixelRatio(1.0);  // no physical size: the picture's own pixels
    QByteArray bytes;
    // The PNG is encoded into memory first, and the file is written only if that succeeded, so a
    // failed encoding does not disturb an existing file.
    QBuffer buffer(&bytes);
    // Like the bitmap: the name itself is replaced, never a link's target.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") ||
        !WriteFileAtomically(file, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                             AtomicFile::AtLink::Replace, AtomicFile::Durability::Renamed))
        throw Error::format(msg::kCannotWrite, file);
}

int RunCommandLine(int argc, char* argv[])
{
    // Skips argv[0], so argc must be at least 1. The words are copied here, before the Qt
    // application below gets argc and argv and may take its own options out of them.
    const CommandLine line = ParseCommandLine({argv + 1, argv + argc});
    switch (line.action) {
    case CommandLine::Action::Help:
        Print(stdout, std::string(kUsage) +
                          "\n"
                          "  --render FILE   時計の絵を FILE (.bmp は 24 ビットのビットマップ、.png) に書きます\n"
                          "  --theme NAME    Env.ini のテーマ NAME で描きます (既定: 使用中のテーマ)\n"
                          "  --time HH:MM    その時刻で描きます (既定: 今)\n"
                          "  --scale N       N 倍 (1〜8) の大きさで描きます\n"
                          "  --smooth        なめらかな針で描きます\n"
                          "  --over PICTURE  壁紙の絵 PICTURE に重ねて描きます (--size WxH で画面の大きさ)\n"
                          "  --style STYLE   絵の見せ方: zoom (既定), scaled, centred, stretched, spanned, tiled, none\n"
                          "  --place PLACE   時計の位置: centre (既定), top-left, top-right, bottom-left, bottom-right\n"
                          "  --margin N      隅からの余白 (ピクセル)\n"
                          "  --check FILE... 針のファイルを読み、問題を FILE:行:桁: の形で示します\n"
                          "  --show          動いている時計のウィンドウを前に出します (なければ時計を起動します)\n"
                          "  --help          この説明を示します\n"
                          "  --version       版と著作権、ライセンスを示します\n");
        return kDone;
    case CommandLine::Action::Version:
        Print(stdout, std::string("Kuvelo ") + KUVELO_VERSION +
                          "\n"
                          "Copyright (C) 2026 the Kuvelo developers\n"
                          "ライセンス GPL-3.0-or-later: GNU 一般公衆利用許諾書 第 3 版以降 "
                          "<https://www.gnu.org/licenses/gpl.html>\n"
                          "これはフリーソフトウェアです。自由に変更し、再配布できます。"
                          "法律の許す限り、まったくの無保証です。\n");
        return kDone;
    case CommandLine::Action::Usage:
        Print(stderr, "kuvelo: " + line.error + "\n" + kUsage);
        return kMistake;
    // ParseCommandLine does not return this action; should it arrive here, it counts as a mistake,
    // because this function opens no window.
    case CommandLine::Action::Window:
        return kMistake;
    case CommandLine::Action::Render:
    case CommandLine::Action::Check:
        break;
    }
    // Pictures only: no window is shown, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform while this object is built, so the variable above has to be set by
    // then. Help, version and mistakes have returned earlier and need no application object.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kuvelo"));
    try {
        // bad_alloc is itself a std::exception, so its handler has to stand first to give the
        // message about memory instead of the library's own text.
        return line.action == CommandLine::Action::Render ? Render(line.render) : Check(line.files);
    } catch (const std::bad_alloc&) {
        Print(stderr, "kuvelo: メモリが足りません\n");
        return kFailed;
    } catch (const std::exception& error) {
        Print(stderr, std::string("kuvelo: ") + error.what() + "\n");
        return kFailed;
    }
}

}  // namespace kuvelo
