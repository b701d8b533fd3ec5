#pragma once
// What the translated-call tests share: pipelines whose devices stay in the test's hand, and a
// model wired to the fake call backend.
#include "Core/TranslationCallSession.h"
#include "Platform/AudioInput.h"
#include "support/FakeAudioInput.h"
#include "support/RecordingAudioOutputStream.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace translation_call {

// Hands the pipeline an input it owns while the test keeps the fake behind it.
class ForwardingAudioInput final : public AudioInput {
public:
    explicit ForwardingAudioInput(std::shared_ptr<FakeAudioInput> input) : m_input(std::move(input)) {}
    AudioInputFormat deviceFormat() const override { return m_input->deviceFormat(); }
    void installTap(qsizetype bufferFrames, Tap tap) override { m_input->installTap(bufferFrames, std::move(tap)); }
    void removeTap() override { m_input->removeTap(); }
    void prepare() override { m_input->prepare(); }
    void start() override { m_input->start(); }
    void stop() override { m_input->stop(); }

private:
    std::shared_ptr<FakeAudioInput> m_input;
};

inline QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// `count` bytes of a rising pattern, so that order and alignment show.
inline QByteArray pattern(qsizetype count, int start = 0)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = char((start + i) & 0xff);
    return bytes;
}

} // namespace translation_call

inline std::ostream &operator<<(std::ostream &out, TranslationCallSession::Phase phase)
{
    switch (phase) {
    case TranslationCallSession::Phase::connecting:
        return out << "connecting";
    case TranslationCallSession::Phase::readyForAudio:
        return out << "readyForAudio";
    case TranslationCallSession::Phase::connected:
        return out << "connected";
    case TranslationCallSession::Phase::ended:
        return out << "ended";
    }
    return out;
}
