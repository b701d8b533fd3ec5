// The translated-call page in each of its phases, and the top app bar with and without its dot.
#include "snapshots/SnapshotKit.h"

#include "UI/Common/TopAppBar.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallModel.h"
#include "UI/Main/Pages/TranslationCall/TranslationCallPreview.h"
#include "UI/Main/Pages/TranslationCallPage.h"

#include <QCoreApplication>
#include <QJsonObject>

using namespace Snapshots;

namespace {

using Phase = TranslationCallModel::Phase;
using SessionPhase = TranslationCallSession::Phase;

// Builds one caption message as a JSON object of the shape that TranslationCallPreview::receive
// takes.
QJsonObject caption(const char *role, const QString &original, std::optional<QString> translation, bool interim,
                    bool done, qint64 at)
{
    QJsonObject m{{QStringLiteral("type"), QStringLiteral("caption")},
                  {QStringLiteral("role"), QString::fromLatin1(role)},
                  {QStringLiteral("original"), original},
                  {QStringLiteral("interim"), interim},
                  {QStringLiteral("done"), done},
                  {QStringLiteral("at"), at}};
    // A caption with no translation is sent without the key at all, rather than with an empty
    // string.
    if (translation)
        m.insert(QStringLiteral("translation"), *translation);
    return m;
}

// Each picture gets a fresh model and page, and `prepare` moves the model into the state to be
// shown.
void page(Context &context, const QString &name, const std::function<void(TranslationCallModel &)> &prepare)
{
    // No devices and no backend: the pictures never place a call.
    TranslationCallModel::Dependencies deps;
    // Both factories return empty unique_ptrs, so no audio device is opened for any picture.
    deps.makeAudioInput = [] { return std::unique_ptr<AudioInput>(); };
    deps.makeAudioOutput = [] { return std::unique_ptr<AudioOutputStream>(); };
    auto *model = new TranslationCallModel(deps);
    TranslationCallPage view(model);
    // `prepare` runs after the page exists, so the page receives the model's changes as they
    // happen instead of only reading the final state.
    prepare(*model);
    // Scrolling and the caption rows settle through the event loop.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    context.show(name, &view, Frame::page);
}

void renderTranslationCall(Context &context)
{
    // An untouched model shows the dialer before any digits are entered.
    page(context, QStringLiteral("translationcall-dialer-initial"), [](TranslationCallModel &) {});
    page(context, QStringLiteral("translationcall-dialer-enabled"),
         [](TranslationCallModel &m) { m.setPhoneDigits(QStringLiteral("812345678")); });
    page(context, QStringLiteral("translationcall-dialer-same-language"), [](TranslationCallModel &m) {
        m.setPhoneDigits(QStringLiteral("812345678"));
        m.setTheirLanguage(QStringLiteral("zh"));
    });
    page(context, QStringLiteral("translationcall-dialer-error"), [](TranslationCallModel &m) {
        m.setPhoneDigits(QStringLiteral("812345678"));
        // Dial errors are set through TranslationCallPreview, since no backend is present to make
        // a dial really fail.
        TranslationCallPreview::setDialError(m, QStringLiteral("Couldn't reach the phone backend. Is it running on 127.0.0.1:3004?"));
    });
    page(context, QStringLiteral("translationcall-dialer-long-error"), [](TranslationCallModel &m) {
        m.setPhoneDigits(QStringLiteral("812345678"));
        TranslationCallPreview::setDialError(m, LongText::error());
    });
    page(context, QStringLiteral("translationcall-ringing"), [](TranslationCallModel &m) {
        m.setPhoneDigits(QStringLiteral("812345678"));
        TranslationCallPreview::setStatusMessage(m, QStringLiteral("Ringing…"));
        // `show` sets the page phase and the session phase together; here ringing is paired with a
        // session that is still connecting.
        TranslationCallPreview::show(m, Phase::ringing, SessionPhase::connecting);
    });
    page(context, QStringLiteral("translationcall-active-empty"), [](TranslationCallModel &m) {
        m.setPhoneDigits(QStringLiteral("812345678"));
        TranslationCallPreview::show(m, Phase::active, SessionPhase::connected);
    });
    page(context, QStringLiteral("translationcall-active-captions"), [](TranslationCallModel &m) {
        m.setPhoneDigits(QStringLiteral("812345678"));
        TranslationCallPreview::show(m, Phase::active, SessionPhase::connected);
        // The four captions cover a finished translated line from the other party, a finished
        // translated user line, an interim line still awaiting translation, and an interim user
        // caption with an empty original; their `at` values rise from 1000 to 4000.
        TranslationCallPreview::receive(m, caption("target", QStringLiteral("สวัสดีครับ ร้านอาหารบ้านสวนครับ"),
                                                   QStringLiteral("你好，这里是花园餐厅。"), false, true, 1000));
        TranslationCallPreview::receive(m, caption("user", QStringLiteral("你好，我想订今晚七点的两人位。"),
                                                   QStringLiteral("สวัสดีครับ ผมอยากจองโต๊ะสำหรับสองคนคืนนี้ตอนหนึ่งทุ่ม"),
                                                   false, true, 2000));
        TranslationCallPreview::receive(m, caption("target", QStringLiteral("ได้ครับ ขอชื่อด้วย"), std::nullopt, true,
                                                   false, 3000));
        TranslationCallPreview::receive(m, caption("user", QString(), std::nullopt, true, false, 4000));
    });
    page(context, QStringLiteral("translationcall-ended-error"), [](TranslationCallModel &m) {
        m.setPhoneDigits(QStringLiteral("812345678"));
        // The ended phase is set before the error, so the error appears on the ended page.
        TranslationCallPreview::show(m, Phase::ended, SessionPhase::ended);
        TranslationCallPreview::setDialError(m, QStringLiteral("The network connection was lost."));
    });
    page(context, QStringLiteral("translationcall-ended-long-error"), [](TranslationCallModel &m) {
        m.setPhoneDigits(QStringLiteral("812345678"));
        TranslationCallPreview::show(m, Phase::ended, SessionPhase::ended);
        // LongText::error() gives a message long enough to test wrapping on the ended page, as it
        // does on the dialer.
        TranslationCallPreview::setDialError(m, LongText::error());
    });

    // The top app bar is drawn twice at a fixed 480×48, without and then with its dot, each with
    // its own title and picture name.
    for (bool dot : {false, true}) {
        TopAppBar bar(dot ? QStringLiteral("Translation Call Active") : QStringLiteral("Translation Dialer"), dot);
        bar.resize(480, 48);
        context.show(dot ? QStringLiteral("topappbar-dot") : QStringLiteral("topappbar"), &bar, Frame::surface, {},
                     Look{desktopColour(), 8});
    }
}

} // namespace

// Registers this group under "translationcall".
TALWEN_SNAPSHOT_GROUP("translationcall", renderTranslationCall);
