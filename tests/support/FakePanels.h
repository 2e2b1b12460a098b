#pragma once

#include "JournalGlimm/Foundation/Announcer.h"
#include "JournalGlimm/Panels/ReadyToastHost.h"
#include "JournalGlimm/Panels/RecordingHUDHost.h"

#include <memory>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace jg::test {

// Stand-ins for the surfaces the model tells the user through: the floating
// recording panel, the "Entry ready" toast and the announcer (screen-reader
// sentences and attention requests). Installed while the object lives, so a
// test sees what the model asked of each. GUI thread only.
class FakePanels {
public:
    class RecordingHUD final : public RecordingHUDHost {
    public:
        void show(const RecordingPanelInputs&) override
        {
            ++shows;
            open = true;
        }
        void hide() override
        {
            ++hides;
            open = false;
        }
        bool isShowing() const override { return open; }

        bool open = false;
        int shows = 0;
        int hides = 0;
    };

    class ReadyToast final : public ReadyToastHost {
    public:
        void show(const Toast& toast) override { shown.append(toast); }
        void dismiss() override { ++dismissals; }
        bool isShowing() const override { return !shown.isEmpty() && dismissals == 0; }

        QList<Toast> shown;
        int dismissals = 0;
    };

    class Announcements final : public Announcer {
    public:
        void announce(const QString& text) override { spoken.append(text); }
        void requestAttention(QWidget* window) override { attentionRequests.append(window); }

        QStringList spoken;
        QList<QPointer<QWidget>> attentionRequests;
    };

    FakePanels();
    ~FakePanels();

    FakePanels(const FakePanels&) = delete;
    FakePanels& operator=(const FakePanels&) = delete;

    RecordingHUD& hud() { return *m_hud; }
    ReadyToast& toast() { return *m_toast; }
    Announcements& announcements() { return *m_announcements; }

private:
    std::shared_ptr<RecordingHUD> m_hud = std::make_shared<RecordingHUD>();
    std::shared_ptr<ReadyToast> m_toast = std::make_shared<ReadyToast>();
    std::shared_ptr<Announcements> m_announcements = std::make_shared<Announcements>();
};

} // namespace jg::test
