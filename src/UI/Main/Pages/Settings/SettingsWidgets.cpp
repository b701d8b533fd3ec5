/*
 * Builds small shared settings widgets: a fixed-size symbol label, a divider wrapped in a holder
 * whose vertical margins give its spacing, and a title-over-description block. Each function
 * returns a new widget parented to the given parent. twoLineLabel can also hand back its
 * description label through an optional out-pointer, so a caller can change that text later.
 */
#include "UI/Main/Pages/Settings/SettingsWidgets.h"

#include "UI/Common/SoftDivider.h"
#include "UI/Common/SymbolIcon.h"
#include "UI/Common/Theme.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace SettingsWidgets {

QLabel *symbol(const QString &name, int pixelSize, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(SymbolIcon::pixmap(name, pixelSize, color, 2));
    // The label is fixed to a pixelSize square, so layouts do not stretch it.
    label->setFixedSize(pixelSize, pixelSize);
    return label;
}

QWidget *divider(const QColor &color, int margin, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, margin, 0, margin);
    auto *rule = new SoftDivider(color, holder);
    stack->addWidget(rule);
    return holder;
}

QWidget *twoLineLabel(const QString &title, const QString &description, QWidget *parent, QLabel **second)
{
    auto *block = new QWidget(parent);
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(Theme::label(title, Theme::font(13, QFont::DemiBold), Theme::onSurface(), block));
    QLabel *lower = Theme::label(description, Theme::font(11), Theme::onSurfaceMuted(), block, true);
    stack->addWidget(lower);
    // second may be null; the description label is then reachable only through the block's
    // children.
    if (second)
        *second = lower;
    return block;
}

} // namespace SettingsWidgets
