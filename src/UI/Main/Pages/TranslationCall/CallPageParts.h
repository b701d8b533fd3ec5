#pragma once
// The painted pieces of the translated-call page.
#include "Models/TranslationCaption.h"
#include "UI/Common/PaintedTitle.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;

// The dialler's full-width green Call button: bright with a soft shadow while a call can be
// placed, faded without one while not (and then disabled).
class CallButton final : public QAbstractButton, public PaintedTitle {
    Q_OBJECT
public:
    explicit CallButton(QWidget *parent = nullptr);
    void setCallable(bool callable);
    QSize sizeHint() const override { return {320, 56}; }
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The title's place, after the phone symbol, the two centred together.
    QRect titleRect() const;
};

// The ringing view's emblem: two rings around a phone.
class RingingEmblem final : public QWidget {
public:
    explicit RingingEmblem(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A warning symbol and a text on a rounded red-tinted strip, as wide as the layout makes it.
class ErrorLine final : public QWidget {
public:
    explicit ErrorLine(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    // Makes the strip as wide as its text on one line, at most `maxWidth` (then the text wraps),
    // and as high as the wrapped text needs, whatever width a centred column would measure it at.
    void fitText(int maxWidth);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fit();

    QLabel *m_text;
    int m_fitWidth = 0;
};

// One caption as a bubble: the speaker's text and, below it, its translation (or "翻译中…" while
// it is still coming). The other party's bubbles stand on the left, the user's on the right.
class CaptionBubble final : public QWidget {
public:
    explicit CaptionBubble(const TranslationCaption &caption, QWidget *parent = nullptr);
    void update(const TranslationCaption &caption);

    QLabel *originalLabel() const { return m_original; }
    QLabel *translationLabel() const { return m_translation; }
    bool isInterim() const { return m_interim; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CaptionRole m_role;
    bool m_interim = false;
    QLabel *m_original;
    QLabel *m_translation;
};
