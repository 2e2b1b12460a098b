#pragma once

#include <QObject>

namespace jg {

// The one onboarding state of the process, shared by the onboarding sheet,
// the main window and the onboarding self-test. So far it holds how often the
// style chooser came on screen, which the self-test checks. GUI thread only.
class OnboardingFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int stylePickerAppearances READ stylePickerAppearances NOTIFY stylePickerAppearancesChanged)

public:
    static OnboardingFlow& shared();

    int stylePickerAppearances() const { return m_stylePickerAppearances; }
    // The main window counts each time the style chooser comes on screen.
    void countStylePickerAppearance();

signals:
    void stylePickerAppearancesChanged();

private:
    using QObject::QObject;

    int m_stylePickerAppearances = 0;
};

} // namespace jg
