/*
 * Lays out one hand's modifier caps in a row from keys() and relights them from a live HotkeySpec.
 * The constructor calls keys with a default spec only to get labels and order, so m_caps stays
 * aligned by index with keys' entries, with a null for the gap. setLive computes keys again for
 * the new spec and passes each entry's active flag to the cap at the same index.
 */
#include "UI/Common/KeyboardCluster.h"

#include "UI/Common/KeyCap.h"

#include <QHBoxLayout>

namespace {
// A side of any lights the modifier in both clusters, while left or right lights it only in the
// matching cluster. For example, a right shift is off on the left and on on the right.
bool heldOn(HotkeySide side, KeyboardCluster::Side cluster)
{
    if (side == HotkeySide::any)
        return true;
    return cluster == KeyboardCluster::Side::left ? side == HotkeySide::left : side == HotkeySide::right;
}
} // namespace

std::vector<KeyboardCluster::Key> KeyboardCluster::keys(Side side, const HotkeySpec &live)
{
    if (side == Side::left) {
        // Fn has no side, so it is read straight from live.fn, and only the left cluster has it.
        return {
            {QStringLiteral("⇧"), heldOn(live.shift, side)},
            {QStringLiteral("Fn"), live.fn},
            {QStringLiteral("⌃"), heldOn(live.control, side)},
            {QStringLiteral("⌥"), heldOn(live.option, side)},
            {QStringLiteral("⌘"), heldOn(live.command, side)},
        };
    }
    // The trailing empty label becomes a spacer, keeping both clusters five slots wide.
    return {
        {QStringLiteral("⌘"), heldOn(live.command, side)},
        {QStringLiteral("⌥"), heldOn(live.option, side)},
        {QStringLiteral("⌃"), heldOn(live.control, side)},
        {QStringLiteral("⇧"), heldOn(live.shift, side)},
        {QString(), false},
    };
}

KeyboardCluster::KeyboardCluster(Side side, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const Key &key : keys(side, HotkeySpec())) {
        if (key.label.isEmpty()) {
            auto *gap = new QWidget(this);
            // Same 42 by 42 size as a KeyCap, so the gap lines up with the keys.
            gap->setFixedSize(42, 42);
            row->addWidget(gap);
            m_caps.push_back(nullptr);
            continue;
        }
        auto *cap = new KeyCap(key.label, this);
        row->addWidget(cap);
        m_caps.push_back(cap);
    }
}

void KeyboardCluster::setLive(const HotkeySpec &live)
{
    const std::vector<Key> now = keys(m_side, live);
    // Bounded by both sizes; a null entry (the gap) is skipped.
    for (std::size_t i = 0; i < now.size() && i < m_caps.size(); ++i) {
        if (m_caps[i])
            m_caps[i]->setActive(now[i].active);
    }
}
