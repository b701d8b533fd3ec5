#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>

// A small window of content attached to a control (the profile popover): a Qt::Popup, so a click
// outside it or Escape closes it, placed under its anchor, or above it when the screen has no room
// below, kept on screen. It is deleted once hidden; `onHidden` runs then, whatever hid it, so
// the owner clears the flag that shows it. The focus starts on its first control; to assistive
// technology it is a dialog named by its content's accessible name.
//
//   m_popover = Popover::open(footer, new UserProfilePopover(...), [this] { setShowingPopover(false); });
//   ... and to close it from code: m_popover->close();
class Popover final : public QWidget {
    Q_OBJECT
public:
    static Popover *open(QWidget *anchor, QWidget *content, std::function<void()> onHidden);

    QWidget *content() const { return m_content; }
    // Drops the onHidden report (its owner is going away).
    void clearOnHidden() { m_onHidden = nullptr; }

    static constexpr int gap = 6;
    // Where a popover of `size` goes for an anchor at `anchor` (global) on a screen's `available`
    // area: under the anchor, left edges aligned; above it when it does not fit below; moved
    // sideways and clamped to stay on the screen.
    static QPoint placement(const QRect &anchor, QSize size, const QRect &available);

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Popover(QWidget *anchor, QWidget *content, std::function<void()> onHidden);

    QPointer<QWidget> m_anchor;
    QWidget *m_content;
    std::function<void()> m_onHidden;
    bool m_reported = false;
};
