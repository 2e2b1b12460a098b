#pragma once

#include <exception>
#include <QByteArray>
#include <QString>

namespace jg {

// The recorder's own failures, also thrown by the segment joiner and the audio
// export. `errorDescription()` is the English source text; whoever shows it
// passes it through the interface's translation first.
class RecorderError : public std::exception {
public:
    enum class Code { alreadyRecording, couldNotStart, notRecording, exportFailed };

    static RecorderError alreadyRecording() { return RecorderError(Code::alreadyRecording); }
    static RecorderError couldNotStart() { return RecorderError(Code::couldNotStart); }
    static RecorderError notRecording() { return RecorderError(Code::notRecording); }
    static RecorderError exportFailed() { return RecorderError(Code::exportFailed); }

    explicit RecorderError(Code code);

    Code code() const { return m_code; }
    // The case name, stable for programs: "alreadyRecording", "couldNotStart", "notRecording",
    // "exportFailed".
    QString codeName() const;
    // "A recording is already running.", "The microphone could not start. Check your input device.",
    // "Nothing is being recorded.", "The recording could not be saved as audio."
    QString errorDescription() const;

    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const RecorderError& other) const { return m_code == other.m_code; }

private:
    Code m_code;
    QByteArray m_what;
};

} // namespace jg
