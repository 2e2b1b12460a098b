#include "JournalGlimm/Recording/RecorderError.h"

#include "JournalGlimm/Foundation/ErrorDescription.h"

#include <exception>
#include <gtest/gtest.h>

namespace jg {

// The log describes failures without knowing the recorder: it reads what()
// of any exception it does not know, so what() must stay the description.
TEST(RecorderErrorTest, EveryCodeIsLoggedByItsDescription)
{
    const RecorderError::Code codes[] = {
        RecorderError::Code::alreadyRecording, RecorderError::Code::couldNotStart,
        RecorderError::Code::notRecording, RecorderError::Code::exportFailed};
    for (const RecorderError::Code code : codes) {
        const RecorderError error(code);
        EXPECT_EQ(ErrorDescription::of(std::make_exception_ptr(error)), error.errorDescription())
            << error.codeName().toStdString();
    }
}

} // namespace jg
