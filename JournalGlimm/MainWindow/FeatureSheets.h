#pragma once

#include "JournalGlimm/MainWindow/MainWindowViews.h"

#include <array>
#include <QObject>
#include <QPointer>

class QWidget;

namespace jg {

class AppModel;
class FeatureSheet;

// The six feature sheets of the main window, each shown while the model's
// flag for it holds and writing false into that flag when it closes: Ask,
// weekly reflections, import, tag manager, find and replace (Escape closes
// these) and onboarding (only its own view closes it). The composer is a
// sheet of its own (ComposerSheet): it sizes itself against the window.
class FeatureSheets final : public QObject {
    Q_OBJECT

public:
    enum class Sheet { ask, reflections, importer, tagManager, findReplace, onboarding };
    static constexpr std::size_t count = 6;

    static bool isPresented(const AppModel& model, Sheet sheet);
    static void setPresented(AppModel& model, Sheet sheet, bool presented);

    // The sheets belong to `host`'s window; `views` makes their contents.
    FeatureSheets(AppModel& model, const MainWindowViews& views, QWidget* host);
    ~FeatureSheets() override;

    // The sheet on screen; null while its flag is false.
    FeatureSheet* sheet(Sheet sheet) const;

    // Opens the sheets whose flags hold and closes the others.
    void refresh();

private:
    void open(Sheet sheet);

    AppModel& m_model;
    MainWindowViews m_views;
    QWidget* m_host;
    std::array<QPointer<FeatureSheet>, count> m_sheets;
};

} // namespace jg
