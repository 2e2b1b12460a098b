#pragma once

#include <functional>
#include <QString>

class QWidget;

namespace jg {

class AppModel;

// The views the main window places, each made by a factory so a feature's
// own view takes its slot once it exists; until then a slot shows a plain
// placeholder. Every factory makes a new view each time it is called, owned
// by whoever it is handed to.
struct MainWindowViews {
    using View = std::function<QWidget*(AppModel& model)>;
    using EntryView = std::function<QWidget*(AppModel& model, const QString& entryID)>;
    using OpenEntry = std::function<void(const QString& entryID)>;
    using CalendarFactory = std::function<QWidget*(AppModel& model, OpenEntry openEntry)>;

    // The pages of the detail column.
    View home;
    EntryView entry;
    CalendarFactory calendar;
    // The overlays over the whole window. A view that should fill the window
    // says so with an expanding size policy; any other is centred at its
    // size hint.
    View commandPalette;
    View lockScreen;
    // The contents of the feature sheets.
    View ask;
    View reflections;
    View importer;
    View tagManager;
    View findReplace;
    View onboarding;

    // The application's own views where they exist, placeholders elsewhere.
    static MainWindowViews standard();
};

} // namespace jg
