#include "app/AboutBox.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "app/window/DesignedFont.h"
#include "data/BuiltinPictures.h"

namespace kuvelo {

namespace {

constexpr QSize kClientSize{382, 231};
constexpr int kLabelFontPixels = 16;
constexpr int kListFontPixels = 13;
constexpr int kListRowHeight = 13;
constexpr int kGlyphMargin = 2;
constexpr int kGlyphSize = 16;

const char* const kSampleList[] = {
    "サンプルデータ一覧", "①うさぎ", "②カンフー", "③スタンダード", "④ミニ", "⑤牛", "⑥雪", "⑦男女", "⑧猫",
};

// A bevelled frame: a lowered outer edge around a raised inner one, so the
// contents look set into a raised plate.
class BevelPanel final : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        qDrawShadePanel(&painter, rect(), palette(), /*sunken=*/true, 1);
        qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), /*sunken=*/false, 1);
    }
};

// A push button with a glyph at a fixed distance from its left edge and the
// caption centred in the room beside the glyph.
class GlyphButton final : public QPushButton {
public:
    GlyphButton(const QString& caption, QImage glyph, QWidget* parent)
        : QPushButton(caption, parent), glyph_(std::move(glyph))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style draws the face, the default frame and the focus; the
        // glyph and caption are placed here.
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);

        QPoint shift;
        if (isDown())
            shift = QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
        const QRect glyphRect(kGlyphMargin, (height() - glyph_.height()) / 2, glyph_.width(), glyph_.height());
        painter.drawImage(glyphRect.translated(shift), glyph_);
        const QRect captionRect(glyphRect.right() + 1, 0, width() - glyphRect.right() - 1, height());
        painter.drawItemText(captionRect.translated(shift), Qt::AlignCenter, palette(), isEnabled(), text(),
                             QPalette::ButtonText);
    }

private:
    QImage glyph_;
};

// The OK glyph: a green check mark on a transparent ground.
QImage OkGlyph()
{
    QImage glyph(kGlyphSize, kGlyphSize, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF check{QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)};
    painter.setPen(QPen(QColor(0, 96, 0), 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(check);
    painter.setPen(QPen(QColor(0, 176, 0), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(check);
    return glyph;
}

// List rows of a fixed height whatever the font's line spacing, each text
// standing on the row's top: centred, a font one pixel taller than its rows
// would lose the top of its glyphs.
class FixedRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kListRowHeight};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const QString text = row.text;
        row.text.clear();
        const QStyle* style = row.widget ? row.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, row.widget);
        // Where the style would begin the text.
        const int left = row.rect.left() + style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, row.widget) + 1;
        painter->save();
        painter->setClipRect(row.rect);
        painter->setFont(row.font);
        painter->setPen(row.palette.color(row.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
        painter->drawText(QPoint(left, row.rect.top() + row.fontMetrics.ascent()), text);
        painter->restore();
    }
};

QLabel* label(QWidget* parent, const char* text, QRect place)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setGeometry(place);
    l->setFont(DesignedFont(kLabelFontPixels));
    // 16-pixel text in 16-pixel labels: no room for the style's margins.
    l->setContentsMargins(0, 0, 0, 0);
    l->setMargin(0);
    l->setIndent(0);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientSize);
    setFont(DesignedFont(kLabelFontPixels));

    Panel1 = new BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(10, 11, 358, 182);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(11, 11, 160, 160);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(QPixmap::fromImage(AboutPicture()));
    ProgramIcon->setAccessibleName(QStringLiteral("Kuvelo の絵"));

    ProductName = label(Panel1, "Kuvelo", {194, 14, 64, 16});
    Version = label(Panel1, "Ver 1.00", {282, 12, 64, 16});
    Comments = label(Panel1, "1997.1", {235, 40, 48, 16});
    Comments->setWordWrap(true);
    AuthorLabel = label(Panel1, "Kuvelo開発者", {211, 63, 104, 16});

    ListBox1 = new QListWidget(Panel1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(184, 90, 161, 80);
    ListBox1->setFont(DesignedFont(kListFontPixels));
    ListBox1->setAccessibleName(QString::fromUtf8(kSampleList[0]));
    ListBox1->setItemDelegate(new FixedRowDelegate(ListBox1));
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSortingEnabled(false);
    for (const char* line : kSampleList)
        ListBox1->addItem(QString::fromUtf8(line));

    OKButton = new GlyphButton(QStringLiteral("OK"), OkGlyph(), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(144, 200, 81, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // Placed here, the dialog leaves its own placement (centred on the
        // parent) alone.
        if (lastPosition_)
            move(*lastPosition_);
        else
            centreOnScreen();
    }
    QDialog::showEvent(event);
    OKButton->setFocus();
}

void TAboutBox::hideEvent(QHideEvent* event)
{
    // Where the user left it, wherever the window manager put it since.
    if (!event->spontaneous())
        lastPosition_ = pos();
    QDialog::hideEvent(event);
}

void TAboutBox::centreOnScreen()
{
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace kuvelo
