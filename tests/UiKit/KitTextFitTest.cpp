// Text that fits: kit buttons hold their whole title at their size hint, the symbol goes where it
// is asked to, one-line labels elide at the end, and sheet cards follow their content.
#include "UI/Common/ElidedLabel.h"
#include "UI/Common/HoverRow.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/Theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Renders the widget and its children onto a white image of the widget's size. The widget need not
// be shown, and any pixel it leaves unpainted stays white, which the symbol check below relies on.
QImage picture(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(KitButton, HoldsItsWholeTitleAtItsSizeHintAndElidesOnlyBelowIt)
{
    // Latin, CJK and wide-letter titles, each tried with every font row below: 12 titles by 9 rows
    // makes 108 buttons.
    const QStringList titles = {
        QStringLiteral("Plus"),     QStringLiteral("Upgrade"),  QStringLiteral("Back"),
        QStringLiteral("Get started"), QStringLiteral("New chat"), QStringLiteral("上一步"),
        QStringLiteral("新建会话"), QStringLiteral("Continue"), QStringLiteral("Pro"),
        QStringLiteral("Illuminate"), QStringLiteral("fifty-fifty"), QStringLiteral("WWWW"),
    };
    // A row's symbol is optional: an empty string means the button gets none, which is tested
    // through its first character.
    const struct {
        int pixelSize;
        QFont::Weight weight;
        const char *symbol;
    } fonts[] = {
        {10, QFont::DemiBold, "star.fill"}, {11, QFont::DemiBold, "plus.circle.fill"}, {11, QFont::Medium, ""},
        {12, QFont::Medium, ""},           {13, QFont::Medium, ""},                   {13, QFont::DemiBold, "doc.on.doc"},
        {14, QFont::DemiBold, ""},         {15, QFont::Normal, ""},                   {15, QFont::DemiBold, ""},
    };
    for (const auto &f : fonts) {
        for (const QString &title : titles) {
            KitButton button(KitButton::Style::filled, title);
            button.setFont(Theme::font(f.pixelSize, f.weight));
            if (*f.symbol)
                button.setSymbol(QString::fromLatin1(f.symbol), f.pixelSize);
            // The title must be whole at exactly the size hint and elided two pixels narrower. So
            // the hint is at most one pixel wider than the title needs, and never short of it.
            button.resize(button.sizeHint());
            EXPECT_FALSE(button.isTitleElided()) << title.toStdString() << " at " << f.pixelSize << " px";
            button.resize(button.sizeHint() - QSize(2, 0));
            EXPECT_TRUE(button.isTitleElided()) << title.toStdString() << " at " << f.pixelSize << " px, 2 px short";
        }
    }
}

// Two buttons alike but for the gap. Setting the gap to 4 narrows the hint by 2, so the hint's
// width follows the gap pixel for pixel.
TEST(KitButton, SymbolGapAndPlace)
{
    KitButton wide(KitButton::Style::filled, QStringLiteral("Copy"));
    wide.setSymbol(QStringLiteral("doc.on.doc"), 11);
    KitButton narrow(KitButton::Style::filled, QStringLiteral("Copy"));
    narrow.setSymbol(QStringLiteral("doc.on.doc"), 11);
    narrow.setSymbolGap(4);
    EXPECT_EQ(wide.sizeHint().width() - narrow.sizeHint().width(), 2);

    // A trailing symbol: the title starts where a button without a symbol starts it.
    const auto link = [](const QString &symbol, bool trailing) {
        auto *button = new KitButton(KitButton::Style::borderless, QStringLiteral("Privacy Policy"));
        button->setTint(Qt::black);
        button->setPadding(QMargins(0, 0, 0, 0));
        if (!symbol.isEmpty())
            button->setSymbol(symbol, 10);
        button->setSymbolTrailing(trailing);
        button->resize(button->sizeHint());
        return std::unique_ptr<KitButton>(button);
    };
    const auto plain = link(QString(), false);
    const auto trailing = link(QStringLiteral("arrow.up.right"), true);
    const auto leading = link(QStringLiteral("arrow.up.right"), false);
    // The plain link is the reference. A trailing symbol must leave every pixel of the title's
    // rectangle identical, while a leading one shifts the title so the same rectangle differs.
    const QImage title = picture(*plain);
    EXPECT_EQ(picture(*trailing).copy(title.rect()), title);
    EXPECT_NE(picture(*leading).copy(title.rect()), title);
    // The symbol's pixels are after the title.
    const QImage right = picture(*trailing).copy(QRect(title.width(), 0, trailing->width() - title.width(), title.height()));
    bool painted = false;
    for (int y = 0; y < right.height() && !painted; ++y)
        for (int x = 0; x < right.width() && !painted; ++x)
            painted = right.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(painted);
}

TEST(ElidedLabel, OneLineCutAtTheEndWithTheWholeTextKept)
{
    // Far wider than the 180-pixel row at 12 px, so the label must elide.
    const QString name = QStringLiteral("Maximilian Alexander Fitzgerald-Montgomery of Wessex and Ken");
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new ElidedLabel(Theme::font(12), Theme::onSurface(), &row);
    label->setText(name);
    layout->addWidget(label, 1);
    auto *after = new QLabel(QStringLiteral(">"), &row);
    layout->addWidget(after);
    row.resize(180, 20);
    row.show();
    // Applies the pending layout now, so the geometries below are final without running an event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // The row keeps its width, the label gets what is left, and the text is cut at its end.
    EXPECT_LE(label->geometry().right(), after->geometry().left());
    EXPECT_LE(after->geometry().right(), row.width() - 1);
    // What was actually drawn: it must end in an ellipsis, the rest must be a prefix of the name,
    // and it must fit the label's width. Meanwhile text() still returns the whole name.
    const QString painted = label->paintedText();
    EXPECT_TRUE(painted.endsWith(QChar(0x2026))) << painted.toStdString();
    EXPECT_TRUE(name.startsWith(painted.chopped(1)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(painted), label->width());
    EXPECT_EQ(label->text(), name);

    // Room enough: the whole text.
    label->setText(QStringLiteral("Lin"));
    EXPECT_EQ(label->paintedText(), QStringLiteral("Lin"));
    EXPECT_FALSE(label->isElided());

    // Told to cut in the middle (a dictionary term): both ends stay.
    label->setText(name);
    // With middle elision the ellipsis must sit strictly inside the string: an index above 0 and
    // below size - 1 leaves at least one character on each side. The left part must be a prefix of
    // the name and the right part a suffix.
    label->setElideMode(Qt::ElideMiddle);
    const QString middle = label->paintedText();
    EXPECT_TRUE(label->isElided());
    const qsizetype cut = middle.indexOf(QChar(0x2026));
    ASSERT_GT(cut, 0) << middle.toStdString();
    ASSERT_LT(cut, middle.size() - 1) << middle.toStdString();
    EXPECT_TRUE(name.startsWith(middle.left(cut)));
    EXPECT_TRUE(name.endsWith(middle.mid(cut + 1)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(middle), label->width());
    EXPECT_EQ(label->text(), name);
}

TEST(SheetHost, TheCardFollowsItsSheetWhileItShows)
{
    QWidget window;
    window.resize(1000, 700);
    auto *host = new SheetHost(&window);
    window.show();
    auto *sheet = new QWidget;
    auto *column = new QVBoxLayout(sheet);
    auto *title = new QLabel(QStringLiteral("Bind your phone"), sheet);
    column->addWidget(title);
    auto *error = new QLabel(QStringLiteral("The code has expired. Send a new one and try again."), sheet);
    error->setWordWrap(true);
    error->hide();
    column->addWidget(error);
    auto *confirm = new KitButton(KitButton::Style::filled, QStringLiteral("Confirm"), sheet);
    column->addWidget(confirm);
    // Presented 380 wide with no height asked. The card's first height is the sheet's height for
    // 380 if it reports one, or else its size hint's height.
    host->present(sheet, QSize(380, 0));
    QWidget *card = host->cardOf(sheet);
    const int before = card->height();
    EXPECT_EQ(before, sheet->heightForWidth(380) > 0 ? sheet->heightForWidth(380) : sheet->sizeHint().height());

    // An error line appears: the card grows, centred, and the button keeps its height.
    error->show();
    const int needed = sheet->hasHeightForWidth() ? sheet->heightForWidth(380) : sheet->sizeHint().height();
    ASSERT_GT(needed, before);
    // The card may animate its resize, so the test waits up to two seconds for it. It must then be
    // centred vertically: a card 250 high in the 700-high window stands at 225.
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->height() == needed; }, 2000)) << card->height() << " vs " << needed;
    EXPECT_EQ(card->y(), (700 - needed) / 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirm->height() >= confirm->minimumSizeHint().height(); }, 2000));

    // And shrinks back when it goes.
    error->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->height() == before; }, 2000)) << card->height() << " vs " << before;

    // Never past the window less its margins.
    error->setText(QString(4000, QLatin1Char('x')).replace(QStringLiteral("xxxxxxxx"), QStringLiteral("xxxxxxx ")));
    error->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->height() == 700 - 2 * SheetHost::windowMargin; }, 2000))
        << card->height();
}

TEST(HoverRow, ShowsAFocusRingOnlyForKeyboardFocus)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new HoverRow(&window);
    first->addWidget(new QLabel(QStringLiteral("Voice input")));
    auto *second = new HoverRow(&window);
    second->addWidget(new QLabel(QStringLiteral("Dictionary")));
    layout->addWidget(first);
    layout->addWidget(second);
    window.resize(240, 100);
    window.show();
    // Keyboard focus and Tab only work in an exposed, active window, so the test stops if either
    // wait fails.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Focus given by the program or the pointer: no ring.
    first->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_FALSE(first->showsFocusRing());
    // Reached with Tab: a ring on that row only.
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(second->showsFocusRing());
    EXPECT_FALSE(first->showsFocusRing());
    // A click chooses another row: the ring does not stay behind on the one that had it.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_FALSE(second->showsFocusRing());
    EXPECT_FALSE(first->showsFocusRing());
}

} // namespace
