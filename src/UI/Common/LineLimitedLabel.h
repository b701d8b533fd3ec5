#pragma once
#include <QLabel>

class QTextLayout;

// Plain text on at most `maxLines` lines at the label's width (one line: no wrapping), the last
// line cut with an ellipsis when the text needs more. It never asks for more width than it is
// given, so a long text makes no row wider than its list; text() keeps the whole text, and that is
// what assistive technology reads.
class LineLimitedLabel : public QLabel {
    Q_OBJECT
public:
    explicit LineLimitedLabel(int maxLines, QWidget *parent = nullptr);

    int maxLines() const { return m_maxLines; }
    // Whether the text is cut at the label's current width.
    bool isElided() const;
    // The lines painted at `width`, the last one elided when the text is cut.
    QStringList shownLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Laid {
        QStringList lines;
        qreal height = 0;
        bool elided = false;
    };
    Laid layOut(int width) const;

    int m_maxLines;
};
