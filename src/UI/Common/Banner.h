#pragma once
#include <QColor>
#include <QWidget>

class QAbstractButton;
class QLabel;

// A slim rounded banner: a symbol, a title that wraps onto as many lines as it needs, an optional
// body under it, and a close button ("xmark.circle.fill") that emits closeClicked(). Texts are
// plain (never rich text or links). Inner margin 12, spacing 12, corner radius 16.
//
//   auto *banner = new Banner({"checkmark.circle.fill", Theme::primary(),
//                              Theme::withAlpha(Theme::primary(), 0.10),
//                              Theme::withAlpha(Theme::primary(), 0.35)});
//   banner->setTitle(message);
class Banner final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        QColor symbolColor;
        QColor fill;
        QColor stroke;
        bool shadow = false; // black 8 %, blur 6, 2 down
    };

    explicit Banner(Look look, QWidget *parent = nullptr);

    // 13 px semibold, onSurface.
    void setTitle(const QString &text);
    // 11 px, muted; hidden while empty.
    void setBody(const QString &text);

    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }
    QAbstractButton *closeButton() const { return m_close; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    QLabel *m_title;
    QLabel *m_body;
    QAbstractButton *m_close;
};
