/*
 * Checks Qt widget trees against accessibility rules and reports each problem as "path: what is
 * wrong". run walks the accessible interfaces of a window, its top sheet card and its open popups
 * and dialogs through a Walk. The Walk collects faults per element and remembers role-and-name
 * keys, so reportAlike can report elements that cannot be told apart. pressesMatchClicks rebuilds
 * the window through a caller's factory to compare each button's click with its accessible action.
 * keyboardFaults drives real Tab and Shift+Tab presses through tabCycle to find unreachable
 * controls and order problems; paths come from pathOf, so a fault names the same widget across
 * fresh builds.
 */
#include "support/AccessibilityCheck.h"

#include "UI/Common/SheetHost.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Gives the object name when one is set. Otherwise it gives the class name, numbered among the
// earlier unnamed siblings of the same class: the third unnamed QPushButton under one parent gives
// "QPushButton#3", the first plain "QPushButton"; named siblings do not shift the count.
QString segmentOf(const QWidget *widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QString className = QString::fromLatin1(widget->metaObject()->className());
    int index = 0;
    if (const QWidget *parent = widget->parentWidget()) {
        for (const QObject *sibling : parent->children()) {
            if (sibling == widget)
                break;
            if (sibling->isWidgetType() && sibling->objectName().isEmpty()
                && QString::fromLatin1(sibling->metaObject()->className()) == className)
                ++index;
        }
    }
    return index == 0 ? className : className + QLatin1Char('#') + QString::number(index + 1);
}

bool isRole(QAccessible::Role role, std::initializer_list<QAccessible::Role> roles)
{
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// The roles an interactive element may have; any other role on one is a fault in checkElement,
// which then stops.
const std::initializer_list<QAccessible::Role> controlRoles{
    QAccessible::Button,     QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::Link,
    QAccessible::RadioButton, QAccessible::CheckBox,  QAccessible::ComboBox,       QAccessible::Slider,
    QAccessible::SpinBox,    QAccessible::EditableText, QAccessible::List,         QAccessible::ListItem,
    QAccessible::Table,      QAccessible::Tree,       QAccessible::TreeItem,       QAccessible::Cell,
    QAccessible::PageTab,    QAccessible::PageTabList, QAccessible::Dialog,        QAccessible::AlertMessage,
    QAccessible::ScrollBar};

// Roles that are operated through an action (rather than by typing or by a value).
const std::initializer_list<QAccessible::Role> pressableRoles{
    QAccessible::Button,   QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::Link,
    QAccessible::RadioButton, QAccessible::CheckBox, QAccessible::ComboBox,      QAccessible::PageTab};

// Roles that only hold other elements: a focus stop with one of these and no name says nothing.
const std::initializer_list<QAccessible::Role> containerRoles{
    QAccessible::NoRole,  QAccessible::Client,  QAccessible::Pane,    QAccessible::Grouping, QAccessible::Window,
    QAccessible::Border,  QAccessible::Section, QAccessible::LayeredPane, QAccessible::Whitespace};

// Roles that show a level.
const std::initializer_list<QAccessible::Role> levelRoles{QAccessible::ProgressBar, QAccessible::Indicator};

QString roleName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button: return QStringLiteral("push button");
    case QAccessible::Link: return QStringLiteral("link");
    case QAccessible::RadioButton: return QStringLiteral("radio button");
    case QAccessible::CheckBox: return QStringLiteral("check box");
    case QAccessible::ComboBox: return QStringLiteral("combo box");
    case QAccessible::EditableText: return QStringLiteral("text field");
    case QAccessible::ListItem: return QStringLiteral("list item");
    case QAccessible::ButtonMenu: return QStringLiteral("popup button");
    case QAccessible::ButtonDropDown: return QStringLiteral("drop-down button");
    case QAccessible::Client: return QStringLiteral("client");
    case QAccessible::Dialog: return QStringLiteral("dialog");
    case QAccessible::AlertMessage: return QStringLiteral("alert");
    case QAccessible::ProgressBar: return QStringLiteral("progress bar");
    // Roles without a text here show their number in hex, so a fault still identifies them.
    default: return QStringLiteral("role 0x") + QString::number(int(role), 16);
    }
}

bool readOnlyText(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->isReadOnly();
    return false;
}

// Null for accessible elements that no widget backs, such as items of a view.
QWidget *widgetOf(QAccessibleInterface *face)
{
    QObject *object = face->object();
    return object && object->isWidgetType() ? static_cast<QWidget *>(object) : nullptr;
}

// The widget is a stop of the Tab cycle of its window.
bool isTabStop(const QWidget *widget)
{
    // A widget with a focus proxy passes its focus on and is not itself the stop.
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()
        && !(widget->window()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

// A text that asks something: it ends with a question mark, Latin or full width.
bool asks(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.endsWith(QLatin1Char('?')) || trimmed.endsWith(QChar(0xFF1F));
}

// A widget that shows a level: one of the level roles, the platform's progress bar, or a painted
// widget whose class says it is one (a meter, level bars), whatever role it announces.
bool showsLevel(const QWidget *widget, QAccessible::Role role)
{
    // The role and class tests come first, so a progress bar counts whatever its class name, while
    // buttons, labels and sliders never count by class name alone.
    if (isRole(role, levelRoles) || qobject_cast<const QProgressBar *>(widget))
        return true;
    if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLabel *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget))
        return false;
    const QString className = QString::fromLatin1(widget->metaObject()->className());
    return className.contains(QLatin1String("Level")) || className.contains(QLatin1String("Meter"));
}

// A control that picks a value: a combo box, or a button that opens a menu of choices.
bool picks(const QWidget *widget, QAccessible::Role role)
{
    // Besides these roles, a push or tool button counts only when it has a menu attached.
    if (isRole(role, {QAccessible::ComboBox, QAccessible::ButtonMenu, QAccessible::ButtonDropDown}))
        return true;
    if (const auto *button = qobject_cast<const QPushButton *>(widget))
        return button->menu();
    if (const auto *button = qobject_cast<const QToolButton *>(widget))
        return button->menu();
    return false;
}

// What a picker shows as its value: its current text, or its face's text.
QString shownValue(QAccessibleInterface *face, const QWidget *widget)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText().trimmed();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        QString text = button->text();
        // Removes the mnemonic marker, so a button reading "&English" compares as "English".
        text.remove(QLatin1Char('&'));
        if (!text.trimmed().isEmpty())
            return text.trimmed();
    }
    // Used when a button shows no text, such as an icon-only picker, and for widgets that are
    // neither a combo box nor a button.
    return face->text(QAccessible::Value).trimmed();
}

// The layout that holds `widget` itself, searched from `layout` down.
QLayout *holderOf(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return nullptr;
    // indexOf finds only direct items of this layout; nested layouts are searched depth first.
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *found = holderOf(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

bool isControlClass(const QWidget *widget)
{
    // Scroll bars do not count, so a hidden panel whose only such child is a scroll area's bar is
    // not taken for opened content.
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || (qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget));
}

// The content a button opens in place: the widget right after it in its layout, hidden for now,
// with controls of its own (a disclosure row and the choices it folds away).
QWidget *contentOpenedInPlace(QAbstractButton *button)
{
    QWidget *parent = button->parentWidget();
    QLayout *layout = parent ? holderOf(parent->layout(), button) : nullptr;
    if (!layout)
        return nullptr;
    // A button that is last in its layout has no next item, so it opens nothing here.
    QLayoutItem *next = layout->itemAt(layout->indexOf(button) + 1);
    QWidget *content = next ? next->widget() : nullptr;
    // isHidden rather than isVisible: only content hidden on its own counts, not content hidden
    // because an ancestor is.
    if (!content || !content->isHidden())
        return nullptr;
    const QList<QWidget *> inside = content->findChildren<QWidget *>();
    return std::any_of(inside.begin(), inside.end(), isControlClass) ? content : nullptr;
}

// A window that must say what it is when it appears: a popup (other than a menu or a combo box's
// list) or a dialog.
bool isPopupOrDialog(const QWidget *window)
{
    // QComboBoxPrivateContainer is matched by class name because it is a private Qt class with no
    // public type to cast to.
    if (qobject_cast<const QMenu *>(window) || window->inherits("QComboBoxPrivateContainer"))
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::Dialog || type == Qt::Sheet;
}

// The state of one run: visit and the check methods append to faults, alike groups elements by
// what they announce, and seen and named keep elements from being checked twice.
struct Walk {
    QWidget *window;
    QStringList faults;
    // role + name + description → the paths of the elements that carry them
    QHash<QString, QStringList> alike;
    QSet<QAccessibleInterface *> seen;
    // Dialogs and popups whose name was already looked at (a sheet's card, a popup window).
    QSet<QObject *> named;

    void fault(const QString &path, const QString &what) { faults << path + QStringLiteral(": ") + what; }

    void visit(QAccessibleInterface *face, const QString &parentPath)
    {
        // An invisible element is skipped together with its whole subtree.
        if (!face || face->state().invisible || seen.contains(face))
            return;
        seen.insert(face);
        QWidget *widget = widgetOf(face);
        // Elements without a widget get the parent's path plus their name in brackets, e.g.
        // "MainWindow/QListView/[Alice]".
        const QString path = widget ? AccessibilityCheck::pathOf(widget)
                                    : parentPath + QStringLiteral("/[") + face->text(QAccessible::Name) + QLatin1Char(']');
        // Widgets are judged by isInteractive; elements without a widget count as controls only as
        // list items, tree items or cells.
        if (widget ? AccessibilityCheck::isInteractive(widget) : isRole(face->role(), {QAccessible::ListItem, QAccessible::TreeItem, QAccessible::Cell}))
            checkElement(face, widget, path);
        else if (widget)
            checkQuietElement(face, widget, path);
        // named keeps a dialog that was already checked, such as the sheet card in run, from being
        // reported twice.
        if (isRole(face->role(), {QAccessible::Dialog, QAccessible::AlertMessage}) && !named.contains(face->object()))
            checkNamed(face, path, roleName(face->role()));
        // A button's children are its picture.
        if (widget && qobject_cast<QAbstractButton *>(widget))
            return;
        for (int i = 0; i < face->childCount(); ++i)
            visit(face->child(i), path);
    }

    void checkElement(QAccessibleInterface *face, QWidget *widget, const QString &path)
    {
        const QAccessible::Role role = face->role();
        const QAccessible::State state = face->state();
        // A wrong role ends the checks for this element, since the tests below assume a control
        // role.
        if (!isRole(role, controlRoles)) {
            fault(path, QStringLiteral("interactive, but its role (%1) says nothing it does").arg(roleName(role)));
            return;
        }
        const QString name = face->text(QAccessible::Name).trimmed();
        if (name.isEmpty())
            fault(path, QStringLiteral("%1 without a name").arg(roleName(role)));
        else if (role != QAccessible::ScrollBar)
            alike[roleName(role) + QLatin1Char('\n') + name + QLatin1Char('\n') + face->text(QAccessible::Description)] << path;

        if (!name.isEmpty() && picks(widget, role))
            checkPicker(face, widget, path, name);
        // A button that already exposes an expanded or collapsed state passes.
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !state.expandable) {
            if (QWidget *content = contentOpenedInPlace(button))
                fault(path, QStringLiteral("opens %1 in place, but has no expanded or collapsed state").arg(AccessibilityCheck::pathOf(content)));
        }

        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // A "selected" property, when present, overrides isChecked as the shown mark and makes
            // the button markable even if it is not checkable.
            const QVariant selected = button->property("selected");
            const bool markable = button->isCheckable() || selected.isValid();
            const bool marked = selected.isValid() ? selected.toBool() : button->isChecked();
            if (isRole(role, {QAccessible::CheckBox, QAccessible::RadioButton})) {
                if (!state.checkable)
                    fault(path, roleName(role) + QStringLiteral(" that is not checkable"));
                else if (state.checked != marked)
                    fault(path, roleName(role) + QStringLiteral(" whose checked state is not the one shown"));
            } else if (markable && !state.checkable && !state.selectable) {
                fault(path, QStringLiteral("shows a current choice, but exposes no checked or selected state"));
            } else if (markable && (state.checkable ? state.checked : state.selected) != marked) {
                fault(path, QStringLiteral("its checked or selected state is not the one shown"));
            }
        }
        // A disabled control offers nothing to do, as the platform's own controls do.
        if (isRole(role, pressableRoles) && !state.disabled) {
            QAccessibleActionInterface *actions = face->actionInterface();
            if (!actions || actions->actionNames().isEmpty())
                fault(path, roleName(role) + QStringLiteral(" without an action"));
        }
        if (isRole(role, {QAccessible::SpinBox, QAccessible::Slider})) {
            // A value interface alone suffices, even when the text value is empty.
            if (face->text(QAccessible::Value).isEmpty() && !face->valueInterface())
                fault(path, roleName(role) + QStringLiteral(" that reports no value"));
        }
        // A floating surface that never takes the focus (so that typing stays in the user's app)
        // is reached through its actions, not by Tab.
        const bool takesFocus = widget && !(widget->window()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        // Scroll bars are exempt, and so are widgets in windows that never take the focus.
        if (takesFocus && widget->isEnabled() && !(widget->focusPolicy() & Qt::TabFocus) && !qobject_cast<QScrollBar *>(widget))
            fault(path, QStringLiteral("Tab cannot reach it"));
    }

    // A widget that is not a control: a Tab stop must still say what it is, a level its value.
    void checkQuietElement(QAccessibleInterface *face, QWidget *widget, const QString &path)
    {
        const QAccessible::Role role = face->role();
        const QString name = face->text(QAccessible::Name).trimmed();
        // Only Tab stops need a name here; an unnamed pane that Tab never reaches passes.
        if (isTabStop(widget) && name.isEmpty() && isRole(role, containerRoles))
            fault(path, QStringLiteral("a Tab stop that says nothing: no name, and its role (%1) only holds other elements").arg(roleName(role)));
        if (showsLevel(widget, role)) {
            QStringList missing;
            if (name.isEmpty())
                missing << QStringLiteral("a name");
            // A painted level widget announcing the client role, for example, gets "shows a level,
            // without a role that says so (client)", plus any missing name or value.
            if (!isRole(role, levelRoles))
                missing << QStringLiteral("a role that says so (%1)").arg(roleName(role));
            if (!face->valueInterface() && face->text(QAccessible::Value).trimmed().isEmpty())
                missing << QStringLiteral("a value");
            if (!missing.isEmpty())
                fault(path, QStringLiteral("shows a level, without ") + missing.join(QStringLiteral(", ")));
        }
    }

    // A picker says what it picks: through a label, or a name that is more than its value.
    void checkPicker(QAccessibleInterface *face, QWidget *widget, const QString &path, const QString &name)
    {
        // Any label relation whose label has a non-empty name ends the check with no fault.
        for (const auto &relation : face->relations(QAccessible::Label)) {
            if (relation.first && !relation.first->text(QAccessible::Name).trimmed().isEmpty())
                return;
        }
        const QString value = shownValue(face, widget);
        // Compares with both the shown and the accessible value: a combo box showing "English" and
        // named "English" is a fault; named "Language" it is not.
        if (name == value || name == face->text(QAccessible::Value).trimmed())
            fault(path, QStringLiteral("%1 \"%2\" says only its value: no label relation or name says what it picks").arg(roleName(face->role()), name));
    }

    void checkNamed(QAccessibleInterface *face, const QString &path, const QString &what)
    {
        // Recorded even when the name is present, so visit does not check this element again.
        named.insert(face->object());
        if (face->text(QAccessible::Name).trimmed().isEmpty())
            fault(path, what + QStringLiteral(" without a name"));
    }

    // A question asked in place with the buttons that answer it (a panel that holds only them) is
    // an alert (or a dialog asking it) that holds them, so that a screen reader says the question
    // with the button that has the focus.
    void checkQuestions(QWidget *root)
    {
        // findChildren is recursive, so labels anywhere below the root are examined.
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (!label->isVisible() || !asks(label->text()))
                continue;
            QWidget *group = label->parentWidget();
            // The label's direct parent is the candidate panel; a label inside a button is that
            // button's caption, not a question.
            if (!group || qobject_cast<QAbstractButton *>(group))
                continue;
            QList<QAbstractButton *> buttons;
            for (QAbstractButton *button : group->findChildren<QAbstractButton *>())
                if (button->isVisible())
                    buttons << button;
            if (buttons.isEmpty())
                continue;
            // A view with texts of its own besides (a page that ends with a question) is no panel.
            const QList<QLabel *> texts = group->findChildren<QLabel *>();
            // Labels inside the buttons are their captions and do not count as other text.
            const bool moreText = std::any_of(texts.begin(), texts.end(), [&](QLabel *other) {
                if (other == label || !other->isVisible() || other->text().trimmed().isEmpty())
                    return false;
                return std::none_of(buttons.begin(), buttons.end(), [other](QAbstractButton *b) { return b->isAncestorOf(other); });
            });
            if (moreText)
                continue;
            bool held = false;
            // Walks from the panel up to the root inclusive and stops at the first alert, or
            // dialog named by the question, that contains every one of the buttons.
            for (QWidget *up = group; up && !held; up = up == root ? nullptr : up->parentWidget()) {
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(up);
                if (!face)
                    continue;
                const bool alert = face->role() == QAccessible::AlertMessage;
                // A dialog counts only when its name is the question itself, compared after
                // collapsing whitespace.
                const bool asking = face->role() == QAccessible::Dialog
                    && face->text(QAccessible::Name).simplified() == label->text().simplified();
                held = (alert || asking)
                    && std::all_of(buttons.begin(), buttons.end(), [up](QWidget *button) { return up->isAncestorOf(button); });
            }
            if (!held)
                fault(AccessibilityCheck::pathOf(group),
                      QStringLiteral("asks \"%1\" with buttons beside it, but is no alert that holds them").arg(label->text().simplified()));
        }
    }

    void reportAlike()
    {
        // QHash order is unspecified, so these faults may come out in any order.
        for (auto it = alike.cbegin(); it != alike.cend(); ++it) {
            if (it.value().size() < 2)
                continue;
            const QStringList parts = it.key().split(QLatin1Char('\n'));
            // One fault per group, at its first path, naming the others: three "Delete" buttons
            // give one fault on the first that lists the other two.
            fault(it.value().first(), QStringLiteral("%1 \"%2\" is not told apart from %3")
                                          .arg(parts.value(0), parts.value(1), it.value().mid(1).join(QStringLiteral(", "))));
        }
    }
};

QAbstractButton *findButton(QWidget *window, const QString &path)
{
    // Returns the first match in findChildren order, or null when the fresh build has no such
    // path.
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (AccessibilityCheck::pathOf(button) == path)
            return button;
    return nullptr;
}

} // namespace

QString AccessibilityCheck::pathOf(const QWidget *widget)
{
    QStringList segments;
    // Stops at the first window, so a path starts at the widget's own window, e.g.
    // "MainWindow/QWidget/QPushButton#2".
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        segments.prepend(segmentOf(w));
    return segments.join(QLatin1Char('/'));
}

bool AccessibilityCheck::isInteractive(const QWidget *widget)
{
    // Windows are never counted as controls; run handles them as roots.
    if (!widget->isVisible() || widget->isWindow())
        return false;
    if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractItemView *>(widget) || qobject_cast<const QTabBar *>(widget))
        return true;
    // Text edits count only when editable; read-only ones only display text.
    if (qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget))
        return !readOnlyText(widget);
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(widget))
        return !qobject_cast<const QScrollBar *>(slider);
    if (qobject_cast<const QLabel *>(widget))
        return false;
    // A painted control that takes clicks: the hand cursor over it says it is one.
    if (widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor
        && !widget->testAttribute(Qt::WA_TransparentForMouseEvents))
        return true;
    return false;
}

QStringList AccessibilityCheck::run(QWidget *window)
{
    // Only the window is given; the faults and tables start empty.
    Walk walk{window, {}, {}, {}, {}};
    // While a sheet shows, the top sheet is all that is reachable: it is what is checked.
    QWidget *root = window;
    // If several hosts show a sheet, the last one found wins.
    for (SheetHost *host : window->findChildren<SheetHost *>()) {
        if (host->isVisible() && host->topSheet() && host->cardOf(host->topSheet()))
            root = host->cardOf(host->topSheet());
    }
    // The card is checked and recorded in named here, so visit does not report its name a second
    // time.
    if (root != window) {
        QAccessibleInterface *card = QAccessible::queryAccessibleInterface(root);
        if (!isRole(card->role(), {QAccessible::Dialog, QAccessible::AlertMessage}))
            walk.fault(pathOf(root), QStringLiteral("a sheet that is not a dialog"));
        walk.checkNamed(card, pathOf(root), QStringLiteral("a sheet"));
    }
    // The window itself, and the popups and dialogs it has open (a popover, a capture dialog).
    QList<QWidget *> roots{root};
    // A visible top-level widget joins only when its parent chain reaches the window, such as a
    // popover parented to it; unrelated windows are left out.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible())
            continue;
        for (QWidget *up = top->parentWidget(); up; up = up->parentWidget()) {
            if (up == window) {
                roots << top;
                break;
            }
        }
    }
    for (QWidget *top : roots) {
        // Only roots that are windows of popup, dialog or sheet type must carry a name here; a
        // sheet card is not a window and was checked above.
        if (top->isWindow() && isPopupOrDialog(top))
            walk.checkNamed(QAccessible::queryAccessibleInterface(top), pathOf(top),
                            top->windowType() == Qt::Popup ? QStringLiteral("a popup") : QStringLiteral("a dialog"));
        walk.visit(QAccessible::queryAccessibleInterface(top), pathOf(top));
        // checkQuestions works on the widget tree directly, apart from the accessible walk.
        walk.checkQuestions(top);
    }
    // Runs after every root, so duplicates spread across the window and its popups are found too.
    walk.reportAlike();
    return walk.faults;
}

QStringList AccessibilityCheck::pressesMatchClicks(const Build &build, const Observe &observe, const QStringList &skip)
{
    QStringList faults;
    QStringList paths;
    {
        // This first build only collects paths; each later click and action uses a build of its
        // own, so one press does not carry over into the next measurement.
        QWidget *window = build();
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            const QString path = pathOf(button);
            if (button->isVisible() && button->isEnabled() && !skip.contains(path))
                paths << path;
        }
    }
    for (const QString &path : paths) {
        QAbstractButton *clicked = findButton(build(), path);
        if (!clicked) {
            faults << path + QStringLiteral(": not found again in a fresh build");
            continue;
        }
        // Clicks the centre, then processes events so observe sees the result.
        QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->rect().center());
        QApplication::processEvents();
        const QString byClick = observe();

        // A second build for the action; the QPointer becomes null if the action deletes the
        // button.
        QPointer<QAbstractButton> pressed = findButton(build(), path);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(pressed);
        QAccessibleActionInterface *actions = face ? face->actionInterface() : nullptr;
        if (!actions || actions->actionNames().isEmpty()) {
            faults << path + QStringLiteral(": no action to press");
            continue;
        }
        const QAccessible::Role role = face->role();
        const bool wasChecked = face->state().checked;
        // Prefers the toggle action when offered and otherwise takes the first, so check boxes are
        // toggled rather than pressed.
        const QString action = actions->actionNames().contains(QAccessibleActionInterface::toggleAction())
            ? QAccessibleActionInterface::toggleAction()
            : actions->actionNames().first();
        actions->doAction(action);
        QApplication::processEvents();
        if (pressed) {
            QAccessibleInterface *after = QAccessible::queryAccessibleInterface(pressed);
            // A fault only when the widget did become checked but the accessible state does not
            // report it.
            if (role == QAccessible::RadioButton && !after->state().checked && pressed->isChecked())
                faults << path + QStringLiteral(": the radio button is not checked after its action");
            // A fault when the widget's checked state flipped but the accessible state did not
            // follow.
            if (role == QAccessible::CheckBox && after->state().checked == wasChecked && pressed->isChecked() != wasChecked)
                faults << path + QStringLiteral(": the check box's action did not flip its state");
        }
        const QString byAction = observe();
        // A click that leaves "saved" and an action that leaves "" give a fault that quotes both
        // texts.
        if (byAction != byClick)
            faults << path + QStringLiteral(": its %1 action leaves \"%2\" where a click leaves \"%3\"").arg(action, byAction, byClick);
    }
    return faults;
}

QWidget *AccessibilityCheck::firstControl(QWidget *window)
{
    // Follows the focus chain, not the layout, and skips widgets that belong to other windows.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && w->window() == window)
            return w;
    }
    return nullptr;
}

QStringList AccessibilityCheck::keyboardFaults(QWidget *window, QWidget *first)
{
    QStringList faults;
    // While a sheet shows, its card is all the keyboard may reach.
    QWidget *scope = window;
    // Same sheet choice as run: the top card of the last visible host.
    for (SheetHost *host : window->findChildren<SheetHost *>()) {
        if (host->isVisible() && host->topSheet() && host->cardOf(host->topSheet()))
            scope = host->cardOf(host->topSheet());
    }
    QWidget *start = nullptr;
    // start is the scope's first Tab stop in focus-chain order; a caller's first changes only
    // where the cycle begins.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && scope->isAncestorOf(w)) {
            start = w;
            break;
        }
    }
    if (!first)
        first = start;
    // With nothing to take the focus, this single fault replaces all other checks.
    if (!first)
        return {pathOf(scope) + QStringLiteral(": no control takes the focus")};
    QList<QWidget *> cycle = tabCycle(window, first);
    for (QWidget *w : scope->findChildren<QWidget *>()) {
        // A spin box or date field takes the focus through its line edit.
        QWidget *focusTaker = w;
        // Follows proxies to the widget that really takes the focus, so a spin box is found
        // through its line edit.
        while (focusTaker->focusProxy())
            focusTaker = focusTaker->focusProxy();
        // Disabled widgets are exempt, and invisible ones already fail isInteractive.
        if (isInteractive(w) && w->isEnabled() && !cycle.contains(focusTaker))
            faults << pathOf(w) + QStringLiteral(": Tab does not reach it");
    }
    QList<QWidget *> back = tabCycle(window, first, true);
    // Both cycles start at the same widget, so reversing all but the first lines them up: Tab [A,
    // B, C] and Shift+Tab [A, C, B] become [A, B, C] and match.
    if (!back.isEmpty())
        std::reverse(back.begin() + 1, back.end());
    if (back != cycle) {
        QStringList forward, backward;
        for (QWidget *w : cycle)
            forward << pathOf(w);
        for (QWidget *w : back)
            backward << pathOf(w);
        faults << QStringLiteral("Shift+Tab does not retrace Tab: Tab [%1], Shift+Tab reversed [%2]")
                      .arg(forward.join(QStringLiteral(", ")), backward.join(QStringLiteral(", ")));
    }
    // Read from the scope's first control, wherever the cycle started.
    if (const qsizetype at = cycle.indexOf(start); at > 0)
        std::rotate(cycle.begin(), cycle.begin() + at, cycle.end());
    for (qsizetype i = 1; i < cycle.size(); ++i) {
        const QRect from(cycle.at(i - 1)->mapToGlobal(QPoint(0, 0)), cycle.at(i - 1)->size());
        const QRect to(cycle.at(i)->mapToGlobal(QPoint(0, 0)), cycle.at(i)->size());
        // Only consecutive pairs are compared; the wrap from the last stop back to the first is
        // not.
        const bool above = to.bottom() < from.top();
        // A field at y 200 to 230 followed by a button at y 100 to 130 that overlaps it
        // horizontally is a fault; a button that high in another column is not.
        const bool sameColumn = to.left() <= from.right() && from.left() <= to.right();
        if (above && sameColumn)
            faults << QStringLiteral("Tab goes back up from %1 to %2").arg(pathOf(cycle.at(i - 1)), pathOf(cycle.at(i)));
    }
    return faults;
}

bool AccessibilityCheck::tabTo(QWidget *target, QWidget *from)
{
    // TabFocusReason, so from receives the focus as if Tab had reached it.
    if (from)
        from->setFocus(Qt::TabFocusReason);
    // A spin box or date field takes the focus through its line edit.
    while (target->focusProxy())
        target = target->focusProxy();
    // At most 500 presses; false when the focus is lost or the target is not reached within them.
    for (int bound = 0; bound < 500; ++bound) {
        QWidget *focus = QApplication::focusWidget();
        if (focus == target)
            return true;
        if (!focus)
            return false;
        // A date field keeps the focus while Tab moves through its sections.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return false;
}

QList<QWidget *> AccessibilityCheck::tabCycle(QWidget *window, QWidget *start, bool backwards)
{
    QList<QWidget *> visited;
    // QApplication::focusWidget reports only the active window's focus, so the window is made
    // active first.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (start)
        start->setFocus(Qt::OtherFocusReason);
    QWidget *current = QApplication::focusWidget();
    // With no start, or the focus left outside the window, one Tab from the window lands on its
    // first stop.
    if (!current || !window->isAncestorOf(current)) {
        window->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(window, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
        current = QApplication::focusWidget();
    }
    // A focus held where Tab does not stop (a sheet's card, opened by the pointer) starts the
    // cycle at the next stop.
    if (current && !(current->focusPolicy() & Qt::TabFocus)) {
        QTest::keyClick(current, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
        current = QApplication::focusWidget();
    }
    for (int bound = 0; current && bound < 500; ++bound) {
        // Stops when the focus returns to the first widget recorded; a cycle that never returns is
        // cut off after 500 widgets.
        if (!visited.isEmpty() && current == visited.first())
            break;
        visited << current;
        QTest::keyClick(current, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
        current = QApplication::focusWidget();
    }
    return visited;
}
