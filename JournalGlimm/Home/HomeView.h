#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/Home/HomeContext.h"
#include "JournalGlimm/Home/HomeNotices.h"
#include "JournalGlimm/Home/RecordArea.h"
#include "JournalGlimm/Mascot/GlimmState.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <optional>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QTimeZone>
#include <QWidget>

class QScrollArea;

namespace jg {

class Fade;
class HomeDayHeader;
class HomeDozing;
class HomeText;
class IdlePanel;
class RecordingPanel;

// The page the main window shows when no entry is selected and the calendar
// is closed: where a voice entry begins. Top to bottom: today's date with
// the daily prompt, the mascot's stage with the big record button, the idle
// panel (or the recording panel while a recording runs or is paused) in a
// slot of fixed height, so changing panels moves nothing around it, and the
// notices (a page too short for them gives them the idle panel's unused
// room); two soft colour glows lie behind it all. A page too short for its
// rows scrolls them, each row at its least spacing, rather than cut the
// last ones off; the room that the bottom contents margin names (where the
// main window floats its undo chip) is kept clear of them.
//
// The page decides the mascot's state (dozing after 15 s without a sign of
// the user while nothing records), which companion stands on the stage and
// whether the first-run welcome shows, and it asks before a long recording
// is discarded. It keeps nothing of the model: every part re-reads what it
// shows when the model says it changed. The main window makes a new page
// each time Home is shown.
class HomeView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideInset = 32;
    static constexpr int verticalInset = 12;
    static constexpr int headerTopInset = 8;
    static constexpr int headerSpacing = 10;
    static constexpr int spaceAboveRecordArea = 56; // at least
    static constexpr int panelSlotHeight = 214;
    static constexpr int spaceBelow = 12; // at least

    // The glows: their strength in each appearance, scaled by decoration.
    static constexpr double lightGlow = 0.18;
    static constexpr double darkGlow = 0.12;
    static constexpr double calmShare = 0.6;
    static constexpr double accentGlowRadius = 320;
    static constexpr double warmGlowRadius = 260;
    static constexpr double warmGlowShare = 0.55;
    static constexpr QPointF warmGlowOffset{150, 130};

    // Where the rows lie, in the coordinates of the scrolled content, which
    // are the page's while it is not scrolled.
    struct Rows {
        QRect header;
        QRect recordRow;
        QRect panelSlot;
        QRect notices;

        bool operator==(const Rows&) const = default;
    };

    // None under minimal decoration: no glows.
    static std::optional<double> glowStrength(DecorationLevel decoration, bool dark);
    // The companion to draw: none under minimal decoration or while the
    // composer shows, unless a recording runs.
    static std::optional<GlimmCharacter> stageCompanion(const HomeContext& home);
    // The entries of the day of `now`, newest first.
    static QList<Entry> todayEntries(const QList<Entry>& entries, const QDateTime& now,
                                     const QTimeZone& timeZone);

    explicit HomeView(const HomeContext& home, QWidget* parent = nullptr);
    ~HomeView() override;

    // MARK: State as last shown

    bool drowsy() const;
    GlimmState glimmState() const;
    std::optional<GlimmCharacter> stageCompanion() const;
    bool showsBubble() const { return m_showsBubble; }
    // The glows' strength as painted now; none while there are none.
    std::optional<double> shownGlowStrength() const;
    Rows rows() const { return m_rows; }
    // Scrolls the rows while the page is too short for them; its scroll bar
    // shows only then.
    QScrollArea* scrollArea() const { return m_scroll; }
    bool scrolls() const;

    // MARK: Parts

    HomeDayHeader* dayHeader() const { return m_dayHeader; }
    HomeText* prompt() const { return m_prompt; }
    RecordArea* recordArea() const { return m_recordArea; }
    // Gives the keyboard focus to the record button, where keys typed on
    // this page belong until the user puts the focus elsewhere.
    void focusRecordButton();
    // The record area on the context's recorder, clock, settings and
    // recording actions, as the page shows it.
    static RecordArea* makeRecordArea(const HomeContext& home, const RecordArea::Inputs& inputs,
                                      QWidget* parent = nullptr);
    // The panel in the slot; null while the other one is shown.
    IdlePanel* idlePanel() const { return m_idlePanel; }
    RecordingPanel* recordingPanel() const { return m_recordingPanel; }
    HomeNotices* notices() const { return m_notices; }
    // The open question "Discard this recording?", if any.
    QMessageBox* discardConfirmation() const { return m_discardConfirmation; }

    // Asks whether to throw the recording away; "Discard" does.
    void confirmDiscard();
    // Reads the model now, instead of at the next turn of the event loop.
    void refresh();

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void recorderStateChanged();
    // Brings the card of a notice the user's own Record raised into view,
    // and says it to a screen reader.
    void revealStartNotice(RecordingSession::StartNotice notice);
    void showPanel(bool recording, bool animated);
    // Hands the card in the idle panel's slot the reflections' value, making
    // the card the first time.
    void refreshReflectionCard();
    void placeRows();
    // What the idle panel's content needs at `width`, at most its slot.
    int idlePanelHeight(int width) const;

    // The glows, painted on their own at the page's size.
    QImage paintedGlows(double strength, bool dark) const;

    // The glows as the page last painted them. The mascot's frames repaint
    // the page under it many times a second; copying the glows from a
    // picture costs a fraction of computing both gradients again. The
    // picture is made at the second paint in the same look (the window's
    // first frame does not wait for it) and let go while the page is hidden.
    struct GlowPicture {
        QSize size;
        qreal ratio = 0;
        bool dark = false;
        double strength = 0;
        QRgb accent = 0;
        QRgb warm = 0;
        bool operator==(const GlowPicture&) const = default;
    };
    GlowPicture m_glowLook;
    QImage m_glows;

    HomeContext m_home;
    HomeDozing* m_dozing;
    QScrollArea* m_scroll;
    // The rows, inside the scroll area.
    QWidget* m_content;
    QWidget* m_headerGroup;
    HomeDayHeader* m_dayHeader;
    HomeText* m_prompt;
    RecordArea* m_recordArea;
    IdlePanel* m_idlePanel = nullptr;
    RecordingPanel* m_recordingPanel = nullptr;
    // The fade of the panel in the slot now.
    Fade* m_panelFade = nullptr;
    HomeNotices* m_notices;
    QPointer<QMessageBox> m_discardConfirmation;
    bool m_showsRecordingPanel = false;
    bool m_showsBubble = false;
    bool m_refreshedOnce = false;
    Rows m_rows;
    QTimer m_refresh;
};

} // namespace jg
