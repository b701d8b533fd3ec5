// The translated-call page and its form fields: what each phase shows, the number filter, the
// language menus, the top bar's geometry and the Return key.
#include "TranslationCall/TranslationCallSupport.h"
#include "UI/Common/LazyColumn.h"
#include "UI/Common/LazyListView.h"
#include "UI/Common/TopAppBar.h"
#include "UI/Main/Pages/TranslationCall/CallPageParts.h"
#include "UI/Main/Pages/TranslationCall/CountryCodeField.h"
#include "UI/Main/Pages/TranslationCall/LanguageField.h"
#include "UI/Main/Pages/TranslationCall/LanguageTag.h"
#include "UI/Main/Pages/TranslationCall/MenuFaceButton.h"
#include "UI/Main/Pages/TranslationCall/PhoneNumberField.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallPreview.h"
#include "UI/Main/Pages/TranslationCall/TranslationLanguages.h"
#include "UI/Main/Pages/TranslationCallPage.h"
#include "fakes/FakeCallBackend.h"
#include "support/RunSync.h"
#include "support/SettledView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using testing_support::waitUntil;
using Phase = TranslationCallModel::Phase;
using SessionPhase = TranslationCallSession::Phase;

namespace {

// Builds one caption frame as the session expects it; "translation" is added only when one is
// given, so a caption can arrive with no translation key at all, and the defaults make it a final,
// still-open caption at time 1.
QJsonObject captionMessage(const char *role, const QString &original, std::optional<QString> translation = std::nullopt,
                           bool interim = false, bool done = false, qint64 at = 1)
{
    QJsonObject m{{"type", "caption"}, {"role", role}, {"original", original}, {"interim", interim}, {"done", done}, {"at", at}};
    // Leaving the key out rather than sending it empty is what lets the active-view test see the
    // italic "翻译中…" placeholder for a caption that has no translation yet.
    if (translation)
        m.insert("translation", *translation);
    return m;
}

TranslationCallModel *offlineModel()
{
    // Both audio factories return empty pointers, so the model runs with no audio input or output
    // device; the tests only look at the page and the session's messages.
    TranslationCallModel::Dependencies deps;
    deps.makeAudioInput = [] { return std::unique_ptr<AudioInput>(); };
    deps.makeAudioOutput = [] { return std::unique_ptr<AudioOutputStream>(); };
    // Each test passes this pointer straight into a TranslationCallPage and reads it back through
    // page.model().
    return new TranslationCallModel(deps);
}

TEST(PhoneNumberFilterTest, KeepsDecimalDigitsOfAnyScriptAsAscii)
{
    // Each pair is typed text and the digits kept: any Unicode decimal digit becomes its ASCII
    // value (fullwidth, Arabic-Indic, Thai, mathematical), and everything else is dropped,
    // including the fraction, superscript two and Roman numeral eight, which are numeric but not
    // decimal digits, so "½²Ⅷ" gives an empty string.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("+66 81-234 5678"), QStringLiteral("66812345678")},
        {QStringLiteral("１２３"), QStringLiteral("123")},
        {QStringLiteral("½²Ⅷ"), QString()},
        {QStringLiteral("(02) 123-4567 ext"), QStringLiteral("021234567")},
        {QStringLiteral("٠١٢٣"), QStringLiteral("0123")},          // Arabic-Indic
        {QStringLiteral("๐๘๑"), QStringLiteral("081")},            // Thai
        {QStringLiteral("1a2"), QStringLiteral("12")},
        {QString::fromUcs4(U"\U0001D7D9\U0001D7DA"), QStringLiteral("12")}, // mathematical double-struck digits
    };
    // The typed text is streamed into the failure message so a failing case names itself.
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(TranslationCallTexts::filterPhoneDigits(typed), kept) << typed.toStdString();
}

TEST(PhoneNumberFieldTest, EditsAreFilteredAndTheFieldTakesFocusWhenShown)
{
    QWidget window;
    auto *field = new PhoneNumberField(&window);
    QStringList edits;
    QObject::connect(field, &PhoneNumberField::digitsEdited, [&](const QString &d) { edits << d; });
    EXPECT_EQ(field->placeholderText(), QStringLiteral("000 000 0000"));
    window.show();
    // The field takes focus when it is shown, but focus only lands in an active window, so the
    // test activates the window and then waits for it.
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    // Keys are filtered one by one as they are typed: the "a" is refused and only "81" reaches the
    // field.
    QTest::keyClicks(field, QStringLiteral("8a1"));
    EXPECT_EQ(field->text(), QStringLiteral("81"));
    field->clear();
    // insert() goes around key events, yet the whole pasted number is still filtered, and
    // digitsEdited carries the filtered text rather than what was inserted.
    field->insert(QStringLiteral("+66 81-234 5678"));
    EXPECT_EQ(field->text(), QStringLiteral("66812345678"));
    EXPECT_EQ(edits.last(), QStringLiteral("66812345678"));
}

TEST(LanguageFieldTest, ShowsTheNameAndMarksOnlyAnExactCode)
{
    // The face shows a language's name with its native form, and the menu holds one action per
    // entry of translationLanguages(), with an icon only on the entry whose data equals the
    // current code.
    LanguageField field(QStringLiteral("YOUR LANGUAGE"));
    field.setCode(QStringLiteral("th"));
    EXPECT_EQ(field.face()->text(), QStringLiteral("Thai (ไทย)"));
    const auto actions = field.menu()->actions();
    ASSERT_EQ(actions.size(), translationLanguages().size());
    for (QAction *action : actions)
        EXPECT_EQ(!action->icon().isNull(), action->data().toString() == QStringLiteral("th")) << action->text().toStdString();

    // "de" is missing from the list and "TH" differs from "th" only in case; both show their code
    // upper-cased on the face, and neither marks any entry, so the match is exact and
    // case-sensitive.
    for (const QString &unknown : {QStringLiteral("de"), QStringLiteral("TH")}) {
        field.setCode(unknown);
        EXPECT_EQ(field.face()->text(), unknown.toUpper());
        for (QAction *action : field.menu()->actions())
            EXPECT_TRUE(action->icon().isNull());
    }

    QString picked;
    QObject::connect(&field, &LanguageField::codePicked, [&](const QString &code) { picked = code; });
    // Picking from the menu is reported only through codePicked, carrying the action's code ("ja")
    // rather than its visible name.
    for (QAction *action : field.menu()->actions()) {
        if (action->text() == QStringLiteral("Japanese (日本語)"))
            action->trigger();
    }
    EXPECT_EQ(picked, QStringLiteral("ja"));
}

TEST(CountryCodeFieldTest, ShowsAnyPrefixAndOffersItsList)
{
    // A dial prefix that is not in the list is still shown as it stands; the field has a fixed 110
    // by 52 size, and its menu lists countryCodes() in order, so the third action is "+1".
    CountryCodeField field(TranslationCallTexts::countryCodes());
    field.setCode(QStringLiteral("+999"));
    EXPECT_EQ(field.face()->text(), QStringLiteral("+999"));
    EXPECT_EQ(field.size(), QSize(110, 52));
    QStringList entries;
    for (QAction *action : field.menu()->actions())
        entries << action->text();
    EXPECT_EQ(entries, TranslationCallTexts::countryCodes());
    QString picked;
    QObject::connect(&field, &CountryCodeField::codePicked, [&](const QString &code) { picked = code; });
    field.menu()->actions().at(2)->trigger();
    EXPECT_EQ(picked, QStringLiteral("+1"));
}

// The language and dial-code menus to a screen reader: the entry of the value shown reads checked,
// every other entry unchecked, and a value the list lacks checks nothing.
TEST(CallMenusTest, TheCurrentEntryReadsChecked)
{
    // Both fields are checked through the accessibility tree, which is what a screen reader sees,
    // not through widget state.
    LanguageField language(QStringLiteral("YOUR LANGUAGE"));
    CountryCodeField country(TranslationCallTexts::countryCodes());
    // Reads back the names of the checked entries, and on the way requires one accessible child
    // per menu action with every child checkable, so an unchecked entry still reads as a choice.
    const auto checkedEntries = [](QMenu *menu) {
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(menu);
        QStringList checked;
        EXPECT_EQ(list->childCount(), menu->actions().size());
        for (int i = 0; i < list->childCount(); ++i) {
            const QAccessible::State state = list->child(i)->state();
            EXPECT_TRUE(state.checkable) << i;
            if (state.checked)
                checked << list->child(i)->text(QAccessible::Name);
        }
        return checked;
    };
    // Each code paired with the names expected to read checked; an unknown code and a case
    // mismatch both expect none.
    const struct {
        const char *code;
        QStringList checked;
    } languages[] = {
        {"th", {QStringLiteral("Thai (ไทย)")}},
        {"ja", {QStringLiteral("Japanese (日本語)")}},
        {"de", {}},
        {"TH", {}},
    };
    for (const auto &c : languages) {
        language.setCode(QString::fromUtf8(c.code));
        EXPECT_EQ(checkedEntries(language.menu()), c.checked) << c.code;
    }
    const struct {
        const char *code;
        QStringList checked;
    } codes[] = {
        {"+66", {QStringLiteral("+66")}},
        {"+1", {QStringLiteral("+1")}},
        {"+999", {}},
    };
    for (const auto &c : codes) {
        country.setCode(QString::fromUtf8(c.code));
        EXPECT_EQ(checkedEntries(country.menu()), c.checked) << c.code;
    }
    // A pick moves the mark with the value shown.
    QObject::connect(&country, &CountryCodeField::codePicked, &country, &CountryCodeField::setCode);
    country.menu()->actions().at(2)->trigger();
    EXPECT_EQ(checkedEntries(country.menu()), QStringList{country.menu()->actions().at(2)->text()});
}

TEST(TopAppBarTest, TheTitleStartsAtThePaddingOrAfterTheDot)
{
    // The bar is built once without the live dot and once with it, at a fixed 48 px height.
    for (bool dot : {false, true}) {
        TopAppBar bar(QStringLiteral("Calling…"), dot);
        bar.resize(600, 48);
        bar.show();
        // Layout runs from the event loop, so geometry is only read after pending events are
        // processed.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar.height(), 48);
        // Without the dot the title starts at x 24; with it the dot takes x 24 and the title moves
        // to 40, so the dot and its gap take 16 px.
        EXPECT_EQ(bar.titleLabel()->geometry().x(), dot ? 40 : 24);
        EXPECT_EQ(bar.liveDot()->isVisible(), dot);
        if (dot) {
            EXPECT_EQ(bar.liveDot()->geometry().x(), 24);
        }
    }
}

TEST(LanguageTagTest, TakesItsTint)
{
    const QColor tint(0x00, 0x58, 0xBE);
    LanguageTag tag(QStringLiteral("Thai (ไทย)"), tint);
    // The tint goes into the palette's WindowText role, and the tag shows its text as plain text,
    // never as rich text.
    EXPECT_EQ(tag.palette().color(QPalette::WindowText), tint);
    EXPECT_EQ(tag.textFormat(), Qt::PlainText);
    // languageName() falls back to the upper-cased code for a code it does not know, so "xx" gives
    // "XX".
    EXPECT_EQ(languageName(QStringLiteral("xx")), QStringLiteral("XX"));
}

TEST(TranslationCallPageTest, TheDiallerFollowsItsInputs)
{
    TranslationCallPage page(offlineModel());
    TranslationCallModel *model = page.model();
    page.resize(900, 700);
    page.show();
    QCoreApplication::processEvents();
    // A fresh page opens on the dialer, with the call button disabled and carrying no graphics
    // effect, and defaults of Chinese to Thai on +66.
    EXPECT_EQ(page.currentView(), page.dialerView());
    EXPECT_EQ(page.topAppBar()->title(), QStringLiteral("Translation Dialer"));
    EXPECT_FALSE(page.topAppBar()->showsLiveDot());
    EXPECT_FALSE(page.callButton()->isEnabled());
    EXPECT_EQ(page.callButton()->graphicsEffect(), nullptr);
    EXPECT_TRUE(page.languageWarning()->isHidden());
    EXPECT_TRUE(page.dialErrorLine()->isHidden());
    EXPECT_EQ(page.myLanguageField()->face()->text(), QStringLiteral("Chinese (中文)"));
    EXPECT_EQ(page.theirLanguageField()->face()->text(), QStringLiteral("Thai (ไทย)"));
    EXPECT_EQ(page.countryField()->face()->text(), QStringLiteral("+66"));

    // Five digits still leave the call button disabled; the sixth enables it, and the button gains
    // a graphics effect at the same moment.
    QTest::keyClicks(page.phoneField(), QStringLiteral("12345"));
    EXPECT_FALSE(page.callButton()->isEnabled());
    QTest::keyClicks(page.phoneField(), QStringLiteral("6"));
    EXPECT_EQ(model->phoneDigits(), QStringLiteral("123456"));
    EXPECT_TRUE(page.callButton()->isEnabled());
    EXPECT_NE(page.callButton()->graphicsEffect(), nullptr);

    // Setting the other party's language to "zh", equal to the user's own, shows the warning and
    // disables the call even though the number is long enough.
    for (QAction *action : page.theirLanguageField()->menu()->actions()) {
        if (action->data().toString() == QStringLiteral("zh"))
            action->trigger();
    }
    EXPECT_EQ(model->theirLanguage(), QStringLiteral("zh"));
    EXPECT_FALSE(page.languageWarning()->isHidden());
    EXPECT_FALSE(page.callButton()->isEnabled());

    // A dial error set on the model appears on the dialer's error line word for word.
    TranslationCallPreview::setDialError(*model, QStringLiteral("号码无效"));
    EXPECT_FALSE(page.dialErrorLine()->isHidden());
    EXPECT_EQ(page.dialErrorLine()->text(), QStringLiteral("号码无效"));
}

TEST(TranslationCallPageTest, ReturnPressesCallOnlyWhenItIsEnabled)
{
    fakes::FakeCallBackend backend;
    // The fake backend waits 100 ms before it starts the translation, and the test reads
    // "Connecting to backend…" right after Return, before it waits for "Ringing…".
    backend.setTranslationStartDelay(std::chrono::milliseconds(100));
    TranslationCallPage page(offlineModel());
    page.show();
    QApplication::setActiveWindow(&page);
    // Return is only sent once the phone field has focus, which the shown page gives it.
    ASSERT_TRUE(waitUntil([&] { return page.phoneField()->hasFocus(); }));
    QTest::keyClicks(page.phoneField(), QStringLiteral("12345"));
    // With five digits Return does nothing: the phase stays on the dialer and no start request
    // reaches the backend.
    QTest::keyClick(page.phoneField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.model()->phase(), Phase::dialer);
    EXPECT_TRUE(backend.translationStartRequests().isEmpty());
    QTest::keyClicks(page.phoneField(), QStringLiteral("6"));
    // With six digits Return places the call at once: the phase and view change synchronously, and
    // the number is shown as prefix, space, then digits ("+66 123456").
    QTest::keyClick(page.phoneField(), Qt::Key_Return);
    EXPECT_EQ(page.model()->phase(), Phase::ringing);
    EXPECT_EQ(page.currentView(), page.ringingView());
    EXPECT_EQ(page.topAppBar()->title(), QStringLiteral("Calling…"));
    EXPECT_EQ(page.ringingNumber()->text(), QStringLiteral("+66 123456"));
    EXPECT_EQ(page.ringingStatus()->text(), QStringLiteral("Connecting to backend…"));
    // The request to the backend and the change to "Ringing…" come later, through the event loop.
    ASSERT_TRUE(waitUntil([&] { return backend.translationStartRequests().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return page.ringingStatus()->text() == QStringLiteral("Ringing…"); }));
}

TEST(TranslationCallPageTest, TheActiveViewShowsCaptionsKeyedByIdAndUpdatedInPlace)
{
    TranslationCallPage page(offlineModel());
    TranslationCallModel *model = page.model();
    model->setPhoneDigits(QStringLiteral("812345678"));
    // An unknown language code for the other party shows up upper-cased, as "XX", on the fourth
    // language tag.
    model->setTheirLanguage(QStringLiteral("xx"));
    page.resize(900, 500);
    page.show();
    TranslationCallPreview::show(*model, Phase::active, SessionPhase::connected);
    EXPECT_EQ(page.currentView(), page.activeView());
    EXPECT_EQ(page.topAppBar()->title(), QStringLiteral("Translation Call Active"));
    EXPECT_TRUE(page.topAppBar()->showsLiveDot());
    EXPECT_EQ(page.activeNumber()->text(), QStringLiteral("+66 812345678"));
    EXPECT_EQ(page.languageTags().at(3)->text(), QStringLiteral("XX"));
    EXPECT_FALSE(page.captionPlaceholder()->isHidden());
    EXPECT_EQ(page.captionPlaceholder()->text(), QStringLiteral("等待字幕…"));

    // An interim caption with an empty original shows "…" in place of the text and an italic
    // "翻译中…" for its missing translation, faded to 0.75 opacity.
    TranslationCallPreview::receive(*model, captionMessage("user", QString(), std::nullopt, true, false, 100));
    auto bubbles = page.captionBubbles();
    ASSERT_EQ(bubbles.size(), 1);
    CaptionBubble *first = bubbles[0];
    EXPECT_TRUE(page.captionPlaceholder()->isHidden());
    EXPECT_EQ(first->originalLabel()->text(), QStringLiteral("…"));
    EXPECT_EQ(first->translationLabel()->text(), QStringLiteral("翻译中…"));
    EXPECT_TRUE(first->translationLabel()->font().italic());
    EXPECT_TRUE(first->isInterim());
    auto *faded = qobject_cast<QGraphicsOpacityEffect *>(first->graphicsEffect());
    ASSERT_NE(faded, nullptr);
    EXPECT_DOUBLE_EQ(faded->opacity(), 0.75);

    // The same caption, updated: the same row, in place.
    TranslationCallPreview::receive(*model, captionMessage("user", QStringLiteral("<b>你好</b>"), std::nullopt, false, true));
    bubbles = page.captionBubbles();
    ASSERT_EQ(bubbles.size(), 1);
    EXPECT_EQ(bubbles[0], first);
    EXPECT_EQ(first->originalLabel()->text(), QStringLiteral("<b>你好</b>"));
    EXPECT_EQ(first->originalLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(first->translationLabel()->isHidden());
    EXPECT_EQ(first->graphicsEffect(), nullptr);

    // An earlier caption of the other party goes above it, with its translation.
    TranslationCallPreview::receive(*model, captionMessage("target", QStringLiteral("สวัสดี"), QStringLiteral("你好"), false, false, 50));
    bubbles = page.captionBubbles();
    ASSERT_EQ(bubbles.size(), 2);
    EXPECT_EQ(bubbles[1], first);
    EXPECT_EQ(bubbles[0]->translationLabel()->text(), QStringLiteral("你好"));
    EXPECT_FALSE(bubbles[0]->translationLabel()->font().italic());

    // Many captions: the stream follows the newest.
    for (int i = 0; i < 30; ++i)
        TranslationCallPreview::receive(*model, captionMessage("target", QStringLiteral("line %1").arg(i), std::nullopt,
                                                               false, true, 1000 + i));
    // After 30 more captions the list must reach the bottom on its own; the wait also requires a
    // nonzero maximum, so there really is something to scroll.
    QScrollBar *bar = page.captionScroll()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
}

TEST(TranslationCallPageTest, ALongCallBuildsTheCaptionsNearTheViewAndAnEarlyCaptionShowsItsChangeWhenReached)
{
    TranslationCallPage page(offlineModel());
    TranslationCallModel *model = page.model();
    model->setPhoneDigits(QStringLiteral("812345678"));
    page.resize(900, 500);
    page.show();
    TranslationCallPreview::show(*model, Phase::active, SessionPhase::connected);
    // The user's caption stays open while 300 of the other party's come and end.
    TranslationCallPreview::receive(*model, captionMessage("user", QStringLiteral("早"), std::nullopt, false, false, 10));
    for (int i = 0; i < 300; ++i)
        TranslationCallPreview::receive(*model, captionMessage("target", QStringLiteral("line %1").arg(i), std::nullopt,
                                                               false, true, 100 + i));
    QScrollBar *bar = page.captionScroll()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    LazyColumn *column = page.captionList()->column();
    // The column knows all 301 rows (300 of the other party plus one of the user) but builds fewer
    // than 80 bubble widgets, only those near the view.
    EXPECT_EQ(column->count(), 301);
    EXPECT_LT(page.captionBubbles().size(), 80);

    // The user's caption at time 10 sorts first, so it is the earliest row, far above the view,
    // and has no widget yet.
    const QUuid early = model->session()->captions().first().id;
    ASSERT_EQ(column->rowWidget(early), nullptr);
    const QString longText = QString(300, QChar(0x65E9));
    // Updating that open caption with 300 characters and a translation must leave the scroll
    // position at the bottom, even though the row above the view changes height.
    TranslationCallPreview::receive(*model, captionMessage("user", longText, QStringLiteral("Good morning"), false, true, 10));
    // A change far above moves nothing in view.
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolling to the row's key builds its widget, which must carry the updated text, be sized by
    // heightForWidth, and sit exactly where the column says it is.
    page.captionList()->scrollToKey(early);
    QCoreApplication::processEvents();
    QWidget *row = column->rowWidget(early);
    ASSERT_TRUE(row);
    auto *bubble = row->findChild<CaptionBubble *>();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->originalLabel()->text(), longText);
    EXPECT_EQ(bubble->translationLabel()->text(), QStringLiteral("Good morning"));
    EXPECT_EQ(row->height(), row->heightForWidth(row->width()));
    EXPECT_EQ(column->rowRect(early), row->geometry());
    // The user's bubble keeps to the right.
    EXPECT_EQ(bubble->geometry().right(), row->width() - 1);
}

TEST(TranslationCallPageTest, TheEndedViewShowsTheSessionErrorAndNewCallKeepsTheInputs)
{
    TranslationCallPage page(offlineModel());
    TranslationCallModel *model = page.model();
    model->setPhoneDigits(QStringLiteral("812345678"));
    page.show();
    // The ended view shows the error set on the model on its own error line.
    TranslationCallPreview::show(*model, Phase::ended, SessionPhase::ended);
    TranslationCallPreview::setDialError(*model, QStringLiteral("The network connection was lost."));
    EXPECT_EQ(page.currentView(), page.endedView());
    EXPECT_EQ(page.topAppBar()->title(), QStringLiteral("Call Ended"));
    EXPECT_FALSE(page.endedErrorLine()->isHidden());
    EXPECT_EQ(page.endedErrorLine()->text(), QStringLiteral("The network connection was lost."));
    // resetDialer returns to the dialer and clears the dial error, but keeps the typed digits in
    // the phone field.
    model->resetDialer();
    EXPECT_EQ(page.currentView(), page.dialerView());
    EXPECT_TRUE(page.dialErrorLine()->isHidden());
    EXPECT_EQ(page.phoneField()->text(), QStringLiteral("812345678"));
}

} // namespace

namespace {

// The share of `view`'s pixels that nothing paints: the view and its children drawn alone (no
// parent behind them) over a colour no page uses.
double unpaintedShare(QWidget *view)
{
    // Magenta is used as a colour that no page paints, so any pixel still magenta after rendering
    // was left unpainted.
    const QColor vivid(255, 0, 255);
    QImage picture(view->size(), QImage::Format_ARGB32);
    picture.fill(vivid);
    // Passing only DrawChildren leaves out DrawWindowBackground, so an auto-filled background does
    // not count; only what the view and its children paint themselves covers the colour.
    view->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    qint64 unpainted = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            unpainted += picture.pixel(x, y) == vivid.rgb();
    // For example, a 100 by 100 view with 50 magenta pixels left gives 0.005; the tests ask for
    // exactly 0.0.
    return double(unpainted) / (double(picture.width()) * picture.height());
}

TEST(TranslationCallPageTest, EveryPhaseViewAndScrollViewportPaintsItsWholeArea)
{
    TranslationCallPage page(offlineModel());
    TranslationCallModel *model = page.model();
    model->setPhoneDigits(QStringLiteral("812345678"));
    testing_support::showSettled(page, QSize(960, 640));
    const struct {
        const char *name;
        Phase phase;
        std::optional<SessionPhase> session;
    } phases[] = {
        {"dialer", Phase::dialer, std::nullopt},
        {"ringing", Phase::ringing, SessionPhase::connecting},
        {"active", Phase::active, SessionPhase::connected},
        {"ended", Phase::ended, SessionPhase::ended},
    };
    for (const auto &p : phases) {
        SCOPED_TRACE(p.name);
        // The dialer has no session, so its session phase is left empty; every other phase is
        // shown with a matching session phase.
        TranslationCallPreview::show(*model, p.phase, p.session);
        testing_support::settleLayouts();
        QWidget *view = page.currentView();
        ASSERT_TRUE(view->isVisible());
        EXPECT_EQ(unpaintedShare(view), 0.0);
        // The viewport of each scroll area inside the view is checked too, since a viewport paints
        // separately from the area around it.
        for (QScrollArea *scroll : view->findChildren<QScrollArea *>())
            EXPECT_EQ(unpaintedShare(scroll->viewport()), 0.0);
    }
    // findChildren never returns the object itself, so if the dialer view is itself a scroll area
    // its viewport is checked here.
    if (QScrollArea *scroll = qobject_cast<QScrollArea *>(page.dialerView()))
        EXPECT_EQ(unpaintedShare(scroll->viewport()), 0.0);
}

TEST(TranslationCallPageTest, TheEndedViewShowsEveryLineOfItsError)
{
    const QString errors[] = {
        QStringLiteral("The network connection was lost."),
        QStringLiteral("The call could not be connected because the other side did not answer in time; "
                       "try again later or check the number you dialled."),
    };
    // The error is laid out at two page sizes, in both a short and a long form.
    for (const QSize size : {QSize(960 - 220, 640 - 52), QSize(1280 - 220, 800 - 52)}) {
        for (const QString &error : errors) {
            SCOPED_TRACE(error.toStdString());
            // Each case builds a fresh page, so no layout is left over from the case before.
            TranslationCallPage page(offlineModel());
            TranslationCallPreview::show(*page.model(), Phase::ended, SessionPhase::ended);
            TranslationCallPreview::setDialError(*page.model(), error);
            testing_support::showSettled(page, size);
            ASSERT_TRUE(page.endedErrorLine()->isVisible());
            // cutLabels must find no clipped label in the ended view, and the error line must wrap
            // within 480 px rather than grow wide.
            EXPECT_EQ(testing_support::cutLabels(page.endedView()), QStringList());
            EXPECT_LE(page.endedErrorLine()->width(), 480);
        }
    }
}

} // namespace
