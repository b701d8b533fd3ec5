#pragma once
#include "Models/HotkeySpec.h"
#include "UI/Common/KeyCapView.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;

// Draws a chord as a row of key caps in keyboard order, optionally lit while it is pressed.
class HotkeyVisual final : public QWidget {
    Q_OBJECT
public:
    using Size = KeyCapSize;

    struct Cap {
        QString id;
        QString symbol;
        QString name;
        bool emphasizeSymbol = true;
        bool operator==(const Cap &) const = default;
    };
    // The caps of a chord; the empty chord shows one dash cap.
    static std::vector<Cap> caps(const HotkeySpec &spec);

    HotkeyVisual(const HotkeySpec &spec, Size size, bool active, QWidget *parent = nullptr);

    HotkeySpec spec() const { return m_spec; }
    void setSpec(const HotkeySpec &spec);
    Size capSize() const { return m_size; }
    void setCapSize(Size size);
    bool isActive() const { return m_active; }
    void setActive(bool active);

    const std::vector<KeyCapView *> &capViews() const { return m_views; }

private:
    void rebuild();

    HotkeySpec m_spec;
    Size m_size;
    bool m_active;
    QHBoxLayout *m_row;
    std::vector<KeyCapView *> m_views;
};
