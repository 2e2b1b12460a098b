#include "JournalGlimm/Recording/RecorderError.h"

namespace jg {

namespace {
struct RecorderErrorRow {
    RecorderError::Code code;
    const char* name;
    const char* description;
};
constexpr RecorderErrorRow recorderErrorRows[] = {
    {RecorderError::Code::alreadyRecording, "alreadyRecording", "A recording is already running."},
    {RecorderError::Code::couldNotStart, "couldNotStart",
     "The microphone could not start. Check your input device."},
    {RecorderError::Code::notRecording, "notRecording", "Nothing is being recorded."},
    {RecorderError::Code::exportFailed, "exportFailed", "The recording could not be saved as audio."},
};

const RecorderErrorRow& rowFor(RecorderError::Code code)
{
    for (const auto& row : recorderErrorRows) {
        if (row.code == code) {
            return row;
        }
    }
    return recorderErrorRows[0];
}
} // namespace

RecorderError::RecorderError(Code code) : m_code(code), m_what(errorDescription().toUtf8()) {}

QString RecorderError::codeName() const
{
    return QString::fromLatin1(rowFor(m_code).name);
}

QString RecorderError::errorDescription() const
{
    return QString::fromUtf8(rowFor(m_code).description);
}

} // namespace jg
