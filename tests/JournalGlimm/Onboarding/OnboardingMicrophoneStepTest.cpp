// The microphone step of the onboarding sheet: its action block for each
// answer of the system, Not now, Start, the sound-settings link and the note
// for a skipped sign-in.
#include "JournalGlimm/Onboarding/OnboardingMicrophoneStep.h"

#include "JournalGlimm/Onboarding/OnboardingConfirmation.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"
#include "support/OnboardingStepsBed.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>

namespace jg {

namespace {

using Microphone = OnboardingFlow::Microphone;
using Status = MicrophoneAccess::Status;

// Replaces the three things the step would otherwise take from the machine: the system's answer
// about the microphone, the request for it, and the search for a sound-settings program. A test
// sets the first before present() and can change the outcome of the request through answer.
class OnboardingMicrophoneStepTest : public test::OnboardingStepsBed {
protected:
    void SetUp() override
    {
        // Comes first, as the fixture's folder and clock are used below.
        OnboardingStepsBed::SetUp();
        // PATH belongs to the whole process, so the old value is kept for TearDown and later tests
        // find it unchanged.
        savedPath = qgetenv("PATH");
        // A sound-settings program the step can find, which the fixture's
        // starter only records.
        const QString bin = fixture.folder(QStringLiteral("bin"));
        QFile program(QDir(bin).filePath(QStringLiteral("pavucontrol")));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        // A search for programs passes over files that can't be executed, so the owner's execute
        // right is needed.
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The new folder replaces PATH and isn't added to it, so a program installed on the
        // machine can't be found in its place.
        qputenv("PATH", bin.toUtf8());
        // Counts the request at once, then waits a second on the fixture's clock. The answer is
        // read after that wait, so a test can still change it while the step is asking.
        OnboardingFlow::shared().setRequestMicrophone([this]() -> QCoro::Task<bool> {
            ++requests;
            co_await fixture.clock->sleep(1);
            co_return answer;
        });
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        OnboardingStepsBed::TearDown();
    }

    OnboardingMicrophoneStep* step() const { return qobject_cast<OnboardingMicrophoneStep*>(view()->page()); }
    // An empty title stands for no primary button, as while the system is asking.
    QString primaryTitle() const
    {
        return step()->primary() == nullptr ? QString() : step()->primary()->text();
    }

    QByteArray savedPath;
    int requests = 0;
    bool answer = true;
};

} // namespace

// One answer of the system and what the step must show for it. An empty readyText means that no
// ready label is expected, and denied says whether the explanation appears.
struct OpeningCase {
    const char* name;
    Status status;
    QString readyText;
    bool denied;
};

// One model a test: the fixture makes it and takes it down.
class OnboardingMicrophoneOpeningTest : public OnboardingMicrophoneStepTest,
                                        public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OnboardingMicrophoneOpeningTest, TheStepOpensOnTheSystemsAnswerSoFar)
{
    const OpeningCase& entry = GetParam();
    // Set before present(), so the step already opens with this answer.
    microphoneStatus = entry.status;
    present(Step::microphone);
    ASSERT_NE(step(), nullptr);
    EXPECT_EQ(primaryTitle(), QStringLiteral("Start"));
    // A missing label counts as empty text, which lets one comparison serve all three answers.
    EXPECT_EQ(step()->readyLabel() == nullptr ? QString() : step()->readyLabel()->text(), entry.readyText);
    EXPECT_EQ(step()->deniedText() != nullptr, entry.denied);
    if (entry.denied) {
        // Without a microphone it says what Settings › Permissions says.
        EXPECT_EQ(
            step()->deniedText()->text(),
            QStringLiteral("No microphone found\nRecording needs a microphone. Connect one, or choose it "
                           "as the input in the desktop's sound settings."));
        // The same sentence also comes from the settings page's own controller. Comparing the two
        // makes a change to one text alone fail here.
        PermissionsController permissions;
        permissions.microphoneStatus = [] {
            return 2;
        };
        // Needed after the status function is replaced, so that the rows are built from its
        // result.
        permissions.refresh();
        const PermissionRow row = permissions.rows().at(0);
        // The step joins the row's state and caption with a line break. The caption is optional
        // and must have a value in this state.
        EXPECT_EQ(step()->deniedText()->text(), row.state + u'\n' + *row.caption);
    }
    // Nothing on this system asks for the microphone.
    for (const QLabel* label : step()->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("asks"))) << label->text().toStdString();
    }
    // With an answer already there, granted or denied, nothing is left to put off.
    EXPECT_EQ(step()->notNowButton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, OnboardingMicrophoneOpeningTest,
                         ::testing::Values(OpeningCase{"granted", Status::authorized,
                                                       QStringLiteral("The microphone is ready."), false},
                                           OpeningCase{"denied", Status::denied, QString(), true},
                                           OpeningCase{"restricted", Status::restricted, QString(), true}),
                         [](const ::testing::TestParamInfo<OpeningCase>& param) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters and digits.
                             return std::string(param.param.name);
                         });

TEST_F(OnboardingMicrophoneStepTest, WhileTheSystemAsksOnlyTheWaitingRowShowsThenTheAnswerOffersStart)
{
    // No status is set here, so the step opens with the question still unanswered and offers to
    // ask it.
    present(Step::microphone);
    ASSERT_EQ(primaryTitle(), QStringLiteral("Allow microphone"));
    // The click starts the request, which then stands still on the clock. The asking state lasts
    // until the clock is advanced below.
    QTest::mouseClick(step()->primary(), Qt::LeftButton);
    ASSERT_EQ(OnboardingFlow::shared().microphone(), Microphone::asking);
    ASSERT_NE(step()->askingRow(), nullptr);
    EXPECT_EQ(step()->blockItems(), QList<QWidget*>{step()->askingRow()});
    EXPECT_EQ(step()->askingRow()->height(), 30);
    EXPECT_EQ(step()->primary(), nullptr);

    // Changed while the request is waiting, which works because the answer is read after the
    // second has passed.
    answer = false;
    fixture.clock->advance(1);
    ASSERT_EQ(OnboardingFlow::shared().microphone(), Microphone::denied);
    EXPECT_EQ(requests, 1);
    ASSERT_NE(step()->openSettingsButton(), nullptr);
    QTest::mouseClick(step()->openSettingsButton(), Qt::LeftButton);
    EXPECT_EQ(started.size(), 1) << "one sound-settings program started";
    EXPECT_EQ(OnboardingFlow::shared().step(), Step::microphone) << "the sheet stays on the step";
    EXPECT_TRUE(model->showingOnboarding());

    // After a refusal the primary button is there again, and it closes the sheet instead of asking
    // a second time.
    QTest::mouseClick(step()->primary(), Qt::LeftButton);
    EXPECT_FALSE(model->showingOnboarding());
}

TEST_F(OnboardingMicrophoneStepTest, WithoutASoundSettingsProgramTheDeniedBlockOffersNoLink)
{
    // Overrides the PATH that SetUp made with a folder into which no program is put. TearDown
    // still restores the value from before both changes.
    qputenv("PATH", fixture.folder(QStringLiteral("empty-bin")).toUtf8());
    microphoneStatus = Status::denied;
    present(Step::microphone);
    EXPECT_NE(step()->deniedText(), nullptr);
    EXPECT_EQ(step()->openSettingsButton(), nullptr);
    EXPECT_EQ(primaryTitle(), QStringLiteral("Start"));
}

TEST_F(OnboardingMicrophoneStepTest, NotNowFinishesWithoutAskingTheSystem)
{
    present(Step::microphone);
    ASSERT_NE(step()->notNowButton(), nullptr);
    QTest::mouseClick(step()->notNowButton(), Qt::LeftButton);
    EXPECT_FALSE(model->showingOnboarding());
    // Finishing this way counts as done, so the setting is saved even though the system was never
    // asked.
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(fixture.settings->onboardingDone());
}

TEST_F(OnboardingMicrophoneStepTest, TheSignInNoteShowsOnlyForASkippedSignInStillSignedOut)
{
    // Opening directly on this step leaves the sign-in skipped, which is the first of the note's
    // two conditions.
    present(Step::microphone);
    ASSERT_NE(step()->signInNote(), nullptr) << "skipped and signed out";
    EXPECT_EQ(step()->signInNote()->text(), QStringLiteral("Your recordings wait safely until you sign in."));

    model->onboardingBack();
    account().setEmail(QStringLiteral("ana@example.com"));
    model->onboardingPrimary();
    ASSERT_TRUE(settle());
    // Setting the complete code starts the verification by itself, so no call to the primary
    // action is needed before settle().
    account().setCode(test::FakeAccountService::signInCode());
    ASSERT_TRUE(settle());
    ASSERT_TRUE(account().isSignedIn());
    // The clock hasn't been advanced, so the pause after signing in is still running and this call
    // is what moves on.
    model->onboardingPrimary();
    ASSERT_EQ(OnboardingFlow::shared().step(), Step::microphone);
    // Being signed in is enough to hide the note, although the step was skipped before.
    EXPECT_EQ(step()->signInNote(), nullptr) << "signed in after skipping";
}

TEST_F(OnboardingMicrophoneStepTest, NoNoteWithoutASkip)
{
    // Starts one step earlier than the other tests here, so that the microphone step is reached by
    // signing in and not by a skip.
    present(Step::account);
    account().setEmail(QStringLiteral("ana@example.com"));
    model->onboardingPrimary();
    ASSERT_TRUE(settle());
    account().setCode(test::FakeAccountService::signInCode());
    ASSERT_TRUE(settle());
    model->onboardingPrimary();
    ASSERT_EQ(OnboardingFlow::shared().step(), Step::microphone);
    EXPECT_FALSE(OnboardingFlow::shared().skippedSignIn());
    EXPECT_EQ(step()->signInNote(), nullptr);
}

} // namespace jg
