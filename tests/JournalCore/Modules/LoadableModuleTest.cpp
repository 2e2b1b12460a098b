/*
 * Drives LoadableModule::load into two failures, a file that is not there and an entry point that
 * its opener refuses, and compares the error texts. The helper loadFailure turns the thrown
 * JournalError into its text, so the test compares plain strings.
 */
#include "JournalCore/Modules/LoadableModule.h"

#include "JournalCore/Support/JournalError.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

// The error a failed load throws: its text names the module and the reason.
QString loadFailure(const QString& fileName, const LoadableModule::Opener& open)
{
    try {
        LoadableModule::load(QStringLiteral("sample"), fileName, "jg_media_codecs", open);
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        return error.text();
    }
    // Reached when load returns normally; the empty text then fails the callers' prefix checks as
    // well.
    ADD_FAILURE() << "the load did not fail";
    return {};
}

TEST(LoadableModuleTest, AModuleThatIsMissingOrOfAnotherVersionFailsWithAMessageNamingIt)
{
    // This opener accepts whatever it is given, so the failure can come from the search alone.
    const QString missing =
        loadFailure(QStringLiteral("journalglimm-missing.so"), [](void* entry) { return entry; });
    EXPECT_TRUE(missing.startsWith(
        QStringLiteral("The sample module journalglimm-missing.so could not be loaded: not found in ")))
        << missing.toStdString();
    EXPECT_TRUE(missing.contains(LoadableModule::searchFolders().constLast())) << missing.toStdString();

    // A module that is there but refused by its caller.
    const QString refused = loadFailure(QStringLiteral("journalglimm-media.so"), [](void* entry) {
        EXPECT_NE(entry, nullptr) << "the entry point was found";
        // A null result is how an opener refuses a module that was found.
        return static_cast<void*>(nullptr);
    });
    EXPECT_TRUE(
        refused.startsWith(QStringLiteral("The sample module journalglimm-media.so could not be loaded: ")))
        << refused.toStdString();
    EXPECT_TRUE(
        refused.endsWith(QStringLiteral("journalglimm-media.so: not a sample module of this version")))
        << refused.toStdString();
}

} // namespace

} // namespace jg
