/*
 * Puts a bitmap on the desktop under whichever of two sibling names is not in use, and recognises
 * those names again in a wallpaper text. Whose turn it is is not stored: it is worked out from
 * which names exist on disk and from their modification times. That fixes the order of steps: link
 * the next name, show it, and only then remove the other. The free functions do this whole or in
 * halves; AlternatingFile adds the memory of which bitmap to clean up after.
 */
#include "platform/desktop/AlternatingFile.h"

#include "platform/AtomicFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace kuvelo {

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path)
{
    // symlink_status does not follow links, so a dangling symlink still counts as a name in use; a
    // status that cannot be read counts as absent.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The alternate shown last is the newer one: each install links a freshly
// written bitmap, so the stale name has the older modification time.
char NextAlternate(const std::string& a, const std::string& b)
{
    // A missing name is taken at once, since the one that exists may be on show: with only "-a" on
    // disk the answer is 'b'.
    if (!Exists(a))
        return 'a';
    if (!Exists(b))
        return 'b';
    std::error_code ea, eb;
    const auto timeA = fs::last_write_time(a, ea);
    const auto timeB = fs::last_write_time(b, eb);
    // Equal times, or a time that cannot be read, give 'a'.
    return (!ea && !eb && timeA > timeB) ? 'b' : 'a';
}

bool SystemLink(const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    return !ec;
}

bool LinkOrCopy(const std::string& from, const std::string& to, const HardLink& link)
{
    std::error_code ec;
    // A hard link cannot be made over an existing name, so the stale one goes first; where there
    // is none, remove reports no error.
    fs::remove(to, ec);
    if (link(from, to))
        return true;
    // A file system without links: a copy shows the same minute.
    return CopyFileAtomically(from, to, false);
}

// Gathers string values at any depth, in arrays and objects alike; object keys are not collected.
void CollectStrings(const QJsonValue& value, QStringList& out)
{
    if (value.isString()) {
        out << value.toString();
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            CollectStrings(item, out);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            CollectStrings(it.value(), out);
    }
}

QString AsLocalPath(const QString& text)
{
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text);
        // toLocalFile decodes percent escapes, so "%20" becomes a blank; a URI that is not local
        // gives an empty text, which matches no clock path.
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    return text;
}

}  // namespace

std::string AlternateFile(const std::string& bitmapFile, char which)
{
    const fs::path path(bitmapFile);
    fs::path alternate = path;
    // The letter goes between stem and extension, so "Kuvelo-2.bmp" with 'a' gives
    // "Kuvelo-2-a.bmp".
    alternate.replace_filename(path.stem().string() + '-' + which + path.extension().string());
    return alternate.string();
}

void InstallAlternating(const std::string& bitmapFile,
                        const std::function<void(const std::string&)>& show)
{
    InstallAlternating(bitmapFile, show, SystemLink);
}

void InstallAlternating(const std::string& bitmapFile,
                        const std::function<void(const std::string&)>& show, const HardLink& link)
{
    const std::string a = AlternateFile(bitmapFile, 'a');
    const std::string b = AlternateFile(bitmapFile, 'b');
    const bool useA = NextAlternate(a, b) == 'a';
    const std::string& next = useA ? a : b;
    const std::string& other = useA ? b : a;
    if (!LinkOrCopy(bitmapFile, next, link)) {
        show(bitmapFile);
        return;
    }
    // The other name goes only once the desktop has been pointed away from it.
    show(next);
    std::error_code ec;
    fs::remove(other, ec);
}

std::string LinkNextAlternate(const std::string& bitmapFile)
{
    const std::string a = AlternateFile(bitmapFile, 'a');
    const std::string b = AlternateFile(bitmapFile, 'b');
    const std::string& next = NextAlternate(a, b) == 'a' ? a : b;
    return LinkOrCopy(bitmapFile, next, SystemLink) ? next : bitmapFile;
}

void RemoveOtherAlternate(const std::string& bitmapFile, const std::string& shownFile)
{
    if (shownFile == bitmapFile)
        return;  // nothing was linked: the alternates stay as they were
    const std::string a = AlternateFile(bitmapFile, 'a');
    std::error_code ec;
    // The names are compared as text, so shownFile must be spelled as LinkNextAlternate returned
    // it for this same bitmapFile.
    fs::remove(shownFile == a ? AlternateFile(bitmapFile, 'b') : a, ec);
}

void RemoveAlternates(const std::string& bitmapFile)
{
    std::error_code ec;
    fs::remove(AlternateFile(bitmapFile, 'a'), ec);
    fs::remove(AlternateFile(bitmapFile, 'b'), ec);
}

void AlternatingFile::install(const std::string& bitmapFile, const std::function<void(const std::string&)>& show)
{
    // Stored before show() runs, so remove() can still clear the names if show() throws.
    bitmapFile_ = bitmapFile;
    InstallAlternating(bitmapFile, show);
}

void AlternatingFile::remove()
{
    if (bitmapFile_.empty())
        return;
    RemoveAlternates(bitmapFile_);
    bitmapFile_.clear();
}

bool NamesClockBitmap(const std::string& wallpaper, const std::string& programDir)
{
    if (wallpaper.empty() || programDir.empty())
        return false;
    // The bitmap, its alternates, and those of the pictures cut per screen
    // ("Kuvelo-2-a.bmp").
    const QString dir = QString::fromStdString(programDir);
    static const QRegularExpression kNames(QStringLiteral("\\AKuvelo(-[1-9][0-9]*)?(-[ab])?\\.bmp\\z"));
    const auto isClock = [&](const QString& path) {
        // With dir "/k/", the path "/k/Kuvelo-2-a.bmp" leaves "Kuvelo-2-a.bmp", which matches;
        // "/k/Kuvelo-0.bmp" does not, as a number may not start with 0.
        return path.startsWith(dir) && !path.mid(dir.size()).contains(u'/') && kNames.match(path.mid(dir.size())).hasMatch();
    };

    const QByteArray bytes = QByteArray::fromStdString(wallpaper);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    QStringList texts;
    // A plain path or URI does not parse as JSON and is tested whole as a single text.
    if (error.error == QJsonParseError::NoError && document.isObject())
        CollectStrings(document.object(), texts);
    else if (error.error == QJsonParseError::NoError && document.isArray())
        CollectStrings(document.array(), texts);
    else
        texts << QString::fromUtf8(bytes);

    for (const QString& text : texts) {
        if (isClock(AsLocalPath(text)))
            return true;
    }
    return false;
}

}  // namespace kuvelo
