/*
 * Builds the voice input page once in the constructor as a column of five cards, and keeps
 * pointers to the parts that change: the two figure labels, the usage card and plan line, each
 * mode's badges, and the two hotkey rows. AppState signals drive the refresh methods, which read
 * the state and take texts and visibilities from VoiceInputPresentation. An edit button opens at
 * most one capture sheet at a time. Saving sends the chord to SessionController and then closes
 * the sheet. The row shows the new chord only once AppState signals the change.
 */
#include "UI/Main/Pages/VoiceInputPage.h"

#include "App/AppState.h"
#include "App/SessionController.h"
#include "Platform/ModifierSource.h"
#include "UI/Common/Contrast.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/PageScaffold.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Common/HotkeyCaptureSheet.h"
#include "UI/Main/Pages/VoiceInput/CapsuleLabel.h"
#include "UI/Main/Pages/VoiceInput/CardButton.h"
#include "UI/Main/Pages/VoiceInput/DirectStreamingDemo.h"
#include "UI/Main/Pages/VoiceInput/ModeBadgeIcon.h"
#include "UI/Main/Pages/VoiceInput/RoundedSurface.h"
#include "UI/Main/Pages/VoiceInput/VoiceInputPresentation.h"
#include "Utilities/L10n.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace P = VoiceInputPresentation;

namespace {

// The column width handed to PageScaffold for the page's cards.
constexpr int columnWidth = 760;

QLabel *makeLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    return Theme::label(text, font, colour, parent);
}

// Wraps over as many lines as it needs, never cut off below.
QLabel *makeWrappingLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    QLabel *label = Theme::label(text, font, colour, parent, true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    return label;
}

QLabel *makeSymbol(const QString &symbol, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const qreal dpr = 2; // sharp on every screen up to twice the density
    label->setPixmap(SymbolIcon::pixmap(symbol, pixelSize, colour, dpr));
    // The fixed box keeps layouts from stretching or squeezing the icon's label.
    label->setFixedSize(pixelSize, pixelSize);
    return label;
}

QFont spaced(QFont font, qreal spacing)
{
    // Absolute spacing adds this many pixels between each pair of letters, rather than a
    // percentage of the font's width.
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Qt tries the families in order, and the font's own family is last. A desktop with none of the
// rounded faces therefore keeps the unchanged font.
QFont rounded(QFont font)
{
    // The rounded face of the system font, where the desktop has one.
    font.setFamilies({QStringLiteral("SF Pro Rounded"), QStringLiteral("Nunito"), QStringLiteral("Varela Round"),
                      font.family()});
    return font;
}

// A thin line across the available width.
QWidget *makeRule(const QColor &colour, QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setFixedHeight(1);
    // Without auto-fill the frame would not paint its Window colour, and the 1-pixel line would
    // stay invisible.
    rule->setAutoFillBackground(true);
    QPalette p = rule->palette();
    p.setColor(QPalette::Window, colour);
    rule->setPalette(p);
    return rule;
}

QVBoxLayout *cardLayout(QWidget *card, int spacing)
{
    auto *stack = new QVBoxLayout(card);
    // Inset 24 on every side, matching the content inset the standard card promises.
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(spacing);
    return stack;
}

} // namespace

// Delegates with empty seams, so the other constructor falls back to Qt timers and the sheet's own
// key source.
VoiceInputPage::VoiceInputPage(AppState &appState, SessionController &sessionController, QWidget *parent)
    : VoiceInputPage(appState, sessionController, Seams{}, parent)
{
}

VoiceInputPage::VoiceInputPage(AppState &appState, SessionController &sessionController, Seams seams,
                               QWidget *parent)
    : QWidget(parent), m_appState(appState), m_sessionController(sessionController), m_seams(std::move(seams))
{
    // Without an injected timer source, the typing demo runs on real Qt timers.
    if (!m_seams.timers)
        m_seams.timers = TimerSource::qt();
    // The five cards are added between build and finish in the order they appear on screen.
    const PageScaffold scaffold = PageScaffold::build(this, L("voicetype.title"), L("voicetype.subtitle"), columnWidth);
    QVBoxLayout *cards = scaffold.cards;
    cards->addWidget(buildHeroCard());
    cards->addWidget(buildUsageCard());
    cards->addWidget(buildModesCard());
    cards->addWidget(buildHotkeyCard());
    cards->addWidget(buildPrivacyCard());
    scaffold.finish();

    // Both the figures and the usage card's visibility depend on the quota, so one quota change
    // refreshes both.
    connect(&m_appState, &AppState::userQuotaChanged, this, [this] {
        refreshFigures();
        refreshUsageCard();
    });
    connect(&m_appState, &AppState::userPlanChanged, this, &VoiceInputPage::refreshUsageCard);
    connect(&m_appState, &AppState::currentModeChanged, this, &VoiceInputPage::refreshBadges);
    connect(&m_appState, &AppState::hotkeySpecChanged, this, [this] { refreshHotkeyRow(HotkeyRole::record); });
    connect(&m_appState, &AppState::modeHotkeySpecChanged, this, [this] { refreshHotkeyRow(HotkeyRole::cycle); });
    // The labels were created empty, so each refresh runs once here before any signal arrives.
    refreshFigures();
    refreshUsageCard();
    refreshBadges();
    refreshHotkeyRow(HotkeyRole::record);
    refreshHotkeyRow(HotkeyRole::cycle);
}

VoiceInputPage::~VoiceInputPage() = default;

QWidget *VoiceInputPage::buildHeroCard()
{
    // The hero card is filled with the primary container colour and casts a shadow of the same hue
    // at 30%.
    auto *card = new RoundedSurface(Theme::primaryContainer(), 16, this);
    card->setObjectName(QStringLiteral("heroCard"));
    card->setShadow(Theme::withAlpha(Theme::primaryContainer(), 0.3), 16, 6);
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(24, 28, 24, 28);
    stack->setSpacing(16);

    // Secondary text on the hero card is white at 85% opacity.
    const QColor soft = Theme::withAlpha(Qt::white, 0.85);
    // Builds one stat column and writes its large figure label back through the reference. The
    // page then keeps m_usedValue and m_savedValue for refreshFigures. The lambda captures by
    // reference, so it is used only inside this method.
    const auto statBlock = [&](const QString &title, QLabel *&value) {
        auto *block = new QWidget(card);
        auto *blockStack = new QVBoxLayout(block);
        blockStack->setContentsMargins(0, 0, 0, 0);
        blockStack->setSpacing(6);
        blockStack->addWidget(makeLabel(title, spaced(Theme::font(12, QFont::DemiBold), 0.5), soft, block));
        auto *figure = new QHBoxLayout;
        figure->setSpacing(4);
        value = makeLabel(QString(), rounded(Theme::font(44, QFont::DemiBold)), Qt::white, block);
        // Baseline alignment puts the 44-pixel figure and the 14-pixel unit on one text baseline.
        figure->addWidget(value, 0, Qt::AlignBaseline);
        figure->addWidget(makeLabel(L("voicetype.unit.minutes"), Theme::font(14, QFont::Medium), soft, block), 0,
                          Qt::AlignBaseline);
        figure->addStretch(1);
        blockStack->addLayout(figure);
        return block;
    };

    auto *stats = new QHBoxLayout;
    stats->setSpacing(0);
    // Equal stretch on both stat blocks splits the width evenly on either side of the divider.
    stats->addWidget(statBlock(L("voicetype.cumulative"), m_usedValue), 1);
    stats->addSpacing(16);
    // A radius-1 surface sized 1 by 56 serves as a faint vertical line between the two stats.
    auto *divider = new RoundedSurface(Theme::withAlpha(Qt::white, 0.2), 1, card);
    divider->setFixedSize(1, 56);
    stats->addWidget(divider, 0, Qt::AlignVCenter);
    stats->addSpacing(16);
    stats->addWidget(statBlock(L("voicetype.saved"), m_savedValue), 1);
    stack->addLayout(stats);

    QLabel *tagline = makeWrappingLabel(L("voicetype.tagline"), Theme::bodySm(), soft, card);
    tagline->setAlignment(Qt::AlignHCenter);
    stack->addWidget(tagline);
    return card;
}

QWidget *VoiceInputPage::buildUsageCard()
{
    // The whole card is one button, and its click only asks AppState to show the usage details.
    auto *card = new CardButton(this);
    card->setObjectName(QStringLiteral("usageCard"));
    card->setAccessibleName(L("usage.details.entry"));
    // Kept so refreshUsageCard can hide the card when the quota is not a registered account's.
    m_usageCard = card;
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(16);
    QLabel *chart = makeSymbol(QStringLiteral("chart.bar.doc.horizontal"), 18, Theme::primary(), card);
    chart->setFixedWidth(24);
    chart->setAlignment(Qt::AlignCenter);
    row->addWidget(chart, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(L("usage.details.entry"), Theme::font(14, QFont::DemiBold), Theme::onSurface(), card));
    // Starts empty; refreshUsageCard fills it from the plan.
    m_planLine = makeLabel(QString(), Theme::font(11), Theme::onSurfaceMuted(), card);
    texts->addWidget(m_planLine);
    row->addLayout(texts, 1);
    row->addWidget(makeSymbol(QStringLiteral("chevron.right"), 11, Theme::onSurfaceMuted(), card), 0, Qt::AlignVCenter);
    connect(card, &QAbstractButton::clicked, this, [this] { m_appState.setShowingUsageDetails(true); });
    return card;
}

QWidget *VoiceInputPage::buildModesCard()
{
    RoundedSurface *card = makeStandardCard(this);
    card->setObjectName(QStringLiteral("modesCard"));
    QVBoxLayout *stack = cardLayout(card, 0);
    // Spacing and a rule go only between blocks. Three blocks get two rules, none before the first
    // or after the last.
    bool first = true;
    for (const P::ModeBlock &block : P::modeBlocks()) {
        if (!first) {
            stack->addSpacing(16);
            stack->addWidget(makeRule(Theme::withAlpha(Theme::outlineVariant(), 0.35), card));
            stack->addSpacing(16);
        }
        first = false;
        stack->addWidget(buildModeBlock(block.mode));
    }
    return card;
}

QWidget *VoiceInputPage::buildModeBlock(TranscriptionMode mode)
{
    const P::ModeBlock &info = P::modeBlock(mode);
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("mode-") + TranscriptionModes::rawValue(mode));
    // operator[] creates the entry here. The map's keys are the modes actually built, which the
    // badge accessors and refreshBadges rely on.
    ModeParts &parts = m_modes[mode];
    parts.block = block;
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new ModeBadgeIcon(info.symbol, info.letters, info.tint, block), 0, Qt::AlignVCenter);
    // The name in a darker shade of the mode's tint where the tint itself is too light to read on the card.
    const QColor nameColour = Contrast::textShade(info.tint, Theme::surfaceContainerLowest());
    header->addWidget(makeLabel(info.name, Theme::font(22, QFont::Bold), nameColour, block), 0, Qt::AlignVCenter);
    // Both badges are always created; refreshBadges alone decides which of them is visible.
    parts.defaultBadge =
        new CapsuleLabel(L("voicetype.mode.default_badge"), Theme::surfaceContainerHigh(), block);
    parts.defaultBadge->setFont(spaced(Theme::font(10, QFont::DemiBold), 0.5));
    Theme::setTextColor(parts.defaultBadge, Theme::onSurfaceMuted());
    header->addWidget(parts.defaultBadge, 0, Qt::AlignVCenter);
    parts.activeBadge =
        new CapsuleLabel(L("voicetype.mode.active_badge"), Theme::withAlpha(Theme::primaryContainer(), 0.18), block);
    parts.activeBadge->setFont(Theme::font(10, QFont::DemiBold));
    Theme::setTextColor(parts.activeBadge, Theme::primary());
    header->addWidget(parts.activeBadge, 0, Qt::AlignVCenter);
    header->addStretch(1);
    stack->addLayout(header);

    stack->addWidget(makeWrappingLabel(L(info.blurbKey), Theme::font(13), Theme::onSurface(), block));

    auto *demoBox = new RoundedSurface(Theme::withAlpha(Theme::surfaceContainerHigh(), 0.55), 8, block);
    auto *demoStack = new QVBoxLayout(demoBox);
    demoStack->setContentsMargins(12, 12, 12, 12);
    demoStack->setSpacing(6);
    QFont italic = Theme::font(13);
    italic.setItalic(true);
    demoStack->addWidget(makeWrappingLabel(L(info.demoSourceKey), italic, Theme::onSurfaceMuted(), demoBox));
    auto *output = new QHBoxLayout;
    output->setSpacing(8);
    output->addWidget(makeSymbol(QStringLiteral("arrow.down"), 11, Theme::onSurface(), demoBox), 0, Qt::AlignVCenter);
    // Only the direct block gets the live typing demo, driven by the page's timer source. The
    // other blocks show their looked-up output text instead.
    if (mode == TranscriptionMode::direct) {
        m_demo = new DirectStreamingDemo(P::directDemoTarget(), m_seams.timers, demoBox);
        output->addWidget(m_demo, 1);
    } else {
        output->addWidget(makeWrappingLabel(L(info.demoOutputKey), Theme::font(14, QFont::DemiBold), Theme::onSurface(), demoBox), 1);
    }
    demoStack->addLayout(output);
    stack->addWidget(demoBox);
    return block;
}

QWidget *VoiceInputPage::buildHotkeyCard()
{
    RoundedSurface *card = makeStandardCard(this);
    card->setObjectName(QStringLiteral("hotkeyCard"));
    QVBoxLayout *stack = cardLayout(card, 16);
    stack->addWidget(makeLabel(L("voicetype.hotkey.title"), Theme::h3(), Theme::onSurface(), card));
    stack->addWidget(makeWrappingLabel(L("voicetype.hotkey.help"), Theme::bodySm(), Theme::onSurfaceMuted(), card));
    stack->addWidget(buildHotkeyRow(L("voicetype.hotkey.record"), HotkeyRole::record));
    stack->addWidget(makeRule(Theme::withAlpha(Theme::outlineVariant(), 0.4), card));
    stack->addWidget(buildHotkeyRow(L("voicetype.hotkey.cycle"), HotkeyRole::cycle));
    return card;
}

QWidget *VoiceInputPage::buildHotkeyRow(const QString &label, HotkeyRole role)
{
    auto *row = new QWidget(this);
    // Each row gets a distinct object name, while both buttons share the name editHotkey.
    row->setObjectName(role == HotkeyRole::record ? QStringLiteral("recordRow") : QStringLiteral("cycleRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(label, Theme::font(14, QFont::DemiBold), Theme::onSurface(), row));
    // The entry is created here. chordLine and editButton read it with at(), which throws for a
    // role whose row was never built.
    HotkeyRowParts &parts = m_rows[role];
    parts.chordLine = makeLabel(QString(), Theme::font(14), Theme::onSurfaceMuted(), row);
    texts->addWidget(parts.chordLine);
    line->addLayout(texts, 1);

    // The button starts without text; refreshHotkeyRow sets it and its accessible name.
    auto *button = new KitButton(KitButton::Style::filled, QString(), row);
    button->setObjectName(QStringLiteral("editHotkey"));
    button->setFont(Theme::font(13, QFont::Medium));
    button->setTint(Theme::withAlpha(Theme::primaryContainer(), 0.14));
    button->setTextColor(Theme::primary());
    button->setPadding(QMargins(12, 6, 12, 6));
    button->setCornerRadius(8);
    parts.button = button;
    // The role is captured by value, so each button opens the sheet for its own row.
    connect(button, &QAbstractButton::clicked, this, [this, role] { openCaptureSheet(role); });
    line->addWidget(parts.button, 0, Qt::AlignVCenter);
    return row;
}

QWidget *VoiceInputPage::buildPrivacyCard()
{
    auto *card = new RoundedSurface(Theme::withAlpha(Theme::primaryContainer(), 0.08), 12, this);
    card->setObjectName(QStringLiteral("privacyCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    // Top alignment keeps the icon level with the title when the body wraps over several lines.
    row->addWidget(makeSymbol(QStringLiteral("lock.shield.fill"), 18, Theme::primary(), card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(L("voicetype.privacy.title"), Theme::font(14, QFont::DemiBold), Theme::onSurface(), card));
    texts->addWidget(makeWrappingLabel(L("voicetype.privacy.body"), Theme::bodySm(), Theme::onSurfaceMuted(), card));
    row->addLayout(texts, 1);
    return card;
}

QWidget *VoiceInputPage::modeBlock(TranscriptionMode mode) const
{
    // Returns null for an unknown mode instead of inserting an empty entry, as operator[] would.
    const auto it = m_modes.find(mode);
    return it == m_modes.end() ? nullptr : it->second.block;
}

QLabel *VoiceInputPage::defaultBadge(TranscriptionMode mode) const
{
    const auto it = m_modes.find(mode);
    return it == m_modes.end() ? nullptr : it->second.defaultBadge;
}

QLabel *VoiceInputPage::activeBadge(TranscriptionMode mode) const
{
    const auto it = m_modes.find(mode);
    return it == m_modes.end() ? nullptr : it->second.activeBadge;
}

QLabel *VoiceInputPage::chordLine(HotkeyRole role) const
{
    // at() throws for a role without a row rather than returning a null label.
    return m_rows.at(role).chordLine;
}

QAbstractButton *VoiceInputPage::editButton(HotkeyRole role) const
{
    return m_rows.at(role).button;
}

void VoiceInputPage::refreshFigures()
{
    // Without a quota the figures are 0 and 0, so both labels read "0".
    const P::Figures figures = P::figures(m_appState.userQuota());
    m_usedValue->setText(P::figureText(figures.usedMinutes));
    m_savedValue->setText(P::figureText(figures.savedMinutes));
}

void VoiceInputPage::refreshUsageCard()
{
    // Visible only for a registered account's quota.
    m_usageCard->setVisible(P::showsUsageCard(m_appState.userQuota()));
    // The plan line updates even while the card is hidden, so it is current when the card
    // reappears.
    m_planLine->setText(L(P::planKey(m_appState.userPlan())));
}

void VoiceInputPage::refreshBadges()
{
    const TranscriptionMode current = m_appState.currentMode();
    // Each block's badges are recomputed from its own mode and the current one. Polish always
    // shows the default badge, and the active badge marks the current mode only when that mode is
    // not polish.
    for (auto &[mode, parts] : m_modes) {
        parts.defaultBadge->setVisible(P::showsDefaultBadge(mode));
        parts.activeBadge->setVisible(P::showsActiveBadge(mode, current));
    }
}

void VoiceInputPage::refreshHotkeyRow(HotkeyRole role)
{
    // Only the cycle row is optional, and it reads the mode hotkey. The record row reads the
    // record hotkey.
    const bool optional = role == HotkeyRole::cycle;
    const HotkeySpec spec = optional ? m_appState.modeHotkeySpec() : m_appState.hotkeySpec();
    const P::HotkeyRowTexts texts = P::hotkeyRowTexts(spec, optional);
    const HotkeyRowParts &parts = m_rows.at(role);
    parts.chordLine->setText(texts.chordLine);
    // A set chord shows in the rounded medium face, while the unset text uses the small body font.
    parts.chordLine->setFont(texts.hasChord ? rounded(Theme::font(14, QFont::Medium)) : Theme::bodySm());
    parts.button->setText(texts.buttonText);
    // Two rows, two buttons with the same word: each is named by the hotkey it acts on.
    parts.button->setAccessibleName(P::hotkeyButtonName(role, texts.hasChord));
}

void VoiceInputPage::openCaptureSheet(HotkeyRole role)
{
    // m_sheet is a QPointer, so a sheet destroyed elsewhere reads as null and a new one can open.
    if (m_sheet)
        return; // one sheet at a time; it is modal anyway
    // Recorded before the sheet opens, so captureRole reports the row for as long as the sheet is
    // shown.
    m_captureRole = role;
    // The global hotkey monitor keeps running: until a chord is saved, the current ones still work.
    auto onSave = [this, role](const HotkeySpec &spec) { saveCapturedChord(role, spec); };
    auto onCancel = [this] { closeCaptureSheet(); };
    using Mode = HotkeyCaptureSheet::CommitMode;
    // When tests supply a capture source, the sheet gets the key source it creates. Otherwise the
    // constructor without one is used.
    HotkeyCaptureSheet *sheet = m_seams.captureSource
        ? new HotkeyCaptureSheet(role, Mode::manual, onSave, onCancel, m_seams.captureSource(), this)
        : new HotkeyCaptureSheet(role, Mode::manual, onSave, onCancel, this);
    // Delete-on-close is off because the page deletes the sheet itself in closeCaptureSheet.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    m_sheet = sheet;
    sheet->open();
}

void VoiceInputPage::saveCapturedChord(HotkeyRole role, const HotkeySpec &spec)
{
    // Storing the chord and handing it to the monitor are the controller's work.
    if (role == HotkeyRole::cycle)
        m_sessionController.updateModeHotkey(spec);
    else
        m_sessionController.updateRecordHotkey(spec);
    // The sheet closes only after the controller has been handed the chord.
    closeCaptureSheet();
}

void VoiceInputPage::closeCaptureSheet()
{
    // Cleared first, so captureRole reads absent as soon as closing begins.
    m_captureRole.reset();
    if (HotkeyCaptureSheet *sheet = m_sheet) {
        // m_sheet is nulled before hide. A re-entrant call here, from a callback that hiding may
        // trigger, then finds no sheet and does nothing.
        m_sheet = nullptr;
        sheet->hide();
        sheet->deleteLater(); // we are inside one of its signals
    }
}
