// The window's account sheets over the real shared objects: the Pro prompt, the quota-exhausted
// sheet and the usage details, with what their buttons do and in which order.
#include "MainWindow/WindowRig.h"

#include "Platform/UrlOpener.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/QuotaExhaustedSheet.h"
#include "UI/Main/ProUpgradePromptView.h"
#include "UI/Main/Pages/Settings/TopUpWindowController.h"
#include "UI/Main/Pages/Settings/UsageDetailsView.h"
#include "Utilities/L10n.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace window_testing;

namespace {

// Opens the browser while recording what the window state was at that moment.
struct OrderRecordingOpener final : UrlOpener {
    // The constructor installs this opener as the shared one and keeps the previous opener for the
    // destructor to put back. It therefore records only while in scope.
    explicit OrderRecordingOpener(std::function<QString()> snapshot)
        : snapshot(std::move(snapshot))
    {
        previous = &UrlOpener::shared();
        UrlOpener::setShared(this);
    }
    ~OrderRecordingOpener() override { UrlOpener::setShared(previous); }
    bool open(const QUrl &url) override
    {
        // The snapshot is taken before the URL is stored, so it shows the app state at the moment
        // the browser would open. Tests use it to prove a flag was cleared before opening.
        events << snapshot();
        opened << url;
        return true;
    }
    std::function<QString()> snapshot;
    UrlOpener *previous = nullptr;
    QStringList events;
    QList<QUrl> opened;
};

class Sheets : public ::testing::Test {
protected:
    // The window is shown only after settling, leaving onboarding and signing in. Sheets then open
    // over the main window for a signed-in user whose id, u-1, appears in the URLs.
    void SetUp() override
    {
        rig.setUpAndSettle();
        rig.state().setIsOnboarding(false);
        rig.signIn();
        rig.build().show();
    }
    SheetHost *host() { return rig.view->sheetHost(); }
    template <typename T>
    T *top()
    {
        // qobject_cast gives null both when no sheet is up and when the top sheet has another
        // type. One ASSERT_NE therefore checks both.
        return qobject_cast<T *>(host()->topSheet());
    }

    WindowRig rig;
};

TEST_F(Sheets, ProPromptUpgradeClearsTheFlagThenOpensTheProductPage)
{
    // The expected "closed" means the prompt's flag is already false when the page opens.
    OrderRecordingOpener opener([&] { return rig.state().showingProUpgradePrompt() ? QStringLiteral("open") : QStringLiteral("closed"); });
    // Setting the flag alone is enough to put the prompt on the sheet host.
    rig.state().setShowingProUpgradePrompt(true);
    auto *prompt = top<ProUpgradePromptView>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(host()->cardOf(prompt)->size(), QSize(380, 460));
    EXPECT_EQ(prompt->findChildren<QWidget *>(QStringLiteral("proPerk")).size(), 3);

    prompt->upgradeButton()->click();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.events, QStringList{"closed"});
    const QUrl url = opener.opened[0];
    EXPECT_TRUE(url.path().endsWith("/pay.html"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("userId"), "u-1");
    EXPECT_EQ(query.queryItemValue("callback"), "talwen://payment-success");
    EXPECT_EQ(query.queryItemValue("productId"), "com.talwen.pro.monthly");
    EXPECT_EQ(host()->topSheet(), nullptr);
}

TEST_F(Sheets, ProPromptCancelOrEscapeOpensNothing)
{
    // Each pass opens the prompt again and closes it one way, first with the button and then with
    // Escape.
    for (const char *how : {"cancel", "escape"}) {
        rig.state().setShowingProUpgradePrompt(true);
        auto *prompt = top<ProUpgradePromptView>();
        ASSERT_NE(prompt, nullptr) << how;
        if (QLatin1String(how) == QLatin1String("cancel"))
            prompt->cancelButton()->click();
        else
            QTest::keyClick(host(), Qt::Key_Escape);
        EXPECT_FALSE(rig.state().showingProUpgradePrompt()) << how;
        EXPECT_EQ(host()->topSheet(), nullptr) << how;
    }
    // This checks the rig's own opener: neither way of closing opened any URL.
    EXPECT_TRUE(rig.opener.opened.isEmpty());
}

TEST_F(Sheets, QuotaSheetShowsTheBucketsTexts)
{
    for (QuotaBucket bucket : {QuotaBucket::voice, QuotaBucket::meeting}) {
        rig.state().setQuotaExhaustedBucket(bucket);
        auto *sheet = top<QuotaExhaustedSheet>();
        ASSERT_NE(sheet, nullptr);
        // Both text keys are built from the bucket's raw value between fixed parts.
        const QString name = QuotaBuckets::rawValue(bucket);
        EXPECT_EQ(QuotaExhaustedSheet::titleKey(bucket), "quota.exhausted." + name + ".title");
        EXPECT_EQ(QuotaExhaustedSheet::detailKey(bucket), "quota.exhausted." + name + ".detail");
        EXPECT_EQ(sheet->titleLabel()->text(), L(QuotaExhaustedSheet::titleKey(bucket)));
        EXPECT_EQ(sheet->detailLabel()->text(), L(QuotaExhaustedSheet::detailKey(bucket)));
        EXPECT_TRUE(sheet->detailLabel()->wordWrap());
        // The card is 360 wide; the buttons' width below follows from it.
        EXPECT_EQ(host()->cardOf(sheet)->width(), 360);
        EXPECT_EQ(sheet->upgradeButton()->height(), 36);
        EXPECT_EQ(sheet->laterButton()->height(), 32);
        // Upgrade and later span the sheet less 24 on each side.
        EXPECT_EQ(sheet->upgradeButton()->width(), 360 - 48);
        // The whole detail shows: the card grows with it rather than cutting it.
        EXPECT_GE(sheet->detailLabel()->height(), sheet->detailLabel()->heightForWidth(sheet->detailLabel()->width()));
    }
    // The two buckets' texts differ.
    EXPECT_NE(L(QuotaExhaustedSheet::titleKey(QuotaBucket::voice)), L(QuotaExhaustedSheet::titleKey(QuotaBucket::meeting)));
    // The detail texts must differ as well as the titles.
    EXPECT_NE(L(QuotaExhaustedSheet::detailKey(QuotaBucket::voice)), L(QuotaExhaustedSheet::detailKey(QuotaBucket::meeting)));
}

TEST_F(Sheets, QuotaSheetUpgradeClearsTheBucketThenOpensThePageWithoutProduct)
{
    // The expected "cleared" means the bucket is already unset when the page opens.
    OrderRecordingOpener opener([&] { return rig.state().quotaExhaustedBucket() ? QStringLiteral("set") : QStringLiteral("cleared"); });
    rig.state().setQuotaExhaustedBucket(QuotaBucket::meeting);
    top<QuotaExhaustedSheet>()->upgradeButton()->click();
    EXPECT_EQ(opener.events, QStringList{"cleared"});
    ASSERT_EQ(opener.opened.size(), 1);
    // Unlike the Pro prompt's URL, this one names no product, though it still carries the user id.
    EXPECT_FALSE(QUrlQuery(opener.opened[0]).hasQueryItem("productId"));
    EXPECT_EQ(QUrlQuery(opener.opened[0]).queryItemValue("userId"), "u-1");
    EXPECT_EQ(host()->topSheet(), nullptr);
}

TEST_F(Sheets, QuotaSheetLaterOrEscapeOpensNothing)
{
    for (const char *how : {"later", "escape"}) {
        rig.state().setQuotaExhaustedBucket(QuotaBucket::voice);
        auto *sheet = top<QuotaExhaustedSheet>();
        ASSERT_NE(sheet, nullptr) << how;
        if (QLatin1String(how) == QLatin1String("later"))
            sheet->laterButton()->click();
        else
            QTest::keyClick(host(), Qt::Key_Escape);
        // Both ways of closing reset the bucket to nullopt, not just hide the sheet.
        EXPECT_FALSE(rig.state().quotaExhaustedBucket().has_value()) << how;
        EXPECT_EQ(host()->topSheet(), nullptr) << how;
    }
    EXPECT_TRUE(rig.opener.opened.isEmpty());
}

TEST_F(Sheets, AProPromptAskedForUnderTheQuotaSheetOpensWhenItCloses)
{
    // A meeting runs out while the user is on the free plan, then asks for a top-up.
    rig.state().setUserPlan(UserPlan::free);
    // With the quota sheet up, the top-up request for a free plan only raises the prompt flag. The
    // prompt waits, so just one sheet is stacked.
    rig.controller().enterQuotaExhaustedUX(QuotaBucket::meeting);
    rig.controller().showTopUp();
    ASSERT_NE(top<QuotaExhaustedSheet>(), nullptr);
    EXPECT_EQ(host()->sheets().size(), 1);
    EXPECT_TRUE(rig.state().showingProUpgradePrompt());

    // Closing the quota sheet brings the waiting prompt up. After flushDeletes the stack holds
    // only the prompt.
    top<QuotaExhaustedSheet>()->laterButton()->click();
    ASSERT_NE(top<ProUpgradePromptView>(), nullptr);
    flushDeletes();
    EXPECT_EQ(host()->sheets().size(), 1);
}

// ---------------------------------------------------------------------------------------------
// Usage details

UserQuota usageQuota(std::int64_t voiceUsed, std::int64_t voiceLimit)
{
    // The quota uses the plus plan, a voice bucket with the given use and limit, and a meeting
    // bucket at 0 of 3600. A voice limit of -1 is used below for unlimited.
    UserQuota quota = registeredQuota(UserPlan::plus, 0);
    quota.quotaBalance = UserQuota::QuotaBalance{UserQuota::QuotaBalance::Bucket{voiceUsed, voiceLimit, QStringLiteral("2026-03")},
                                                 UserQuota::QuotaBalance::Bucket{0, 3600, QStringLiteral("2026-03")}};
    return quota;
}

TEST_F(Sheets, UsageSheetButtonsFollowThePlan)
{
    const struct {
        UserPlan plan;
        bool upgrade;
        KitButton::Style topUp;
    } cases[] = {
        {UserPlan::free, true, KitButton::Style::outlined},
        {UserPlan::plus, true, KitButton::Style::outlined},
        {UserPlan::pro, false, KitButton::Style::filled},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(UserPlans::rawValue(c.plan).toStdString());
        rig.state().setUserPlan(c.plan);
        rig.state().setShowingUsageDetails(true);
        auto *sheet = top<UsageDetailsView>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(host()->cardOf(sheet)->size(), QSize(460, 520));
        // A plan with no upgrade gives a null upgrade button rather than a hidden one.
        EXPECT_EQ(sheet->upgradeButton() != nullptr, c.upgrade);
        ASSERT_NE(sheet->topUpButton(), nullptr);
        EXPECT_EQ(sheet->topUpButton()->style(), c.topUp);
        if (c.upgrade) {
            EXPECT_EQ(sheet->upgradeButton()->style(), KitButton::Style::filled);
            // Side by side, the two buttons share one size.
            EXPECT_EQ(sheet->upgradeButton()->size(), sheet->topUpButton()->size());
        } else {
            // The one button takes the row: the sheet less 16 on each side.
            EXPECT_EQ(sheet->topUpButton()->width(), 460 - 32);
        }
        EXPECT_EQ(sheet->planBadge()->text(), L(UsageRows::planBadgeKey(c.plan)));
        // Clearing the flag removes the sheet before the next plan is tried.
        rig.state().setShowingUsageDetails(false);
        EXPECT_EQ(host()->topSheet(), nullptr);
    }
}

TEST_F(Sheets, UsageSheetButtonsDismissBeforeTheyAct)
{
    // Upgrade: the sheet's flag is already false when the browser opens.
    {
        // The opener snapshots the usage flag, so "dismissed" proves the flag was cleared before
        // the browser opened.
        rig.state().setUserPlan(UserPlan::plus);
        OrderRecordingOpener opener([&] { return rig.state().showingUsageDetails() ? QStringLiteral("open") : QStringLiteral("dismissed"); });
        rig.state().setShowingUsageDetails(true);
        top<UsageDetailsView>()->upgradeButton()->click();
        EXPECT_EQ(opener.events, QStringList{"dismissed"});
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_FALSE(QUrlQuery(opener.opened[0]).hasQueryItem("productId"));
        EXPECT_EQ(host()->topSheet(), nullptr);
    }
    // Top-up for a non-pro plan: dismissed, then the Pro prompt takes its place.
    {
        // Each change of the two flags is logged with its new value. The guard owns the
        // connections, and they end with this block.
        QStringList order;
        QObject guard;
        QObject::connect(&rig.state(), &AppState::showingUsageDetailsChanged, &guard, [&] { order << "usage " + QString::number(rig.state().showingUsageDetails()); });
        QObject::connect(&rig.state(), &AppState::showingProUpgradePromptChanged, &guard, [&] { order << "prompt " + QString::number(rig.state().showingProUpgradePrompt()); });
        rig.state().setShowingUsageDetails(true);
        top<UsageDetailsView>()->topUpButton()->click();
        // The usage sheet opens and is dismissed before the prompt flag is raised.
        EXPECT_EQ(order, (QStringList{"usage 1", "usage 0", "prompt 1"}));
        EXPECT_NE(top<ProUpgradePromptView>(), nullptr);
        // The prompt is closed so the next block starts with no sheet.
        rig.state().setShowingProUpgradePrompt(false);
    }
    // Top-up for pro: dismissed, then the top-up window.
    {
        rig.state().setUserPlan(UserPlan::pro);
        rig.state().setShowingUsageDetails(true);
        // The connection is made after the flag was set true, so it fires only on the dismissal.
        // It records whether the top-up window existed at that moment.
        std::optional<bool> windowWhenDismissed;
        QObject guard;
        QObject::connect(&rig.state(), &AppState::showingUsageDetailsChanged, &guard,
                         [&] { windowWhenDismissed = rig.topUp()->window() != nullptr; });
        top<UsageDetailsView>()->topUpButton()->click();
        EXPECT_EQ(windowWhenDismissed, std::optional<bool>(false));
        ASSERT_NE(rig.topUp()->window(), nullptr);
        EXPECT_TRUE(rig.topUp()->window()->isVisible());
        EXPECT_EQ(host()->topSheet(), nullptr);
    }
    // Neither top-up path opened a payment page.
    EXPECT_TRUE(rig.paymentPages().isEmpty());
}

TEST_F(Sheets, AnOpenUsageSheetFollowsPlanAndQuotaInPlace)
{
    rig.state().setUserPlan(UserPlan::plus);
    rig.state().setUserQuota(usageQuota(600, 3600));
    rig.state().setShowingUsageDetails(true);
    auto *sheet = top<UsageDetailsView>();
    ASSERT_NE(sheet, nullptr);
    // The QPointers become null if their labels are destroyed. That tells an update in place from
    // a rebuild.
    QPointer<QLabel> used = sheet->statValue(0, 0);
    QPointer<QLabel> remaining = sheet->statValue(0, 2);
    ASSERT_TRUE(used && remaining);
    EXPECT_EQ(used->text(), UsageRows::minutesText(600));
    QSignalSpy applied(sheet, &UsageDetailsView::contentApplied);

    // A dictation raises the quota twice and the fetch sets the plan: one redraw, same rows.
    rig.state().setUserQuota(usageQuota(660, 3600));
    // Three changes in a row emit nothing at once. Waiting brings exactly one contentApplied, and
    // processEvents lets any second emission show.
    rig.state().setUserQuota(usageQuota(720, 3600));
    rig.state().setUserPlan(UserPlan::pro);
    EXPECT_EQ(applied.count(), 0);
    ASSERT_TRUE(applied.wait(1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(applied.count(), 1);
    ASSERT_TRUE(used && remaining);
    EXPECT_EQ(used->text(), UsageRows::minutesText(720));
    // Remaining is 3600 − 720 = 2880 minutes.
    EXPECT_EQ(remaining->text(), UsageRows::minutesText(2880));
    EXPECT_EQ(sheet->planBadge()->text(), L("plan.pro"));
    EXPECT_EQ(sheet->upgradeButton(), nullptr);
    EXPECT_EQ(sheet->topUpButton()->style(), KitButton::Style::filled);
    EXPECT_EQ(host()->topSheet(), sheet);

    // Becoming unlimited changes the rows themselves: rebuilt, still the same sheet.
    rig.state().setUserQuota(usageQuota(720, -1));
    // A limit of -1 changes the rows: the old labels are destroyed, the section keeps two stats,
    // and the second shows the unlimited text.
    ASSERT_TRUE(applied.wait(1000));
    flushDeletes();
    EXPECT_TRUE(used.isNull());
    EXPECT_EQ(sheet->content().sections[0].stats.size(), 2);
    EXPECT_EQ(sheet->statValue(0, 1)->text(), L("usage.details.unlimited"));

    // A sign-out clears the quota: the not-loaded text alone, the badge still shows the plan.
    rig.state().setUserQuota(std::nullopt);
    // With no quota, the content is marked not loaded. The scroll content holds one not-loaded
    // label and no section titles.
    ASSERT_TRUE(applied.wait(1000));
    EXPECT_FALSE(sheet->content().loaded);
    const QList<QLabel *> notLoaded = sheet->scrollContent()->findChildren<QLabel *>(QStringLiteral("usageNotLoaded"));
    ASSERT_EQ(notLoaded.size(), 1);
    EXPECT_EQ(notLoaded[0]->text(), L("quota.bucket.not_loaded"));
    EXPECT_TRUE(sheet->scrollContent()->findChildren<QLabel *>(QStringLiteral("usageSectionTitle")).isEmpty());
    // Short content needs no scroll bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("usageScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

TEST_F(Sheets, AChangeRightBeforeTheSheetGoesTouchesNothingDestroyed)
{
    rig.state().setShowingUsageDetails(true);
    QPointer<UsageDetailsView> sheet = top<UsageDetailsView>();
    ASSERT_TRUE(sheet);
    // A redraw is still pending when the sheet is closed and deleted. The later quota change must
    // reach nothing destroyed; the test fails if it does.
    rig.state().setUserQuota(usageQuota(60, 600)); // a redraw is pending
    rig.state().setShowingUsageDetails(false);
    flushDeletes();
    EXPECT_TRUE(sheet.isNull());
    rig.state().setUserQuota(usageQuota(120, 600));
    QCoreApplication::processEvents();

    // Built again on the next opening, with the latest values.
    rig.state().setShowingUsageDetails(true);
    // The reopened sheet is a new one, built from the current quota: 120 minutes used.
    auto *again = top<UsageDetailsView>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->statValue(0, 0)->text(), UsageRows::minutesText(120));
}

TEST_F(Sheets, LabelsShowTheirTextsAsPlainText)
{
    rig.state().setUserQuota(usageQuota(60, 600));
    // Each entry opens one of three sheets through its state flag or bucket.
    const std::function<void()> openers[] = {
        [&] { rig.state().setShowingUsageDetails(true); },
        [&] { rig.state().setQuotaExhaustedBucket(QuotaBucket::voice); },
        [&] { rig.state().setShowingProUpgradePrompt(true); },
    };
    for (const auto &open : openers) {
        open();
        QWidget *sheet = host()->topSheet();
        ASSERT_NE(sheet, nullptr);
        int texts = 0;
        // Labels with empty text are skipped. Every label with text must be plain text, so any
        // markup in a localized string shows as written.
        for (QLabel *label : sheet->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue; // a symbol
            ++texts;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << sheet->objectName().toStdString() << " " << label->text().toStdString();
        }
        EXPECT_GE(texts, 2) << sheet->objectName().toStdString();
        // Escape closes each sheet before the next one opens.
        QTest::keyClick(host(), Qt::Key_Escape);
        EXPECT_EQ(host()->topSheet(), nullptr);
    }
}

} // namespace
