// Every kind of painted control shows where the keyboard is: the same control grabbed with and
// without the focus (given by Tab) looks different.
#include "Models/OutboundTask.h"
#include "Models/ReferenceDate.h"
#include "UI/Common/ButtonKeys.h"
#include "UI/Common/ChipButton.h"
#include "UI/Common/CircleSymbolButton.h"
#include "UI/Common/ElidingComboBox.h"
#include "UI/Common/HoverRow.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/Theme.h"
#include "UI/Common/ToggleSwitch.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Login/ProviderButton.h"
#include "UI/Main/Pages/AIOutbound/TaskCard.h"
#include "UI/Main/Pages/AIOutbound/TranscriptCard.h"
#include "UI/Main/Pages/Chat/ChatComposer.h"
#include "UI/Main/Pages/Chat/InlineTaskCard.h"
#include "UI/Main/Pages/Settings/TopUpPackRow.h"
#include "UI/Main/Pages/TranslationCall/CallPageParts.h"
#include "UI/Main/Pages/TranslationCall/MenuFaceButton.h"
#include "UI/Main/Pages/VoiceInput/CardButton.h"
#include "UI/Meeting/InlineStartCard.h"
#include "UI/Meeting/MeetingWidgets.h"
#include "UI/MenuBar/FooterButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

struct Kind {
    const char *name;
    // Builds the control inside `parent` and returns the widget that takes the focus.
    std::function<QWidget *(QWidget *parent)> build;
};

QWidget *inLayout(QWidget *parent, QWidget *control)
{
    parent->layout()->addWidget(control);
    return control;
}

const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> all{
        {"filled KitButton", [](QWidget *p) { return inLayout(p, new KitButton(KitButton::Style::filled, QStringLiteral("Save"))); }},
        {"outlined KitButton", [](QWidget *p) { return inLayout(p, new KitButton(KitButton::Style::outlined, QStringLiteral("Save"))); }},
        {"gradient KitButton", [](QWidget *p) { return inLayout(p, new KitButton(KitButton::Style::gradientCapsule, QStringLiteral("Save"))); }},
        {"borderless KitButton", [](QWidget *p) { return inLayout(p, new KitButton(KitButton::Style::borderless, QStringLiteral("Save"))); }},
        {"HoverRow",
         [](QWidget *p) {
             auto *row = new HoverRow;
             row->addWidget(new QLabel(QStringLiteral("Row")));
             return inLayout(p, row);
         }},
        {"CircleSymbolButton",
         [](QWidget *p) {
             return inLayout(p, new CircleSymbolButton(QStringLiteral("play.fill"), 11, Theme::primary(), Theme::withAlpha(Theme::primary(), 0.12), 22));
         }},
        {"ToggleSwitch", [](QWidget *p) { return inLayout(p, new ToggleSwitch); }},
        {"ChipButton",
         [](QWidget *p) {
             ChipButton::Look look;
             look.fill = Theme::primary();
             return inLayout(p, new ChipButton(QStringLiteral("Chip"), look));
         }},
        {"ElidingComboBox",
         [](QWidget *p) {
             auto *box = new ElidingComboBox;
             box->addItems({QStringLiteral("One"), QStringLiteral("Two")});
             return inLayout(p, box);
         }},
        {"PanelButton",
         [](QWidget *p) {
             auto *button = new PanelButton;
             button->addChild(new QLabel(QStringLiteral("History")));
             return inLayout(p, button);
         }},
        {"meeting StartButton", [](QWidget *p) { return inLayout(p, new StartButton); }},
        {"transcript mode segment",
         [](QWidget *p) {
             auto *picker = new TranscriptModePicker;
             inLayout(p, picker);
             return static_cast<QWidget *>(picker->segment(TranscriptMode::originalOnly));
         }},
        {"CardConfirmButton",
         [](QWidget *p) {
             auto *button = new CardConfirmButton;
             button->setState(true, false);
             return inLayout(p, button);
         }},
        {"ChatSendButton", [](QWidget *p) { return inLayout(p, new ChatSendButton); }},
        {"MenuFaceButton",
         [](QWidget *p) {
             MenuFaceButton::Look look;
             look.font = Theme::font(14);
             look.textColor = Theme::onSurface();
             look.fill = Theme::surfaceContainer();
             auto *face = new MenuFaceButton(look);
             face->setText(QStringLiteral("+86"));
             return inLayout(p, face);
         }},
        {"CallButton",
         [](QWidget *p) {
             auto *button = new CallButton;
             button->setCallable(true);
             return inLayout(p, button);
         }},
        {"CardButton", [](QWidget *p) { return inLayout(p, new CardButton); }},
        {"TopUpPackRow",
         [](QWidget *p) { return inLayout(p, new TopUpPackRow(TopUpPack{QStringLiteral("p1"), QStringLiteral("topup.pack.small"), 60, QStringLiteral("¥9")})); }},
        {"TaskCard",
         [](QWidget *p) {
             OutboundTask task;
             task.id = QUuid::createUuid();
             task.title = QStringLiteral("Book a table");
             task.phoneNumber = QStringLiteral("+86 138 0000 0000");
             const ReferenceDate now = ReferenceDate::fromSecondsSinceReferenceDate(794543400.0);
             task.createdAt = now;
             return inLayout(p, new TaskCard(task, now));
         }},
        {"ProviderButton",
         [](QWidget *p) {
             ProviderButton::Look look;
             look.background = Qt::white;
             look.textColor = Qt::black;
             look.letter = QStringLiteral("G");
             look.iconColor = Qt::black;
             return inLayout(p, new ProviderButton(look, QStringLiteral("Continue with Google")));
         }},
        {"FooterButton", [](QWidget *p) { return inLayout(p, new FooterButton(QStringLiteral("gearshape"), QStringLiteral("Settings"))); }},
    };
    return all;
}

// Moves the focus onto `control` with the keys, from where it is, as a ring shows only where the
// keyboard moved the focus. A choice of one takes Tab at its chosen member; the arrows reach the
// others.
void focusByKeyboard(QWidget *control)
{
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Right, Qt::Key_Down})
        for (int i = 0; i < 12 && !control->hasFocus() && QApplication::focusWidget(); ++i)
            QTest::keyClick(QApplication::focusWidget(), key);
}

// An active window with a button that holds the focus first and, under it, the control of `kind`.
struct Stage {
    explicit Stage(const Kind &kind)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        elsewhere = new KitButton(KitButton::Style::borderless, QStringLiteral("Elsewhere"));
        column->addWidget(elsewhere);
        control = kind.build(&window);
        window.resize(420, 320);
    }
    bool open()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    QWidget window;
    KitButton *elsewhere = nullptr;
    QWidget *control = nullptr;
};

TEST(FocusRing, EveryKindOfControlShowsTheFocus)
{
    UiAnimation::setFrozen(true);
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Stage stage(kind);
        ASSERT_TRUE(stage.open());
        KitButton *elsewhere = stage.elsewhere;
        QWidget *control = stage.control;
        ASSERT_TRUE(control->focusPolicy() & Qt::TabFocus);

        elsewhere->setFocus(Qt::TabFocusReason);
        ASSERT_FALSE(control->hasFocus());
        const QImage without = control->grab().toImage();
        focusByKeyboard(control);
        ASSERT_TRUE(control->hasFocus());
        const QImage with = control->grab().toImage();
        EXPECT_NE(with, without) << "no ring drawn";
    }
    UiAnimation::setFrozen(false);
}

// The ring shows only where the keyboard put the focus: a control focused by a click or by the
// program looks as it does without the focus.
TEST(FocusRing, NoRingWithoutTheKeyboard)
{
    UiAnimation::setFrozen(true);
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Stage stage(kind);
        ASSERT_TRUE(stage.open());
        KitButton *elsewhere = stage.elsewhere;
        QWidget *control = stage.control;

        elsewhere->setFocus(Qt::TabFocusReason);
        const QImage without = control->grab().toImage();
        for (const Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::OtherFocusReason}) {
            elsewhere->setFocus(Qt::TabFocusReason);
            control->setFocus(reason);
            ASSERT_TRUE(control->hasFocus());
            EXPECT_FALSE(ButtonKeys::showsFocusRing(control));
            EXPECT_EQ(control->grab().toImage(), without) << "a ring after focus reason " << reason;
        }
        // The Tab reason given by the program, with no key pressed (a window's first focus, the
        // hand-off from a page that goes), is not the keyboard's either.
        elsewhere->setFocus(Qt::OtherFocusReason);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_FALSE(ButtonKeys::showsFocusRing(control));
        // Moved there by the keys, the same focus shows the ring.
        elsewhere->setFocus(Qt::OtherFocusReason);
        focusByKeyboard(control);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_TRUE(ButtonKeys::showsFocusRing(control));
    }
    UiAnimation::setFrozen(false);
}

// The ring is the theme's: the primary colour at the control's edge, with a light line inside it,
// so it shows on a white button and on a green one alike (it was the desktop's blue).
TEST(FocusRing, TheRingIsInTheThemesColourOnWhiteAndOnGreen)
{
    for (const KitButton::Style style : {KitButton::Style::outlined, KitButton::Style::filled}) {
        SCOPED_TRACE(style == KitButton::Style::filled ? "filled" : "outlined");
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *elsewhere = new KitButton(KitButton::Style::borderless, QStringLiteral("Elsewhere"));
        column->addWidget(elsewhere);
        auto *button = new KitButton(style, QStringLiteral("升级"));
        button->setFixedSize(120, 36);
        column->addWidget(button);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        elsewhere->setFocus(Qt::OtherFocusReason);
        focusByKeyboard(button);
        ASSERT_TRUE(button->hasFocus());
        const QImage image = button->grab().toImage();
        const int middle = image.height() / 2;
        // At the left edge, inside the 2 px ring: the primary colour.
        const QColor edge = image.pixelColor(1, middle);
        EXPECT_LE(std::abs(edge.red() - Theme::primary().red()) + std::abs(edge.green() - Theme::primary().green())
                      + std::abs(edge.blue() - Theme::primary().blue()),
                  30)
            << edge.name().toStdString();
        // Just inside the ring: a light line, then the button's own fill.
        EXPECT_GT(image.pixelColor(3, middle).lightness(), 200) << image.pixelColor(3, middle).name().toStdString();
    }
}

} // namespace
