// The voice input page and the phone binding sheet.
#include "snapshots/SnapshotKit.h"

#include "App/SessionController.h"
#include "Network/AuthError.h"
#include "Network/BindRequestBody.h"
#include "UI/Common/SheetHost.h"
#include "UI/Common/Theme.h"
#include "UI/Common/UiAnimation.h"
#include "UI/Main/Pages/PhoneBind/PhoneBindModel.h"
#include "UI/Main/Pages/PhoneBind/PhoneBindSheet.h"
#include "UI/Main/Pages/VoiceInput/DirectStreamingDemo.h"
#include "UI/Main/Pages/VoiceInputPage.h"
#include "Utilities/CancellableSleep.h"
#include "Utilities/TimerSource.h"

// The tests' virtual clock (header only): the typing example and the countdown stop where they are put.
#include "../../tests/support/VirtualTimerSource.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <chrono>
#include <stop_token>

using namespace Snapshots;
using namespace std::chrono_literals;

namespace {

void renderPages(Context &context)
{
    const QString &scratch = context.scratch;
    SessionController controller;
    // `subject` names the part of the page the state is about, when it is not the top of the page.
    const auto page = [&](const QString &name, const std::function<void(AppState &)> &prepare,
                          std::chrono::milliseconds typed = 1680ms, const char *subject = nullptr) {
        Scene scene = makeScene(scratch, name);
        prepare(*scene.state);
        auto clock = std::make_shared<VirtualTimerSource>();
        VoiceInputPage view(*scene.state, controller, VoiceInputPage::Seams{clock, {}});
        QWidget *part = subject ? view.findChild<QWidget *>(QLatin1String(subject)) : nullptr;
        context.show(name, &view, Frame::page, {}, {}, [&] { clock->advance(typed); }, part);
    };

    page(QStringLiteral("voiceinput-no-quota"), [](AppState &) {});
    page(QStringLiteral("voiceinput-registered-plus-direct"), [](AppState &state) {
        UserQuota quota;
        quota.plan = UserPlan::plus;
        quota.registered = true;
        quota.totalSeconds = 5432.5;
        state.setUserQuota(quota);
        state.setUserPlan(UserPlan::plus);
        state.setCurrentMode(TranscriptionMode::direct);
    });
    page(
        QStringLiteral("voiceinput-empty-chords"),
        [](AppState &state) {
            state.setHotkeySpec(HotkeySpec{});
            state.setModeHotkeySpec(HotkeySpec{});
        },
        1680ms, "hotkeyCard");
    // "Email me wh" with the cursor after it.
    page(QStringLiteral("voiceinput-demo-mid-typing"), [](AppState &) {}, 700ms);
}

// A request that does not answer while the picture is taken; let go once the pictures are taken,
// so that nothing waits on it when the program ends.
std::stop_source &pendingRequests()
{
    static std::stop_source source;
    return source;
}

QCoro::Task<void> pending()
{
    co_await sleepFor(std::chrono::hours(1), pendingRequests().get_token());
}

QCoro::Task<QString> tokenNow()
{
    co_return QStringLiteral("snapshot-token");
}

QCoro::Task<void> answered()
{
    co_return;
}

QCoro::Task<void> failWith(AuthError::Case errorCase)
{
    throw AuthError::plain(errorCase);
    co_return;
}

// The sheet as the window shows it: on the sheet host's card over the page.
void renderPhoneSheets(Context &context)
{
    const auto sheet = [&](const QString &name, const std::function<void(PhoneBindSheet &, VirtualTimerSource &)> &prepare) {
        auto clock = std::make_shared<VirtualTimerSource>();
        PhoneBindSheet view(nullptr, [] {}, clock);
        view.model().setBackend(PhoneBindModel::Backend{[] { return tokenNow(); }, {}, {}});
        // Changed while shown, as a user sees it: the card follows what the sheet comes to need.
        context.show(name, &view, Frame::sheet, QSize(PhoneBindSheet::sheetWidth, 0), Look{Theme::background()},
                     [&] { prepare(view, *clock); });
    };
    const auto type = [](QLineEdit *field, const QString &text) {
        field->setText(text);
        Q_EMIT field->textEdited(text);
    };

    sheet(QStringLiteral("phonebind-idle"), [](PhoneBindSheet &, VirtualTimerSource &) {});
    sheet(QStringLiteral("phonebind-valid-number"),
          [&](PhoneBindSheet &view, VirtualTimerSource &) { type(view.phoneField(), QStringLiteral("13800138000")); });
    sheet(QStringLiteral("phonebind-counting-42s"), [&](PhoneBindSheet &view, VirtualTimerSource &clock) {
        view.model().setBackend(PhoneBindModel::Backend{{}, [](QString) { return answered(); }, {}});
        type(view.phoneField(), QStringLiteral("13800138000"));
        view.model().startSendCode();
        clock.advance(18s);
    });
    sheet(QStringLiteral("phonebind-error"), [&](PhoneBindSheet &view, VirtualTimerSource &) {
        view.model().setBackend(PhoneBindModel::Backend{
            {}, {}, [](QString, BindRequestBody) { return failWith(AuthError::Case::invalidCode); }});
        type(view.phoneField(), QStringLiteral("13800138000"));
        type(view.codeField(), QStringLiteral("123457"));
        view.model().startBind();
    });
    sheet(QStringLiteral("phonebind-binding"), [&](PhoneBindSheet &view, VirtualTimerSource &) {
        view.model().setBackend(PhoneBindModel::Backend{{}, {}, [](QString, BindRequestBody) { return pending(); }});
        type(view.phoneField(), QStringLiteral("13800138000"));
        type(view.codeField(), QStringLiteral("123456"));
        view.model().startBind();
    });
    sheet(QStringLiteral("phonebind-conflict-alert"), [&](PhoneBindSheet &view, VirtualTimerSource &) {
        view.model().setBackend(PhoneBindModel::Backend{
            {}, {}, [](QString, BindRequestBody) { return failWith(AuthError::Case::identityAlreadyRegistered); }});
        type(view.phoneField(), QStringLiteral("13800138000"));
        type(view.codeField(), QStringLiteral("123456"));
        view.model().startBind();
    });
    pendingRequests().request_stop();
    QCoreApplication::sendPostedEvents();
}

void renderVoiceInput(Context &context)
{
    UiAnimation::setFrozen(true);
    renderPages(context);
    renderPhoneSheets(context);
}

} // namespace

TALWEN_SNAPSHOT_GROUP("voiceinput", renderVoiceInput);
