#pragma once

#include "JournalCore/Sync/EntryOrigin.h"
#include "JournalGlimm/EntryPage/EntryPageSources.h"
#include "JournalGlimm/Style/ChipView.h"

#include <optional>
#include <QString>
#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;

namespace jg {

class DayHeader;
class EntryPageState;
class LanguageMenuButton;
class Shimmer;
class SidebarLabel;
class TitleField;
class VersionSwitch;
struct Entry;

// The top of the entry's card, in three rows: the day with the re-run undo
// chip, the mood chip and the status chip; the title (a field, or a pulsing
// placeholder while the entry is still being written); and the meta line
// (time, length or word count, origin), the language menu, the "Saved"
// flash and the switch between the tidied and the raw text.
//
// The header spans the card's margin too: the finish star of a done entry
// sits there, left of the title.
class EntryHeaderView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowSpacing = 8;
    static constexpr int topRowSpacing = 8;
    static constexpr int metaSpacing = 6;
    static constexpr int titleTopPadding = 4;
    // The room the corner mascot takes at the end of the top row, after the
    // status chip: its 80 px frame stands 6 px in from the card's edge, past
    // the card's 32 px padding.
    static constexpr int mascotRoom = 54;
    static constexpr double starSide = 12;
    static constexpr double starOffset = -50;
    static constexpr double starOpacity = 0.7;

    // What the status chip shows; none for a done entry that is not synced.
    struct StatusChip {
        QString text;
        ChipView::Tone tone = ChipView::Tone::violet;
        bool spinner = false;
        std::optional<QString> symbol;

        bool operator==(const StatusChip&) const = default;
    };
    static std::optional<StatusChip> statusChip(const Entry& entry, bool synced);

    // "9:05 AM · Written · 12 words", "9:05 AM · 4:07 · from web".
    static QString metaLine(const Entry& entry, qsizetype wordCount,
                            const std::optional<EntryOrigin>& origin);

    // `margin`: the card's leading margin, which the header spans.
    EntryHeaderView(EntryPageSources sources, QString entryID, EntryPageState& state, int margin,
                    QWidget* parent = nullptr);

    // Re-reads the entry and what the header shows of the model.
    void refresh();
    // Saves what the title field holds.
    void commitTitle();

    // Where the re-run undo chip goes, before the mood chip.
    QWidget* undoChipSlot() const { return m_undoSlot; }
    TitleField* titleField() const { return m_titleField; }
    Shimmer* titlePlaceholder() const { return m_placeholder; }
    ChipView* statusChipView() const { return m_statusChip; }
    QAbstractButton* moodButton() const { return m_moodButton; }
    SidebarLabel* metaLabel() const { return m_meta; }
    SidebarLabel* savedLabel() const { return m_saved; }
    LanguageMenuButton* languageMenu() const { return m_language; }
    VersionSwitch* versionSwitch() const { return m_versionSwitch; }
    QWidget* statusArea() const { return m_statusArea; }
    // Where the finish star is drawn; none while it is not shown.
    std::optional<QRectF> finishStarRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRefresh() { m_refresh.start(); }
    void refreshTitle(const Entry& entry, double bodySize, bool processing);
    void refreshMeta(const Entry& entry, bool processing);

    EntryPageSources m_sources;
    QString m_entryID;
    EntryPageState& m_state;
    DayHeader* m_day;
    QWidget* m_undoSlot;
    QAbstractButton* m_moodButton;
    QWidget* m_statusArea;
    ChipView* m_statusChip;
    QWidget* m_titleRow;
    QHBoxLayout* m_titleLayout;
    TitleField* m_titleField;
    Shimmer* m_placeholder = nullptr;
    double m_placeholderSize = 0;
    SidebarLabel* m_meta;
    LanguageMenuButton* m_language;
    SidebarLabel* m_saved;
    VersionSwitch* m_versionSwitch;
    bool m_showsStar = false;
    QTimer m_refresh;
};

} // namespace jg
