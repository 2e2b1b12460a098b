#include "JournalGlimm/SettingsWindow/APIKeyRow.h"

#include "JournalCore/Support/KnownSecrets.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/Fade.h"
#include "JournalGlimm/Style/LinkButton.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

QString text(const char* key)
{
    return L10n::string(QString::fromUtf8(key));
}

} // namespace

APIKeyRow::APIKeyRow(AppModel& model, Vendor vendor, QWidget* parent)
    : QWidget(parent), m_model(model), m_vendor(std::move(vendor)), m_field(new QLineEdit),
      m_test(new QPushButton(text("Test"))), m_remove(new QPushButton(text("Remove"))),
      m_link(new LinkButton(text("Get a key"), Typography::systemFont(calloutSize))), m_pill(new StatusPill),
      m_pillFade(new Fade(m_pill, fadeSeconds, QEasingCurve::OutQuad))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    auto* top = new QHBoxLayout;
    top->setSpacing(topSpacing);
    auto* blurb = new TokenLabel(Palette::ink(), Typography::systemFont(calloutSize));
    blurb->setText(m_vendor.blurb);
    blurb->setWordWrap(true);
    top->addWidget(blurb, 1);
    top->addSpacing(minimumGap);
    top->addWidget(m_link);
    column->addLayout(top);

    auto* line = new QHBoxLayout;
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setAccessibleName(m_vendor.title);
    m_field->setPlaceholderText(placeholder(m_source));
    line->addWidget(m_field, 1);
    line->addWidget(m_test);
    line->addWidget(m_remove);
    column->addLayout(line);

    column->addWidget(m_pill);
    m_pillFade->setShown(false, false);

    connect(m_link, &QAbstractButton::clicked, this,
            [this] { m_model.openWebPage(m_vendor.keyPage, window()); });
    // Return and focus leaving the field both end an edit. While the row is
    // being hidden the field loses focus too: leaving saves without a test.
    connect(m_field, &QLineEdit::editingFinished, this, [this] {
        if (isVisible()) {
            save(true);
        }
    });
    connect(m_field, &QLineEdit::textChanged, this, &APIKeyRow::refreshControls);
    connect(m_test, &QPushButton::clicked, this, &APIKeyRow::runTest);
    connect(m_remove, &QPushButton::clicked, this, [this] { remove(); });
    refreshControls();
}

APIKeyRow::~APIKeyRow()
{
    cancelTest();
}

QString APIKeyRow::placeholder(SecretSource source)
{
    switch (source) {
    case SecretSource::keychain:
        return text("Saved in Keychain — paste to replace");
    case SecretSource::thisRun:
        return text("Not saved, used until you quit — paste to replace");
    case SecretSource::environment:
        return text("Using .env (development) — paste to save");
    case SecretSource::none:
        break;
    }
    return text("Paste your key");
}

void APIKeyRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    readSource();
}

void APIKeyRow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    save(false);
    cancelTest();
}

QCoro::Task<> APIKeyRow::save(bool test)
{
    const QString draft = m_field->text().trimmed();
    if (draft.isEmpty()) {
        co_return;
    }
    const QPointer<APIKeyRow> self(this);
    // The model outlives every settings window; the row may not.
    AppModel& model = m_model;
    const SecretKey key = m_vendor.key;
    const std::optional<QString> failure = co_await model.saveSecret(draft, key);
    if (!self) {
        co_return;
    }
    if (failure) {
        setStatus(StatusPill::Status::failed(*failure));
        // A key the keyring would not take is still in use for this run:
        // it leaves the field like a saved one, so that closing the window
        // does not try the keyring again behind the user's back.
        if (model.keysKeptForThisRun() && co_await model.secretSource(key) == SecretSource::thisRun) {
            if (!self) {
                co_return;
            }
            if (m_field->text().trimmed() == draft) {
                m_field->clear();
            }
        }
    } else {
        // Only what was saved leaves the field: a key typed meanwhile stays.
        if (m_field->text().trimmed() == draft) {
            m_field->clear();
        }
        if (test) {
            runTest();
        }
    }
    readSource();
}

void APIKeyRow::runTest()
{
    if (!m_field->text().trimmed().isEmpty()) {
        // A successful save tests the key it stored.
        save(true);
        return;
    }
    cancelTest();
    setStatus(StatusPill::Status::testing());
    std::stop_source stop;
    m_testStop = stop;
    check(stop);
}

QCoro::Task<> APIKeyRow::check(std::stop_source stop)
{
    const QPointer<APIKeyRow> self(this);
    const Check test = m_vendor.test;
    const QString provider = m_vendor.provider;
    // The whole layered store: the check finds the key wherever it is kept.
    const std::shared_ptr<PublishingSecretStore> secrets = m_model.sharedSecrets();
    const std::stop_token token = stop.get_token();
    auto checking = WorkerCall::run([test, secrets, token] { return test(*secrets, token); });
    bool accepted = false;
    std::exception_ptr failure;
    try {
        accepted = co_await checking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || stop.stop_requested()) {
        co_return;
    }
    if (failure) {
        setStatus(StatusPill::Status::failed(HumanError::describe(failure, provider, token)));
    } else if (accepted) {
        setStatus(StatusPill::Status::works(text("Works")));
    } else {
        // A check that answers "not accepted" without saying why: the
        // vendor refused the key, never "Works".
        setStatus(StatusPill::Status::failed(
            HumanError::describe(JournalError::providerRejected(401, QString()), provider)));
    }
}

QCoro::Task<> APIKeyRow::remove()
{
    const QPointer<APIKeyRow> self(this);
    AppModel& model = m_model;
    const std::optional<QString> failure = co_await model.saveSecret(std::nullopt, m_vendor.key);
    if (!self) {
        co_return;
    }
    setStatus(failure ? std::optional(StatusPill::Status::failed(*failure)) : std::nullopt);
    readSource();
}

QCoro::Task<> APIKeyRow::readSource()
{
    const QPointer<APIKeyRow> self(this);
    AppModel& model = m_model;
    const SecretSource source = co_await model.secretSource(m_vendor.key);
    if (self) {
        setSource(source);
    }
}

void APIKeyRow::cancelTest()
{
    if (m_testStop) {
        m_testStop->request_stop();
        m_testStop.reset();
    }
}

void APIKeyRow::setStatus(const std::optional<StatusPill::Status>& status)
{
    m_status = status;
    if (status) {
        m_pill->setStatus(*status);
    }
    m_pillFade->setShown(status.has_value());
    refreshControls();
}

void APIKeyRow::setSource(SecretSource source)
{
    m_source = source;
    m_field->setPlaceholderText(placeholder(source));
    refreshControls();
}

void APIKeyRow::refreshControls()
{
    const bool testing = m_status && m_status->kind == StatusPill::Kind::testing;
    // Exactly empty: typed blanks still offer a test, which saves nothing
    // and checks whatever key the stores hold.
    m_test->setEnabled(!testing && !(m_field->text().isEmpty() && m_source == SecretSource::none));
    m_remove->setVisible(m_source == SecretSource::keychain);
}

} // namespace jg
