#pragma once
#include "UI/Common/PaintedTitle.h"

#include <QWidget>

class QVariantAnimation;

enum class KeyCapSize { small, medium, large };

// One keyboard key cap: the key's symbol on top, its name underneath, optionally lit to show the
// key is being pressed.
class KeyCapView final : public QWidget, public PaintedTitle {
    Q_OBJECT
public:
    struct Metrics {
        int minimumWidth;
        int horizontalInset;
        int verticalInset;
        int symbolPixelSize;
        int namePixelSize;
        int spacing; // between caps of one chord
    };
    static Metrics metrics(KeyCapSize size);

    KeyCapView(QString symbol, QString name, KeyCapSize size, bool active, bool emphasizeSymbol,
               QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString name() const { return m_name; }
    KeyCapSize capSize() const { return m_size; }
    bool isActive() const { return m_active; }
    bool emphasizesSymbol() const { return m_emphasizeSymbol; }

    void setCapSize(KeyCapSize size);
    void setActive(bool active);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The key's name under its symbol.
    Painted paintedTitle() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont symbolFont() const;
    QRectF capRect() const;
    QRectF symbolRect() const;
    QRectF nameRect() const;
    QFont nameFont() const;

    QString m_symbol;
    QString m_name;
    KeyCapSize m_size;
    bool m_active;
    bool m_emphasizeSymbol;
    qreal m_lit;
    QVariantAnimation *m_animation;
};
