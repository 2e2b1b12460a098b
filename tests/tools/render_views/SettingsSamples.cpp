// A settings page made of every piece its tabs are built from: a titled
// section with a footer holding rows with a switch, a menu picker and a long
// label, parted by dividers; and a section without a title showing a check's
// three results.
#include "JournalGlimm/SettingsWindow/SettingsChrome.h"
#include "JournalGlimm/Style/ToggleSwitch.h"
#include "RenderedViews.h"

#include <QVBoxLayout>

namespace jg::render {

namespace {

// The switch comes back without a parent, so the caller has to put it into a row that takes it
// over.
QWidget* toggle(bool on)
{
    auto* control = new ToggleSwitch(QString());
    control->setChecked(on);
    return control;
}

// Starts from a default-made pill and gives it its status afterwards, so the works, failed and
// testing results below all go through one path.
StatusPill* pill(const StatusPill::Status& status)
{
    auto* shown = new StatusPill;
    shown->setStatus(status);
    return shown;
}

} // namespace

// The context goes unused because the texts and states here are fixed; renders differ only in the
// style, scheme and size set from outside.
std::unique_ptr<QWidget> makeSettingsPageSample(const RenderContext&)
{
    auto page = std::make_unique<SettingsPage>();

    auto* general =
        new SettingsSection(QStringLiteral("Recording"),
                            QStringLiteral("The shortcut starts a recording from any app. Recordings "
                                           "shorter than a second and a half are discarded. Change "
                                           "these at any time; nothing already recorded is touched."));
    general->content()->addWidget(new SettingsRow(QStringLiteral("Show in menu bar"), toggle(true)));
    general->content()->addWidget(new SettingsDivider);
    auto* language = new SettingsMenuPicker(QStringLiteral("Spoken language"));
    language->addOption(QStringLiteral("Auto"), QStringLiteral("auto"));
    language->addOption(QStringLiteral("English"), QStringLiteral("en"));
    // The selection is named by an option's second argument, "auto", while the label takes the
    // shown text, "Auto". Keep both in step with the first option when changing either.
    language->setSelection(QStringLiteral("auto"));
    language->setLabel(QStringLiteral("Auto"));
    general->content()->addWidget(new SettingsRow(QStringLiteral("Spoken language"), language));
    general->content()->addWidget(new SettingsDivider);
    // The long sentence shows how a row shares its width between a label and the switch beside it.
    general->content()->addWidget(new SettingsRow(
        QStringLiteral(
            "Keep the recording panel on top of every window while a recording runs, also in full screen"),
        toggle(false)));
    page->column()->addWidget(general);

    auto* checks = new SettingsSection(std::nullopt, std::nullopt);
    checks->content()->addWidget(
        pill(StatusPill::Status::works(QStringLiteral("Connected to journal-bucket"))));
    checks->content()->addWidget(new SettingsDivider);
    // Two sentences, against the short text of the pill above, show how a long result is laid out.
    checks->content()->addWidget(pill(StatusPill::Status::failed(
        QStringLiteral("The storage service refused the key. Check the access "
                       "key and the secret key, then test the connection again."))));
    checks->content()->addWidget(new SettingsDivider);
    checks->content()->addWidget(pill(StatusPill::Status::testing()));
    page->column()->addWidget(checks);

    // A title without a footer is the combination that the two sections above leave out.
    auto* empty = new SettingsSection(QStringLiteral("Advanced"), std::nullopt);
    empty->content()->addWidget(new SettingsRow(QStringLiteral("Use my own API keys"), toggle(false)));
    page->column()->addWidget(empty);
    // The page is handed over as a plain QWidget, whose virtual destructor still destroys the
    // whole SettingsPage.
    return page;
}

} // namespace jg::render
