/*
 * Turns a chord into key cap widgets. caps maps each key component to an id, a symbol and a name
 * prefixed with its side. The widget rebuilds its row of KeyCapView children from those caps
 * whenever the chord changes. Size and active changes are pushed to the existing views instead.
 */
#include "UI/Common/HotkeyVisual.h"

#include <QHBoxLayout>

std::vector<HotkeyVisual::Cap> HotkeyVisual::caps(const HotkeySpec &spec)
{
    const std::vector<HotkeySpec::KeyComponent> components = spec.keyComponents();
    if (components.empty())
        return {{QStringLiteral("—"), QStringLiteral("—"), QStringLiteral(" "), true}};
    std::vector<Cap> result;
    for (const auto &c : components) {
        QString name = c.name;
        if (c.side == HotkeySide::left)
            name.prepend(QStringLiteral("Left "));
        else if (c.side == HotkeySide::right)
            name.prepend(QStringLiteral("Right "));
        // Fn keys are drawn without an emphasized symbol; every other key has one.
        result.push_back({c.id(), c.symbol, name, !c.isFn});
    }
    return result;
}

HotkeyVisual::HotkeyVisual(const HotkeySpec &spec, Size size, bool active, QWidget *parent)
    : QWidget(parent)
    , m_spec(spec)
    , m_size(size)
    , m_active(active)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void HotkeyVisual::setSpec(const HotkeySpec &spec)
{
    if (m_spec == spec)
        return;
    m_spec = spec;
    rebuild();
}

void HotkeyVisual::setCapSize(Size size)
{
    if (m_size == size)
        return;
    m_size = size;
    m_row->setSpacing(KeyCapView::metrics(size).spacing);
    for (KeyCapView *view : m_views)
        view->setCapSize(size);
}

void HotkeyVisual::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // The dash of the empty chord is never lit.
    if (m_spec.keyCount() == 0)
        return;
    for (KeyCapView *view : m_views)
        view->setActive(active);
}

void HotkeyVisual::rebuild()
{
    for (KeyCapView *view : m_views)
        delete view;
    m_views.clear();
    // Empties the layout, including both stretch items, before it is refilled.
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item;

    m_row->setSpacing(KeyCapView::metrics(m_size).spacing);
    m_row->addStretch();
    const bool empty = m_spec.keyCount() == 0;
    for (const Cap &cap : caps(m_spec)) {
        // An empty chord's dash cap is never lit, whatever m_active says; setActive keeps the same
        // rule.
        auto *view = new KeyCapView(cap.symbol, cap.name, m_size, m_active && !empty, cap.emphasizeSymbol, this);
        view->setObjectName(cap.id);
        m_row->addWidget(view);
        m_views.push_back(view);
    }
    m_row->addStretch();
}
