#pragma once

#include "JournalCore/Tags/ReplacePlan.h"
#include "JournalCore/Tags/ReplaceQuery.h"
#include "JournalGlimm/Foundation/ModelTask.h"
#include "JournalGlimm/Foundation/SheetController.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

namespace jg {

class AppModel;
class EntryStore;

// Find and replace across the whole journal ("Replace in Journal…"): the
// sheet's fields and options, a debounced preview computed off the GUI
// thread, the entries the user unchecked, the replace itself and a timed
// undo offer. The engine runs on worker threads with copies of what it
// needs; every result comes back here and is dropped when it has gone
// stale. The preview and the undo offer belong to the library they were
// made in: when another library opens they are dropped, and a replace or an
// undo is never sent to a library it was not made for. One per process,
// made with the model and started by AppModel::start(). GUI thread only.
class FindReplaceController final : public SheetController {
    Q_OBJECT
    Q_PROPERTY(QString find READ find WRITE setFind NOTIFY findChanged)
    Q_PROPERTY(QString replacement READ replacement WRITE setReplacement NOTIFY replacementChanged)
    Q_PROPERTY(bool matchCase READ matchCase WRITE setMatchCase NOTIFY matchCaseChanged)
    Q_PROPERTY(bool wholeWords READ wholeWords WRITE setWholeWords NOTIFY wholeWordsChanged)
    Q_PROPERTY(
        bool includeOriginal READ includeOriginal WRITE setIncludeOriginal NOTIFY includeOriginalChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool isApplying READ isApplying NOTIFY isApplyingChanged)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY statusChanged)

public:
    // What the last replace would undo, while it still can.
    struct UndoOffer {
        QList<ReplaceUndoRecord> records;
        qint64 matches = 0;
        // The end of the replace plus undoSeconds, on the model's wall clock.
        QDateTime expiresAt;
        bool operator==(const UndoOffer&) const = default;
    };

    // Where the sheet's find text is prefilled from: the text selected in the
    // open entry's editor, if any. Installed by the views.
    using SelectionSource = std::function<std::optional<QString>()>;

    static constexpr double typingDelaySeconds = 0.25;
    static constexpr double undoSeconds = 600;
    // Scalars of context before a match in a preview snippet.
    static constexpr qsizetype snippetRadius = 48;
    // The longest selection (in characters) taken as the find text.
    static constexpr qsizetype prefillLimit = 80;

    explicit FindReplaceController(QObject* parent = nullptr);
    ~FindReplaceController() override;

    // Called each time the main window appears; the model is held weakly.
    void start(AppModel* model);
    void setSelectionSource(SelectionSource source) { m_selectionSource = std::move(source); }

    // MARK: Opening and closing

    // Opens the sheet when a library is open and the journal is unlocked.
    // Already open: nothing changes.
    void open();
    void close() { setPresented(false); }
    // Set by the sheet while it is on screen.
    bool viewAppeared() const { return m_viewAppeared; }
    void setViewAppeared(bool appeared) { m_viewAppeared = appeared; }

    // MARK: Observed fields

    const QString& find() const { return m_find; }
    void setFind(const QString& find);
    const QString& replacement() const { return m_replacement; }
    void setReplacement(const QString& replacement);
    bool matchCase() const { return m_matchCase; }
    void setMatchCase(bool matchCase);
    bool wholeWords() const { return m_wholeWords; }
    void setWholeWords(bool wholeWords);
    bool includeOriginal() const { return m_includeOriginal; }
    void setIncludeOriginal(bool includeOriginal);

    // The last accepted preview.
    const std::optional<ReplacePlan>& plan() const { return m_plan; }
    // Previewed entries the user unchecked; every other one is checked.
    const QSet<QString>& unchecked() const { return m_unchecked; }
    bool isSearching() const { return m_isSearching; }
    bool isApplying() const { return m_isApplying; }
    // The one-line outcome of the last replace or undo.
    const std::optional<QString>& status() const { return m_status; }
    bool statusIsError() const { return m_statusIsError; }
    const std::optional<UndoOffer>& undoOffer() const { return m_undoOffer; }
    const std::optional<ReplaceResult>& lastResult() const { return m_lastResult; }
    const std::optional<ReplaceResult>& lastUndoResult() const { return m_lastUndoResult; }

    // MARK: Derived

    ReplaceQuery query() const;
    // The preview was made for the current find text (compared in NFC) and
    // options; the replacement does not count.
    bool planIsCurrent() const;
    // The plan's ids in its order, minus the unchecked ones.
    QStringList checkedIDs() const;
    bool canReplace() const;
    QString replaceButtonTitle() const;

    // MARK: Operations

    void setChecked(const QString& id, bool checked);
    void setAllChecked(bool checked);
    // Computes the preview now; a newer run makes this one's result stale.
    QCoro::Task<> refreshPreview();
    // Replaces in the checked entries; none when refused.
    QCoro::Task<std::optional<ReplaceResult>> apply();
    // Undoes the last replace while its offer lasts; none when refused.
    QCoro::Task<std::optional<ReplaceResult>> undo();

    // MARK: Texts

    // "1 match" or "%d matches".
    static QString matchesText(qint64 count);
    // "<matches> in <entries>".
    static QString totalText(qint64 matches, qint64 entries);
    // Where one preview item matches: "in the title · in the text".
    static QString fieldNames(const ReplacePlan::Item& item);

signals:
    void findChanged();
    void replacementChanged();
    void matchCaseChanged();
    void wholeWordsChanged();
    void includeOriginalChanged();
    void planChanged();
    void uncheckedChanged();
    void isSearchingChanged();
    void isApplyingChanged();
    // The status text or its error flag.
    void statusChanged();
    void undoOfferChanged();
    void lastResultChanged();
    void lastUndoResultChanged();

private:
    void presentedChanged();
    void prepareForOpening();
    std::optional<QString> prefill() const;
    void schedulePreview(double delaySeconds);
    void startPreview();
    void scheduleUndoExpiry();
    void libraryChanged();
    bool isOpenLibrary(const std::weak_ptr<EntryStore>& library) const;

    void setPlan(std::optional<ReplacePlan> plan);
    void setUnchecked(QSet<QString> unchecked);
    void setSearching(bool searching);
    void setApplying(bool applying);
    void setStatus(std::optional<QString> status, bool isError);
    void setUndoOffer(std::optional<UndoOffer> offer);
    void setLastResult(std::optional<ReplaceResult> result);
    void setLastUndoResult(std::optional<ReplaceResult> result);

    QPointer<AppModel> m_model;
    SelectionSource m_selectionSource;
    bool m_viewAppeared = false;

    QString m_find;
    QString m_replacement;
    bool m_matchCase = false;
    bool m_wholeWords = false;
    bool m_includeOriginal = true;
    std::optional<ReplacePlan> m_plan;
    QSet<QString> m_unchecked;
    bool m_isSearching = false;
    bool m_isApplying = false;
    std::optional<QString> m_status;
    bool m_statusIsError = false;
    std::optional<UndoOffer> m_undoOffer;
    std::optional<ReplaceResult> m_lastResult;
    std::optional<ReplaceResult> m_lastUndoResult;

    // The libraries the plan and the offer were made in, told apart by their
    // store objects: a new library in the same folder is another library,
    // and neither keeps a closed store alive.
    std::weak_ptr<EntryStore> m_planLibrary;
    std::weak_ptr<EntryStore> m_offerLibrary;

    ModelTask m_previewTask;
    ModelTask m_undoExpiry;
    qint64 m_previewGeneration = 0;
};

} // namespace jg
