#include "UI/Main/MainAppView.h"

#include "Utilities/AppNotifications.h"
#include "App/AppState.h"
#include "App/SessionController.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/L10n.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString pageTitle(MainAppView::Page page)
{
    switch (page) {
    case MainAppView::Page::voiceInput:
        return L("main.page.voiceInput");
    case MainAppView::Page::settings:
        return L("main.page.settings");
    case MainAppView::Page::meeting:
        return L("main.page.meeting");
    }
    return {};
}

// A strip with a text and the buttons given; hidden until its request is set.
QFrame *makeStrip(QWidget *parent, QLabel *text, std::initializer_list<QPushButton *> buttons)
{
    auto *strip = new QFrame(parent);
    strip->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(strip);
    text->setParent(strip);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    for (QPushButton *button : buttons) {
        button->setParent(strip);
        row->addWidget(button);
    }
    strip->hide();
    return strip;
}

} // namespace

MainAppView::MainAppView(AppState &appState, SessionController &sessionController, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_sessionController(sessionController)
    , m_pageTitle(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);

    auto *closeBanner = new QPushButton(L("main.banner.close"));
    closeBanner->setObjectName(QStringLiteral("closePaymentBanner"));
    m_bannerText = new QLabel;
    m_banner = makeStrip(this, m_bannerText, {closeBanner});
    connect(closeBanner, &QPushButton::clicked, this, [this] { m_appState.setPaymentSuccessMessage(std::nullopt); });

    auto *upgrade = new QPushButton(L("upgrade.cta.button"));
    upgrade->setObjectName(QStringLiteral("quotaSheetUpgrade"));
    auto *closeSheet = new QPushButton(L("main.banner.close"));
    closeSheet->setObjectName(QStringLiteral("closeQuotaSheet"));
    m_sheetText = new QLabel;
    m_sheet = makeStrip(this, m_sheetText, {upgrade, closeSheet});
    connect(upgrade, &QPushButton::clicked, this, [this] { m_sessionController.openPaymentPage(); });
    connect(closeSheet, &QPushButton::clicked, this, [this] { m_appState.setQuotaExhaustedBucket(std::nullopt); });

    auto *proUpgrade = new QPushButton(L("upgrade.cta.button"));
    proUpgrade->setObjectName(QStringLiteral("proPromptUpgrade"));
    auto *closePrompt = new QPushButton(L("main.banner.close"));
    closePrompt->setObjectName(QStringLiteral("closeProPrompt"));
    m_proPrompt = makeStrip(this, new QLabel(L("main.proPrompt.text")), {proUpgrade, closePrompt});
    connect(proUpgrade, &QPushButton::clicked, this, [this] { m_sessionController.openPaymentPage(); });
    connect(closePrompt, &QPushButton::clicked, this, [this] { m_appState.setShowingProUpgradePrompt(false); });

    QFont titleFont = m_pageTitle->font();
    titleFont.setPixelSize(22);
    m_pageTitle->setFont(titleFont);
    layout->addWidget(m_banner);
    layout->addWidget(m_sheet);
    layout->addWidget(m_proPrompt);
    layout->addWidget(m_pageTitle);
    layout->addStretch(1);
    setCurrentPage(Page::voiceInput);

    auto &center = NotificationCenter::defaultCenter();
    center.addObserver(talwenOpenSettingsPage, this, [this](const QVariant &) { setCurrentPage(Page::settings); });
    center.addObserver(talwenOpenMeetingPage, this, [this](const QVariant &) { setCurrentPage(Page::meeting); });
    connect(&m_appState, &AppState::paymentSuccessMessageChanged, this, &MainAppView::showPaymentMessage);
    connect(&m_appState, &AppState::quotaExhaustedBucketChanged, this, &MainAppView::showQuotaSheet);
    connect(&m_appState, &AppState::showingProUpgradePromptChanged, this, &MainAppView::showProPrompt);
    showPaymentMessage();
    showQuotaSheet();
    showProPrompt();
}

MainAppView::~MainAppView() = default;

void MainAppView::setCurrentPage(Page page)
{
    m_page = page;
    m_pageTitle->setText(pageTitle(page));
}

void MainAppView::showPaymentMessage()
{
    const std::optional<QString> message = m_appState.paymentSuccessMessage();
    m_bannerText->setText(message.value_or(QString()));
    m_banner->setVisible(message.has_value());
}

void MainAppView::showQuotaSheet()
{
    const std::optional<QuotaBucket> bucket = m_appState.quotaExhaustedBucket();
    if (bucket)
        m_sheetText->setText(L(QStringLiteral("main.quotaExhausted.") + QuotaBuckets::rawValue(*bucket)));
    m_sheet->setVisible(bucket.has_value());
}

void MainAppView::showProPrompt()
{
    m_proPrompt->setVisible(m_appState.showingProUpgradePrompt());
}
