#pragma once

#include "JournalGlimm/L10n/L10n.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace jg::test {

// The fixture of tests that read interface texts: the program shows them in
// English whatever the user's own preferences and system languages say. The
// interface language is chosen once per process, so a test of another
// language starts a child process (see L10nTest).
class EnglishInterfaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EXPECT_TRUE(L10n::setLaunchLanguage(AppLanguage::en)); }
};

} // namespace jg::test
