/*
 * Types a fixed text into a label one grapheme at a time on a timer, with a cursor label beside
 * it, then holds the full text and starts over. Every step goes through setTyped, which updates
 * both labels and emits the change signal. The one ticker handle holds the only pending timer, so
 * resetting it ends the loop. Showing the widget starts the loop and hiding it stops it.
 */
#include "UI/Main/Pages/VoiceInput/DirectStreamingDemo.h"

#include "UI/Common/Theme.h"
#include "UI/Main/Pages/VoiceInput/VoiceInputPresentation.h"
#include "Utilities/Graphemes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>

DirectStreamingDemo::DirectStreamingDemo(QString target, std::shared_ptr<TimerSource> timers, QWidget *parent)
    : QWidget(parent)
    , m_target(std::move(target))
    , m_targetLength(Graphemes::count(m_target))
    , m_timers(timers ? std::move(timers) : TimerSource::qt())
    , m_text(new QLabel(this))
    , m_cursor(new QLabel(VoiceInputPresentation::demoCursor(), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->setAlignment(Qt::AlignVCenter);
    m_text->setObjectName(QStringLiteral("demoText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(Theme::font(14, QFont::DemiBold));
    Theme::setTextColor(m_text, Theme::onSurface());
    m_cursor->setObjectName(QStringLiteral("demoCursor"));
    m_cursor->setTextFormat(Qt::PlainText);
    m_cursor->setFont(Theme::font(14, QFont::DemiBold));
    Theme::setTextColor(m_cursor, Theme::onSurfaceMuted());
    row->addWidget(m_text);
    row->addWidget(m_cursor);
    row->addStretch(1);
    // Starts with nothing typed; the cursor shows unless the target is empty.
    setTyped(0);
}

DirectStreamingDemo::~DirectStreamingDemo() = default;

QString DirectStreamingDemo::visibleText() const
{
    return Graphemes::prefix(m_target, m_typed);
}

bool DirectStreamingDemo::showsCursor() const
{
    return m_typed < m_targetLength;
}

void DirectStreamingDemo::startStreaming()
{
    // Dropping the old handle first keeps an earlier pending timer from running alongside the new
    // loop.
    m_ticker.reset();
    restartLoop();
}

void DirectStreamingDemo::stopStreaming()
{
    m_ticker.reset();
}

void DirectStreamingDemo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from the task bar shows its widgets again; only the page entering the
    // window starts the typing over.
    if (!event->spontaneous())
        startStreaming();
}

void DirectStreamingDemo::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        stopStreaming();
    QWidget::hideEvent(event);
}

void DirectStreamingDemo::restartLoop()
{
    setTyped(0);
    typeNext();
}

void DirectStreamingDemo::typeNext()
{
    // Replacing the handle from inside its own callback is allowed: nothing runs after that.
    if (m_typed < m_targetLength) {
        setTyped(m_typed + 1);
        m_ticker = m_timers->after(characterInterval, [this] { typeNext(); });
    } else {
        m_ticker = m_timers->after(holdDuration, [this] { restartLoop(); });
    }
}

void DirectStreamingDemo::setTyped(qsizetype characters)
{
    m_typed = characters;
    m_text->setText(visibleText());
    m_cursor->setVisible(showsCursor());
    Q_EMIT visibleTextChanged();
}
