/*
 * Edits one phone number as a country-code menu beside a digits field, reading and writing the
 * full number through the Read and Write callbacks. On first show, the stored number is split into
 * code and digits. After that, each menu choice or digit edit updates the held parts and writes
 * the composed number back, skipping the write when it equals what Read returns. A number whose
 * code is not in the menu is held with its code as given, shown as the menu's placeholder until a
 * known code replaces it. Pasting a whole international number replaces both parts at once, and
 * the default code follows the system's region, which tests can replace.
 */
#include "UI/Main/Pages/Chat/PhoneNumberInput.h"

#include "UI/Common/ElidingComboBox.h"
#include "UI/Common/KitAccessible.h"
#include "UI/Common/Theme.h"
#include "UI/Main/Pages/Chat/PhoneText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace {

// A function-local static, so the test override and every input share one source for the whole
// process.
PhoneNumberInput::RegionSource &regionSource()
{
    static PhoneNumberInput::RegionSource source;
    return source;
}

} // namespace

// The menu's entries in menu order; showCode and closedCodeText match on the code string, which is
// also each item's data.
const QList<PhoneNumberInput::DialCode> &PhoneNumberInput::codes()
{
    static const QList<DialCode> table{
        {QStringLiteral("+66"), QStringLiteral("🇹🇭"), QStringLiteral("Thailand")},
        {QStringLiteral("+62"), QStringLiteral("🇮🇩"), QStringLiteral("Indonesia")},
        {QStringLiteral("+84"), QStringLiteral("🇻🇳"), QStringLiteral("Vietnam")},
        {QStringLiteral("+60"), QStringLiteral("🇲🇾"), QStringLiteral("Malaysia")},
        {QStringLiteral("+63"), QStringLiteral("🇵🇭"), QStringLiteral("Philippines")},
        {QStringLiteral("+1"), QStringLiteral("🇺🇸"), QStringLiteral("USA / Canada")},
        {QStringLiteral("+86"), QStringLiteral("🇨🇳"), QStringLiteral("China")},
        {QStringLiteral("+44"), QStringLiteral("🇬🇧"), QStringLiteral("UK")},
        {QStringLiteral("+81"), QStringLiteral("🇯🇵"), QStringLiteral("Japan")},
        {QStringLiteral("+82"), QStringLiteral("🇰🇷"), QStringLiteral("Korea")},
    };
    return table;
}

// Both US and CA give "+1", which is a single entry in the menu.
const std::map<QString, QString> &PhoneNumberInput::regionDialCodes()
{
    static const std::map<QString, QString> map{
        {QStringLiteral("TH"), QStringLiteral("+66")}, {QStringLiteral("ID"), QStringLiteral("+62")},
        {QStringLiteral("VN"), QStringLiteral("+84")}, {QStringLiteral("MY"), QStringLiteral("+60")},
        {QStringLiteral("PH"), QStringLiteral("+63")}, {QStringLiteral("CN"), QStringLiteral("+86")},
        {QStringLiteral("JP"), QStringLiteral("+81")}, {QStringLiteral("KR"), QStringLiteral("+82")},
        {QStringLiteral("GB"), QStringLiteral("+44")}, {QStringLiteral("US"), QStringLiteral("+1")},
        {QStringLiteral("CA"), QStringLiteral("+1")},
    };
    return map;
}

void PhoneNumberInput::setRegionSourceForTesting(RegionSource source) { regionSource() = std::move(source); }

QString PhoneNumberInput::currentRegion()
{
    // A set test source wins; otherwise the region comes from the system locale's territory, or is
    // empty when the locale names none.
    if (const RegionSource &source = regionSource())
        return source();
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory)
        return QString();
    return QLocale::territoryToCode(territory);
}

// An empty or unmapped region falls back to "+1": a system in DE gets "+1", one in JP gets "+81".
QString PhoneNumberInput::localeDefaultCode()
{
    QString region = currentRegion();
    if (region.isEmpty())
        region = QStringLiteral("US");
    const auto &map = regionDialCodes();
    const auto found = map.find(region);
    return found == map.end() ? QStringLiteral("+1") : found->second;
}


namespace {

// The part of `after` that an edit put in place of a part of `before`.
QString insertedText(const QString &before, const QString &after)
{
    // Common prefix first, then common suffix, with the suffix kept within what the prefix left so
    // the two never overlap: before "5551234" and after "55599991234" give prefix 3 and suffix 4,
    // and the result is "9999".
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
           && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    return after.mid(prefix, after.size() - prefix - suffix);
}

} // namespace

PhoneNumberInput::PhoneNumberInput(Read read, Write write, QWidget *parent)
    : QWidget(parent)
    , m_read(std::move(read))
    , m_write(std::move(write))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto *menu = new ElidingComboBox(this);
    m_menu = menu;
    m_menu->setFixedSize(110, 36);
    // The list names each country; the closed field shows flag and code, at a width measured
    // for the widest of them (flags come from the emoji font and are measured with it).
    int width = 110;
    for (const DialCode &entry : codes()) {
        m_menu->addItem(entry.flag + QLatin1Char(' ') + entry.code + QStringLiteral("  ") + entry.name, entry.code);
        const QString closed = closedCodeText(entry.code, QString());
        m_menu->setItemData(m_menu->count() - 1, closed, ElidingComboBox::closedTextRole);
        width = qMax(width, menu->widthFor(closed) + 4);
    }
    // The width is fixed again after measuring and is never below 110.
    m_menu->setFixedSize(width, 36);
    // Nothing is selected until the number has been read.
    m_menu->setCurrentIndex(-1);
    m_menu->setAccessibleName(QStringLiteral("Country code"));
    KitAccessible::setShowsValue(m_menu);
    // activated fires only on the user's choice, not on setCurrentIndex, so showCode's own updates
    // never come back as choices.
    connect(m_menu, &QComboBox::activated, this, &PhoneNumberInput::onCodeChosen);
    row->addWidget(m_menu);

    m_digitsField = new QLineEdit(this);
    m_digitsField->setFrame(false);
    m_digitsField->setPlaceholderText(QStringLiteral("Phone number"));
    m_digitsField->setFont(Theme::font(13, QFont::Medium));
    m_digitsField->setTextMargins(12, 0, 12, 0);
    m_digitsField->setFixedHeight(36);
    m_digitsField->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_digitsField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::onSurface());
    m_digitsField->setPalette(palette);
    m_digitsField->setAccessibleName(QStringLiteral("Phone number"));
    // textEdited, unlike textChanged, is not emitted by setText, so showDigits rewriting the field
    // does not re-enter onDigitsEdited.
    connect(m_digitsField, &QLineEdit::textEdited, this, &PhoneNumberInput::onDigitsEdited);
    row->addWidget(m_digitsField, 1);
}

// No code means a held number, whose held code is shown as given; a code from the table shows flag
// and code, and any other code is shown bare.
QString PhoneNumberInput::closedCodeText(const std::optional<QString> &code, const QString &heldCode)
{
    if (!code)
        return heldCode;
    for (const DialCode &entry : codes())
        if (entry.code == *code)
            return entry.flag + QLatin1Char(' ') + entry.code;
    return *code;
}

void PhoneNumberInput::setSubject(const QString &subject)
{
    // Both parts describe the same subject to assistive tools.
    m_menu->setAccessibleDescription(subject);
    m_digitsField->setAccessibleDescription(subject);
}

void PhoneNumberInput::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The number is read on the first show only; later shows keep the edited state.
    if (!m_initialized) {
        initializeFromFullPhone();
        m_initialized = true;
    }
}

void PhoneNumberInput::initializeFromFullPhone()
{
    // A missing Read counts as an empty number, which is split with the locale's default code.
    const PhoneText::Split split = PhoneText::split(m_read ? m_read() : QString(), localeDefaultCode());
    m_code = split.code;
    m_digits = split.digits;
    // A held number keeps the code it was given, shown in the menu; the field holds the rest.
    m_heldCode = m_code ? QString() : PhoneText::heldCode(m_read ? m_read() : QString());
    if (!m_heldCode.isEmpty())
        m_digits = m_digits.mid(m_heldCode.size() - 1);
    showCode();
    showDigits(int(m_digits.size()));
    // A number held for its unknown code is left exactly as stored.
    if (m_code)
        pushFullPhone();
}

void PhoneNumberInput::pushFullPhone()
{
    // A held number is written as its code, a space and the digits; any other number goes through
    // PhoneText::compose. Without Write nothing is written, and a result equal to what Read
    // returns is not written again.
    const QString composed = !m_code && !m_heldCode.isEmpty() ? m_heldCode + QLatin1Char(' ') + m_digits
                                                              : PhoneText::compose(m_code, m_digits);
    if (!m_write || (m_read && composed == m_read()))
        return;
    m_write(composed);
}

void PhoneNumberInput::onCodeChosen(int index)
{
    // Indexes outside the table are ignored; a valid choice replaces any held code and keeps the
    // digits.
    if (index < 0 || index >= codes().size())
        return;
    m_code = codes().at(index).code;
    m_heldCode.clear();
    pushFullPhone();
}

void PhoneNumberInput::onDigitsEdited(const QString &edited)
{
    // A whole international number put in at once ("+44 20 …", "0044 …") brings its own code.
    const QString inserted = insertedText(m_digits, edited);
    // Only an insertion of more than one character is tried as a pasted number, so typing a single
    // "+" or digit goes through the filter below.
    if (inserted.size() > 1) {
        if (const auto pasted = PhoneText::parsePasted(inserted)) {
            m_code = pasted->code;
            m_digits = pasted->digits;
            m_heldCode = m_code ? QString() : PhoneText::heldCode(inserted);
            if (!m_heldCode.isEmpty())
                m_digits = m_digits.mid(m_heldCode.size() - 1);
            // Also run on pasted parts, for the case where parsing gave neither a code nor a held
            // code.
            leaveHoldIfCoded();
            showCode();
            showDigits(int(m_digits.size()));
            pushFullPhone();
            return;
        }
    }
    const QString filtered = PhoneText::numericCharacters(edited);
    // The cursor stays after the same digit it followed.
    const int cursor = int(PhoneText::numericCount(QStringView(edited).left(m_digitsField->cursorPosition())));
    // A rejected character leaves the digits unchanged: the field is reset to them and the cursor
    // is restored.
    if (filtered == m_digits) {
        showDigits(cursor);
        return;
    }
    m_digits = filtered;
    const bool wasHeld = !m_code;
    leaveHoldIfCoded();
    // When a number without a code gains one from its leading digits, the whole field changes, so
    // the cursor goes to the end and the menu is updated.
    showDigits(wasHeld && m_code ? int(m_digits.size()) : cursor);
    if (wasHeld && m_code)
        showCode();
    pushFullPhone();
}

void PhoneNumberInput::leaveHoldIfCoded()
{
    // A code given apart from the digits stays: more digits do not change it.
    if (m_code || !m_heldCode.isEmpty())
        return;
    // The digits are composed as an international number; when they begin with a code PhoneText
    // knows, that code is split off and the remaining numeric characters become the digits.
    const QString international = PhoneText::compose(std::nullopt, m_digits);
    if (const auto code = PhoneText::leadingCode(international)) {
        m_code = code;
        m_digits = PhoneText::numericCharacters(QStringView(international).mid(code->size()));
    }
}

void PhoneNumberInput::showCode()
{
    // Blocked so that setting the index reports no change; a code missing from the menu gives
    // index -1, so nothing is chosen.
    const QSignalBlocker blocker(m_menu);
    m_menu->setCurrentIndex(m_code ? m_menu->findData(*m_code) : -1);
    // Nothing in the list is chosen for a held number: the field shows its code as given.
    m_menu->setPlaceholderText(m_code ? QString() : m_heldCode);
    // Repaints so the closed text follows the new index or placeholder.
    m_menu->update();
}

void PhoneNumberInput::showDigits(int cursor)
{
    // The field is rewritten only when it differs; the cursor is clamped to the digits' length.
    if (m_digitsField->text() != m_digits)
        m_digitsField->setText(m_digits);
    m_digitsField->setCursorPosition(qBound(0, cursor, int(m_digits.size())));
}

void PhoneNumberInput::paintEvent(QPaintEvent *)
{
    // The digits field's rounded box.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The field is frameless with a transparent base, so its box is painted here behind it; the
    // half-pixel inset keeps the one-pixel outline crisp.
    const QRectF box = QRectF(m_digitsField->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    painter.fillPath(shape, Theme::surfaceContainerLowest());
    painter.setPen(QPen(Theme::withAlpha(Theme::outlineVariant(), 0.6), 1));
    painter.drawPath(shape);
}
