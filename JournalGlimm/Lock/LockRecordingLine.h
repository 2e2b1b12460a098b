#pragma once

#include "JournalGlimm/Recording/RecorderStatus.h"

#include <functional>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace jg {

class LockPillButton;

// The line in the lock card that shows a recording running behind the lock:
// a dot and the recorder's state with its clock, and pills that pause or
// resume it and stop and save it without unlocking the journal. It reads the
// recorder and nothing else, so its clock moves exactly as the recorder
// counts. The status and the pills share one row when that fits the width;
// otherwise the pills go on a second row. No text is ever cut short.
class LockRecordingLine final : public QWidget {
    Q_OBJECT

public:
    static constexpr double horizontalPadding = 12;
    static constexpr double verticalPadding = 10;
    static constexpr double radius = 10;
    static constexpr double borderWidth = 1;
    // Between the status and the pills, across or down.
    static constexpr double partSpacing = 10;
    // The least room between the status and the pills on one row.
    static constexpr double minimumGap = 6;
    static constexpr double statusSpacing = 7;
    static constexpr double dotSide = 8;
    static constexpr double pausedDotOpacity = 0.4;
    static constexpr double textSize = 12.5;
    static constexpr double pillSpacing = 6;

    // What the pills ask of the application.
    struct Actions {
        // Pauses a running recording, resumes a paused one.
        std::function<void()> togglePause;
        // Stops the running or paused recording and saves it.
        std::function<void()> stop;
    };

    enum class Arrangement { oneRow, twoRows };

    // Where the parts go in a line `width` wide, its top-left corner at the
    // origin; `size` is the whole line with its padding.
    struct Layout {
        Arrangement arrangement = Arrangement::oneRow;
        QRectF dot;
        QRectF text;
        QRectF pause;
        QRectF stop;
        QSizeF size;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const QString& status, const QString& pauseTitle, double width);

    static QFont font();
    // "Recording · 02:05", "Paused · 00:42" or "Saving…".
    static QString statusText(RecorderStatus::State state, int elapsedSeconds);

    LockRecordingLine(RecorderStatus& recorder, Actions actions, QWidget* parent = nullptr);

    QString statusText() const;
    double dotOpacity() const;
    LockPillButton* pauseButton() const { return m_pause; }
    LockPillButton* stopButton() const { return m_stop; }
    // The parts at the line's current width.
    Layout currentLayout() const;

    // Re-reads the recorder.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Parts {
        double textWidth = 0;
        QSizeF status;
        QSizeF pause;
        QSizeF stop;
        QSizeF pills;
    };
    static Parts measure(const QString& status, const QString& pauseTitle);
    static double oneRowWidth(const Parts& parts);

    void placePills();
    void pressPause();
    void pressStop();

    RecorderStatus& m_recorder;
    Actions m_actions;
    LockPillButton* m_pause;
    LockPillButton* m_stop;
    // The state the line shows; a press acts on it, never on a state that
    // came after it was drawn.
    RecorderStatus::State m_shownState = RecorderStatus::State::idle;
};

} // namespace jg
