#pragma once

#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "RecordingModelTest.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

namespace jg::test {

// A test of the keys the model answers in its main window: an offscreen
// window made of the widgets that matter (a hidden and a shown search field,
// an entry editor and a list, which has the focus), set as the model's main
// window, shown and active, with the model started.
class KeyWindowTest : public RecordingModelTest {
protected:
    void SetUp() override;

    // A finished entry, selected.
    QString selectEntry();
    void waitForState(VoiceRecorder::State state);

    QWidget window;
    QLineEdit* hiddenSearch = nullptr;
    QLineEdit* search = nullptr;
    QPlainTextEdit* editor = nullptr;
    QListWidget* list = nullptr;
};

} // namespace jg::test
