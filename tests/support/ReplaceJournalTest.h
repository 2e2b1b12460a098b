#pragma once

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QList>
#include <QString>

namespace jg::test {

// The tests of the Replace in Journal sheet: a model of its own whose
// journal holds a few entries of 14 March 2025, each with a title and a
// tidied text, and its find-and-replace controller started.
class ReplaceJournalTest : public LoadedModelTest<EnglishInterfaceTest> {
protected:
    struct Written {
        int hour;
        QString title;
        QString tidy;
    };

    // The id of the entry written at `hour` ("2025-03-14_090000_abcde").
    static QString entryID(int hour)
    {
        return QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0'));
    }

    // Writes the entries and waits until the model lists them.
    void write(const QList<Written>& entries)
    {
        for (const Written& written : entries) {
            Entry entry = EntryStoreFixtures::sampleEntry(entryID(written.hour),
                                                          EntryStoreFixtures::march14(written.hour));
            entry.title = written.title;
            entry.transcript.tidy = written.tidy;
            model->store()->create(entry);
        }
        model->reloadEntries();
        ASSERT_TRUE(processEventsUntil([&] { return model->entries().size() == entries.size(); }));
        controller().start(model.get());
    }

    // "The cat" with four matches of "cat" in two entries, and one without.
    void writeCats()
    {
        write({{9, QStringLiteral("The cat"), QStringLiteral("A cat and another cat.")},
               {10, QStringLiteral("Lunch"), QStringLiteral("Fed the cat.")},
               {11, QStringLiteral("Tea"), QStringLiteral("Nothing here.")}});
    }

    FindReplaceController& controller() { return model->findReplace(); }
};

} // namespace jg::test
