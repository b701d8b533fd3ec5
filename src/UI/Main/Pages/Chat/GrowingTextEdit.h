#pragma once
#include <QPlainTextEdit>

// A plain-text editor as tall as its wrapped text, between a least and a most number of lines;
// past the most it keeps that height and scrolls. Used by the chat composer and by the card's
// editable rows. It takes plain text only: pasted rich text arrives as its characters.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(int minimumLines, int maximumLines, QWidget *parent = nullptr);

    // The lines the text takes at the editor's current width (each paragraph wraps at words).
    int wrappedLineCount() const;
    // The lines shown: the wrapped count held between the two bounds.
    int shownLineCount() const;
    // The editor's height for `lines` lines of its font.
    int heightForLines(int lines) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The lines `text` takes when wrapped at `width` pixels in `font`, counting no further than
    // `cap` (a long text is not measured to its end).
    static int wrappedLines(const QString &text, const QFont &font, qreal width, int cap);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void fitHeight();

    int m_minimumLines;
    int m_maximumLines;
};
