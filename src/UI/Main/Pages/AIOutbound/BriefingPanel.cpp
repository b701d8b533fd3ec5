/*
 * Builds and paints the AI briefing panel. The constructor lays out a fixed heading above an empty
 * m_lines layout. setTask reduces the task to a Shown value through shownOf and compares it with
 * the last one. Only when it differs does it swap in a freshly built host widget holding the tried
 * list, the open question or the summary. lineTexts reads the labels of that host back, and
 * paintEvent draws the tinted rounded frame behind everything.
 */
#include "UI/Main/Pages/AIOutbound/BriefingPanel.h"

#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/AIOutbound/TaskDetailTexts.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

BriefingPanel::BriefingPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("briefingPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto *bolt = new QLabel(this);
    bolt->setPixmap(SymbolIcon::pixmap(QStringLiteral("bolt.fill"), 12, Theme::tertiary(), devicePixelRatioF()));
    heading->addWidget(bolt, 0, Qt::AlignVCenter);
    QFont headingFont = Theme::labelSm();
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    heading->addWidget(Theme::label(L("AI 简报"), headingFont, Theme::tertiary(), this), 0, Qt::AlignVCenter);
    heading->addStretch(1);
    column->addLayout(heading);
    m_lines = new QVBoxLayout;
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(12);
    column->addLayout(m_lines);
}

// An empty tried list or empty question is dropped from what shows, but it still counts as sent
// for the summary rule below. For example, an empty whatITried with no question gives a Shown
// whose three parts are all empty, so no summary stands in.
BriefingPanel::Shown BriefingPanel::shownOf(const OutboundTask &task)
{
    Shown shown;
    if (task.whatITried && !task.whatITried->isEmpty())
        shown.tried = task.whatITried;
    if (task.unresolvedQuestion && !task.unresolvedQuestion->isEmpty())
        shown.question = task.unresolvedQuestion;
    // The summary stands in only when the agent sent neither part of a briefing (an empty list or
    // text is still a briefing, if an empty one).
    if (!task.whatITried && !task.unresolvedQuestion && task.summary)
        shown.summary = task.summary;
    return shown;
}

void BriefingPanel::setTask(const OutboundTask &task)
{
    const Shown shown = shownOf(task);
    // Comparing the reduced Shown rather than the whole task skips the rebuild when the task
    // changed only in fields this panel does not show.
    if (m_shown && *m_shown == shown)
        return;
    m_shown = shown;
    // The old host leaves the layout and is hidden at once, so it neither takes space nor paints
    // beside the new one. deleteLater then frees it and its labels once control returns to the
    // event loop.
    if (m_linesHost) {
        m_lines->removeWidget(m_linesHost);
        m_linesHost->hide();
        m_linesHost->deleteLater();
    }
    m_linesHost = new QWidget(this);
    auto *column = new QVBoxLayout(m_linesHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const auto caption = [](const char *key, QWidget *host) {
        return Theme::label(L(key), Theme::font(10, QFont::DemiBold), Theme::tertiary(), host);
    };
    if (shown.tried) {
        auto *group = new QWidget(m_linesHost);
        auto *lines = new QVBoxLayout(group);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        lines->addWidget(caption("我尝试了", group));
        for (const QString &entry : *shown.tried)
            lines->addWidget(Theme::label(QStringLiteral("• ") + entry, Theme::bodySm(), Theme::onSurface(), group, true));
        column->addWidget(group);
    }
    if (shown.question) {
        auto *group = new QWidget(m_linesHost);
        auto *lines = new QVBoxLayout(group);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        lines->addWidget(caption("待决定问题", group));
        lines->addWidget(Theme::label(*shown.question, Theme::bodyMd(), Theme::onSurface(), group, true));
        column->addWidget(group);
    }
    if (shown.summary)
        column->addWidget(Theme::label(*shown.summary, Theme::bodyMd(), Theme::onSurface(), m_linesHost, true));
    // With all three parts empty, the host is hidden and the panel keeps only its heading;
    // lineTexts then returns an empty list.
    m_linesHost->setVisible(shown.tried || shown.question || shown.summary);
    m_lines->addWidget(m_linesHost);
}

QStringList BriefingPanel::lineTexts() const
{
    QStringList texts;
    // Before the first setTask there is no host, and a hidden host means nothing is shown; both
    // cases give an empty list.
    if (!m_linesHost || m_linesHost->isHidden())
        return texts;
    // findChildren searches recursively, so the captions and lines inside each group are collected
    // as well as a bare summary label.
    for (QLabel *label : m_linesHost->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

void BriefingPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5-wide border lies inside the shape.
    const QRectF bounds = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    p.setBrush(Theme::withAlpha(Theme::tertiaryContainer(), 0.15));
    QPen pen(Theme::withAlpha(Theme::tertiary(), 0.5));
    pen.setWidthF(1.5);
    p.setPen(pen);
    p.drawRoundedRect(bounds, 16, 16);
}
