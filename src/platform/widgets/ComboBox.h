#pragma once

#include <QComboBox>

namespace kuvelo {

// An editable drop-down box with a sorted list, reporting as the theme box
// expects: a pick from the list (in the popup, or with the arrow keys or the
// wheel on the closed box while it has the focus) reports clicked() and then changed(), also when the
// picked entry reads as the text already did; a typed character reports
// keyPressed() and then, when the text changed, changed(); the program setting
// a different text reports changed(). A typed text that happens to name an
// entry is no pick.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    QString text() const { return currentText(); }
    // Changes the text as the program; reports changed() when it differs.
    void setText(const QString& text);
    // Adds an entry at its sorted place; the text stays.
    void addSorted(const QString& entry);
    // Adds the entries as one by one in their order, sorted once: thousands
    // of themes fill the list in proportion to their number.
    void addSorted(const QStringList& entries);
    // Empties the list and the text; reports changed() when the text was not empty.
    void clearAll();

signals:
    void clicked();
    void changed();
    void keyPressed(QChar key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Shows the text with the list's place at its entry (none when it names
    // none), so the arrow keys step on from there; reports nothing.
    void showText(const QString& text);

    // Set while the line edit finishes an edit (Return, focus loss), when Qt
    // selects an entry that the typed text names and reports it as activated.
    bool finishingEdit_ = false;
};

}  // namespace kuvelo
