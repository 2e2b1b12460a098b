/*
 * Keeps the table of views that can be rendered by name, each with its size, the factory that
 * builds it and, where it has them, a function listing its variants and one that changes the
 * finished view. The factories are defined in the sample sources and declared here by hand, which
 * lets the table refer to them without a header for each family. A variants function can hand its
 * states to variantsPerState(), which crosses them with the styles and colour schemes and writes
 * the state into the options; the reflection factories read it back from their context.
 * paperCardColumn() gives factories a paper card to fill.
 */
#include "RenderedViews.h"

#include "JournalGlimm/Style/PaperCard.h"
#include "support/MascotScene.h"

#include <stdexcept>

namespace jg::render {

// Factories, one file per view or family of views.
std::unique_ptr<QWidget> makePaperCardSample(const RenderContext& context);        // StyleSamples.cpp
// The factories share one signature, so they fit the same field of a table row, and each hands its
// view to the caller as a unique_ptr. No header compares these declarations with the definitions:
// if a definition's parameters change, the mismatch appears when linking.
std::unique_ptr<QWidget> makeNoticeCardSample(const RenderContext& context);       // StyleSamples.cpp
// The views from this source have neither variants nor a change function, so their rows end after
// the factory.
std::unique_ptr<QWidget> makeChipSample(const RenderContext& context);             // SmallViews.cpp
std::unique_ptr<QWidget> makeMoodSample(const RenderContext& context);             // SmallViews.cpp
std::unique_ptr<QWidget> makeDayHeaderSample(const RenderContext& context);        // SmallViews.cpp
std::unique_ptr<QWidget> makeStreakSample(const RenderContext& context);           // SmallViews.cpp
std::unique_ptr<QWidget> makeStylePickerLargeSample(const RenderContext& context); // SmallViews.cpp
std::unique_ptr<QWidget> makeStylePickerSmallSample(const RenderContext& context); // SmallViews.cpp
std::unique_ptr<QWidget> makeMascotSample(const RenderContext& context);           // MascotSamples.cpp
// The form shared by the variants functions: they take the options the caller was given and return
// the list of renders to make. A view without one leaves that field of its row empty.
QList<RenderVariant> mascotVariants(const RenderOptions& given);                   // MascotSamples.cpp
// Has a fixed size in the table, unlike the mascot, whose size comes from
// test::MascotScene::size() and so follows the scene.
std::unique_ptr<QWidget> makeCompanionPickerSample(const RenderContext& context);  // MascotSamples.cpp
std::unique_ptr<QWidget> makeSpeechBubbleSample(const RenderContext& context);     // MascotSamples.cpp
// The plain sidebar and the search sidebar share one size, 300 by 680; the empty, menu and motion
// samples have the same width and their own heights.
std::unique_ptr<QWidget> makeSidebarSample(const RenderContext& context);          // SidebarSamples.cpp
std::unique_ptr<QWidget> makeSidebarSearchSample(const RenderContext& context);    // SidebarSamples.cpp
std::unique_ptr<QWidget> makeSidebarEmptySample(const RenderContext& context);     // SidebarSamples.cpp
std::unique_ptr<QWidget> makeSidebarMenuSample(const RenderContext& context);      // SidebarSamples.cpp
// Paired in the table with insertSidebarEntry(), which is applied to the view this factory
// returns.
std::unique_ptr<QWidget> makeSidebarMotionSample(const RenderContext& context);    // SidebarSamples.cpp
// The form shared by the change functions: they get a finished view as a plain QWidget. The type
// does not say whose view it must be, so the compiler would accept the function beside a factory
// it does not fit; the table row is what keeps the pair together.
void insertSidebarEntry(QWidget& view, const RenderContext& context);              // SidebarSamples.cpp
std::unique_ptr<QWidget> makeRecordAreaSample(const RenderContext& context);       // HomeSamples.cpp
QList<RenderVariant> recordAreaVariants(const RenderOptions& given);               // HomeSamples.cpp
std::unique_ptr<QWidget> makeRecordingPanelSample(const RenderContext& context);   // HomeSamples.cpp
// Variants and factory are tied together by the row alone. The names look alike, but nothing
// checks that the states listed are states the factory knows.
QList<RenderVariant> recordingPanelVariants(const RenderOptions& given);           // HomeSamples.cpp
std::unique_ptr<QWidget> makeHomeHintSample(const RenderContext& context);         // HomeSamples.cpp
QList<RenderVariant> homeHintVariants(const RenderOptions& given);                 // HomeSamples.cpp
// Serves two rows of equal size: "home" with homeVariants(), and "home-stage-motion" with
// startRecordingOnHome(). A change to this factory shows in both.
std::unique_ptr<QWidget> makeHomeSample(const RenderContext& context);             // HomeSamples.cpp
QList<RenderVariant> homeVariants(const RenderOptions& given);                     // HomeSamples.cpp
std::unique_ptr<QWidget> makeHomeNoticesSample(const RenderContext& context);      // HomeSamples.cpp
QList<RenderVariant> homeNoticesVariants(const RenderOptions& given);              // HomeSamples.cpp
// Runs on a view from makeHomeSample(), so it relies on what that factory builds.
void startRecordingOnHome(QWidget& view, const RenderContext& context);            // HomeSamples.cpp
std::unique_ptr<QWidget> makeDayStarSample(const RenderContext& context);          // HomeSamples.cpp
// Belongs to makeDayStarSample() in the "day-star-motion" row, not to the home view, though its
// source is the same.
void saveFirstEntryOfTheDay(QWidget& view, const RenderContext& context);          // HomeSamples.cpp
std::unique_ptr<QWidget> makeToolbarCapsulesSample(const RenderContext& context);  // MainWindowSamples.cpp
std::unique_ptr<QWidget> makeToolbarButtonsSample(const RenderContext& context);   // MainWindowSamples.cpp
std::unique_ptr<QWidget> makeRecordingBarSample(const RenderContext& context);     // MainWindowSamples.cpp
std::unique_ptr<QWidget> makeDeletedUndoChipSample(const RenderContext& context);  // MainWindowSamples.cpp
// Its row leaves the variants empty and names dismissUndoChip() as the change.
std::unique_ptr<QWidget> makeMainWindowSample(const RenderContext& context);       // MainWindowSamples.cpp
// Rendered in the same size as the main window but without a change; its row spells out both
// optional fields as empty, which equals leaving them off.
std::unique_ptr<QWidget> makeHomeNoticeWindowSample(const RenderContext& context); // MainWindowSamples.cpp
// Used with the main window; the separate "deleted-undo-chip" row shows the chip without any
// change.
void dismissUndoChip(QWidget& view, const RenderContext& context);                 // MainWindowSamples.cpp
std::unique_ptr<QWidget> makeStyleChooserSample(const RenderContext& context);     // MainWindowSamples.cpp
std::unique_ptr<QWidget> makeAudioPlayerCardSample(const RenderContext& context);  // AudioPlayerSamples.cpp
std::unique_ptr<QWidget> makeReadyToastSample(const RenderContext& context);       // PanelSamples.cpp
std::unique_ptr<QWidget> makeRecordingHUDSample(const RenderContext& context);     // PanelSamples.cpp
QList<RenderVariant> recordingHUDVariants(const RenderOptions& given);             // PanelSamples.cpp
std::unique_ptr<QWidget> makeFloatingPanelsSample(const RenderContext& context);   // PanelSamples.cpp
// The "entry-page" row is the one that has both variants and a change function, so
// changeEntryPage() has to cope with the states entryPageVariants() lists.
std::unique_ptr<QWidget> makeEntryPageSample(const RenderContext& context);        // EntryPageRenders.cpp
std::unique_ptr<QWidget> makeCopySheetSample(const RenderContext& context);        // EntryPageRenders.cpp
QList<RenderVariant> entryPageVariants(const RenderOptions& given);                // EntryPageRenders.cpp
void changeEntryPage(QWidget& view, const RenderContext& context);                 // EntryPageRenders.cpp
std::unique_ptr<QWidget> makeComposerSample(const RenderContext& context);         // ComposerSamples.cpp
QList<RenderVariant> composerVariants(const RenderOptions& given);                 // ComposerSamples.cpp
std::unique_ptr<QWidget> makeExportPanelSample(const RenderContext& context);      // ExportSamples.cpp
// Serves three rows: "photo-strip" with its variants, and two motion rows that leave the variants
// empty and differ in their change function. The three must stay separate rows, since a row has
// room for one change.
std::unique_ptr<QWidget> makePhotoStripSample(const RenderContext& context);       // PhotoSamples.cpp
QList<RenderVariant> photoStripVariants(const RenderOptions& given);               // PhotoSamples.cpp
void insertPhotoIntoStrip(QWidget& view, const RenderContext& context);            // PhotoSamples.cpp
// Gets a fresh strip of its own row and does not build on the photo inserted by
// insertPhotoIntoStrip().
void hoverFirstPhotoTile(QWidget& view, const RenderContext& context);             // PhotoSamples.cpp
std::unique_ptr<QWidget> makePhotoDropSample(const RenderContext& context);        // PhotoSamples.cpp
std::unique_ptr<QWidget> makePhotoPreviewSample(const RenderContext& context);     // PhotoSamples.cpp
std::unique_ptr<QWidget> makeAccountSample(const RenderContext& context);          // AccountSamples.cpp
QList<RenderVariant> accountVariants(const RenderOptions& given);                  // AccountSamples.cpp
std::unique_ptr<QWidget> makeSettingsWindowSample(const RenderContext& context); // SettingsWindowSamples.cpp
QList<RenderVariant> settingsWindowVariants(const RenderOptions& given);         // SettingsWindowSamples.cpp
// Rendered 1480 high against 470 for the settings window, so a tab that grows needs its size
// raised in the table.
std::unique_ptr<QWidget> makeGeneralTabSample(const RenderContext& context);     // SettingsWindowSamples.cpp
std::unique_ptr<QWidget> makeCloudSettingsSample(const RenderContext& context);  // CloudSettingsSamples.cpp
std::unique_ptr<QWidget> makeSyncTabSample(const RenderContext& context);        // SyncTabSamples.cpp
QList<RenderVariant> syncTabVariants(const RenderOptions& given);                // SyncTabSamples.cpp
// Separated from its factory by the sync tab's pair; the order of declarations has no effect, as
// the table names both functions.
QList<RenderVariant> cloudSettingsVariants(const RenderOptions& given);          // CloudSettingsSamples.cpp
std::unique_ptr<QWidget> makeSettingsPageSample(const RenderContext& context);   // SettingsSamples.cpp
std::unique_ptr<QWidget> makeStyleChoiceSample(const RenderContext& context);    // StyleChoiceSamples.cpp
std::unique_ptr<QWidget> makeOnboardingWelcomeSample(const RenderContext& context);  // OnboardingSamples.cpp
QList<RenderVariant> onboardingWelcomeVariants(const RenderOptions& given);          // OnboardingSamples.cpp
std::unique_ptr<QWidget> makeOnboardingControlsSample(const RenderContext& context); // OnboardingSamples.cpp
std::unique_ptr<QWidget> makeExportRowSample(const RenderContext& context);          // ExportRowSamples.cpp
QList<RenderVariant> exportRowVariants(const RenderOptions& given);                  // ExportRowSamples.cpp
// Has no variants function, so its row ends after the factory.
std::unique_ptr<QWidget> makeAppLanguageSample(const RenderContext& context);        // AppLanguageSamples.cpp
std::unique_ptr<QWidget>
makeAdvancedSectionSample(const RenderContext& context);                       // AdvancedSectionSamples.cpp
QList<RenderVariant> advancedSectionVariants(const RenderOptions& given);      // AdvancedSectionSamples.cpp
// The palette is rendered at 1040 by 680, the size of the main window samples, and not at a size
// of its own.
std::unique_ptr<QWidget> makePaletteSample(const RenderContext& context);      // PaletteSamples.cpp
QList<RenderVariant> paletteVariants(const RenderOptions& given);              // PaletteSamples.cpp
std::unique_ptr<QWidget> makeLockScreenSample(const RenderContext& context);   // LockSamples.cpp
QList<RenderVariant> lockScreenVariants(const RenderOptions& given);           // LockSamples.cpp
std::unique_ptr<QWidget> makeLockRowsSample(const RenderContext& context);     // LockSamples.cpp
QList<RenderVariant> lockRowsVariants(const RenderOptions& given);             // LockSamples.cpp
// One of three lock views from the same source; each has its own row, size and variants function.
std::unique_ptr<QWidget> makeUnlockDialogSample(const RenderContext& context); // LockSamples.cpp
QList<RenderVariant> unlockDialogVariants(const RenderOptions& given);         // LockSamples.cpp

// JournalThisRowsSamples.cpp
std::unique_ptr<QWidget> makeJournalThisRowsSample(const RenderContext& context);
QList<RenderVariant> journalThisRowsVariants(const RenderOptions& given);

// PermissionsRowsSamples.cpp
std::unique_ptr<QWidget> makePermissionsRowsSample(const RenderContext& context);
QList<RenderVariant> permissionsRowsVariants(const RenderOptions& given);

// UpdatesRowsSamples.cpp
std::unique_ptr<QWidget> makeUpdatesRowsSample(const RenderContext& context);
QList<RenderVariant> updatesRowsVariants(const RenderOptions& given);

std::unique_ptr<QWidget> makeImportSheetSample(const RenderContext& context);   // ImportSamples.cpp
QList<RenderVariant> importSheetVariants(const RenderOptions& given);           // ImportSamples.cpp
// A single sample without variants, while the two ask views below list theirs.
std::unique_ptr<QWidget> makeCitationChipsSample(const RenderContext& context); // CitationChipSamples.cpp
std::unique_ptr<QWidget> makeAskTurnSample(const RenderContext& context);       // AskTurnSamples.cpp
QList<RenderVariant> askTurnVariants(const RenderOptions& given);               // AskTurnSamples.cpp
std::unique_ptr<QWidget> makeAskSheetSample(const RenderContext& context);      // AskSheetSamples.cpp
QList<RenderVariant> askSheetVariants(const RenderOptions& given);              // AskSheetSamples.cpp

std::unique_ptr<QWidget> makeTrendsSample(const RenderContext& context);         // TrendsSamples.cpp
QList<RenderVariant> trendsVariants(const RenderOptions& given);                 // TrendsSamples.cpp
std::unique_ptr<QWidget> makeCalendarSample(const RenderContext& context);       // CalendarSamples.cpp
QList<RenderVariant> calendarVariants(const RenderOptions& given);               // CalendarSamples.cpp
// Defined outside the unnamed namespace of its source, unlike the sample class it creates;
// otherwise this declaration would find nothing to link to.
std::unique_ptr<QWidget> makeReflectionCardSample(const RenderContext& context); // ReflectionSamples.cpp
QList<RenderVariant> reflectionCardVariants(const RenderOptions& given);         // ReflectionSamples.cpp
// Has no variants function, as its text does not depend on a state.
std::unique_ptr<QWidget> makeReflectionTextSample(const RenderContext& context); // ReflectionSamples.cpp
std::unique_ptr<QWidget>
makeReflectionSheetSample(const RenderContext& context);                  // ReflectionSheetSamples.cpp
// Returns the six sheet states in each style and scheme, or one state if the options name it.
QList<RenderVariant> reflectionSheetVariants(const RenderOptions& given); // ReflectionSheetSamples.cpp

std::unique_ptr<QWidget> makeTagManagerSample(const RenderContext& context); // TagManagerSamples.cpp
QList<RenderVariant> tagManagerVariants(const RenderOptions& given);         // TagManagerSamples.cpp

// FindReplaceSheetSamples.cpp
std::unique_ptr<QWidget> makeFindReplaceSheetSample(const RenderContext& context);
QList<RenderVariant> findReplaceSheetVariants(const RenderOptions& given);

// To add a view, declare its functions above and add a row here. The table is built on the first
// call and lives until the program ends, so callers may keep the reference and pointers to its
// rows.
const std::vector<RenderedView>& renderedViews()
{
    // Each row reads: name, size, factory, variants, change. Fields left off at the end are empty,
    // and a row that needs a change but no variants puts {} in fourth place, as "sidebar-motion"
    // does to reach insertSidebarEntry. The order matters because the fields are filled by
    // position.
    static const std::vector<RenderedView> views = {
        {"paper-card", QSize(640, 300), makePaperCardSample},
        {"notice-card", QSize(520, 250), makeNoticeCardSample},
        {"chips", QSize(680, 150), makeChipSample},
        {"mood-chips", QSize(480, 170), makeMoodSample},
        {"day-header", QSize(320, 190), makeDayHeaderSample},
        {"trends", QSize(680, 520), makeTrendsSample, trendsVariants},
        {"calendar", QSize(780, 1080), makeCalendarSample, calendarVariants},
        {"streak-label", QSize(320, 230), makeStreakSample},
        {"style-picker-large", QSize(720, 230), makeStylePickerLargeSample},
        {"style-picker-small", QSize(520, 180), makeStylePickerSmallSample},
        {"mascot", test::MascotScene::size(), makeMascotSample, mascotVariants},
        {"companion-picker", QSize(242, 130), makeCompanionPickerSample},
        {"speech-bubble", QSize(224, 230), makeSpeechBubbleSample},
        {"sidebar", QSize(300, 680), makeSidebarSample},
        {"sidebar-search", QSize(300, 680), makeSidebarSearchSample},
        {"sidebar-empty", QSize(300, 480), makeSidebarEmptySample},
        {"sidebar-row-menu", QSize(300, 400), makeSidebarMenuSample},
        {"sidebar-motion", QSize(300, 520), makeSidebarMotionSample, {}, insertSidebarEntry},
        {"record-area", QSize(640, 360), makeRecordAreaSample, recordAreaVariants},
        {"recording-panel", QSize(520, 230), makeRecordingPanelSample, recordingPanelVariants},
        {"home-hint", QSize(500, 50), makeHomeHintSample, homeHintVariants},
        {"home", QSize(760, 720), makeHomeSample, homeVariants},
        {"home-notices", QSize(560, 520), makeHomeNoticesSample, homeNoticesVariants},
        {"home-stage-motion", QSize(760, 720), makeHomeSample, {}, startRecordingOnHome},
        {"day-star-motion", QSize(240, 110), makeDayStarSample, {}, saveFirstEntryOfTheDay},
        {"toolbar-capsules", QSize(460, 190), makeToolbarCapsulesSample},
        {"toolbar-buttons", QSize(300, 90), makeToolbarButtonsSample},
        {"recording-bar", QSize(720, 90), makeRecordingBarSample},
        {"deleted-undo-chip", QSize(360, 120), makeDeletedUndoChipSample},
        {"main-window", QSize(1040, 680), makeMainWindowSample, {}, dismissUndoChip},
        {"main-window-home-notice", QSize(1040, 680), makeHomeNoticeWindowSample, {}, {}},
        {"style-chooser", QSize(640, 360), makeStyleChooserSample},
        {"audio-player-card", QSize(480, 350), makeAudioPlayerCardSample},
        {"ready-toast", QSize(372, 460), makeReadyToastSample},
        {"recording-hud", QSize(332, 144), makeRecordingHUDSample, recordingHUDVariants},
        {"floating-panels", QSize(386, 272), makeFloatingPanelsSample},
        {"entry-page", QSize(820, 680), makeEntryPageSample, entryPageVariants, changeEntryPage},
        {"conflict-copy-sheet", QSize(560, 460), makeCopySheetSample},
        {"composer", QSize(620, 520), makeComposerSample, composerVariants},
        {"export-panel", QSize(720, 560), makeExportPanelSample},
        {"photo-strip", QSize(520, 190), makePhotoStripSample, photoStripVariants},
        {"photo-strip-insert-motion", QSize(520, 190), makePhotoStripSample, {}, insertPhotoIntoStrip},
        {"photo-remove-button-motion", QSize(520, 190), makePhotoStripSample, {}, hoverFirstPhotoTile},
        {"photo-drop-target", QSize(820, 680), makePhotoDropSample},
        {"photo-preview-sheet", QSize(860, 660), makePhotoPreviewSample},
        {"account", QSize(600, 560), makeAccountSample, accountVariants},
        {"settings-window", QSize(560, 470), makeSettingsWindowSample, settingsWindowVariants},
        {"general-tab", QSize(560, 1480), makeGeneralTabSample},
        {"cloud-settings", QSize(560, 330), makeCloudSettingsSample, cloudSettingsVariants},
        {"sync-tab", QSize(560, 640), makeSyncTabSample, syncTabVariants},
        {"settings-page", QSize(560, 520), makeSettingsPageSample},
        {"style-choice", QSize(560, 440), makeStyleChoiceSample},
        {"onboarding-welcome", QSize(640, 540), makeOnboardingWelcomeSample, onboardingWelcomeVariants},
        {"onboarding-controls", QSize(560, 220), makeOnboardingControlsSample},
        {"export-row", QSize(560, 170), makeExportRowSample, exportRowVariants},
        {"app-language", QSize(560, 170), makeAppLanguageSample},
        {"advanced-section", QSize(560, 420), makeAdvancedSectionSample, advancedSectionVariants},
        {"command-palette", QSize(1040, 680), makePaletteSample, paletteVariants},
        {"lock-screen", QSize(900, 640), makeLockScreenSample, lockScreenVariants},
        {"lock-rows", QSize(560, 260), makeLockRowsSample, lockRowsVariants},
        {"unlock-dialog", QSize(480, 280), makeUnlockDialogSample, unlockDialogVariants},
        {"journal-this-rows", QSize(560, 300), makeJournalThisRowsSample, journalThisRowsVariants},
        {"permissions-rows", QSize(560, 520), makePermissionsRowsSample, permissionsRowsVariants},
        {"updates-rows", QSize(560, 200), makeUpdatesRowsSample, updatesRowsVariants},
        {"import-sheet", QSize(540, 640), makeImportSheetSample, importSheetVariants},
        {"citation-chips", QSize(640, 210), makeCitationChipsSample},
        {"ask-turn", QSize(640, 340), makeAskTurnSample, askTurnVariants},
        {"ask-sheet", QSize(720, 640), makeAskSheetSample, askSheetVariants},
        {"week-reflection-card", QSize(540, 80), makeReflectionCardSample, reflectionCardVariants},
        {"reflection-text", QSize(560, 520), makeReflectionTextSample},
        {"reflection-sheet", QSize(720, 660), makeReflectionSheetSample, reflectionSheetVariants},
        {"tag-manager", QSize(620, 600), makeTagManagerSample, tagManagerVariants},
        {"find-replace-sheet", QSize(680, 640), makeFindReplaceSheetSample, findReplaceSheetVariants},
    };
    return views;
}

// Builds one variant for each combination of state, style and scheme. Six states with, say, two
// styles and two schemes would give 6 x 2 x 2 = 24 variants, or 4 when the options name one state.
// The view name serves for the variant names and is not checked against the table.
QList<RenderVariant> variantsPerState(const QString& view, const QStringList& states,
                                      const RenderOptions& given)
{
    // A missing option reads as an empty string, so leaving the state out and giving it empty both
    // mean all states.
    const QString only = given.value(QStringLiteral("state"));
    // Checked before the loop, because there an unknown state would match nothing and give an
    // empty list without an error.
    if (!only.isEmpty() && !states.contains(only)) {
        // The exception copies the text, so it does not matter that the temporary string behind
        // qPrintable() ends with this statement.
        throw std::invalid_argument(qPrintable(QStringLiteral("--state ") + only));
    }
    QList<RenderVariant> variants;
    // The state is the outer loop, so the renders of one state stand together, ordered by style
    // and then by scheme.
    for (const QString& state : states) {
        if (!only.isEmpty() && state != only) {
            continue;
        }
        for (const AppStyle style : AppStyles::allCases) {
            for (const ColorScheme scheme : ColorSchemes::allCases) {
                // A fresh copy for each variant keeps the caller's other options and leaves given
                // untouched. The state is written even when the caller named none, because the
                // factory learns it from the options.
                RenderOptions options = given;
                options.insert(QStringLiteral("state"), state);
                // The four parts are filled in by one arg() call, so a percent sign in a part is
                // not taken for a place marker. View and state names contain hyphens themselves,
                // as in "week-reflection-card" with "writing-minimal", so a variant name cannot be
                // split back into its parts at the hyphens.
                variants.append(
                    {QStringLiteral("%1-%2-%3-%4")
                         .arg(view, state, AppStyles::rawValue(style), ColorSchemes::rawValue(scheme)),
                     style, scheme, options});
            }
        }
    }
    return variants;
}

// Puts a paper card on the page and returns the layout inside it. The page must not have a layout
// yet, since the outer one is installed on it. The card belongs to the page and the returned
// column to the card, so callers must not delete the column or use it after the page is gone.
QVBoxLayout* paperCardColumn(QWidget& page)
{
    auto* outer = new QVBoxLayout(&page);
    // Without this the style's default margins would leave a rim around the card; the spacing for
    // the content is set on the inner column instead.
    outer->setContentsMargins(0, 0, 0, 0);
    // Meant for a card shorter than the page, which then stays at the top edge.
    outer->setAlignment(Qt::AlignTop);
    auto* paper = new PaperCard({14, true, PaperElevation::page});
    outer->addWidget(paper);
    // Built on the card and not on the page, so widgets the caller adds become children of the
    // card and are drawn on the paper.
    auto* column = new QVBoxLayout(paper);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    return column;
}

} // namespace jg::render
