#pragma once

#include "EnglishInterface.h"
#include "EntryPageSamples.h"
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "LoadedModelTest.h"

#include <memory>
#include <QDateTime>
#include <QString>

namespace jg::test {

// A loaded model in English with the entry page of one stored entry shown in
// an active window of its own, as the main window shows it.
class EntryPageFixture : public LoadedModelTest<EnglishInterfaceTest> {
protected:
    // 14 March 2025, 08:00 UTC: an hour before the fake clock's start.
    static QDateTime createdAt();
    static QString sampleID(int minute = 0);

    // Stores the entry and shows its page.
    EntryPageView& open(const Entry& entry);
    // The entry as the library holds it now.
    Entry stored(const QString& id) const;
    // Runs the refreshes that model changes scheduled.
    static void settle();

    std::unique_ptr<EntryPageView> page;
};

} // namespace jg::test
