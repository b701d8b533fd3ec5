/*
 * Shows a task's audit verdict inside a TaskSectionCard: a line of chips, an optional list of
 * verified items, and an optional action line. setTask rebuilds the whole content widget, but only
 * when the audit differs from the one last shown. The read accessors find widgets by object name,
 * the "symbol" property and direct parentage. Those details link build and itemRow to the
 * accessors and must change together.
 */
#include "UI/Main/Pages/AIOutbound/AuditCard.h"

#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "UI/Main/Pages/AIOutbound/TaskSectionCard.h"
#include "UI/Main/Pages/AIOutbound/TintedPanel.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace TaskDetailTexts;

namespace {

// Confirmed items use the primary colour, refuted ones the error colour, and open ones amber.
QColor verdictColor(Verdict verdict)
{
    switch (verdict) {
    case Verdict::confirmed: return Theme::primary();
    case Verdict::refuted: return Theme::error();
    case Verdict::open: return Theme::uncertainAmber();
    }
    // Reached only for a value outside the enum.
    return Theme::uncertainAmber();
}

} // namespace

// A small pill holding a symbol and a text; paintEvent draws the pill's fill.
AuditChip::AuditChip(const QString &symbol, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
{
    setObjectName(QStringLiteral("auditChip"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(8, 4, 8, 4);
    line->setSpacing(4);
    line->addWidget(TintedPanel::symbolLabel(symbol, 10, Theme::onSurfaceVariant(), this), 0, Qt::AlignVCenter);
    m_text = Theme::label(text, Theme::font(11, QFont::Medium), Theme::onSurfaceVariant(), this);
    line->addWidget(m_text, 0, Qt::AlignVCenter);
}

QString AuditChip::text() const
{
    return m_text->text();
}

void AuditChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::surfaceContainer());
    // A filled 6-pixel rounded rectangle with no outline, behind the symbol and label.
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}

AuditCard::AuditCard(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The section title is the localised string, upper-cased.
    m_card = new TaskSectionCard(upperCased(L("智能复审")), this);
    outer->addWidget(m_card);
}

void AuditCard::setTask(const OutboundTask &task)
{
    // The body shows this card only for a task with an audit.
    const OutboundTask::AuditVerdict audit = task.audit.value_or(OutboundTask::AuditVerdict());
    // A task without an audit compares as a default AuditVerdict. The first call always builds,
    // because m_shown starts empty.
    if (m_shown && *m_shown == audit)
        return;
    m_shown = audit;
    if (m_host) {
        // Taken out of the layout and hidden at once, with deletion deferred; build then points
        // m_host at the new content.
        m_card->contentLayout()->removeWidget(m_host);
        m_host->hide();
        m_host->deleteLater();
    }
    build(audit);
    m_card->contentLayout()->addWidget(m_host);
}

void AuditCard::build(const OutboundTask::AuditVerdict &audit)
{
    m_host = new QWidget(m_card);
    auto *column = new QVBoxLayout(m_host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The chip line is there even without chips.
    m_chipLine = new QWidget(m_host);
    m_chipLine->setObjectName(QStringLiteral("auditChipLine"));
    auto *chips = new QHBoxLayout(m_chipLine);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(12);
    // Chips are direct children of m_chipLine, which chips() relies on through
    // FindDirectChildrenOnly.
    for (const SymbolText &chip : auditChips(audit))
        chips->addWidget(new AuditChip(chip.symbol, chip.text, m_chipLine), 0, Qt::AlignVCenter);
    // The trailing stretch keeps the chips packed to the left.
    chips->addStretch(1);
    column->addWidget(m_chipLine);
    // An absent or empty item list adds no item layout at all.
    if (audit.items && !audit.items->isEmpty()) {
        auto *items = new QVBoxLayout;
        items->setSpacing(6);
        for (const OutboundTask::AuditVerdict::Item &item : *audit.items)
            items->addWidget(itemRow(item, m_host));
        column->addLayout(items);
    }
    // The action line appears only for non-empty text.
    if (audit.userActionNeeded && !audit.userActionNeeded->isEmpty()) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 2, 0, 0);
        line->setSpacing(6);
        line->addWidget(TintedPanel::symbolLabel(QStringLiteral("arrow.right.circle.fill"), 12, Theme::primary(), m_host), 0,
                        Qt::AlignTop);
        QLabel *action = Theme::label(*audit.userActionNeeded, Theme::font(12), Theme::onSurface(), m_host, true);
        action->setObjectName(QStringLiteral("auditAction"));
        line->addWidget(action, 1, Qt::AlignTop);
        column->addLayout(line);
    }
}

QWidget *AuditCard::itemRow(const OutboundTask::AuditVerdict::Item &item, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("auditItem"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const Verdict verdict = verdictOf(item.verified);
    QLabel *marker = TintedPanel::symbolLabel(verdictSymbol(verdict), 11, verdictColor(verdict), row);
    // Stored on the label so markerSymbols can read the symbol name back.
    marker->setProperty("symbol", verdictSymbol(verdict));
    // The marker sits in a column 12 wide.
    marker->setFixedWidth(12);
    marker->setAlignment(Qt::AlignCenter);
    line->addWidget(marker, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *fact = Theme::label(item.fact, Theme::font(12, QFont::Medium), Theme::onSurface(), row, true);
    fact->setObjectName(QStringLiteral("auditFact"));
    texts->addWidget(fact);
    if (item.evidence && !item.evidence->isEmpty()) {
        QLabel *evidence = Theme::label(*item.evidence, Theme::font(11), Theme::onSurfaceVariant(), row, true);
        evidence->setObjectName(QStringLiteral("auditEvidence"));
        texts->addWidget(evidence);
    }
    line->addLayout(texts, 1);
    return row;
}

QList<AuditChip *> AuditCard::chips() const
{
    // Empty before the first setTask.
    return m_chipLine ? m_chipLine->findChildren<AuditChip *>(QString(), Qt::FindDirectChildrenOnly) : QList<AuditChip *>();
}

QStringList AuditCard::markerSymbols() const
{
    QStringList symbols;
    if (!m_host)
        return symbols;
    // Rows come in build order, and each one gives its marker's symbol, the only label carrying
    // the property.
    for (QWidget *row : m_host->findChildren<QWidget *>(QStringLiteral("auditItem"), Qt::FindDirectChildrenOnly)) {
        for (QLabel *label : row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (label->property("symbol").isValid())
                symbols << label->property("symbol").toString();
        }
    }
    return symbols;
}

QList<QLabel *> AuditCard::factLabels() const
{
    QList<QLabel *> labels;
    if (!m_host)
        return labels;
    for (QWidget *row : m_host->findChildren<QWidget *>(QStringLiteral("auditItem"), Qt::FindDirectChildrenOnly))
        labels << row->findChild<QLabel *>(QStringLiteral("auditFact"));
    return labels;
}

QList<QLabel *> AuditCard::evidenceLabels() const
{
    QList<QLabel *> labels;
    if (!m_host)
        return labels;
    for (QWidget *row : m_host->findChildren<QWidget *>(QStringLiteral("auditItem"), Qt::FindDirectChildrenOnly))
        labels << row->findChild<QLabel *>(QStringLiteral("auditEvidence"));
    return labels;
}

QLabel *AuditCard::actionLabel() const
{
    // Null when the audit has no action line or nothing has been built yet.
    return m_host ? m_host->findChild<QLabel *>(QStringLiteral("auditAction")) : nullptr;
}
