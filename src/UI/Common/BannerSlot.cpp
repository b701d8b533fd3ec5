/*
 * Holds at most one banner at the top of a page and animates its arrival and removal by changing
 * its own fixed height. m_progress runs from 0 (empty) to 1 (shown); fullHeight scales the margins
 * plus the banner's height at the slot's width by it, and placeBanners applies that height, hangs
 * the banner from the slot's bottom and sets any opacity effect to the same value. One
 * QVariantAnimation drives the progress; a banner being removed waits in m_leaving until the
 * animation finishes and is then deleted. Each banner given is reparented into the slot.
 */
#include "UI/Common/BannerSlot.h"

#include "UI/Common/UiAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace {
constexpr int top = 16;
constexpr int side = 24;
constexpr int bottom = 12;
constexpr int durationMs = 200;
} // namespace

BannerSlot::BannerSlot(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    // Vertically fixed: the height comes from setFixedHeight with the animated progress, not from
    // the parent layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        updateGeometry();
        placeBanners();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_leaving) {
            m_leaving->deleteLater();
            m_leaving = nullptr;
        }
        // Only an opacity effect is dropped once the animation ends; another effect, such as a
        // banner's shadow, stays.
        if (m_banner && m_banner->graphicsEffect() && qobject_cast<QGraphicsOpacityEffect *>(m_banner->graphicsEffect()))
            m_banner->setGraphicsEffect(nullptr);
        placeBanners();
    });
    setFixedHeight(0);
}

void BannerSlot::setBanner(QWidget *banner, bool animated)
{
    // Handing the current banner again does nothing, so no animation restarts.
    if (banner == m_banner)
        return;
    // A banner still leaving from an earlier call is deleted at once instead of finishing its
    // fade.
    m_animation->stop();
    if (m_leaving)
        m_leaving->deleteLater();
    m_leaving = nullptr;
    QWidget *old = m_banner;
    m_banner = banner;
    if (banner) {
        banner->setParent(this);
        banner->show();
    }
    // A zero duration from UiAnimation sends every change down the immediate path below.
    const bool animate = animated && UiAnimation::duration(durationMs) > 0;
    if (!animate) {
        if (old)
            old->deleteLater();
        // Jumps straight to the end state: 1 with a banner, 0 for an empty slot.
        m_progress = banner ? 1 : 0;
        setFixedHeight(fullHeight());
        placeBanners();
        return;
    }
    if (banner) {
        // A banner replacing another appears at once; only entering an empty slot slides.
        if (old)
            old->deleteLater();
        if (!banner->graphicsEffect())
            banner->setGraphicsEffect(new QGraphicsOpacityEffect(banner));
        // Replacing starts from 1, so the height just follows the new banner; from an empty slot
        // it slides in from 0.
        this->animate(old ? 1 : 0, 1);
    } else {
        m_leaving = old;
        if (old && !old->graphicsEffect())
            old->setGraphicsEffect(new QGraphicsOpacityEffect(old));
        // Shrinks from the current progress, so removing a banner mid-arrival reverses from where
        // it is, e.g. from 0.4 down to 0.
        this->animate(m_progress, 0);
    }
}

void BannerSlot::animate(qreal from, qreal to)
{
    m_progress = from;
    m_animation->setDuration(UiAnimation::duration(durationMs));
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->start();
    placeBanners();
}

int BannerSlot::fullHeight() const
{
    QWidget *shown = m_banner ? m_banner.data() : m_leaving.data();
    if (!shown)
        return 0;
    const int inner = std::max(0, width() - 2 * side);
    const int bannerHeight = shown->hasHeightForWidth() && inner > 0 ? shown->heightForWidth(inner) : shown->sizeHint().height();
    // E.g. a 44-pixel banner at progress 0.5 gives (16 + 44 + 12) × 0.5 = 36.
    return qRound((top + bannerHeight + bottom) * m_progress);
}

QSize BannerSlot::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), fullHeight());
}

QSize BannerSlot::minimumSizeHint() const
{
    return sizeHint();
}

void BannerSlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int wanted = fullHeight();
    // The wrapped banner's height depends on the width, so a resize can change the slot's height.
    if (height() != wanted)
        setFixedHeight(wanted);
    placeBanners();
}

void BannerSlot::placeBanners()
{
    setFixedHeight(fullHeight());
    QWidget *shown = m_banner ? m_banner.data() : m_leaving.data();
    if (!shown)
        return;
    const int inner = std::max(0, width() - 2 * side);
    const int bannerHeight = shown->hasHeightForWidth() && inner > 0 ? shown->heightForWidth(inner) : shown->sizeHint().height();
    // Sliding from the top edge: the banner hangs from the bottom of the growing slot.
    const int full = top + bannerHeight + bottom;
    // E.g. full 72 at progress 0.5: offset 36, top 16 − 36 = −20, so the 44-pixel banner ends at
    // 24, the 12-pixel bottom margin above the slot's 36-pixel bottom.
    const int offset = qRound(full * (1 - m_progress));
    shown->setGeometry(side, top - offset, inner, bannerHeight);
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(shown->graphicsEffect()))
        fade->setOpacity(m_progress);
}
