// The road of one voice entry with the real clients: a generated recording is
// imported into a library, transcribed by the speech-to-text client and
// refined by the chat refiner, both talking to loopback fakes of their
// services, and comes out done with everything in its entry.json and entry.md.
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/Refiner/DeepSeekRefiner.h"
#include "JournalServices/Speech/AudioFileInfo.h"
#include "JournalServices/Speech/ElevenLabsTranscriber.h"
#include "support/AudioFixtures.h"
#include "support/FakeChatService.h"
#include "support/LogRecorder.h"
#include "support/PipelineTestLibrary.h"
#include "support/QtPrinters.h"

#include <future>
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace jg;
using jg::test::FakeChatService;
using jg::test::LoopbackServer;

namespace {

// Whole copies of the sentence are added until the length is reached, so the result can run past
// it by part of a sentence. The first call below adds 78 characters a time: 30 copies make 2,340,
// the 31st makes 2,418, and trimming the last space leaves 2,417. A length of zero or less gives
// an empty string.
QString paragraphOf(const QString& sentence, qsizetype length)
{
    QString paragraph;
    while (paragraph.size() < length) {
        paragraph += sentence + u' ';
    }
    return paragraph.trimmed();
}

// Two paragraphs of about 2,400 characters: two parts for the refiner.
const QString spokenText =
    paragraphOf(
        QStringLiteral("So today I walked along the river after work and, um, thought about the week."),
        2400) +
    QStringLiteral("\n\n") +
    paragraphOf(QStringLiteral("Then I called Sam and we agreed to split the project, which is a relief."),
                2400);

// A file that can't be opened reads as an empty string, so a missing one shows up in the caller's
// checks on the content.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(VoiceEntryRoadTest, AnImportedRecordingIsTranscribedRefinedAndStoredDoneWithItsMarkdown)
{
    // Declared first and so destroyed last: the folder outlives the store, the services and the
    // runner that work with files in it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString recording = folder.filePath("recording.m4a");
    AudioFixtures::writeM4A(recording, AudioFixtures::Tone{2.0});
    const auto store = std::make_shared<EntryStore>(folder.filePath("Library"));

    // The speech-to-text service answers as ElevenLabs does, with a
    // three-letter language code.
    LoopbackServer speech([](const LoopbackServer::Request&) {
        const QJsonObject answer{{"language_code", "eng"},
                                 {"language_probability", 0.98},
                                 {"text", spokenText},
                                 {"words", QJsonArray{}}};
        return LoopbackServer::Reply::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    });
    FakeChatService chat;
    // Held before the runner starts, so no answer can slip out before the test has looked at the
    // state between two parts.
    chat.holdAnswers();

    const auto secrets = std::make_shared<InMemorySecretStore>(QHash<SecretKey, QString>{
        {SecretKey::elevenLabsAPIKey, "xi-test"}, {SecretKey::deepSeekAPIKey, "sk-test"}});
    SessionConfiguration configuration = ProviderSession::configuration();
    configuration.waitsForConnectivity = false;
    const auto session = std::make_shared<HTTPSession>(configuration);
    const auto transcriber = std::make_shared<ElevenLabsTranscriber>(
        secrets, session, speech.url(QStringLiteral("/v1/speech-to-text")));
    const auto refiner = std::make_shared<DeepSeekRefiner>(secrets, session, chat.endpoint());
    const auto runner = std::make_shared<PipelineRunner>(store, transcriber, refiner, std::nullopt);

    // Recorded, with its digest stored as the application stores it.
    const QDateTime createdAt(QDate(2025, 6, 3), QTime(7, 5), QTimeZone::utc());
    const Entry imported = store->importAudio(recording, createdAt, 2.0, false, QStringLiteral("linux"));
    EXPECT_EQ(imported.pipeline.stage, PipelineStage::recorded);
    const QString audioPath = store->audioURL(imported);
    // The digest is taken from the library's own audio file, at the path the store gives, not from
    // the source recording. The same path is hashed again at the end to show that the pipeline
    // left both the file and its digest alone.
    store->update(imported.id, createdAt.addSecs(1),
                  [&](Entry& entry) { entry.audio->sha256 = AudioFileInfo::sha256(audioPath); });

    // The run needs its own thread because it waits for answers that this thread releases further
    // down. The explicit launch policy matters: the default one may defer the work until get(),
    // and then no call would ever arrive to wait for.
    auto run = std::async(std::launch::async, [&] { runner->process(imported.id); });

    // While the refiner works, the first finished part is already the
    // entry's text, followed by the raw rest.
    ASSERT_TRUE(chat.waitForCalls(3));
    chat.release(1);
    // The separator occurs once in the spoken text, so everything from section 1 on is exactly the
    // second paragraph.
    const QString rawSecond = spokenText.section(QStringLiteral("\n\n"), 1);
    EXPECT_TRUE(test::processEventsUntil([&] {
        return store->load(imported.id).transcript.tidy == FakeChatService::tidied(1) + "\n\n" + rawSecond;
    }));
    // The runner publishes the progress just after it stored the text.
    EXPECT_TRUE(test::processEventsUntil([&] {
        // One of two: only text parts count here, the label call is not a third step.
        return runner->refineProgress(imported.id) == RefineProgress{1, 2};
    }));
    chat.release(2);
    chat.release(FakeChatService::labelKey);
    // Waits for the run to end and rethrows an exception from its thread, so the checks below see
    // the final state of the entry.
    run.get();

    const Entry done = store->load(imported.id);
    EXPECT_EQ(done.pipeline.stage, PipelineStage::done);
    EXPECT_EQ(done.pipeline.lastError, std::nullopt);
    EXPECT_EQ(done.title, "A walk by the river");
    EXPECT_EQ(done.transcript.raw, spokenText);
    EXPECT_EQ(done.transcript.provider, "elevenlabs/scribe_v2");
    EXPECT_EQ(done.transcript.tidy, FakeChatService::tidied(1) + "\n\n" + FakeChatService::tidied(2));
    EXPECT_EQ(done.summary, "Today I walked by the river after work.");
    EXPECT_EQ(done.tags, (QStringList{"walk", "river"}));
    EXPECT_EQ(done.mood, "calm");
    // The service answered "eng"; the entry keeps the two-letter code.
    EXPECT_EQ(done.language, "en");
    EXPECT_EQ(done.audio->sha256, AudioFileInfo::sha256(audioPath));

    QList<PipelineStage> stages;
    // Only neighbouring repeats are folded: refining, refining, done becomes refining, done. A
    // return to an earlier stage would still appear in the list and fail the comparison. An event
    // of another kind ends the test at once.
    for (const PipelineEvent& event : drainEvents(*runner->events())) {
        ASSERT_EQ(event.kind, PipelineEvent::Kind::stageChanged);
        if (stages.isEmpty() || stages.last() != event.stage) {
            stages.append(event.stage);
        }
    }
    EXPECT_EQ(stages, (QList<PipelineStage>{PipelineStage::transcribing, PipelineStage::refining,
                                            PipelineStage::done}));

    // The recording went up whole, and its detected language reached the model.
    ASSERT_EQ(speech.requests().size(), 1);
    const LoopbackServer::Request upload = speech.requests().first();
    EXPECT_EQ(upload.header("xi-api-key"), "xi-test");
    QFile audio(audioPath);
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    const QByteArray audioBytes = audio.readAll();
    // Any part of the form may carry the audio; its position and field name are left open, but its
    // bytes must match the stored file completely.
    EXPECT_TRUE(
        std::any_of(upload.parts.begin(), upload.parts.end(),
                    [&](const LoopbackServer::FilePart& part) { return part.content == audioBytes; }));
    ASSERT_EQ(chat.calls().size(), 3);
    for (const FakeChatService::Call& call : chat.calls()) {
        // The label call is checked along with the two parts. The opening parenthesis right after
        // the code keeps "eng" from passing as "en".
        EXPECT_TRUE(call.user.contains("\nDetected language code: en ("))
            << call.user.left(200).toStdString();
    }

    const QString markdown = readFile(store->markdownURL(imported.id));
    const std::optional<QMap<QString, QString>> front = MarkdownRenderer::frontMatter(markdown);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->value("title"), "A walk by the river");
    EXPECT_EQ(front->value("summary"), "Today I walked by the river after work.");
    EXPECT_EQ(front->value("tags"), "walk, river");
    EXPECT_EQ(front->value("mood"), "calm");
    EXPECT_EQ(front->value("language"), "en");
    EXPECT_EQ(front->value("source"), "voice");
    // Title, first part and second part must follow one another with single blank lines between
    // them, so this checks the order as well as the content.
    EXPECT_TRUE(markdown.contains("\n# A walk by the river\n\nTidied part 1.\n\nTidied part 2.\n"))
        << markdown.left(600).toStdString();
    // The first 80 characters are enough to recognise the raw text: the 77 of the first sentence,
    // a space and the "So" of its repetition.
    EXPECT_TRUE(markdown.contains("\n## Original transcript\n\n" + spokenText.left(80)));
}
