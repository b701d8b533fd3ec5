/*
 * Builds the panel's content as one fixed-width column: a header with quota, plan badge or upgrade
 * button, three mode cards, the meeting row and a footer of privacy, noise and settings rows,
 * separated by hairlines. State flows in from AppState through refreshHeader, refreshCards and
 * refreshNoiseRow, each run once at construction and again on the matching AppState signals. User
 * input flows back through AppState setters or the MenuBarActions callbacks, each skipped when
 * left empty. Any row that brings up another window first emits openingAnotherWindow.
 */
#include "UI/MenuBar/MenuBarView.h"

#include "Utilities/AppNotifications.h"
#include "App/AppState.h"
#include "Utilities/DebugLog.h"
#include "UI/Common/ChipButton.h"
#include "UI/Common/HairLine.h"
#include "UI/Common/SurfaceStyle.h"
#include "UI/MenuBar/FooterButton.h"
#include "UI/MenuBar/MenuBarPresentation.h"
#include "UI/MenuBar/ModeCard.h"
#include "UI/MenuBar/TranslateCard.h"
#include "Utilities/BuildSettings.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Plain text format keeps the label from reading markup in quota or badge strings; the colour goes
// through the WindowText role, which QLabel draws its text with.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}
} // namespace

MenuBarView::MenuBarView(AppState &appState, MenuBarActions actions, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_actions(std::move(actions))
{
    setFixedWidth(280);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildHeader());
    stack->addWidget(new HairLine(0, this));
    stack->addWidget(buildCards());
    stack->addWidget(new HairLine(0, this));
    // Unlike the footer rows, the meeting row has a fixed green symbol and a subtitle, which
    // FooterButton right-aligns and takes out of the title's room.
    m_meeting = new FooterButton(QStringLiteral("captions.bubble.fill"), L("meeting.page.title"), this);
    m_meeting->setIconColor(SurfaceStyle::talwenGreen());
    m_meeting->setSubtitle(L("meeting.menu.subtitle"));
    stack->addWidget(m_meeting);
    stack->addWidget(new HairLine(0, this));
    stack->addWidget(buildFooter());

    // The signal goes out before the main window is asked forward, so a panel connected to it
    // hides first.
    connect(m_meeting, &FooterButton::clicked, this, [this] {
        Q_EMIT openingAnotherWindow();
        showMainWindowPage(talwenOpenMeetingPage);
    });

    // Quota texts feed both the header and each card's remaining text, so both are refreshed.
    connect(&m_appState, &AppState::quotaTextsChanged, this, [this] {
        refreshHeader();
        refreshCards();
    });
    connect(&m_appState, &AppState::currentModeChanged, this, &MenuBarView::refreshCards);
    connect(&m_appState, &AppState::translateTargetLanguageChanged, this, &MenuBarView::refreshCards);
    connect(&m_appState, &AppState::noiseCancellationChanged, this, &MenuBarView::refreshNoiseRow);
    refreshHeader();
    refreshCards();
    refreshNoiseRow();
}

QWidget *MenuBarView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 16, 10);
    row->setSpacing(8);
    row->addWidget(plainLabel(QStringLiteral("\U0001F399\uFE0F"), SurfaceStyle::font(20), SurfaceStyle::primaryText(this), header));
    // The brand green is too light to read as text on the panel: its own darker shade.
    const QColor greenText = SurfaceStyle::textShade(SurfaceStyle::talwenGreen(), SurfaceStyle::windowBackground(this));
    row->addWidget(plainLabel(QStringLiteral("Talwen"), SurfaceStyle::font(16, QFont::Bold), greenText, header));
    m_quota = plainLabel(QString(), SurfaceStyle::font(10, QFont::Medium), SurfaceStyle::secondaryText(this), header);
    row->addWidget(m_quota);
    row->addStretch(1);
    m_badge = plainLabel(QString(), SurfaceStyle::font(10, QFont::Medium), greenText, header);
    row->addWidget(m_badge);

    ChipButton::Look look;
    look.titlePixelSize = 10;
    look.titleWeight = QFont::DemiBold;
    look.padding = QMargins(8, 3, 8, 3);
    look.cornerRadius = 4;
    look.fill = SurfaceStyle::talwenGreen();
    m_upgrade = new ChipButton(L("action.upgrade"), look, header);
    // Tab focus only: a mouse click on the chip does not give it the focus or leave a focus ring.
    m_upgrade->setFocusPolicy(Qt::TabFocus);
    row->addWidget(m_upgrade);
    connect(m_upgrade, &ChipButton::clicked, this, [this] {
        Q_EMIT openingAnotherWindow();
        if (m_actions.openPaymentPage)
            m_actions.openPaymentPage();
    });
    return header;
}

QWidget *MenuBarView::buildCards()
{
    auto *cards = new QWidget(this);
    auto *column = new QVBoxLayout(cards);
    column->setContentsMargins(12, 12, 12, 4);
    column->setSpacing(8);
    m_polish = new ModeCard(TranscriptionMode::polish, cards);
    m_direct = new ModeCard(TranscriptionMode::direct, cards);
    m_translate = new TranslateCard(SurfaceStyle::modeColor(TranscriptionMode::translate), cards);
    column->addWidget(m_polish);
    column->addWidget(m_direct);
    column->addWidget(m_translate);

    // Each card's hover change goes back to all three cards through setHoveringMode, so only one
    // card shows the hover state at a time.
    for (ModeCard *card : {m_polish, m_direct}) {
        connect(card, &ModeCard::activated, this, [this, card] { m_appState.setCurrentMode(card->mode()); });
        connect(card, &CardFrame::hoverChanged, this, &MenuBarView::setHoveringMode);
    }
    connect(m_translate, &TranslateCard::activated, this,
            [this] { m_appState.setCurrentMode(TranscriptionMode::translate); });
    connect(m_translate, &CardFrame::hoverChanged, this, &MenuBarView::setHoveringMode);
    // Choosing a language only sets the target; it leaves the current mode as it is.
    connect(m_translate, &TranslateCard::targetLanguageChosen, this,
            [this](const QString &code) { m_appState.setTranslateTargetLanguage(code); });
    return cards;
}

QWidget *MenuBarView::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    m_privacy = new FooterButton(QStringLiteral("lock.fill"), L("menu.privacy"), footer);
    // Starts without symbol or title; refreshNoiseRow fills both from the state at the end of the
    // constructor.
    m_noise = new FooterButton(QString(), QString(), footer);
    // A toggle to assistive technology, under one name whichever state its title shows.
    m_noise->setCheckable(true);
    m_noise->setAccessibleName(L("menu.noise"));
    m_settings = new FooterButton(QStringLiteral("gear"), L("menu.settings"), footer);
    column->addWidget(m_privacy);
    column->addWidget(new HairLine(12, footer));
    column->addWidget(m_noise);
    column->addWidget(new HairLine(12, footer));
    column->addWidget(m_settings);

    connect(m_privacy, &FooterButton::clicked, this, [this] {
        Q_EMIT openingAnotherWindow();
        const QUrl page = MenuBarPresentation::privacyPageUrl(BuildSettings::docsUrl());
        // With no documentation site the page is empty, and the click only hides the panel.
        if (!page.isEmpty() && m_actions.shell.openUrl)
            m_actions.shell.openUrl(page);
    });
    // A click, Space or Return, or the toggle action of assistive technology flips the row.
    connect(m_noise, &FooterButton::toggled, this, [this](bool on) {
        // refreshNoiseRow's setChecked also emits toggled; comparing with the state first keeps
        // that echo from writing the same value back.
        if (on != m_appState.noiseCancellation())
            m_appState.setNoiseCancellation(on);
    });
    connect(m_settings, &FooterButton::clicked, this, [this] {
        Q_EMIT openingAnotherWindow();
        showMainWindowPage(talwenOpenSettingsPage);
    });
    return footer;
}

void MenuBarView::showMainWindowPage(const QString &notification)
{
    // The main window comes forward before the notification naming its page is posted.
    if (m_actions.shell.bringMainWindowForward)
        m_actions.shell.bringMainWindowForward();
    if (m_actions.shell.postNotification)
        m_actions.shell.postNotification(notification);
}

// The hovered mode is kept and handed to all three cards; an empty optional means the pointer is
// over none.
void MenuBarView::setHoveringMode(std::optional<TranscriptionMode> mode)
{
    m_hoveringMode = mode;
    m_polish->setHoveringMode(mode);
    m_direct->setHoveringMode(mode);
    m_translate->setHoveringMode(mode);
}

void MenuBarView::refreshHeader()
{
    const std::optional<QString> quota = m_appState.sharedQuotaText();
    // An absent quota text hides the label rather than showing it empty.
    m_quota->setVisible(quota.has_value());
    m_quota->setText(quota.value_or(QString()));
    const std::optional<QString> badge =
        MenuBarPresentation::planBadge(m_appState.isAuthenticated(), m_appState.userPlan());
    m_badge->setVisible(badge.has_value());
    m_badge->setText(badge.value_or(QString()));
    // The upgrade button shows exactly when there is no badge: for signed-out users and for
    // signed-in free users.
    m_upgrade->setVisible(!badge.has_value());
}

void MenuBarView::refreshCards()
{
    const TranscriptionMode current = m_appState.currentMode();
    m_polish->setSelected(current == TranscriptionMode::polish);
    m_polish->setRemainingText(m_appState.perModeRemainingText(TranscriptionMode::polish));
    m_direct->setSelected(current == TranscriptionMode::direct);
    m_direct->setRemainingText(m_appState.perModeRemainingText(TranscriptionMode::direct));
    m_translate->setSelected(current == TranscriptionMode::translate);
    m_translate->setRemainingText(m_appState.perModeRemainingText(TranscriptionMode::translate));
    // The target language is pushed on every refresh, so a change made elsewhere also reaches the
    // card.
    m_translate->setTargetLanguage(m_appState.translateTargetLanguage());
}

void MenuBarView::refreshNoiseRow()
{
    const MenuBarPresentation::FooterRow row = MenuBarPresentation::noiseRow(m_appState.noiseCancellation());
    m_noise->setSymbol(row.symbol);
    m_noise->setTitle(L(row.titleKey));
    // setChecked emits toggled only when the checked state actually changes, and the handler above
    // ignores a value already in the state.
    m_noise->setChecked(m_appState.noiseCancellation());
}

// The panel is 280 wide; its height follows from the wrapped descriptions at that width.
QSize MenuBarView::sizeHint() const
{
    // Falls back to the layout's plain size hint when no child trades height for width.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(280)
                                                     : layout()->totalSizeHint().height();
    return QSize(280, height);
}

void MenuBarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Setup runs on the first show only; the quota refresh on each opening comes from the
    // controller, not from here.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Logs the first appearance before the one-time setup callback runs.
    vlog(QStringLiteral("MenuBarView .task fired"));
    if (m_actions.setup)
        m_actions.setup();
}
