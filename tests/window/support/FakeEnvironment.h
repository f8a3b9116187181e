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
class RecordingDesktop final : public DesktopClock {
public:
    std::vector<std::string> calls;  // "install FILE" / "restore"
    std::vector<ClockPicture> installed;
    void show(ClockPicture clock) override
    {
        calls.push_back("install " + clock.file);
        installed.push_back(std::move(clock));
    }
    void giveBack() override { calls.push_back("restore"); }
    // What usersWallpaper() answers; not known unless a test sets it.
    std::optional<UserWallpaper> users;
    UsersWallpaper usersWallpaper() override { return {true, users}; }
    // Tells the window of a changed answer or a problem, as the desktop's thread would.
    void changeUsersWallpaper(std::optional<UserWallpaper> now)
    {
        users = std::move(now);
        tellUsersWallpaperChanged();
    }
    void findProblem(const std::string& problem) { tellProblem(problem); }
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
