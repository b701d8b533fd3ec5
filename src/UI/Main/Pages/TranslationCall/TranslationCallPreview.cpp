/*
 * Reaches TranslationCallModel's private setters as its friend, to put the model into any page and
 * session phase without a request or a socket. show replaces the model's session with a new one
 * parented to the model. receive passes a JSON message to that session's text handler as compact
 * UTF-8 text.
 */
#include "UI/Main/Pages/TranslationCall/TranslationCallPreview.h"

#include <QJsonDocument>

void TranslationCallPreview::show(TranslationCallModel &model, TranslationCallModel::Phase phase,
                                  std::optional<TranslationCallSession::Phase> sessionPhase)
{
    if (sessionPhase) {
        auto *session = new TranslationCallSession(QStringLiteral("tr_preview"), &model);
        // A new session already starts in connecting, so only the other phases are set.
        if (*sessionPhase != TranslationCallSession::Phase::connecting)
            session->setPhase(*sessionPhase);
        model.setSession(session);
    } else {
        model.setSession(nullptr);
    }
    model.setPhase(phase);
    // Emitted by hand, because setPhase and setSession stay silent when their value does not
    // change.
    Q_EMIT model.statusLineChanged();
}

void TranslationCallPreview::setDialError(TranslationCallModel &model, std::optional<QString> text)
{
    model.setDialError(std::move(text));
}

void TranslationCallPreview::setStatusMessage(TranslationCallModel &model, const QString &text)
{
    model.setStatusMessage(text);
}

void TranslationCallPreview::receive(TranslationCallModel &model, const QJsonObject &message)
{
    if (TranslationCallSession *session = model.session())
        session->onTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}
