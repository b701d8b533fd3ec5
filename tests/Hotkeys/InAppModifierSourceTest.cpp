#include "Platform/InAppModifierSource.h"

#include "Platform/ModifierFlags.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace {

// A key event as the X11 platform delivers it: Qt key, keycode and keysym.
void send(QWidget *to, QEvent::Type type, Qt::Key key, quint32 keycode, quint32 keysym, bool repeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, keycode, keysym, 0, QString(), repeat);
    QApplication::sendEvent(to, &event);
}

TEST(InAppModifierSource, TracksHeldKeysByKeysymAndReportsOnlyChanges)
{
    QLineEdit field;
    InAppModifierSource source(ModifierKeyMap({QStringLiteral("XF86WakeUp")}));
    std::vector<std::uint64_t> words;
    QObject::connect(&source, &ModifierSource::flagsChanged, [&](std::uint64_t f) { words.push_back(f); });

    send(&field, QEvent::KeyPress, Qt::Key_Control, 105, XK_Control_R);
    EXPECT_TRUE(words.empty()) << "nothing is watched before start";
    ASSERT_TRUE(source.start());

    send(&field, QEvent::KeyPress, Qt::Key_Control, 105, XK_Control_R);
    send(&field, QEvent::KeyPress, Qt::Key_Control, 105, XK_Control_R, true); // auto-repeat
    send(&field, QEvent::KeyPress, Qt::Key_WakeUp, 151, XF86XK_WakeUp);
    send(&field, QEvent::KeyPress, Qt::Key_A, 38, XK_a);
    send(&field, QEvent::KeyPress, Qt::Key_AltGr, 108, XK_ISO_Level3_Shift);
    send(&field, QEvent::KeyRelease, Qt::Key_Control, 105, XK_Control_R);
    send(&field, QEvent::KeyRelease, Qt::Key_AltGr, 108, XK_ISO_Level3_Shift);
    send(&field, QEvent::KeyRelease, Qt::Key_WakeUp, 151, XF86XK_WakeUp);

    using namespace ModifierFlags;
    const std::vector<std::uint64_t> expected{
        rightControl | control,
        rightControl | control | fn,
        rightControl | control | fn | rightOption | option,
        fn | rightOption | option,
        fn,
        0,
    };
    EXPECT_EQ(words, expected);

    // Without a keysym (other platforms) a modifier counts as its left key.
    words.clear();
    send(&field, QEvent::KeyPress, Qt::Key_Shift, 0, 0);
    send(&field, QEvent::KeyRelease, Qt::Key_Shift, 0, 0);
    EXPECT_EQ(words, (std::vector<std::uint64_t>{leftShift | shift, 0}));

    // Losing the application's focus forgets the keys, whose releases go elsewhere.
    words.clear();
    send(&field, QEvent::KeyPress, Qt::Key_Super_L, 133, XK_Super_L);
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_EQ(words, (std::vector<std::uint64_t>{leftCommand | command, 0}));

    source.stop();
    send(&field, QEvent::KeyPress, Qt::Key_Control, 37, XK_Control_L);
    EXPECT_EQ(words.size(), 2u);
}

// X11 reads an event's keysym at the level the held modifiers select: with Shift down the Alt
// keys report Meta_L and Meta_R. A release is matched by its key, so nothing stays held.
TEST(InAppModifierSource, AltKeysCountWhateverLevelShiftSelects)
{
    QLineEdit field;
    InAppModifierSource source(ModifierKeyMap(QStringList{}));
    ASSERT_TRUE(source.start());
    using namespace ModifierFlags;

    const struct {
        const char *what;
        Qt::Key key;
        quint32 keycode;
        quint32 pressSym;
        quint32 releaseSym;
        std::uint64_t bit;
    } rows[] = {
        {"left Alt", Qt::Key_Alt, 64, XK_Alt_L, XK_Meta_L, leftOption},
        {"right Alt", Qt::Key_Alt, 108, XK_Alt_R, XK_Meta_R, rightOption},
    };
    for (const auto &row : rows) {
        // Alt first, released while Shift is down.
        send(&field, QEvent::KeyPress, row.key, row.keycode, row.pressSym);
        send(&field, QEvent::KeyPress, Qt::Key_Shift, 50, XK_Shift_L);
        EXPECT_EQ(source.currentFlags(), row.bit | option | leftShift | shift) << row.what;
        send(&field, QEvent::KeyRelease, Qt::Key_Meta, row.keycode, row.releaseSym);
        EXPECT_EQ(source.currentFlags(), leftShift | shift) << row.what;
        send(&field, QEvent::KeyRelease, Qt::Key_Shift, 50, XK_Shift_L);
        EXPECT_EQ(source.currentFlags(), 0u) << row.what;

        // Shift first: the Alt key is pressed and released as Meta.
        send(&field, QEvent::KeyPress, Qt::Key_Shift, 50, XK_Shift_L);
        send(&field, QEvent::KeyPress, Qt::Key_Meta, row.keycode, row.releaseSym);
        EXPECT_EQ(source.currentFlags(), row.bit | option | leftShift | shift) << row.what;
        send(&field, QEvent::KeyRelease, Qt::Key_Meta, row.keycode, row.releaseSym);
        send(&field, QEvent::KeyRelease, Qt::Key_Shift, 50, XK_Shift_L);
        EXPECT_EQ(source.currentFlags(), 0u) << row.what;
    }

    // A release of a key never seen pressed changes nothing.
    std::vector<std::uint64_t> words;
    QObject::connect(&source, &ModifierSource::flagsChanged, [&](std::uint64_t f) { words.push_back(f); });
    send(&field, QEvent::KeyRelease, Qt::Key_Control, 37, XK_Control_L);
    EXPECT_TRUE(words.empty());
}

} // namespace
