#pragma once
#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <vector>

// The window's one layer for sheets: while anything is presented it covers the window with a
// scrim that swallows clicks (a click on it does nothing) and shows each sheet on a white card
// centred in the window, at the sheet's size clamped to the window less a margin. Sheets stack: a
// sheet presented while another shows goes on top of it, and Escape acts on the top one.
//
// Ad-hoc sheets (a page's own):
//   SheetHost::of(this)->present(sheet, QSize(420, 0), [this] { m_model->setShowingX(false); });
//   ... and when the page's flag turns false: host->close(sheet);
//
// Sheets bound to a flag (the window's sheets): bind() once; the host presents a bound sheet while
// its flag is requested and closes it when the flag clears. When several bound flags are set at
// once they queue and show one after another in the order they were bound. Escape, and the
// sheet's own close controls, only ever clear the flag; the binding does the rest.
//
// To assistive technology and the keyboard each card is a dialog (an alert's an alert) named by the
// sheet's title: its accessible name, else its window title, else its first label. Presenting from
// the keyboard moves the focus to the sheet's first control; presenting by the pointer (or by the
// program) gives it to the sheet's card, so that no control looks chosen and Tab starts at the
// first. Tab and Shift+Tab stay within the top sheet while it shows, and closing the top sheet
// gives the focus back to where it was before it opened. A sheet over a sheet dims the one below.
class SheetHost final : public QWidget {
    Q_OBJECT
public:
    // Covers `window` (usually the window's root widget) and follows its size.
    explicit SheetHost(QWidget *window);
    ~SheetHost() override;

    // The host of the window `widget` is in, or nullptr.
    static SheetHost *of(const QWidget *widget);

    static constexpr int windowMargin = 24;

    // Presents `sheet` (taking ownership) on top. `size`: the card's size; a 0 width or height
    // takes the sheet's size hint (height for width when it has one). `onDismissRequest` is what
    // Escape runs (it normally clears the flag that shows the sheet); without one Escape closes
    // the sheet directly.
    void present(QWidget *sheet, QSize size = {}, std::function<void()> onDismissRequest = {});
    // Takes the sheet away (deleted later). Sheets above it stay.
    void close(QWidget *sheet);
    bool isPresenting(const QWidget *sheet) const;
    // Presented sheets, bottom first.
    QList<QWidget *> sheets() const;
    QWidget *topSheet() const;
    // The card around a presented sheet (its geometry is the sheet's place in the window).
    QWidget *cardOf(const QWidget *sheet) const;
    // The card's size for a sheet of `wanted` size in a window of `available` size.
    static QSize clampedSize(QSize wanted, QSize available);

    // Alerts: a small card with a title, a plain-text message and buttons, each closing the alert
    // before it runs its action. Escape runs the button with the cancel role, if any.
    struct AlertButton {
        enum class Role { normal, cancel, destructive, primary };
        QString text;
        Role role = Role::normal;
        std::function<void()> action;
    };
    QWidget *alert(const QString &title, const QString &message, const QList<AlertButton> &buttons);

    // A sheet shown while a flag asks for it.
    struct Binding {
        std::function<bool()> isRequested;
        std::function<void()> clear;           // resets the flag (Escape, close)
        std::function<QWidget *()> build;      // a new sheet each time it presents
        QSize size;                            // as for present()
        std::function<QString()> key = {};     // optional: a changed key rebuilds the sheet
    };
    // Binds a sheet to a flag whose change `changed` of `sender` signals.
    template <typename Sender, typename Signal>
    void bind(Sender *sender, Signal changed, Binding binding)
    {
        m_bindings.push_back(BoundSheet{std::move(binding), {}, {}});
        connect(sender, changed, this, &SheetHost::syncBindings, Qt::UniqueConnection);
        syncBindings();
    }
    // Re-reads every bound flag (bind() connects this to the flags' change signals).
    void syncBindings();

Q_SIGNALS:
    void sheetPresented(QWidget *sheet);
    void sheetClosed(QWidget *sheet);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Entry {
        QPointer<QWidget> sheet;
        QPointer<QWidget> card;
        QPointer<QWidget> scrim; // over the sheets below; none for the first
        QSize size;
        std::function<void()> onDismissRequest;
        QPointer<QWidget> focusBefore; // where the focus was when the sheet came
    };
    struct BoundSheet {
        Binding binding;
        QPointer<QWidget> sheet; // while presented
        QString key;
    };

    void layoutCards();
    void dismissTop();
    void updateVisibility();
    void focusTop(QWidget *fallback);
    void keepFocusInside(QWidget *now);

    std::vector<Entry> m_entries;
    std::vector<BoundSheet> m_bindings;
    bool m_syncing = false;
    bool m_syncAgain = false;
};
