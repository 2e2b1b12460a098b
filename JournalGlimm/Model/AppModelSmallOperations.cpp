// Small operations that views, menu commands and self-tests call.
#include "JournalGlimm/Foundation/KeySender.h"
#include "JournalGlimm/Foundation/MenuSearch.h"
#include "JournalGlimm/L10n/WordCountText.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/AudioInput.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/Shell/SettingsTabs.h"

#include <algorithm>
#include <atomic>

namespace jg {

namespace {

constexpr auto bodyFontSizeKey = "bodyFontSize";
constexpr double defaultBodyFontSize = 16;
constexpr double smallestBodyFontSize = 13;
constexpr double largestBodyFontSize = 22;

std::atomic<bool> microphoneRefused{false};

struct SettingsProgram {
    const char* program;
    QStringList arguments;
};

// The desktops' sound settings, where the input device is chosen: GNOME's
// panel first, the PulseAudio mixer where GNOME's is missing.
const SettingsProgram soundSettingsPrograms[] = {
    {"gnome-control-center", {QStringLiteral("sound")}},
    {"pavucontrol", {}},
};

} // namespace

QString AppModel::wordsText(qint64 count)
{
    return WordCountText::words(count);
}

void AppModel::adjustBodyFontSize(double step)
{
    const double adjusted =
        std::min(std::max(bodyFontSize() + step, smallestBodyFontSize), largestBodyFontSize);
    PreferencesStore::standard()->setNumber(QLatin1String(bodyFontSizeKey), adjusted);
    emit bodyFontSizeChanged();
}

double AppModel::bodyFontSize()
{
    return PreferencesStore::standard()->number(QLatin1String(bodyFontSizeKey)).value_or(defaultBodyFontSize);
}

bool AppModel::microphoneAccess()
{
    // Linux asks no permission for the microphone: it may be used when
    // there is one.
    return !microphoneRefused && AudioInput::hasInputDevice();
}

void AppModel::setMicrophoneRefusedForTesting(bool refused)
{
    microphoneRefused = refused;
}

void AppModel::openMicrophoneSettings()
{
    for (const SettingsProgram& settings : soundSettingsPrograms) {
        if (m_startDetached(QString::fromLatin1(settings.program), settings.arguments)) {
            return;
        }
    }
}

void AppModel::sendKey(int key, const QString& text, Qt::KeyboardModifiers modifiers, QWidget* window)
{
    KeySender::send(key, text, modifiers, window);
}

QAction* AppModel::menuItem(const QWidget* menu, const QKeySequence& shortcut)
{
    return MenuSearch::itemWithShortcut(menu, shortcut);
}

bool AppModel::selectSettingsTab(const QString& label)
{
    return SettingsTabs::select(label);
}

} // namespace jg
