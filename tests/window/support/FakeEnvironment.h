#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Environment.h"

namespace kuvelo::test {

class FixedTime final : public LocalTime {
public:
    TimeOfDay time{10, 8, 37};
    TimeOfDay now() override { return time; }
};

// Records what the program asked of the desktop.
class RecordingDesktop final : public Desktop {
public:
    std::string current = "/home/user/wallpaper.png";
    std::vector<std::string> calls;  // "install FILE" / "restore WALLPAPER"
    std::vector<ClockPicture> installed;
    std::string currentWallpaper() override { return current; }
    void install(const ClockPicture& clock) override
    {
        calls.push_back("install " + clock.file);
        installed.push_back(clock);
    }
    void restore(const std::string& wallpaper) override { calls.push_back("restore " + wallpaper); }
    // What usersWallpaper() answers; not known unless a test sets it.
    std::optional<UserWallpaper> users;
    std::optional<UserWallpaper> usersWallpaper(const std::string&) override { return users; }
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

// Answers boxes from a script; records every box shown.
class ScriptedDialogs final : public Dialogs {
public:
    std::vector<std::optional<std::string>> fileAnswers;
    std::vector<bool> yesNoAnswers;
    std::vector<std::string> shown;   // "error MSG" / "ask TEXT" / "open FILTER|INITIAL"
    std::function<void()> whileOpen;  // runs inside a box, as the event loop would

    std::optional<std::string> openFile(QWidget*, const std::string& filter, const std::string& initial) override
    {
        shown.push_back("open " + filter + "|" + initial);
        runWhileOpen();
        if (fileAnswers.empty())
            return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.erase(fileAnswers.begin());
        return answer;
    }
    bool askYesNo(QWidget*, const std::string& text) override
    {
        shown.push_back("ask " + text);
        runWhileOpen();
        if (yesNoAnswers.empty())
            return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.erase(yesNoAnswers.begin());
        return answer;
    }
    void errorBox(QWidget*, const std::string& message) override
    {
        shown.push_back("error " + message);
        runWhileOpen();
    }
    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        for (const auto& s : shown)
            if (s.rfind("error ", 0) == 0)
                out.push_back(s.substr(6));
        return out;
    }

private:
    void runWhileOpen()
    {
        if (auto f = std::exchange(whileOpen, nullptr))
            f();
    }
};

class RecordingHelp final : public HelpViewer {
public:
    int contentsCalls = 0;
    int quitCalls = 0;
    void contents(QWidget*) override { ++contentsCalls; }
    void quit() override { ++quitCalls; }
};

// A scratch program directory with a fixed time, a recording desktop and
// scripted dialogs; removed afterwards.
struct FakeEnvironment {
    QTemporaryDir dir;
    FixedTime time;
    RecordingDesktop desktop;
    ScriptedDialogs dialogs;
    RecordingHelp help;
    Environment environment{programDir(), time, desktop, dialogs, help};

    std::string programDir() const { return QDir(dir.path()).absolutePath().toStdString() + "/"; }
};

}  // namespace kuvelo::test
