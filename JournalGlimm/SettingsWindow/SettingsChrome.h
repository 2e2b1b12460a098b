#pragma once

#include <optional>
#include <QScrollArea>
#include <QString>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

class QActionGroup;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace jg {

// The building blocks every tab of the Settings window is made of: the
// scrolling page, its titled sections on paper cards, the rows inside them,
// the thin rule between rows and the small status pill of a check.

// The scrolling page of one tab: a column of sections with room around it,
// never scrolling sideways.
class SettingsPage : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int padding = 20;
    static constexpr int sectionSpacing = 18;

    explicit SettingsPage(QWidget* parent = nullptr);

    // The column the sections go in, top-aligned.
    QVBoxLayout* column() const { return m_column; }

private:
    QVBoxLayout* m_column;
};

// A titled group of settings: the title (upper-cased in the interface's
// locale, in the soft ink) above a paper card that stacks the content, and
// the footer text below the card. No title or footer draws none.
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int contentSpacing = 10;
    static constexpr int contentPadding = 14;

    SettingsSection(const std::optional<QString>& title, const std::optional<QString>& footer,
                    QWidget* parent = nullptr);

    // The card's stack: leading-aligned content, 10 px apart, 14 px in.
    QVBoxLayout* content() const { return m_content; }
    // The title as drawn; empty without one.
    QString shownTitle() const;
    QString footer() const;

private:
    QLabel* m_title;
    QLabel* m_footer;
    QVBoxLayout* m_content;
};

// One settings row: the label in ink on the left, a flexible space, the
// control on the right, centred vertically, 12 px apart.
class SettingsRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;

    // The row takes ownership of `control`.
    SettingsRow(const QString& label, QWidget* control, QWidget* parent = nullptr);

    QString label() const;

private:
    QLabel* m_label;
};

// A compact pull-down for a row whose control is a choice: the closed face
// shows the caller's wording of the choice, the menu lists the options with
// a check mark on the selected one. Never stretched by its row.
class SettingsMenuPicker : public QToolButton {
    Q_OBJECT

public:
    // `title` names the choice for assistive technology only.
    explicit SettingsMenuPicker(const QString& title, QWidget* parent = nullptr);

    // Appends an option tagged with `value`.
    QAction* addOption(const QString& text, const QVariant& value);
    QList<QAction*> options() const;

    QString title() const { return m_title; }
    // The face, shown as given even when it does not name the selection.
    QString label() const { return text(); }
    void setLabel(const QString& label);

    // Checks the option tagged `value`; none is checked for an unknown one.
    // Does not emit `chosen`.
    void setSelection(const QVariant& value);
    QVariant selection() const;

signals:
    // The user picked an option (also the one already selected).
    void chosen(const QVariant& value);

private:
    QString m_title;
    QMenu* m_menu;
    QActionGroup* m_group;
};

// The 1 px rule between the rows of a section, in the palette's rule colour.
class SettingsDivider : public QWidget {
    Q_OBJECT

public:
    explicit SettingsDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The small status line of a check: a symbol and small text in the
// status's colour, wrapping, so a long error sentence stays readable.
class StatusPill : public QWidget {
    Q_OBJECT

public:
    enum class Kind { works, failed, testing };
    struct Status {
        Kind kind = Kind::testing;
        QString text;

        static Status works(const QString& text) { return {Kind::works, text}; }
        static Status failed(const QString& text) { return {Kind::failed, text}; }
        static Status testing() { return {Kind::testing, QString()}; }
        bool operator==(const Status&) const = default;
    };

    static constexpr double symbolSide = 12;
    static constexpr double spacing = 5;

    explicit StatusPill(QWidget* parent = nullptr);

    const Status& status() const { return m_status; }
    void setStatus(const Status& status);
    // The words drawn: the status's text, "Testing…" while testing.
    QString shownText() const;
    // The symbol drawn beside them.
    QString symbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Status m_status;
};

} // namespace jg
