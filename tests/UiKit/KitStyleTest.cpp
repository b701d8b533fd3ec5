// The application's one style: the stock widgets the views use among painted ones (pickers, date
// and time fields, text fields, scroll bars) look like the kit's, installed once for the app.
#include "UI/Common/KitStyle.h"
#include "UI/Common/Theme.h"
#include "support/AppStyle.h"
#include "support/PaintedBlocks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// Installs the app's style for one test and puts the previous one back after it.
class KitStyleTest : public ::testing::Test {
private:
    testing_support::AppStyle m_style;
};

TEST_F(KitStyleTest, TheApplicationRunsTheKitsStyle)
{
    EXPECT_TRUE(qobject_cast<KitStyle *>(QApplication::style()));
    // Every widget takes it: none carries a style of its own.
    QComboBox picker;
    EXPECT_TRUE(qobject_cast<KitStyle *>(picker.style()));
}

// Pickers, date and time fields and text fields are white boxes with rounded corners and a light
// outline, as the kit's own fields: the corner shows what is behind, the edge the outline.
TEST_F(KitStyleTest, FieldsAndPickersAreRoundedBoxes)
{
    const struct {
        const char *name;
        std::function<QWidget *()> build;
    } cases[] = {
        {"microphone picker",
         [] {
             auto *box = new QComboBox;
             box->addItems({QStringLiteral("Default"), QStringLiteral("USB microphone")});
             return static_cast<QWidget *>(box);
         }},
        {"date field",
         [] {
             auto *date = new QDateEdit(QDate(2026, 3, 1));
             date->setCalendarPopup(true);
             return static_cast<QWidget *>(date);
         }},
        {"time field", [] { return static_cast<QWidget *>(new QTimeEdit(QTime(9, 30))); }},
        {"phone field",
         [] {
             auto *field = new QLineEdit;
             field->setPlaceholderText(QStringLiteral("Phone number"));
             return static_cast<QWidget *>(field);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette behind = window.palette();
        behind.setColor(QPalette::Window, Qt::red);
        window.setPalette(behind);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(10, 10, 10, 10);
        QWidget *field = c.build();
        field->setFixedSize(160, 36);
        column->addWidget(field);
        window.show();
        const QImage image = window.grab().toImage();
        const QRect box = field->geometry();
        // The corner: rounded off, the background shows through.
        const QColor corner = image.pixelColor(box.topLeft());
        EXPECT_GT(corner.red(), 200);
        EXPECT_LT(corner.green(), 120) << corner.name().toStdString();
        // The top edge in the middle: the light outline, not a square stock frame.
        const QColor edge = image.pixelColor(box.center().x(), box.top());
        EXPECT_LT(std::abs(edge.red() - Theme::outlineVariant().red()), 40) << edge.name().toStdString();
        EXPECT_LT(std::abs(edge.green() - Theme::outlineVariant().green()), 40) << edge.name().toStdString();
        // Inside: the field's white.
        const QColor inside = image.pixelColor(box.left() + 3, box.center().y());
        EXPECT_EQ(inside, QColor(Qt::white)) << inside.name().toStdString();
    }
}

// A scroll bar has no arrow buttons: its whole length is the track, and the handle moves along all
// of it. With nothing to scroll it paints nothing, and a scroll area shows none.
TEST_F(KitStyleTest, ScrollBarsHaveNoArrowsAndShowOnlyWithSomethingToScroll)
{
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    bar.resize(KitStyle::scrollBarExtent, 300);
    EXPECT_EQ(bar.sizeHint().width(), KitStyle::scrollBarExtent);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    option.rect = bar.rect();
    QStyle *style = QApplication::style();
    for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar).isEmpty());
    EXPECT_EQ(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar), bar.rect());
    for (const int value : {0, 1000}) {
        option.sliderPosition = option.sliderValue = value;
        const QRect handle = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        EXPECT_EQ(value == 0 ? handle.top() : handle.bottom(), value == 0 ? 0 : 299);
        EXPECT_EQ(handle.height(), 300 * 100 / 1100);
    }
    // A click where an arrow used to be pages instead of stepping by one line.
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(5, 2), &bar), QStyle::SC_ScrollBarSubPage);

    // Nothing to scroll: nothing painted over the background.
    QWidget holder;
    holder.setAutoFillBackground(true);
    auto *empty = new QScrollBar(Qt::Vertical, &holder);
    empty->setRange(0, 0);
    empty->setGeometry(0, 0, KitStyle::scrollBarExtent, 200);
    holder.resize(KitStyle::scrollBarExtent, 200);
    const QImage blank = holder.grab().toImage();
    const QColor background = holder.palette().color(QPalette::Window);
    for (int y = 0; y < blank.height(); y += 7)
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(blank.pixelColor(x, y), background) << x << "," << y;

    // A scroll area as the sheets use it: no bar while its content fits, one when it does not.
    QScrollArea area;
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(new QLabel(QStringLiteral("Signed in as someone")));
    area.setWidget(content);
    area.resize(300, 400);
    area.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(area.verticalScrollBar()->isVisible());
    content->setMinimumHeight(900);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.verticalScrollBar()->isVisible());
}

// A message box's buttons are the kit's: the default one filled with the primary colour.
TEST_F(KitStyleTest, PushButtonsAreRoundedAndTheDefaultOneIsFilled)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    ok->setFixedSize(100, 32);
    column->addWidget(ok);
    window.show();
    const QImage image = ok->grab().toImage();
    EXPECT_EQ(image.pixelColor(8, 4), Theme::primary());
    EXPECT_NE(image.pixelColor(0, 0), Theme::primary()) << "square corner";
}

// Kept for a person to look at when TALWEN_TEST_PICTURES names a folder.
void keep(const QImage &picture, const QString &name)
{
    const QString folder = qEnvironmentVariable("TALWEN_TEST_PICTURES");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A field as the views build one, in a window of the app's background, at the field's own size hint
// (36 high, as the call card's fields), settled and drawn.
struct ShownField {
    explicit ShownField(QWidget *field)
        : field(field)
    {
        window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(10, 10, 10, 10);
        field->setFont(Theme::font(13));
        field->setFixedSize(field->sizeHint().width(), 36);
        column->addWidget(field);
        column->addStretch(1);
        window.resize(field->width() + 20, 56);
        window.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QImage picture() { return window.grab().toImage(); }
    QRect box() const { return field->geometry(); }

    QWidget window;
    QWidget *field;
};

// The room a field has for its text: a line edit's (inner, for a date or time field) between its
// margins, a picker's value field.
int textRoom(QWidget *field)
{
    if (auto *combo = qobject_cast<QComboBox *>(field)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        // The style draws the value a pixel inside the field on each side.
        return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width() - 2;
    }
    auto *edit = qobject_cast<QLineEdit *>(field);
    if (!edit)
        edit = field->findChild<QLineEdit *>();
    if (!edit)
        return -1;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // A line edit keeps two pixels of its own on each side, inside its text margins.
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 4;
}

// The text of every kit field keeps clear of its rounded box: a text field's (its selection too),
// a date or time field's and a picker's value start at least `fieldPadding` inside the box's edge,
// and at its size hint a field still has room for its whole text (as a stock picker measures its
// items: by their ink, a little less than their advance).
TEST_F(KitStyleTest, FieldsKeepTheirTextClearOfTheBoxAndWhole)
{
    const struct {
        const char *name;
        std::function<QWidget *()> build;
        QString text;
        bool measuresInk;
    } cases[] = {
        {"name field, selected",
         [] {
             auto *field = new QLineEdit(QStringLiteral("林晓 Lin"));
             field->selectAll();
             return static_cast<QWidget *>(field);
         },
         QStringLiteral("林晓 Lin"), false},
        {"date field",
         [] {
             auto *date = new QDateEdit(QDate(2026, 3, 7));
             date->setCalendarPopup(true);
             date->setDisplayFormat(QStringLiteral("yyyy/M/d"));
             return static_cast<QWidget *>(date);
         },
         QStringLiteral("2026/3/7"), false},
        {"time field",
         [] {
             auto *time = new QTimeEdit(QTime(9, 30));
             time->setDisplayFormat(QStringLiteral("HH:mm"));
             return static_cast<QWidget *>(time);
         },
         QStringLiteral("09:30"), false},
        {"picker",
         [] {
             auto *picker = new QComboBox;
             picker->addItems({QStringLiteral("USB microphone (front)"), QStringLiteral("Default")});
             return static_cast<QWidget *>(picker);
         },
         QStringLiteral("USB microphone (front)"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownField shown(c.build());
        const QRect box = shown.box();
        const QImage picture = shown.picture();
        keep(picture, QStringLiteral("kit-field-") + QString::fromLatin1(c.name).section(QLatin1Char(','), 0, 0).replace(QLatin1Char(' '), QLatin1Char('-')));
        const int inset = PaintedBlocks::textInset(picture, box, KitStyle::fieldRadius);
        ASSERT_GE(inset, 0) << "the box and its text are painted";
        EXPECT_GE(inset, KitStyle::fieldPadding);

        const QFont font = shown.field->font();
        const int needed = c.measuresInk ? QFontMetrics(font).boundingRect(c.text).width()
                                         : int(std::ceil(QFontMetricsF(font).horizontalAdvance(c.text)));
        EXPECT_GE(textRoom(shown.field), needed) << "the whole text";
    }
}

// A field that draws no box and sets its own margins (the dictionary's input, the call numbers)
// keeps just those: the kit's padding is not added to them.
TEST_F(KitStyleTest, AFramelessFieldKeepsItsOwnMarginsOnly)
{
    auto *field = new QLineEdit(QStringLiteral("Talwen"));
    field->setFrame(false);
    field->setTextMargins(12, 0, 12, 0);
    ShownField shown(field);
    const QRect box = shown.box();
    const QRect ink = PaintedBlocks::inkBox(shown.picture(), box);
    ASSERT_FALSE(ink.isEmpty());
    // Its margin, the line edit's own two pixels and the first letter's bearing.
    EXPECT_LE(ink.left() - box.left(), 12 + 2 + 2);
    EXPECT_GE(ink.left() - box.left(), 12);
}

// `chevron` drawn alone by the kit on white, centred in a 40-pixel square.
QImage chevronPicture(KitStyle::Chevron chevron)
{
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    KitStyle::drawChevron(painter, QPointF(20, 20), chevron, true);
    return picture;
}

// Every picker's arrow is the kit's chevron at one size: the style's pickers paint exactly the
// kit's chevron, and the up-and-down arrow (a painted picker's) is that chevron pointing up above
// the same chevron pointing down.
TEST_F(KitStyleTest, EveryPickersArrowIsTheKitsChevronAtOneSize)
{
    const QImage alone = chevronPicture(KitStyle::Chevron::down);
    const QRect down = PaintedBlocks::inkBox(alone, alone.rect());
    ASSERT_FALSE(down.isEmpty());

    auto *picker = new QComboBox;
    picker->addItem(QStringLiteral("Default"));
    ShownField shown(picker);
    QStyleOptionComboBox option;
    option.initFrom(picker);
    option.subControls = QStyle::SC_All;
    const QRect arrowField = picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, picker);
    const QImage picture = shown.picture();
    // Inside the box's outline, which is dark while the picker has the focus.
    const QRect arrow = PaintedBlocks::inkBox(picture, arrowField.translated(shown.box().topLeft()).adjusted(0, 3, -3, -3));
    EXPECT_EQ(arrow.size(), down.size());
    for (int y = 0; y < down.height(); ++y)
        for (int x = 0; x < down.width(); ++x)
            ASSERT_EQ(picture.pixel(arrow.topLeft() + QPoint(x, y)), alone.pixel(down.topLeft() + QPoint(x, y))) << x << "," << y;

    const QImage pair = chevronPicture(KitStyle::Chevron::upAndDown);
    const QList<QRect> chevrons = PaintedBlocks::inkBands(pair, pair.rect());
    ASSERT_EQ(chevrons.size(), 2) << "two chevrons apart";
    for (const QRect &chevron : chevrons) {
        EXPECT_EQ(chevron.width(), down.width());
        EXPECT_NEAR(chevron.height(), down.height(), 1);
    }
    // The lower one is the picker's chevron itself; the pair stands centred on its middle.
    for (int y = 0; y < down.height(); ++y)
        for (int x = 0; x < down.width(); ++x)
            ASSERT_EQ(pair.pixel(chevrons.last().topLeft() + QPoint(x, y)), alone.pixel(down.topLeft() + QPoint(x, y))) << x << "," << y;
    const QRect whole = chevrons.first() | chevrons.last();
    EXPECT_LE(std::abs(whole.center().y() - 20), 1);
    EXPECT_LE(whole.height(), KitStyle::chevronExtent(KitStyle::Chevron::upAndDown).height());
}

} // namespace
