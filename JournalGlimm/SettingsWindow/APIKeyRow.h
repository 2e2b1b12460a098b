#pragma once

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalGlimm/Model/SecretSource.h"
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"

#include <functional>
#include <optional>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <stop_token>

class QLineEdit;
class QPushButton;
class QAbstractButton;

namespace jg {

class AppModel;
class Fade;

// One of the user's own AI vendor keys: what the vendor does, a link to the
// page where keys are made, a masked field that never shows the stored key
// (its placeholder tells whether and where one is stored), "Test", "Remove"
// for a key in the keyring, and the pill of the last save or test.
//
// A typed key is saved trimmed on Return and when the field loses focus, and
// then tested; when the row leaves the screen it is saved without a test and
// a running test is cancelled. Saves, reads and tests run off the window's
// thread; what they answer lands only while the row exists, and a test's
// answer only when that test was not cancelled.
class APIKeyRow : public QWidget {
    Q_OBJECT

public:
    // The vendor's check of the key found in `secrets`: true when accepted;
    // throws on a refusal or a network failure. It blocks, so it runs on a
    // worker, and `stop` is requested when the test is cancelled.
    using Check = std::function<bool(const SecretStore& secrets, std::stop_token stop)>;

    struct Vendor {
        // Already localised: the field's label ("ElevenLabs API key").
        QString title;
        SecretKey key = SecretKey::elevenLabsAPIKey;
        // Named in a failed test's sentence; not localised.
        QString provider;
        // Already localised: one line on what the vendor does.
        QString blurb;
        QUrl keyPage;
        Check test;
    };

    static constexpr int spacing = 8;
    static constexpr int topSpacing = 6;
    static constexpr int minimumGap = 8;
    static constexpr double calloutSize = 12;
    static constexpr double fadeSeconds = 0.15;

    APIKeyRow(AppModel& model, Vendor vendor, QWidget* parent = nullptr);
    ~APIKeyRow() override;

    // The field's placeholder for a key coming from `source`.
    static QString placeholder(SecretSource source);

    const Vendor& vendor() const { return m_vendor; }
    SecretSource source() const { return m_source; }
    const std::optional<StatusPill::Status>& status() const { return m_status; }

    QLineEdit* field() const { return m_field; }
    QPushButton* testButton() const { return m_test; }
    // Shown only while the key comes from the keyring.
    QPushButton* removeButton() const { return m_remove; }
    QAbstractButton* keyPageLink() const { return m_link; }
    // Shown only while a status is set.
    StatusPill* pill() const { return m_pill; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<> save(bool test);
    void runTest();
    QCoro::Task<> check(std::stop_source stop);
    QCoro::Task<> remove();
    QCoro::Task<> readSource();
    void cancelTest();
    void setStatus(const std::optional<StatusPill::Status>& status);
    void setSource(SecretSource source);
    void refreshControls();

    AppModel& m_model;
    Vendor m_vendor;
    SecretSource m_source = SecretSource::none;
    std::optional<StatusPill::Status> m_status;
    // The running test's token; a fresh test or leaving the screen stops it.
    std::optional<std::stop_source> m_testStop;
    QLineEdit* m_field;
    QPushButton* m_test;
    QPushButton* m_remove;
    QAbstractButton* m_link;
    StatusPill* m_pill;
    Fade* m_pillFade;
};

} // namespace jg
