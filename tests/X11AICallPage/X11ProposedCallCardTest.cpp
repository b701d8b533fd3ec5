// The proposed-call card of the planning chat on the test desktop, in the application's style, read
// back from the X server: its fields' text stands clear of their boxes, and its language picker's
// arrow is the size of the card's other pickers' arrows.
#include "UI/Common/KitStyle.h"
#include "UI/Main/Pages/Chat/InlineTaskCard.h"
#include "UI/Main/Pages/Chat/PhoneNumberInput.h"
#include "UI/Main/Pages/Chat/WhenToCallPicker.h"
#include "support/AppStyle.h"
#include "support/PaintedBlocks.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

namespace {

class X11ProposedCallCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs the test display";
        // On a Chinese desktop, where the date reads "2026/3/7".
        localeBefore = QLocale();
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        // The region source and the clock are replaced so the dial code and the date shown are
        // fixed; TearDown resets both hooks to empty.
        PhoneNumberInput::setRegionSourceForTesting([] { return QStringLiteral("CN"); });
        WhenToCallPicker::setClockForTesting(
            [] { return ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 7), QTime(10, 30), Qt::LocalTime)); });
        style = std::make_unique<testing_support::AppStyle>();

        PlanItem item;
        item.id = QUuid::createUuid();
        item.plan.target = QStringLiteral("Dr. Weber's practice");
        item.plan.objective = QStringLiteral("Book a check-up");
        item.plan.language = QStringLiteral("zh");
        item.phoneNumber = QStringLiteral("+86 138 0000 0000");
        item.scheduledAt = ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 7), QTime(15, 0), Qt::LocalTime));
        card = std::make_unique<InlineTaskCard>(item, InlineTaskCard::Callbacks{});
        // heightForWidth gives a negative value when the widget has no height-for-width layout;
        // 760 is used then.
        card->resize(560, card->heightForWidth(560) > 0 ? card->heightForWidth(560) : 760);
        card->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
        // Three rounds of posted layout requests and events let nested layouts settle before any
        // pixels are read.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    void TearDown() override
    {
        // The card goes before the style it was drawn with, and the test hooks and locale are
        // restored after both.
        card.reset();
        style.reset();
        PhoneNumberInput::setRegionSourceForTesting({});
        WhenToCallPicker::setClockForTesting({});
        QLocale::setDefault(localeBefore);
    }

    // The card's pixels as the X server holds them, once `ready` holds on them (the server draws
    // after the window is exposed).
    QImage onScreen(const std::function<bool(const QImage &)> &ready)
    {
        QImage shot;
        // The grab is retried for up to 5000 ms; if ready never holds, the last grab is returned
        // anyway and the assertions that follow report the failure.
        QTest::qWaitFor([&] {
            QCoreApplication::processEvents();
            shot = card->screen()->grabWindow(card->winId()).toImage();
            return ready(shot);
        }, 5000);
        return shot;
    }

    // Boxes are given in card coordinates, the same coordinates as the grab of the card's window,
    // so they index the screenshot directly.
    QRect boxOf(const QWidget *widget) const { return QRect(widget->mapTo(card.get(), QPoint(0, 0)), widget->size()); }

    // Kept for a person to look at when TALWEN_TEST_PICTURES names a folder.
    static void keep(const QImage &picture, const QString &name)
    {
        const QString folder = qEnvironmentVariable("TALWEN_TEST_PICTURES");
        // Pictures are written only when the variable names a folder that exists or can be
        // created.
        if (!folder.isEmpty() && QDir().mkpath(folder))
            picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    QLocale localeBefore;
    std::unique_ptr<testing_support::AppStyle> style;
    std::unique_ptr<InlineTaskCard> card;
};

// A negative inset means no text or field edge was found; the tests assert on that before
// comparing against the padding.
int textInset(const QImage &shot, const QRect &box) { return PaintedBlocks::textInset(shot, box, KitStyle::fieldRadius); }

TEST_F(X11ProposedCallCard, TheFieldsTextStandsClearOfTheirBoxes)
{
    WhenToCallPicker *picker = card->whenToCallPicker();
    ASSERT_TRUE(picker);
    // Checking the date text first confirms the locale and clock overrides took effect before
    // pixels are compared.
    ASSERT_EQ(picker->dateEdit()->text(), QStringLiteral("2026/3/7"));
    const struct {
        const char *name;
        QWidget *field;
    } fields[] = {
        {"date", picker->dateEdit()},
        {"time", picker->timeEdit()},
        {"dial code", card->phoneInput()->codeMenu()},
    };
    // The grab is repeated until every field's inset can be measured, that is, until the server
    // has painted all three.
    const QImage shot = onScreen([&](const QImage &image) {
        for (const auto &f : fields)
            if (textInset(image, boxOf(f.field)) < 0)
                return false;
        return true;
    });
    keep(shot, QStringLiteral("proposed-call-card-x11"));
    for (const auto &f : fields) {
        SCOPED_TRACE(f.name);
        const int inset = textInset(shot, boxOf(f.field));
        ASSERT_GE(inset, 0) << "the field and its text are painted";
        EXPECT_GE(inset, KitStyle::fieldPadding);
    }
    // The date field still shows its whole date, the chevron clear of it.
    QLineEdit *dateText = picker->dateEdit()->findChild<QLineEdit *>();
    ASSERT_TRUE(dateText);
    // The date editor, minus 4 pixels, must still be at least as wide as its text's advance
    // rounded up, so no part of the date is cut off.
    EXPECT_GE(dateText->width() - 4, int(std::ceil(QFontMetricsF(dateText->font()).horizontalAdvance(dateText->text()))));
}

TEST_F(X11ProposedCallCard, TheLanguageArrowIsTheSizeOfThePickersArrows)
{
    QToolButton *language = card->languageButton();
    QComboBox *dialCode = card->phoneInput()->codeMenu();
    QStyleOptionComboBox option;
    option.initFrom(dialCode);
    option.subControls = QStyle::SC_All;
    // The arrow area comes from the style, is moved into card coordinates, and is trimmed by 3
    // pixels at the top, right and bottom so the box's outline is left out.
    const QRect dialArrowField = dialCode->style()
                                     ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, dialCode)
                                     .translated(boxOf(dialCode).topLeft())
                                     .adjusted(0, 3, -3, -3); // inside the box's outline
    // The language picker's arrow: the ink right of its value's text.
    const QRect languageBox = boxOf(language);
    // The text ends 1 pixel in from the box's left edge plus the text's advance rounded up; the
    // arrow field runs from 1 pixel past that to the box's right edge.
    const int textEnd = languageBox.left() + 1 + int(std::ceil(QFontMetricsF(language->font()).horizontalAdvance(language->text())));
    const QRect languageArrowField(textEnd + 1, languageBox.top(), languageBox.right() - textEnd, languageBox.height());
    // The grab is repeated until both arrow fields show ink.
    const QImage shot = onScreen([&](const QImage &image) {
        return !PaintedBlocks::inkBox(image, dialArrowField).isEmpty() && !PaintedBlocks::inkBox(image, languageArrowField).isEmpty();
    });
    keep(shot.copy(languageBox.adjusted(-8, -8, 8, 8)), QStringLiteral("proposed-call-language-x11"));
    keep(shot.copy(boxOf(dialCode).adjusted(-8, -8, 8, 8)), QStringLiteral("proposed-call-dial-code-x11"));

    const QRect pickerArrow = PaintedBlocks::inkBox(shot, dialArrowField);
    ASSERT_FALSE(pickerArrow.isEmpty()) << "the dial-code picker's arrow is painted";
    // The language arrow's ink has to split into exactly two separate horizontal bands.
    const QList<QRect> chevrons = PaintedBlocks::inkBands(shot, languageArrowField);
    ASSERT_EQ(chevrons.size(), 2) << "the language arrow is a chevron up above a chevron down";
    for (const QRect &chevron : chevrons) {
        // Each chevron must match the picker arrow's width exactly, and its height to within 1
        // pixel.
        EXPECT_EQ(chevron.width(), pickerArrow.width()) << "chevron " << chevron.width() << "x" << chevron.height() << ", the picker's "
                                                        << pickerArrow.width() << "x" << pickerArrow.height();
        EXPECT_NEAR(chevron.height(), pickerArrow.height(), 1);
    }
}

} // namespace
