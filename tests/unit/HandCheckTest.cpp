// The hand file checker: where each problem stands and what it says.
#include "themes/HandCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"
#include "themes/HandFile.h"

namespace kuvelo {
namespace {

using ::testing::Throws;

// Flattens each problem to "line:column loads|fails message", so one comparison covers the
// position, the text, the order and whether the file still loads despite it.
std::vector<std::string> Problems(const std::string& bytes)
{
    std::vector<std::string> out;
    for (const HandFileProblem& p : CheckHandFigureBytes(bytes))
        out.push_back(std::to_string(p.line) + ":" + std::to_string(p.column) + (p.loads ? " loads " : " fails ") +
                      p.message);
    return out;
}

// Puts a comma behind every code, the last one included, so that text can be appended directly.
// Codes(1022, "84") is 1022 × 3 = 3066 characters, and a code appended to it starts at column
// 3067.
std::string Codes(int count, const std::string& code)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += code + ",";
    return text;
}

TEST(HandCheckTest, ReportsEachProblemWhereItStands)
{
    struct Row {
        const char* name;
        std::string file;
        std::vector<std::string> problems;
    };
    // Columns count from 1 and point at the start of the token: "66,0,0,43,0," has 12 characters,
    // so the empty token behind it stands at 1:13. In the cut-off row, 81 is byte 1022 of the
    // figure, counted from 0, and its operand is byte 1023, the last one, at column 3070. That
    // same column is where the missing end code is reported, because 1023 codes of three
    // characters come before it.
    const std::vector<Row> rows = {
        {"clean LF", "66,0,0,43,0\n127\n", {}},
        {"clean CR LF, spaces after commas", "66, 0, 0, 43, 0\r\n127\r\n", {}},
        {"space before a comma", "66 ,0,0,43,0,127", {"1:1 fails '66 ' は整数ではありません"}},
        {"every bad token, not only the first", "66,x,0\n4y,0,127",
         {"1:4 fails 'x' は整数ではありません", "2:1 fails '4y' は整数ではありません"}},
        {"comma at a CR LF line end", "66,0,0,43,0,\r\n127\r\n", {"1:13 fails '' は整数ではありません"}},
        {"empty CR LF line", "66,0,0,43,0\r\n\r\n127\r\n", {"2:1 fails '' は整数ではありません"}},
        {"empty LF lines are harmless", "66,0,0\n\n43,0,127", {}},
        {"tab inside a number is ignored", "6\t6,0,0,43,0,127", {}},
        {"no end code before the end of the file", "66,0,0,43,0", {"1:12 fails '' は整数ではありません"}},
        {"nothing after the end code is read", "66,0,0,43,0,127,junk", {}},
        {"double-byte letter", "66,0,0,４３,0,127", {"1:8 fails '４３' は整数ではありません"}},
        {"no command: the figure ends early", "66,0,0,43,0,\n69,1,127",
         {"2:1 loads 警告: 69 は図形のコマンドではありません: 図形はここで終わります"}},
        {"end code as an operand", "64,3\n127",
         {"2:1 loads 警告: 終了コード 127 が引数の位置にあります: 図形はこのファイルにない値で描かれます"}},
        {"operands cut off by the figure's end", Codes(1022, "84") + "81,1",
         {"1:3067 loads 警告: コマンド 81 の引数が図形の 1024 バイトの終わりで切れています",
          "1:3070 loads 警告: 終了コード 127 がありません: 図形は 1024 バイトで打ち切られます"}},
        {"no end code in 1024 codes", Codes(1030, "84"),
         {"1:3070 loads 警告: 終了コード 127 がありません: 図形は 1024 バイトで打ち切られます"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Problems(row.file), row.problems) << row.name;
        // A failing problem is reported exactly when the loader raises.
        bool fails = false;
        // Ties the checker to the loader: one problem that does not load is enough for the load to
        // have to throw, while warnings alone must let it pass.
        for (const HandFileProblem& p : CheckHandFigureBytes(row.file))
            fails = fails || !p.loads;
        HandFigure figure{};
        if (fails)
            EXPECT_THAT([&] { LoadHandFigureFromBytes(row.file, figure); }, Throws<Error>()) << row.name;
        else
            EXPECT_NO_THROW(LoadHandFigureFromBytes(row.file, figure)) << row.name;
    }
}

TEST(HandCheckTest, AFileReportsWithItsPathAndWhetherItLoads)
{
    QTemporaryDir dir;
    const std::string good = dir.filePath("good.hnd").toStdString();
    const std::string warned = dir.filePath("warned.hnd").toStdString();
    const std::string bad = dir.filePath("bad.hnd").toStdString();
    const std::string missing = dir.filePath("missing.hnd").toStdString();
    const std::string folder = dir.path().toStdString();
    const std::string huge = dir.filePath("huge.hnd").toStdString();
    // One byte over the limit, so the refusal names 1048577 bytes against 1048576.
    test::WriteFile(huge, std::string(static_cast<size_t>(kMaxHandFileBytes) + 1, ','));
    test::WriteFile(good, "66,0,0,43,0,127");
    // The loader stops at 127 wherever it stands, but 64 needs two operands and drawing would take
    // 127 as the first of them. That is why this file loads and still gets a warning.
    test::WriteFile(warned, "64,127");
    test::WriteFile(bad, "66,0,\r\n127");
    struct Row {
        std::string path;
        bool loads;
        std::vector<std::string> lines;
    };
    // Problems inside the file carry line and column; a file that cannot be opened gives a single
    // line with just its path in front.
    for (const Row& row : {Row{good, true, {}},
                           Row{warned, true, {warned + ":1:4: 警告: 終了コード 127 が引数の位置にあります: "
                                                       "図形はこのファイルにない値で描かれます"}},
                           Row{bad, false, {bad + ":1:6: '' は整数ではありません"}},
                           Row{missing, false, {missing + ": ファイル " + missing + " は開けません: ありません"}},
                           Row{folder, false, {folder + ": ファイル " + folder + " は開けません: フォルダーです"}},
                           Row{"/dev/null", false, {"/dev/null: ファイル /dev/null は開けません: 普通のファイルではありません"}},
                           Row{huge, false,
                               {huge + ": ファイル " + huge + " は開けません: 大きすぎます (1048577 バイト、上限 1048576 バイト)"}}}) {
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // it unset.
        bool loads = !row.loads;
        EXPECT_EQ(CheckHandFigureFile(row.path, loads), row.lines) << row.path;
        EXPECT_EQ(loads, row.loads) << row.path;
    }
}

}  // namespace
}  // namespace kuvelo
