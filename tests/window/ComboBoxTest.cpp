// The theme box's events in the order a user's actions give them.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "platform/widgets/ComboBox.h"

using namespace kuvelo;

namespace {

using Log = std::vector<std::string>;

// Checks which events the theme box reports, and in what order, for keys, mouse, wheel and calls
// from the program. The fixture connects the three signals to one log of strings, so the order
// between different signals is tested as well as their number. A pick reports a click and then a
// change, typing reports a key and then a change, and text set by the program reports a change
// alone. Tests clear the log between steps to compare each step by itself.
class ComboBoxTest : public ::testing::Test {
protected:
    ComboBox box;
    Log log;

    ComboBoxTest()
    {
        QObject::connect(&box, &ComboBox::clicked, [this] { log.push_back("click"); });
        QObject::connect(&box, &ComboBox::changed,
                         [this] { log.push_back("change " + box.text().toStdString()); });
        QObject::connect(&box, &ComboBox::keyPressed,
                         [this](QChar c) { log.push_back("key " + QString(c).toStdString()); });
        // Added out of order and in mixed case. The box holds them as "Bird", "Cat", "rabbit",
        // "Sea", the order that the row numbers and arrow steps in the tests rely on.
        for (const char* entry : {"Sea", "Cat", "rabbit", "Bird"})
            box.addSorted(QString::fromUtf8(entry));
        box.setText("Cat");
        // setText has just logged "change Cat"; the tests start from an empty log.
        log.clear();
        box.show();
        box.activateWindow();
        box.setFocus();
    }

    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < box.count(); ++i)
            out << box.itemText(i);
        return out;
    }

    // Opens the list and clicks the entry at row, as a mouse in the popup does.
    void pickInPopup(int row)
    {
        // Rows count from 0 in the sorted list, so 0 is "Bird" and 3 is "Sea".
        box.showPopup();
        QAbstractItemView* view = box.view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        // The popup ignores a release that follows its opening too closely.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        ASSERT_FALSE(view->isVisible()) << "the pick closes the popup";
    }
};

TEST_F(ComboBoxTest, TheListIsSortedAndAddingLeavesTheTextAndReportsNothing)
{
    EXPECT_EQ(entries(), (QStringList{"Bird", "Cat", "rabbit", "Sea"}));
    EXPECT_EQ(box.text(), "Cat");
    box.addSorted("Ant");
    EXPECT_EQ(box.text(), "Cat");
    EXPECT_TRUE(log.empty());

    ComboBox empty;
    empty.setText("Default");
    empty.addSorted("Sea");
    EXPECT_EQ(empty.text(), "Default") << "the first entry of an empty list does not become the text";
}

TEST_F(ComboBoxTest, ManyEntriesAddedAtOnceStandAsAddedOneByOne)
{
    // Entries that sort alike ("cat", "Cat") among those already there, in
    // the order that adding them one by one gives.
    const QStringList added{"cat", "Ant", "CAT", "zebra", "bird", "Ant"};
    // The expected order comes from a second box filled entry by entry, so the test demands that
    // both ways agree and does not spell out where equal names go.
    ComboBox oneByOne;
    for (const QString& entry : QStringList{"Sea", "Cat", "rabbit", "Bird"} + added)
        oneByOne.addSorted(entry);
    box.addSorted(added);
    QStringList expected;
    for (int i = 0; i < oneByOne.count(); ++i)
        expected << oneByOne.itemText(i);
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(box.text(), "Cat");
    EXPECT_TRUE(log.empty()) << "adding reports nothing";
    // New rows went in above "Cat", so its row number has moved. The step shows that the box's
    // current place moved along with it.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(log.back(), "change " + expected[expected.indexOf("Cat") + 1].toStdString())
        << "the list's place is at the text's entry";
}

TEST_F(ComboBoxTest, ArrowKeysOnTheClosedBoxPickFromWhereTheTextStands)
{
    QTest::keyClick(&box, Qt::Key_Down);
    // Arrow keys reach the log as picks, with no key event.
    EXPECT_EQ(log, (Log{"click", "change rabbit"}));
    log.clear();
    QTest::keyClick(&box, Qt::Key_Up);
    QTest::keyClick(&box, Qt::Key_Up);
    // Two steps up from "rabbit" pass "Cat" and end at "Bird", each with its own click and change.
    EXPECT_EQ(log, (Log{"click", "change Cat", "click", "change Bird"}));
    log.clear();
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_TRUE(log.empty()) << "nothing above the first entry";

    // A text that names no entry starts the steps at the first one.
    box.setText("Unknown");
    log.clear();
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(log, (Log{"click", "change Bird"}));
}

TEST_F(ComboBoxTest, APickInThePopupReportsClickThenChangeEvenForTheSameText)
{
    pickInPopup(3);
    EXPECT_EQ(log, (Log{"click", "change Sea"}));
    log.clear();
    // The text is already "Sea", yet the change is reported again. This differs from setText,
    // which stays silent for an equal text.
    pickInPopup(3);
    EXPECT_EQ(log, (Log{"click", "change Sea"}));
}

TEST_F(ComboBoxTest, TypingReportsEachKeyThenTheChangeAndANamedEntryIsNoPick)
{
    box.lineEdit()->selectAll();
    QTest::keyClicks(&box, "Se");
    // "Se" is not completed to "Sea", and each key is logged before the change it causes.
    EXPECT_EQ(log, (Log{"key S", "change S", "key e", "change Se"}));
    log.clear();

    // The letter makes the text "Sea" and Backspace takes it away again, so Return is pressed on
    // "Se", which names no entry.
    QTest::keyClick(&box, Qt::Key_A);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.text(), "Se");
    QTest::keyClicks(&box, "a");
    QTest::keyClick(&box, Qt::Key_Return);  // "Sea" names an entry
    box.clearFocus();
    // Only clicks matter here: neither typing a listed name, nor Return, nor losing the focus may
    // count as a pick.
    for (const std::string& event : log)
        EXPECT_NE(event, "click");
    EXPECT_EQ(box.text(), "Sea");
}

TEST_F(ComboBoxTest, TheProgramsTextReportsAChangeOnlyWhenItDiffers)
{
    box.setText("Cat");
    EXPECT_TRUE(log.empty());
    box.setText("Sea");
    EXPECT_EQ(log, (Log{"change Sea"}));
}

TEST_F(ComboBoxTest, TheWheelPicksOnlyWhileTheBoxHasTheFocus)
{
    // A second window takes the focus, so the box is visible but not focused for the first turn.
    QLineEdit other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    const auto turn = [this] {
        // An angle of -120 is one notch towards the user, which moves one entry down, from "Cat"
        // to "rabbit".
        QWheelEvent wheel({10, 10}, box.mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &wheel);
    };
    turn();
    EXPECT_EQ(box.text(), "Cat");
    EXPECT_EQ(log, Log{});
    EXPECT_FALSE(box.hasFocus()) << "the wheel gives no focus either";

    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.setFocus();
    turn();
    EXPECT_EQ(box.text(), "rabbit");
    EXPECT_EQ(log, (Log{"click", "change rabbit"}));
}

TEST_F(ComboBoxTest, AfterEmptyingTheBoxTypingAndPickingReportAsBefore)
{
    // A pick first, so that the box is emptied while an entry is current.
    pickInPopup(0);
    log.clear();
    box.clearAll();
    EXPECT_EQ(box.count(), 0);
    // Emptying reports a single change, with empty text.
    EXPECT_EQ(log, (Log{"change "}));
    box.setText("Default");
    log.clear();

    QTest::keyClicks(&box, "x");
    EXPECT_EQ(log, (Log{"key x", "change Defaultx"}));
    log.clear();

    box.addSorted("Sea");
    box.addSorted("Cat");
    // "Defaultx" names no entry, so the step down takes the first one: "Cat", sorted before "Sea"
    // although added after it.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(log, (Log{"click", "change Cat"}));
}

}  // namespace
