#include "JournalGlimm/EntryPage/ConflictCopySheet.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalGlimm/EntryPage/EntryFonts.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Style/Typography.h"
#include "Platform/FileManager/FileManager.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace jg {

namespace {

constexpr int sheetPadding = 20;
constexpr int rowSpacing = 10;
constexpr double copyTextSize = 15;

QString changedCaption(const std::optional<Entry>& entry)
{
    if (!entry) {
        return L10n::string(QStringLiteral("This conflict copy cannot be read."));
    }
    return L10n::format(QStringLiteral("Changed %@"), TimeText::dateAndTime(entry->updatedAt));
}

} // namespace

ConflictCopySheet::ConflictCopySheet(QStringList copies, QWidget* parent)
    : QDialog(parent), m_chooser(new QComboBox),
      m_caption(new TokenLabel(Palette::inkSoft(), Typography::meta())),
      m_title(new TokenLabel(Palette::ink(), Typography::rowTitle())), m_text(new QPlainTextEdit),
      m_copy(new QPushButton(L10n::string(QStringLiteral("Copy Text"))))
{
    setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowTitle(L10n::string(QStringLiteral("Conflict Copy")));
    resize(idealSize);
    for (const QString& path : copies) {
        m_copies.append(read(path));
    }
    if (m_copies.isEmpty()) {
        m_copies.append(Copy{});
    }

    auto* heading = new TokenLabel(Palette::ink(), Typography::caps());
    heading->setText(L10n::string(QStringLiteral("Conflict Copy")));
    for (const Copy& copy : m_copies) {
        m_chooser->addItem(changedCaption(copy.entry));
    }
    m_chooser->setVisible(m_copies.size() > 1);
    m_caption->setVisible(m_copies.size() == 1);
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setReadOnly(true);
    m_text->setFont(EntryFonts::body(copyTextSize));
    m_text->setAccessibleName(L10n::string(QStringLiteral("Entry text")));

    auto* reveal = new QPushButton(L10n::string(QStringLiteral("Show in Finder")));
    auto* done = new QPushButton(L10n::string(QStringLiteral("Done")));
    for (QPushButton* button : {reveal, m_copy, done}) {
        button->setAutoDefault(false);
    }
    done->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reveal);
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(done);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    column->setSpacing(rowSpacing);
    column->addWidget(heading);
    column->addWidget(m_chooser, 0, Qt::AlignLeft);
    column->addWidget(m_caption);
    column->addWidget(m_title);
    column->addWidget(m_text, 1);
    column->addLayout(buttons);

    connect(m_chooser, &QComboBox::currentIndexChanged, this, &ConflictCopySheet::choose);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (currentEntry()) {
            QGuiApplication::clipboard()->setText(currentEntry()->displayText());
        }
    });
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (!currentPath().isEmpty()) {
            FileManager::showItems({currentPath()});
        }
    });
    choose(0);
}

void ConflictCopySheet::choose(int index)
{
    if (index < 0 || index >= m_copies.size()) {
        return;
    }
    m_current = index;
    if (m_chooser->currentIndex() != index) {
        m_chooser->setCurrentIndex(index);
    }
    display(m_copies.at(index));
}

ConflictCopySheet::Copy ConflictCopySheet::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {path, std::nullopt};
    }
    try {
        return {path, JSONCoding::decode<Entry>(file.readAll())};
    } catch (const std::exception&) {
        // Damaged or from a newer version: the sheet says it cannot be read.
        return {path, std::nullopt};
    }
}

void ConflictCopySheet::display(const Copy& copy)
{
    m_caption->setText(changedCaption(copy.entry));
    m_title->setText(copy.entry ? copy.entry->title : QString());
    m_title->setVisible(copy.entry && !copy.entry->title.isEmpty());
    m_text->setPlainText(copy.entry ? copy.entry->displayText() : QString());
    m_copy->setEnabled(copy.entry.has_value());
}

} // namespace jg
