// The application's one style: the stock widgets the views use among painted ones (pickers, date
// and time fields, text fields, scroll bars) look like the kit's, installed once for the app.
#include "UI/Common/KitStyle.h"
#include "UI/Common/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <functional>

namespace {

// Installs the app's style for one test and puts the previous one back after it.
class KitStyleTest : public ::testing::Test {
protected:
    KitStyleTest()
        : m_styleBefore(QApplication::style()->name())
        , m_paletteBefore(QApplication::palette())
    {
        Theme::applyApplicationStyle();
    }
    ~KitStyleTest() override
    {
        QApplication::setStyle(m_styleBefore.isEmpty() ? QStringLiteral("Fusion") : m_styleBefore);
        QApplication::setPalette(m_paletteBefore);
    }

private:
    QString m_styleBefore;
    QPalette m_paletteBefore;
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

} // namespace
