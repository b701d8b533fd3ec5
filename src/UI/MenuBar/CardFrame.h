#pragma once
#include "Models/TranscriptionMode.h"
#include "UI/MenuBar/CardStyle.h"

#include <QAbstractButton>

#include <optional>

class QVariantAnimation;
class ScaleFadeEffect;

// The common frame of the mode and translate cards: a rounded shape in the control background,
// stroked by the border rule, shrunk a little while the pointer is over it. Pointer entry and exit
// are reported so that the panel can share one hover state among its cards. A card is a button to
// assistive technology and the keyboard (Tab and arrows reach it, Space and Return press it); the
// selection is the application's current mode, never flipped by the button itself.
class CardFrame : public QAbstractButton {
    Q_OBJECT
    // Read by assistive technology as the radio button's checked state.
    Q_PROPERTY(bool selected READ isSelected)
public:
    CardFrame(TranscriptionMode mode, QWidget *parent = nullptr);

    TranscriptionMode mode() const { return m_mode; }
    bool isSelected() const { return m_selected; }
    std::optional<TranscriptionMode> hoveringMode() const { return m_hovering; }

    void setSelected(bool selected);
    void setHoveringMode(std::optional<TranscriptionMode> mode);

    // The border and scale the rule asks for now, and the ones drawn at this moment of the animation
    // (the scale applies to the whole card, children included, through its graphics effect).
    CardStyle::Border targetBorder() const;
    qreal targetScale() const;
    CardStyle::Border drawnBorder() const { return m_drawnBorder; }
    qreal drawnScale() const { return m_drawnScale; }

Q_SIGNALS:
    // The pointer entered (the card's mode) or left (nothing) the card.
    void hoverChanged(std::optional<TranscriptionMode> mode);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Called when the selection changed; subclasses update their status symbol.
    virtual void selectionChanged() {}

private:
    void animateToTarget();
    void setDrawnScale(qreal scale);

    TranscriptionMode m_mode;
    bool m_selected = false;
    std::optional<TranscriptionMode> m_hovering;
    CardStyle::Border m_fromBorder;
    qreal m_fromScale = 1;
    CardStyle::Border m_drawnBorder;
    qreal m_drawnScale = 1;
    QVariantAnimation *m_animation;
    ScaleFadeEffect *m_scaleEffect;
};
