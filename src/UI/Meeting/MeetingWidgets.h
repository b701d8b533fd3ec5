#pragma once
#include <QAbstractButton>
#include <QHash>
#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <memory>

class QVariantAnimation;

// Small pieces the meeting views share.
namespace MeetingStyle {
// The red of the live badge, the recording dot and the stop button.
QColor liveRed();
} // namespace MeetingStyle

// One symbol (SymbolIcon names) at a pixel size in one colour.
class SymbolView final : public QLabel {
    Q_OBJECT
public:
    SymbolView(const QString &symbol, int pixelSize, const QColor &color, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol);
    void setColor(const QColor &color);
    QString symbol() const { return m_symbol; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_symbol;
    int m_pixelSize;
    QColor m_color;
};

// A rounded rectangle (or a capsule) behind its children, with an optional outline.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoundedPanel(QWidget *parent = nullptr);
    void setFill(const QColor &fill);
    void setStroke(const QColor &stroke, qreal width = 1);
    // A negative radius draws a capsule.
    void setRadius(qreal radius);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::transparent;
    QColor m_stroke = Qt::transparent;
    qreal m_strokeWidth = 0;
    qreal m_radius = 8;
};

// A plain button (no desktop chrome) whose face is a rounded rectangle or capsule with children
// laid out in `content()`; the whole face takes the click and the children let it through. The
// fill may change while the pointer is over it, with a 0.1 s fade.
class PanelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PanelButton(QWidget *parent = nullptr);

    QBoxLayout *content() const { return m_content; }
    // Adds a child that lets the clicks through to the button.
    void addChild(QWidget *child, int stretch = 0, Qt::Alignment alignment = {});

    void setFill(const QColor &fill, const QColor &hoverFill = QColor());
    void setStroke(const QColor &stroke, qreal width = 1);
    // A negative radius draws a capsule.
    void setRadius(qreal radius);
    void setPadding(const QMargins &padding);
    void setShadow(const QColor &color, qreal blur, QPointF offset);
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);

    QBoxLayout *m_content;
    QColor m_fill = Qt::transparent;
    QColor m_hoverFill;
    QColor m_stroke = Qt::transparent;
    qreal m_strokeWidth = 0;
    qreal m_radius = 8;
    bool m_hovering = false;
    qreal m_hoverLevel = 0;
    QVariantAnimation *m_hoverAnimation;
};

// Plain text that wraps at word boundaries and, inside a run too long for a line, anywhere; that
// can be selected with the mouse and copied (Ctrl+C, Ctrl+A, the context menu); and that is never
// read as rich text. Light enough for thousands of transcript bubbles.
class SelectableText final : public QWidget {
    Q_OBJECT
public:
    explicit SelectableText(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_color; }
    void setItalic(bool italic);

    QString selectedText() const;
    void selectAll();
    // The selection as [start, end) in the text; start == end when nothing is selected.
    std::pair<int, int> selection() const;
    void setSelection(int start, int end);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Lays the text out at `width` into `layout`; returns the height.
    int layOut(QTextLayout &layout, int width) const;
    void relayout();
    int positionAt(const QPoint &point) const;
    void copySelection() const;

    QString m_text;
    QColor m_color;
    std::unique_ptr<QTextLayout> m_layout;
    int m_layoutWidth = -1;
    int m_layoutHeight = 0;
    int m_anchor = 0;
    int m_cursor = 0;
    // Layouts ask for the height at a few widths over and over; laying Chinese text out again each
    // time is what a long meeting's list would spend its frames on.
    mutable QHash<int, int> m_heightForWidth;
    mutable QSize m_sizeHint;
};
