/*
 * Builds the banners that open a task's detail: a fixed success banner, a tinted explanation
 * banner whose colours follow its Explanation kind, and the line for a cancelled task.
 * SuccessBanner has nothing to refresh. ExplanationBanner and CancelledLine build their labels
 * once in the constructor and then take new text from setTask each time the task changes. accentOf
 * maps each kind to one accent plus a fill and an outline made from translucent versions of it,
 * and the panel tint and the heading shade both come from that one mapping. The duration and
 * summary labels start hidden and appear only when the text helpers return a value.
 */
#include "UI/Main/Pages/AIOutbound/OutcomeBanners.h"

#include "UI/Common/Contrast.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"
#include "Utilities/L10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace TaskDetailTexts;

namespace {

// The success banner's check mark on a pale green circle.
class CheckCircle final : public QWidget {
public:
    // The size is fixed at 56×56 so that the 36-pixel mark painted at (10, 10) sits centred, with
    // a 10-pixel band of tint around it.
    explicit CheckCircle(QWidget *parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The circle is the primary colour at 15% opacity, so it reads as a pale wash behind the
        // full-strength mark.
        p.setBrush(Theme::withAlpha(Theme::primary(), 0.15));
        p.drawEllipse(rect());
        const QPixmap mark = SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"), 36, Theme::primary(), devicePixelRatioF());
        p.drawPixmap(QRect(10, 10, 36, 36), mark);
    }
};

// Holds three colours for each explanation kind: the solid accent for the symbol and the heading,
// the translucent fill for the panel, and the outline for its border.
struct Accent {
    QColor accent;
    QColor fill;
    QColor outline;
};

Accent accentOf(Explanation kind)
{
    switch (kind) {
    case Explanation::uncertain:
        return {Theme::uncertainAmber(), Theme::withAlpha(Theme::uncertainAmber(), 0.12), Theme::withAlpha(Theme::uncertainAmber(), 0.6)};
    case Explanation::partial:
        return {Theme::partialBlue(), Theme::withAlpha(Theme::partialBlue(), 0.10), Theme::withAlpha(Theme::partialBlue(), 0.5)};
    case Explanation::failed:
        // Unlike the other two kinds, the failed kind takes its fill from the error container
        // colour rather than from its accent.
        return {Theme::error(), Theme::withAlpha(Theme::errorContainer(), 0.5), Theme::withAlpha(Theme::error(), 0.5)};
    }
    // This is reached only for a value outside the three cases, and gives default QColors so that
    // the function always returns.
    return {};
}

} // namespace

// The success banner is not an Explanation kind, so it bypasses accentOf and uses the primary
// colour for both its tint and its border.
SuccessBanner::SuccessBanner(QWidget *parent)
    : TintedPanel({Theme::withAlpha(Theme::primary(), 0.06), Theme::withAlpha(Theme::primary(), 0.4), 1.5, 16}, parent)
{
    setObjectName(QStringLiteral("successBanner"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(16, 16, 16, 16);
    line->setSpacing(16);
    // Stretch 0 keeps the circle at its fixed size, while the text column added with stretch 1
    // takes the remaining width.
    line->addWidget(new CheckCircle(this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Theme::label(L("任务完成"), Theme::font(18, QFont::Bold), Theme::onSurface(), this));
    texts->addWidget(Theme::label(L("AI 已完成此次通话"), Theme::bodySm(), Theme::onSurfaceVariant(), this, true));
    line->addLayout(texts, 1);
}

// accentOf is called twice in the initialiser because the base is built before any local can hold
// the result. It is a pure mapping, so both calls agree, and the body calls it once more for the
// accent.
ExplanationBanner::ExplanationBanner(Explanation kind, QWidget *parent)
    : TintedPanel({accentOf(kind).fill, accentOf(kind).outline, 1.5, 8}, parent)
    , m_kind(kind)
{
    const Accent accent = accentOf(kind);
    const ExplanationLook look = explanationLook(kind);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(symbolLabel(look.symbol, 12, accent.accent, this), 0, Qt::AlignVCenter);
    QFont headerFont = Theme::labelSm();
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    // The heading keeps the banner's hue in a shade dark enough to read on its tint, which lies
    // over the page's background.
    const QColor tint = Contrast::over(accent.fill, Theme::background());
    const QColor heading = Contrast::textShade(accent.accent, tint);
    // The header key is translated through L first and upper-cased afterwards, so the casing
    // applies to the translated text.
    m_header = Theme::label(upperCased(L(look.headerKey)), headerFont, heading, this);
    header->addWidget(m_header, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    // The explanation and duration labels start empty, and nothing appears in them until setTask
    // fills them.
    m_explanation = Theme::label(QString(), Theme::bodyMd(), Theme::onSurface(), this, true);
    m_explanation->setObjectName(QStringLiteral("explanation"));
    column->addWidget(m_explanation);
    m_duration = Theme::label(QString(), Theme::font(11), Theme::onSurfaceVariant(), this);
    m_duration->setObjectName(QStringLiteral("failedDuration"));
    m_duration->setContentsMargins(0, 2, 0, 0);
    // Hidden from the start so that a banner that is not for a failure never shows an empty
    // duration row; after this, setTask alone decides its visibility.
    m_duration->hide();
    column->addWidget(m_duration);
}

void ExplanationBanner::setTask(const OutboundTask &task)
{
    const QString explanation = explanationText(task, m_kind);
    // The text is set only when it differs, so pushing the same task again leaves the label
    // untouched.
    if (m_explanation->text() != explanation)
        m_explanation->setText(explanation);
    // Only the failed kind asks for a duration line. Other kinds get nullopt, which both empties
    // and hides the label, and a failed task without a duration is hidden the same way.
    const std::optional<QString> duration = m_kind == Explanation::failed ? failedDurationLine(task) : std::nullopt;
    m_duration->setText(duration.value_or(QString()));
    m_duration->setVisible(duration.has_value());
}

CancelledLine::CancelledLine(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The summary is a member of the body's column of its own: 16 apart like the others.
    column->setSpacing(16);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(TintedPanel::symbolLabel(QStringLiteral("minus.circle.fill"), 14, Theme::onSurfaceVariant(), this),
                    0, Qt::AlignVCenter);
    m_text = Theme::label(L("任务已取消"), Theme::bodyMd(), Theme::onSurfaceVariant(), this);
    line->addWidget(m_text, 0, Qt::AlignVCenter);
    line->addStretch(1);
    column->addLayout(line);
    m_summary = Theme::label(QString(), Theme::bodySm(), Theme::onSurfaceVariant(), this, true);
    m_summary->setObjectName(QStringLiteral("cancelledSummary"));
    m_summary->hide();
    column->addWidget(m_summary);
}

void CancelledLine::setTask(const OutboundTask &task)
{
    // A nullopt clears the text as well as hiding it, so a task that loses its summary does not
    // keep the previous summary behind the hidden label.
    const std::optional<QString> summary = cancelledSummary(task);
    m_summary->setText(summary.value_or(QString()));
    m_summary->setVisible(summary.has_value());
}
