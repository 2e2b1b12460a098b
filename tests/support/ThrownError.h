#pragma once

#include "JournalCore/Support/JournalError.h"

#include <gtest/gtest.h>

namespace jg::test {

// Runs the call and returns the JournalError it throws; fails the test when it throws none.
template <typename Call> JournalError thrownError(Call&& call)
{
    try {
        call();
    } catch (const JournalError& error) {
        return error;
    }
    ADD_FAILURE() << "no JournalError was thrown";
    return JournalError::cancelled();
}

} // namespace jg::test
