/*
 * Keeps a QPlainTextEdit exactly as tall as its wrapped text, between a least and a most number of
 * lines. Each content change, resize or font change calls fitHeight, which counts the wrapped
 * lines with the static wrappedLines, turns the vertical scroll bar on only past the most, and
 * fixes the height from heightForLines, whose line height comes from a one-line QTextLayout probe.
 */
#include "UI/Main/Pages/Chat/GrowingTextEdit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

GrowingTextEdit::GrowingTextEdit(int minimumLines, int maximumLines, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_minimumLines(minimumLines)
    , m_maximumLines(maximumLines)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab leaves the editor instead of typing a tab, so a field that commits when it loses the
    // focus also commits on Tab.
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, &GrowingTextEdit::fitHeight);
    fitHeight();
}

// Counting stops at `cap`: with cap 13, a text of 40 wrapped lines returns 13 after laying out
// only those lines. An empty paragraph still counts as one line, and an empty text gives 1.
int GrowingTextEdit::wrappedLines(const QString &text, const QFont &font, qreal width, int cap)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    // A plain-text document holds one paragraph per line break.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        int inParagraph = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(qMax<qreal>(1, width));
            ++inParagraph;
            if (lines + inParagraph >= cap)
                break;
        }
        layout.endLayout();
        lines += qMax(1, inParagraph);
        if (lines >= cap)
            return cap;
    }
    return qMax(1, lines);
}

int GrowingTextEdit::wrappedLineCount() const
{
    const qreal width = viewport()->width() - 2 * document()->documentMargin();
    // The cap is one past the most, so a count above m_maximumLines tells fitHeight that the text
    // overflows.
    return wrappedLines(toPlainText(), font(), width, m_maximumLines + 1);
}

int GrowingTextEdit::shownLineCount() const
{
    return qBound(m_minimumLines, wrappedLineCount(), m_maximumLines);
}

int GrowingTextEdit::heightForLines(int lines) const
{
    // A line as the editor lays it out (not the font's line spacing, which rounds differently).
    QTextLayout probe(QStringLiteral("X"), font());
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLineWidth(1000);
    probe.endLayout();
    // Example: 3 lines of 17 pixels with no margins give ceil(3 × 17 + 1) = 52.
    const QMarginsF margins = contentsMargins() + viewportMargins();
    // The editor counts a line as shown only when one pixel more than its height is free.
    return int(std::ceil(lines * line.height() + 1 + 2 * document()->documentMargin() + margins.top() + margins.bottom()));
}

QSize GrowingTextEdit::sizeHint() const { return {120, heightForLines(shownLineCount())}; }

QSize GrowingTextEdit::minimumSizeHint() const { return {40, heightForLines(m_minimumLines)}; }

void GrowingTextEdit::fitHeight()
{
    // A scroll bar only once the text is taller than the editor may grow.
    const Qt::ScrollBarPolicy policy = wrappedLineCount() > m_maximumLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    const int height = heightForLines(shownLineCount());
    // setFixedHeight sets the minimum and maximum together, and updateGeometry makes the parent
    // layout read the new sizeHint.
    if (height != this->height() || minimumHeight() != height) {
        setFixedHeight(height);
        updateGeometry();
    }
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width rewraps the text.
    fitHeight();
}

void GrowingTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // A new font changes the line height, so the height is refitted.
    if (event->type() == QEvent::FontChange)
        fitHeight();
}

bool GrowingTextEdit::canInsertFromMimeData(const QMimeData *source) const { return source->hasText(); }

// Only the text of a paste or drop is inserted, so no formatting enters the document.
void GrowingTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (source->hasText())
        insertPlainText(source->text());
}
