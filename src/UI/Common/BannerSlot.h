#pragma once
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The place above a page where at most one banner shows, with an outer margin of 16 above, 24 on
// both sides and 12 below while a banner is in it (nothing while empty). A banner can enter and
// leave animated (sliding from the top edge while fading, 0.2 s ease-in-out) or at once.
class BannerSlot final : public QWidget {
    Q_OBJECT
public:
    explicit BannerSlot(QWidget *parent = nullptr);

    // Shows `banner` (taking ownership) in place of the current one, which goes with deleteLater.
    // nullptr empties the slot.
    void setBanner(QWidget *banner, bool animated);
    QWidget *banner() const { return m_banner; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int fullHeight() const;
    void placeBanners();
    void animate(qreal from, qreal to);

    QPointer<QWidget> m_banner;
    QPointer<QWidget> m_leaving; // the banner sliding out
    QVariantAnimation *m_animation;
    qreal m_progress = 0; // 0 hidden, 1 fully shown
};
