#include "platform/Autostart.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/Error.h"

namespace kuvelo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntryName = "autostart/kuvelo.desktop";
constexpr std::string_view kProgramPathNotUtf8 =
    "プログラムのパス %s は UTF-8 ではないため、ログイン時に起動するよう登録できません";
constexpr std::string_view kProgramPathPercentAndEquals =
    "プログラムのパス %s には % と = があるため、ログイン時に起動するよう登録できません";
// GLib looks the program of an Exec line up before it expands "%%", so it
// finds no program at a path that holds "%" and skips the entry. Such a path
// is started through env, which GLib finds; env would take a path that also
// holds "=" for a variable.
constexpr const char* kEnvProgram = "/usr/bin/env";

bool StartsThroughEnv(const std::string& programFile)
{
    return programFile.find('%') != std::string::npos;
}

// One argument of an Exec line: quoted, with the characters the quoting
// reserves escaped; then escaped once more as a string value is, and "%"
// doubled so it is no field code.
std::string ExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        case '%': value += "%%"; break;
        default: value += c;
        }
    }
    return value;
}

}  // namespace

std::string AutostartEntryFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QLatin1String(kEntryName))
        .toStdString();
}

bool HasAutostartEntry(const std::string& entryFile)
{
    std::error_code error;
    return fs::is_regular_file(entryFile, error);
}

std::string AutostartEntryText(const std::string& programFile)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kuvelo\n"
           "Name[ja]=Kuvelo 時計\n"
           "Comment=An analogue clock on a picture, in its own window or on the desktop\n"
           "Comment[ja]=絵の上のアナログ時計。ウィンドウにもデスクトップにも\n"
           "Exec=" + std::string(StartsThroughEnv(programFile) ? kEnvProgram + std::string(" ") : "") +
               ExecArgument(programFile) + "\n"
           "Icon=kuvelo\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void WriteAutostartEntry(const std::string& entryFile, const std::string& programFile)
{
    // Desktop entries are UTF-8 text: a session would ignore the whole file
    // over a path in another code page, so that is said rather than written.
    if (!IsValidUtf8(programFile))
        throw Error::format(kProgramPathNotUtf8, programFile);
    if (StartsThroughEnv(programFile) && programFile.find('=') != std::string::npos)
        throw Error::format(kProgramPathPercentAndEquals, programFile);
    std::error_code error;
    fs::create_directories(fs::path(entryFile).parent_path(), error);
    // The temporary has no name until it replaces the entry's (a link
    // standing there is replaced, not followed).
    if (!WriteFileAtomically(entryFile, AutostartEntryText(programFile), AtomicFile::AtLink::Replace,
                             AtomicFile::Durability::Synced))
        throw Error::format(msg::kCannotWrite, entryFile);
}

void RemoveAutostartEntry(const std::string& entryFile)
{
    std::error_code error;
    fs::remove(entryFile, error);
    if (error || fs::symlink_status(entryFile, error).type() != fs::file_type::not_found)
        throw Error::format(msg::kCannotWrite, entryFile);
}

}  // namespace kuvelo
