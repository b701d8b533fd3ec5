#pragma once
#include <QString>

#include <exception>
#include <string>

// Why the audio engine could not start capturing; the text is shown to the user.
class AudioEngineError : public std::exception {
public:
    enum class Case { noInputDevice, converterCreationFailed };

    explicit AudioEngineError(Case errorCase);

    Case errorCase() const { return m_case; }
    QString localizedDescription() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    Case m_case;
    std::string m_what;
};
