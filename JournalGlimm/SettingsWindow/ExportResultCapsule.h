#pragma once

#include <QString>
#include <QWidget>

namespace jg {

// The capsule that reports a finished journal export: a check mark and one
// line of text in sage on a sage tint, drawn like a chip. Unlike a chip it
// is the part of its line that gives up width: when narrow it elides the
// middle of its text, so the start of the sentence and the folder's own
// name stay readable.
class ExportResultCapsule final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* symbol = "checkmark";

    explicit ExportResultCapsule(QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    // The text as drawn at the capsule's present width.
    QString shownText() const;

    QSize sizeHint() const override;
    // Room for the check mark and an ellipsis.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace jg
