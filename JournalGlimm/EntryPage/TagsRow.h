#pragma once

#include "JournalGlimm/EntryPage/EntryPageSources.h"

#include <optional>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

namespace jg {

class NewTagField;
class TagCapsule;

// The entry's tags as one scrolling line of capsules, followed by the
// dashed "Add tag" capsule that opens a small field for a new one. While the
// field is open, a second line offers up to six tags used elsewhere in the
// journal. Every change goes through the model, which stores it and flashes
// "Saved". While the entry is being processed its tags cannot be changed.
class TagsRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;
    static constexpr int suggestionLimit = 6;

    // The tags to suggest for the field's text: the journal's tags (most
    // used first) that the entry lacks and that are not the query itself;
    // with a query, those that begin with it and then those that contain it.
    // Matching is exact, case included; the query is trimmed of spaces (not
    // line breaks) and "#" at its ends and lower-cased.
    static QStringList suggestions(const QStringList& allTags, const QStringList& entryTags,
                                   const QString& fieldText);

    TagsRow(EntryPageSources sources, QString entryID, QWidget* parent = nullptr);

    // Re-reads the entry and the journal's tags.
    void refresh();

    bool addingTag() const { return m_adding; }
    // What the "Add tag" capsule does: shows the field with the focus in it.
    void openField();
    // What leaving the open field does: its text, typed and not confirmed
    // yet, becomes a tag (nothing when it is empty) and the field closes.
    // Every way that saves typed text before it is lost does this too.
    void commitTypedTag();
    NewTagField* field() const { return m_field; }
    QAbstractButton* addButton() const { return m_addButton; }
    QList<TagCapsule*> capsules() const;
    // The suggestion buttons as shown, in order.
    QList<QAbstractButton*> suggestionButtons() const { return m_suggestionButtons; }
    QStringList shownSuggestions() const { return m_shownSuggestions; }

private:
    void scheduleRefresh() { m_refresh.start(); }
    void showTags(const QStringList& tags, bool removable);
    void showSuggestions(const QStringList& suggestions);
    void submit();
    void closeField();
    void addSuggestion(const QString& tag);

    EntryPageSources m_sources;
    QString m_entryID;
    bool m_adding = false;
    std::optional<bool> m_wasProcessing;
    QScrollArea* m_scroll;
    QWidget* m_line;
    QHBoxLayout* m_lineLayout;
    QList<TagCapsule*> m_capsules;
    NewTagField* m_field;
    QAbstractButton* m_addButton;
    QWidget* m_suggestionLine;
    QHBoxLayout* m_suggestionLayout;
    QList<QAbstractButton*> m_suggestionButtons;
    QStringList m_shownSuggestions;
    QTimer m_refresh;
};

} // namespace jg
