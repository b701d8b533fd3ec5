/*
 * Shows the user's plan and quota as a sheet. It has a header with title, plan badge and close
 * button, a scroll area of sections with stat rows, and a bottom row of upgrade and top-up
 * buttons. The data is a UsageRows::Content built from AppState's plan and quota and kept in
 * m_content. A change to either plan or quota restarts a zero-interval single-shot timer, so
 * refresh runs once per event-loop turn. apply compares old and new content by shape: it either
 * writes values into the existing labels or rebuilds the scroll content, and it rebuilds the
 * buttons only when their kind changes.
 */
#include "UI/Main/Pages/Settings/UsageDetailsView.h"

#include "App/AppState.h"
#include "App/SessionController.h"
#include "UI/Common/CapsuleBadge.h"
#include "UI/Common/KitButton.h"
#include "UI/Common/SoftDivider.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The rows with their values and the buttons left out: while it stays the same, only values
// need writing.
UsageRows::Content shapeOf(UsageRows::Content content)
{
    // content is a copy, so the caller's data is untouched; the fields cleared are those apply
    // writes in place or handles separately.
    content.planBadge.clear();
    content.showsUpgrade = false;
    content.topUpFilled = false;
    for (UsageRows::Section &section : content.sections)
        for (UsageRows::Stat &stat : section.stats)
            stat.value.clear();
    return content;
}

QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Reads the parent's device pixel ratio, so parent must not be null; unlike other symbol
    // helpers, no fixed size is set.
    label->setPixmap(SymbolIcon::pixmap(symbol, size, color, parent->devicePixelRatioF()));
    return label;
}

QLabel *notLoadedLabel(const QString &text, QWidget *parent)
{
    // Used both for the whole-content notice and for the per-section notice; both show
    // m_content.notLoadedText.
    auto *label = Theme::label(text, Theme::font(12), Theme::System::secondaryLabel(), parent, true);
    label->setObjectName(QStringLiteral("usageNotLoaded"));
    return label;
}

} // namespace

UsageDetailsView::UsageDetailsView(AppState &appState, SessionController &sessionController, std::function<void()> onDismiss,
                                   QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_sessionController(&sessionController)
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("UsageDetailsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // m_content must be set before buildHeader, which reads its planBadge for the badge.
    m_content = UsageRows::content(appState.userPlan(), appState.userQuota());

    column->addWidget(buildHeader());
    column->addWidget(new SoftDivider(Theme::withAlpha(Theme::System::separator(), 0.4), this));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("usageScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The sheet's buttons are the Tab stops; the area itself would be a stop that says nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The content is sized to the viewport, and the horizontal bar stays off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows sit on the sheet's own white card: nothing of the scroll area paints over it.
    QPalette clear = m_scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    m_scroll->setPalette(clear);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    column->addWidget(new SoftDivider(Theme::withAlpha(Theme::System::separator(), 0.4), this));
    // This widget is the button row's parent; rebuildCtaRow finds it through
    // m_ctaRow->parentWidget().
    auto *cta = new QWidget(this);
    cta->setObjectName(QStringLiteral("usageCtaRow"));
    m_ctaRow = new QHBoxLayout(cta);
    m_ctaRow->setContentsMargins(16, 16, 16, 16);
    m_ctaRow->setSpacing(8);
    column->addWidget(cta);

    // Both need m_scroll and m_ctaRow, so they run only once the layout exists.
    rebuildScrollContent();
    rebuildCtaRow();

    // Several changes in one turn of the event loop (a quota fetch sets plan and quota) redraw once.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &UsageDetailsView::refresh);
    connect(&appState, &AppState::userPlanChanged, this, [this] { m_refresh.start(); });
    connect(&appState, &AppState::userQuotaChanged, this, [this] { m_refresh.start(); });
}

QLabel *UsageDetailsView::planBadge() const
{
    return m_badge;
}

QLabel *UsageDetailsView::statValue(int section, int row) const
{
    // Returns nullptr for any out-of-range index, including any row of a section without stats.
    if (section < 0 || section >= m_statValues.size() || row < 0 || row >= m_statValues[section].size())
        return nullptr;
    return m_statValues[section][row];
}

QWidget *UsageDetailsView::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("usageHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = Theme::label(L("usage.details.title"), Theme::font(16, QFont::DemiBold), Theme::onSurface(), header);
    title->setObjectName(QStringLiteral("usageTitle"));
    texts->addWidget(title);
    // The badge starts with the current planBadge; apply later changes only its text, so the
    // header is never rebuilt.
    m_badge = new CapsuleBadge(m_content.planBadge, Theme::font(11, QFont::DemiBold), Theme::primary(), Theme::onPrimary(),
                               QMargins(7, 2, 7, 2), header);
    m_badge->setObjectName(QStringLiteral("usagePlanBadge"));
    texts->addWidget(m_badge, 0, Qt::AlignLeft);
    row->addLayout(texts);
    row->addStretch(1);

    auto *close = new KitButton(KitButton::Style::borderless, QString(), header);
    close->setObjectName(QStringLiteral("usageDetailsClose"));
    close->setSymbol(QStringLiteral("xmark.circle.fill"), 18);
    close->setTextColor(Theme::System::secondaryLabel());
    close->setPadding(QMargins(0, 0, 0, 0));
    close->setAccessibleName(QStringLiteral("Close"));
    row->addWidget(close, 0, Qt::AlignTop);
    const std::function<void()> dismiss = m_onDismiss;
    // The lambda holds its own copy of the dismiss callback.
    connect(close, &QAbstractButton::clicked, this, [dismiss] { if (dismiss) dismiss(); });
    return header;
}

void UsageDetailsView::rebuildScrollContent()
{
    // Taken out first: setting a new widget would delete the old one at once.
    if (QWidget *old = m_scroll->takeWidget()) {
        // deleteLater waits for the event loop, so code still running inside the old content is
        // not cut off.
        old->hide();
        old->deleteLater();
    }
    // Refilled below in step with the sections, one list per section.
    m_statValues.clear();

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("usageScrollContent"));
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    // Unloaded content shows one notice above all sections; a section whose bucket is not loaded
    // also gets its own notice under its title.
    if (!m_content.loaded) {
        column->addWidget(notLoadedLabel(m_content.notLoadedText, content));
    }
    for (int index = 0; index < m_content.sections.size(); ++index) {
        const UsageRows::Section &section = m_content.sections[index];
        // Dividers go only between sections: three sections get two dividers.
        if (index > 0)
            column->addWidget(new SoftDivider(Theme::withAlpha(Theme::System::separator(), 0.35), content));
        auto *box = new QWidget(content);
        box->setObjectName(QStringLiteral("usageSection"));
        auto *rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);

        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        auto *icon = symbolLabel(section.iconName, 14, Theme::primary(), box);
        // The fixed 22-pixel width centres the 14-pixel symbol. The stat rows' 30-pixel indent
        // equals this width plus the title row's 8 spacing, so stat labels start under the section
        // title.
        icon->setFixedWidth(22);
        icon->setAlignment(Qt::AlignCenter);
        titleRow->addWidget(icon);
        auto *title = Theme::label(section.title, Theme::font(14, QFont::DemiBold), Theme::onSurface(), box);
        title->setObjectName(QStringLiteral("usageSectionTitle"));
        titleRow->addWidget(title);
        titleRow->addStretch(1);
        if (section.fairUseSign) {
            auto *sign = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 13, Theme::System::orange(), box);
            sign->setObjectName(QStringLiteral("usageFairUseSign"));
            titleRow->addWidget(sign);
        }
        rows->addLayout(titleRow);

        QList<QLabel *> values;
        // A section with an unloaded bucket still lists its stats below the notice.
        if (!section.bucketLoaded)
            rows->addWidget(notLoadedLabel(m_content.notLoadedText, box));
        for (const UsageRows::Stat &stat : section.stats) {
            auto *statRow = new QHBoxLayout;
            statRow->setContentsMargins(30, 0, 0, 0);
            const QColor muted = Theme::onSurfaceMuted();
            // A muted stat shows in its value; its label is already as light as reads on the card.
            auto *label = Theme::label(stat.label, Theme::font(12), muted, box);
            label->setObjectName(QStringLiteral("usageStatLabel"));
            auto *value = Theme::label(stat.value, Theme::font(13, QFont::Medium), stat.muted ? muted : Theme::onSurface(), box);
            value->setObjectName(QStringLiteral("usageStatValue"));
            statRow->addWidget(label);
            statRow->addStretch(1);
            statRow->addWidget(value);
            rows->addLayout(statRow);
            // The index in values matches the order of stats, so statValue(s, r) reaches stat r of
            // section s.
            values << value;
        }
        // A section without stats still adds an empty list, keeping the indices in step with the
        // sections.
        m_statValues << values;
        column->addWidget(box);
    }
    column->addStretch(1);
    // The scroll area takes ownership of content; m_scrollContent keeps a pointer to it.
    m_scroll->setWidget(content);
    m_scrollContent = content;
}

void UsageDetailsView::rebuildCtaRow()
{
    // Both pointers are cleared, so m_upgrade stays null when the new content shows no upgrade.
    for (QPointer<KitButton> *button : {&m_upgrade, &m_topUp}) {
        if (*button) {
            (*button)->hide();
            (*button)->deleteLater();
        }
        *button = nullptr;
    }
    QWidget *row = m_ctaRow->parentWidget();
    const std::function<void()> dismiss = m_onDismiss;
    // The lambdas copy dismiss and a guarded controller pointer, so a click after the controller
    // is gone only dismisses.
    const QPointer<SessionController> controller = m_sessionController;
    const auto style = [](KitButton *button) {
        button->setFont(Theme::font(13, QFont::DemiBold));
        button->setPadding(QMargins(8, 9, 8, 9));
        button->setCornerRadius(8);
        button->setFillsWidth(true);
    };
    if (m_content.showsUpgrade) {
        m_upgrade = new KitButton(KitButton::Style::filled, m_content.upgradeTitle, row);
        m_upgrade->setObjectName(QStringLiteral("usageUpgrade"));
        style(m_upgrade);
        // The sheet goes first: the browser opens over a window without it.
        connect(m_upgrade, &QAbstractButton::clicked, this, [dismiss, controller] {
            if (dismiss)
                dismiss();
            if (controller)
                controller->openPaymentPage();
        });
        m_ctaRow->addWidget(m_upgrade, 1);
    }
    // The top-up button is always built: filled when topUpFilled, otherwise outlined with a
    // transparent background.
    m_topUp = new KitButton(m_content.topUpFilled ? KitButton::Style::filled : KitButton::Style::outlined,
                            m_content.topUpTitle, row);
    m_topUp->setObjectName(QStringLiteral("usageBuyTopUp"));
    style(m_topUp);
    if (!m_content.topUpFilled)
        m_topUp->setBackground(Qt::transparent);
    connect(m_topUp, &QAbstractButton::clicked, this, [dismiss, controller] {
        if (dismiss)
            dismiss();
        if (controller)
            controller->showTopUp();
    });
    m_ctaRow->addWidget(m_topUp, 1);
    if (m_upgrade)
        m_upgrade->show();
    m_topUp->show();
}

void UsageDetailsView::refresh()
{
    // Content is rebuilt from the current plan and quota, so the result does not depend on which
    // signal started the timer.
    apply(UsageRows::content(m_appState.userPlan(), m_appState.userQuota()));
}

void UsageDetailsView::apply(const UsageRows::Content &content)
{
    // Both comparisons need the old m_content, so they run before it is replaced.
    const bool sameRows = shapeOf(content) == shapeOf(m_content);
    const bool sameButtons = content.showsUpgrade == m_content.showsUpgrade && content.topUpFilled == m_content.topUpFilled;
    m_content = content;
    // The badge text follows on every apply, whether or not the rows change.
    m_badge->setText(content.planBadge);
    if (sameRows) {
        // Same rows: write the values where they are, so the scroll position and the widgets stay.
        for (int s = 0; s < content.sections.size(); ++s)
            for (int r = 0; r < content.sections[s].stats.size(); ++r)
                m_statValues[s][r]->setText(content.sections[s].stats[r].value);
    } else {
        rebuildScrollContent();
    }
    // Example: showsUpgrade going from false to true rebuilds both buttons, while a change of
    // values alone keeps them.
    if (!sameButtons)
        rebuildCtaRow();
    // Emitted after every apply, whether rows were rewritten or rebuilt.
    Q_EMIT contentApplied();
}
