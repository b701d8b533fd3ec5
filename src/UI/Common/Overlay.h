#pragma once
#include <QVariant>
#include <QWidget>

// A widget placed over its siblings on purpose (the sheet host over the page, a frame drawn over a
// panel, a notice floating on a card) says so once where it is made; any other widget that covers
// a shown sibling is a layout fault.
//
//   Overlay::markCovering(m_sheetHost);
namespace Overlay {

inline constexpr char coversSiblingsProperty[] = "coversSiblings";

inline void markCovering(QWidget *widget)
{
    widget->setProperty(coversSiblingsProperty, true);
}

inline bool coversSiblings(const QWidget *widget)
{
    return widget->property(coversSiblingsProperty).toBool();
}

} // namespace Overlay
