/*
 * Lays out plain text within a line limit at a given width and paints it line by line. layOut is
 * the one place that decides the lines: a single line shows the newline-flattened text elided,
 * while several lines wrap with QTextLayout and fold everything from the last allowed line on into
 * one elided line. sizeHint, heightForWidth, isElided, shownLines and paintEvent each call layOut
 * afresh, so what is measured is what gets painted.
 */
#include "UI/Common/LineLimitedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
// Line breaks of the text break lines here too, as in a plain label.
QString withLineSeparators(QString text)
{
    // Unicode line separators break lines inside one QTextLayout paragraph; they are removed again
    // from each shown line.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}
} // namespace

LineLimitedLabel::LineLimitedLabel(int maxLines, QWidget *parent)
    : QLabel(parent)
    , m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setWordWrap(m_maxLines > 1);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
}

LineLimitedLabel::Laid LineLimitedLabel::layOut(int width) const
{
    Laid laid;
    const QFontMetricsF metrics(font());
    // A width of zero or less is raised to 1 so elision and line widths stay positive.
    width = std::max(1, width);
    if (m_maxLines == 1) {
        const QString flat = QString(text()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString shown = metrics.elidedText(flat, Qt::ElideRight, width);
        laid.lines << shown;
        laid.elided = shown != flat;
        laid.height = metrics.height();
        return laid;
    }
    QTextLayout layout(withLineSeparators(text()), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << line;
        // One line past the limit is enough to know the text is cut, so the rest is never laid
        // out; with a limit of 2 the loop stops after creating a third line and elided becomes
        // true.
        if (lines.size() > m_maxLines)
            break;
    }
    layout.endLayout();
    const QString all = layout.text();
    laid.elided = lines.size() > m_maxLines;
    const qsizetype shown = std::min<qsizetype>(lines.size(), m_maxLines);
    for (qsizetype i = 0; i < shown; ++i) {
        const QTextLine &line = lines.at(i);
        laid.height += line.height();
        if (laid.elided && i == shown - 1) {
            // The last shown line takes all remaining text from its start, separators turned to
            // spaces, so elidedText cuts it to one line; the appended ellipsis makes it end in one
            // even when that remainder fits.
            QString rest = all.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            // Elided on one line: what does not fit ends in an ellipsis.
            laid.lines << metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
        } else {
            QString part = all.mid(line.textStart(), line.textLength());
            laid.lines << part.remove(QChar::LineSeparator);
        }
    }
    // Empty text yields no lines; one empty line at the font's height keeps the label one line
    // tall.
    if (laid.lines.isEmpty()) {
        laid.lines << QString();
        laid.height = metrics.height();
    }
    return laid;
}

bool LineLimitedLabel::isElided() const
{
    return layOut(contentsRect().width()).elided;
}

QStringList LineLimitedLabel::shownLines(int width) const
{
    return layOut(width).lines;
}

QSize LineLimitedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Layouts give an ignored width nothing of their own: the label takes what the row leaves.
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + margins.left() + margins.right();
    // The preferred width is the whole text on one line plus margins, e.g. 300 px of text with 4
    // px side margins asks for 308, and the height is taken at that width.
    return QSize(width, heightForWidth(width));
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(margins.left() + margins.right(),
                 int(std::ceil(QFontMetricsF(font()).height())) + margins.top() + margins.bottom());
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return int(std::ceil(layOut(width - margins.left() - margins.right()).height)) + margins.top() + margins.bottom();
}

void LineLimitedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const Laid laid = layOut(area.width());
    const QFontMetricsF metrics(font());
    // Lines advance by the average laid line height, and the block is centred vertically when the
    // area is taller, never moved above its top.
    const qreal step = laid.lines.size() > 0 ? laid.height / qreal(laid.lines.size()) : metrics.height();
    qreal y = area.top() + std::max<qreal>(0, (area.height() - laid.height) / 2) + metrics.ascent();
    for (const QString &line : laid.lines) {
        painter.drawText(QPointF(area.left(), y), line);
        y += step;
    }
}
