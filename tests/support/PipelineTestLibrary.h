#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Pipeline/PipelineEvents.h"
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalCore/Support/JournalError.h"
#include "support/FakeServices.h"

#include <functional>
#include <memory>
#include <ostream>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

// A library in a temporary folder with helpers to put entries into it at any
// pipeline stage, for driving the pipeline runner.
class PipelineTestLibrary {
public:
    using Adjust = std::function<void(Entry&)>;

    PipelineTestLibrary();

    const std::shared_ptr<EntryStore>& store() const { return m_store; }

    // A voice entry at stage recorded with a small "audio.m4a" in its folder,
    // changed by `adjust` before it is stored. `suffix` fixes the id's end.
    Entry addVoiceEntry(const QDateTime& createdAt, const Adjust& adjust = {}, const QString& suffix = {});
    // A written entry at stage refining (waiting to be tidied).
    Entry addTypedEntry(const QString& text, const QDateTime& createdAt, const Adjust& adjust = {},
                        const QString& suffix = {});

    Entry entry(const QString& id) const { return m_store->load(id); }

private:
    Entry addEntry(Entry entry, const Adjust& adjust, const QString& suffix);

    QTemporaryDir m_folder;
    std::shared_ptr<EntryStore> m_store;
    int m_madeSuffixes = 0;
};

// A library with the fake services and the runners made over them.
struct PipelineHarness {
    PipelineTestLibrary library;
    std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
    std::shared_ptr<FakeRefiner> refiner = std::make_shared<FakeRefiner>();
    FakeClock clock{QDateTime(QDate(2025, 5, 2), QTime(18, 30), QTimeZone::utc())};
    FakeSleeper sleeper;

    const std::shared_ptr<EntryStore>& store() const { return library.store(); }

    // A runner with the fake transcriber and the plain fake refiner.
    std::shared_ptr<PipelineRunner> makeRunner();
    // A runner with the given refiner (none: finish without refinement).
    std::shared_ptr<PipelineRunner> makeRunner(std::shared_ptr<TextRefiner> refinerToUse,
                                               std::optional<QString> languageHint = std::nullopt,
                                               QList<double> backoff = PipelineRunner::defaultBackoff());
};

// The JournalError thrown by `action`, or nothing when it returns.
std::optional<JournalError> journalErrorThrownBy(const std::function<void()>& action);

// Gives a thread that is about to call into the runner time to get there and
// block. Used only where the only sign of the block is that nothing happens.
void letThreadBlock();

// A UTC instant on 2 May 2025 at the given hour and minute.
QDateTime may2(int hour, int minute = 0);

// Every event queued so far, oldest first.
QList<PipelineEvent> drainEvents(PipelineEventStream& stream);

// "stageChanged(<id>, refining)" or "failed(<id>, <message>)" in test failures.
void PrintTo(const PipelineEvent& event, std::ostream* out);

} // namespace jg
