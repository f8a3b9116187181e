#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kuvelo {

// One problem of a hand figure file, where it stands (1-based line and byte
// column of the token it concerns).
struct HandFileProblem {
    int line = 1;
    int column = 1;
    std::string message;
    // False: the load fails here. True: the file loads, but its figure does
    // not draw what the file says.
    bool loads = false;
};

// Every problem of a hand figure file's bytes, in file order: each token
// before the end code that is no integer, with the message the load raises
// (the load itself stops at the first); and for a file that loads, a missing
// end code, a byte in a command's place that is no command, operands cut off
// by the end of the figure's bytes, and the end code read as an operand. The
// figure is taken as filled with zeros before the load.
std::vector<HandFileProblem> CheckHandFigureBytes(std::string_view bytes);

// The problems of the file at path, each as "PATH:LINE:COLUMN: message"; a file
// that cannot be opened gives one line "PATH: ファイル PATH は開けません: REASON"
// (a folder, no regular file, larger than a hand file can be). Sets
// loads to whether the program would load the file.
std::vector<std::string> CheckHandFigureFile(const std::string& path, bool& loads);

}  // namespace kuvelo
