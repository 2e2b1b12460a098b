<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  The English texts of Journal Glimm, keyed by the English text that the code
  passes to L10n::string or L10n::format. Every key of the application is
  listed here and in id.ts, so the two tables list the same keys.

  To add a key: add one <message> with the key as <source>, exactly as the
  code writes it (placeholders included), and the text to show as
  <translation>: usually the key itself, or the Linux wording where the key
  names a Mac-only place. Add the same <source> to id.ts.

  Placeholders: %@ (a text), %d / %lld / %02d (a number), %1$@ %2$d
  (positional, to reorder), %% (a percent sign). A translation must take the
  same arguments as its key; a test checks every message.
  An empty <translation></translation> shows nothing; a translation marked
  type="unfinished" counts as missing and the key is shown.
-->
<TS version="2.1" language="en">
<context>
    <name>JournalGlimm</name>
    <!-- Settings window -->
    <message>
        <source>The key could not be saved.</source>
        <translation>The key could not be saved.</translation>
    </message>
    <message>
        <source>No keyring is available, so the key was not saved. It is used until Journal Glimm quits; to keep keys, set them in the environment or a .env file and start Journal Glimm with --no-keychain.</source>
        <translation>No keyring is available, so the key was not saved. It is used until Journal Glimm quits; to keep keys, set them in the environment or a .env file and start Journal Glimm with --no-keychain.</translation>
    </message>
    <message>
        <source>No keyring is available, so keys entered here are not kept after Journal Glimm quits. To keep them, set them in the environment or a .env file and start Journal Glimm with --no-keychain.</source>
        <translation>No keyring is available, so keys entered here are not kept after Journal Glimm quits. To keep them, set them in the environment or a .env file and start Journal Glimm with --no-keychain.</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>Helps transcription. Pick Indonesian if you mix in English words.</source>
        <translation>Helps transcription. Pick Indonesian if you mix in English words.</translation>
    </message>
    <message>
        <source>Journal folder</source>
        <translation>Journal folder</translation>
    </message>
    <message>
        <source>Change…</source>
        <translation>Change…</translation>
    </message>
    <message>
        <source>Spoken language</source>
        <translation>Spoken language</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Tidy typed entries</source>
        <translation>Tidy typed entries</translation>
    </message>
    <message>
        <source>Entries you type get a tidy text, title and tags, like recordings. The composer can still switch it off for one entry.</source>
        <translation>Entries you type get a tidy text, title and tags, like recordings. The composer can still switch it off for one entry.</translation>
    </message>
    <message>
        <source>App</source>
        <translation>App</translation>
    </message>
    <message>
        <source>Decoration</source>
        <translation>Decoration</translation>
    </message>
    <message>
        <source>How much sparkle and motion the app shows.</source>
        <translation>How much sparkle and motion the app shows.</translation>
    </message>
    <message>
        <source>Playful</source>
        <translation>Playful</translation>
    </message>
    <message>
        <source>Minimal</source>
        <translation>Minimal</translation>
    </message>
    <message>
        <source>Companion</source>
        <translation>Companion</translation>
    </message>
    <message>
        <source>Show in menu bar</source>
        <translation>Show in system tray</translation>
    </message>
    <message>
        <source>Global shortcut (Control-Option-J)</source>
        <translation>Global shortcut (Ctrl+Alt+J)</translation>
    </message>
    <message>
        <source>Shortcut unavailable (used by another app)</source>
        <translation>Shortcut unavailable (used by another app)</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>Use my own API keys (advanced)</source>
        <translation>Use my own API keys (advanced)</translation>
    </message>
    <!-- Settings window: sync -->
    <message>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Cloudflare R2 (S3)</source>
        <translation>Cloudflare R2 (S3)</translation>
    </message>
    <message>
        <source>Entries stay on this Mac. Choose a folder (iCloud Drive, Dropbox) or an R2 bucket to sync.</source>
        <translation>Entries stay on this computer. Choose a folder (Dropbox, Nextcloud) or an R2 bucket to sync.</translation>
    </message>
    <message>
        <source>Sync folder</source>
        <translation>Sync folder</translation>
    </message>
    <message>
        <source>Not chosen</source>
        <translation>Not chosen</translation>
    </message>
    <message>
        <source>Choose a folder that your cloud drive keeps in sync.</source>
        <translation>Choose a folder that your cloud drive keeps in sync.</translation>
    </message>
    <message>
        <source>Endpoint</source>
        <translation>Endpoint</translation>
    </message>
    <message>
        <source>Bucket</source>
        <translation>Bucket</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>Prefix (optional)</source>
        <translation>Prefix (optional)</translation>
    </message>
    <message>
        <source>Access key</source>
        <translation>Access key</translation>
    </message>
    <message>
        <source>Secret key</source>
        <translation>Secret key</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>Saved in Keychain — paste to replace</source>
        <translation>Saved in keyring — paste to replace</translation>
    </message>
    <message>
        <source>Not saved, used until you quit — paste to replace</source>
        <translation>Not saved, used until you quit — paste to replace</translation>
    </message>
    <message>
        <source>Using .env (development) — paste to save</source>
        <translation>Using .env (development) — paste to save</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Test connection</translation>
    </message>
    <message>
        <source>Connected.</source>
        <translation>Connected.</translation>
    </message>
    <message>
        <source>Syncs automatically every 10 minutes while the app is open and after each entry is written.</source>
        <translation>Syncs automatically every 10 minutes while the app is open and after each entry is written.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>Sync when the app comes to the front</source>
        <translation>Sync when the app comes to the front</translation>
    </message>
    <message>
        <source>Also after the Mac wakes. Entries made on the web or from Telegram show up without waiting for the 10-minute sync.</source>
        <translation>Also after the computer wakes. Entries made on the web or from Telegram show up without waiting for the 10-minute sync.</translation>
    </message>
    <!-- Errors -->
    <message>
        <source>%@ rejected the key.</source>
        <translation>%@ rejected the key.</translation>
    </message>
    <message>
        <source>%@ could not find what was asked for. Check the settings.</source>
        <translation>%@ could not find what was asked for. Check the settings.</translation>
    </message>
    <message>
        <source>%@ is busy. Try again in a minute.</source>
        <translation>%@ is busy. Try again in a minute.</translation>
    </message>
    <message>
        <source>%@ is having trouble right now. Try again later.</source>
        <translation>%@ is having trouble right now. Try again later.</translation>
    </message>
    <message>
        <source>%@ refused the request (error %d).</source>
        <translation>%@ refused the request (error %d).</translation>
    </message>
    <message>
        <source>%@ sent an unexpected answer. Try again.</source>
        <translation>%@ sent an unexpected answer. Try again.</translation>
    </message>
    <message>
        <source>Add your ElevenLabs API key in Settings.</source>
        <translation>Add your ElevenLabs API key in Settings.</translation>
    </message>
    <message>
        <source>Add your DeepSeek API key in Settings.</source>
        <translation>Add your DeepSeek API key in Settings.</translation>
    </message>
    <message>
        <source>There are no entries in this week yet.</source>
        <translation>There are no entries in this week yet.</translation>
    </message>
    <message>
        <source>Add the R2 access key and secret key in Settings → Sync.</source>
        <translation>Add the R2 access key and secret key in Settings → Sync.</translation>
    </message>
    <message>
        <source>Sign in again in Settings → Account.</source>
        <translation>Sign in again in Settings → Account.</translation>
    </message>
    <message>
        <source>This entry could not be found.</source>
        <translation>This entry could not be found.</translation>
    </message>
    <message>
        <source>The audio file for this entry is missing.</source>
        <translation>The audio file for this entry is missing.</translation>
    </message>
    <message>
        <source>The connection timed out. Try again.</source>
        <translation>The connection timed out. Try again.</translation>
    </message>
    <message>
        <source>No internet connection, or the server could not be reached.</source>
        <translation>No internet connection, or the server could not be reached.</translation>
    </message>
    <message>
        <source>The file could not be saved.</source>
        <translation>The file could not be saved.</translation>
    </message>
    <message>
        <source>Sync could not finish. Try again in a moment.</source>
        <translation>Sync could not finish. Try again in a moment.</translation>
    </message>
    <message>
        <source>Sign in to use Ask and weekly reflections.</source>
        <translation>Sign in to use Ask and weekly reflections.</translation>
    </message>
    <message>
        <source>You were signed out. Sign in again to use Ask and weekly reflections.</source>
        <translation>You were signed out. Sign in again to use Ask and weekly reflections.</translation>
    </message>
    <message>
        <source>Sign in to turn your recordings into text.</source>
        <translation>Sign in to turn your recordings into text.</translation>
    </message>
    <message>
        <source>You were signed out. Sign in again to turn your recordings into text.</source>
        <translation>You were signed out. Sign in again to turn your recordings into text.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <source>Something went wrong. Please try again.</source>
        <translation>Something went wrong. Please try again.</translation>
    </message>
    <message>
        <source>Something went wrong while writing this entry.</source>
        <translation>Something went wrong while writing this entry.</translation>
    </message>
    <message>
        <source>The folder or file could not be found.</source>
        <translation>The folder or file could not be found.</translation>
    </message>
    <message>
        <source>Journal Glimm is not allowed to use this folder. Choose another one.</source>
        <translation>Journal Glimm is not allowed to use this folder. Choose another one.</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>The service</source>
        <translation>The service</translation>
    </message>
    <!-- Recording -->
    <message>
        <source>A recording is already running.</source>
        <translation>A recording is already running.</translation>
    </message>
    <message>
        <source>The microphone could not start. Check your input device.</source>
        <translation>The microphone could not start. Check your input device.</translation>
    </message>
    <message>
        <source>Nothing is being recorded.</source>
        <translation>Nothing is being recorded.</translation>
    </message>
    <message>
        <source>The recording could not be saved as audio.</source>
        <translation>The recording could not be saved as audio.</translation>
    </message>
    <!-- Durations -->
    <message>
        <source>%d min</source>
        <translation>%d min</translation>
    </message>
    <message>
        <source>%d h %02d m</source>
        <translation>%d h %02d m</translation>
    </message>
    <!-- Moods -->
    <message>
        <source>Calm</source>
        <translation>Calm</translation>
    </message>
    <message>
        <source>Happy</source>
        <translation>Happy</translation>
    </message>
    <message>
        <source>Grateful</source>
        <translation>Grateful</translation>
    </message>
    <message>
        <source>Sad</source>
        <translation>Sad</translation>
    </message>
    <message>
        <source>Anxious</source>
        <translation>Anxious</translation>
    </message>
    <message>
        <source>Tired</source>
        <translation>Tired</translation>
    </message>
    <message>
        <source>Angry</source>
        <translation>Angry</translation>
    </message>
    <message>
        <source>Neutral</source>
        <translation>Neutral</translation>
    </message>
    <!-- Account -->
    <message>
        <source>You were signed out on this Mac. Sign in again.</source>
        <translation>You were signed out on this computer. Sign in again.</translation>
    </message>
    <message>
        <source>Too many tries. Wait a few minutes and try again.</source>
        <translation>Too many tries. Wait a few minutes and try again.</translation>
    </message>
    <message>
        <source>That code didn't work. Check the email or send a new code.</source>
        <translation>That code didn't work. Check the email or send a new code.</translation>
    </message>
    <message>
        <source>That email address didn't work. Check it and try again.</source>
        <translation>That email address didn't work. Check it and try again.</translation>
    </message>
    <message>
        <source>That device was already signed out.</source>
        <translation>That device was already signed out.</translation>
    </message>
    <message>
        <source>api.journalglimm.app is having trouble. Try again later.</source>
        <translation>api.journalglimm.app is having trouble. Try again later.</translation>
    </message>
    <message>
        <source>Can't reach api.journalglimm.app. Check your connection.</source>
        <translation>Can't reach api.journalglimm.app. Check your connection.</translation>
    </message>
    <message>
        <source>Enter your email address.</source>
        <translation>Enter your email address.</translation>
    </message>
    <message>
        <source>Enter the six digits from the email.</source>
        <translation>Enter the six digits from the email.</translation>
    </message>
    <message>
        <source>just now</source>
        <translation>just now</translation>
    </message>
    <!-- Window and library -->
    <message>
        <source>Journal Glimm</source>
        <translation>Journal Glimm</translation>
    </message>
    <message>
        <source>Use Folder</source>
        <translation>Use Folder</translation>
    </message>
    <message>
        <source>Choose where Journal Glimm keeps your entries.</source>
        <translation>Choose where Journal Glimm keeps your entries.</translation>
    </message>
    <!-- Sidebar -->
    <message>
        <source>New entry</source>
        <translation>New entry</translation>
    </message>
    <message>
        <source>1 word</source>
        <translation>1 word</translation>
    </message>
    <message>
        <source>%d words</source>
        <translation>%d words</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Tidying…</source>
        <translation>Tidying…</translation>
    </message>
    <message>
        <source>Transcribing…</source>
        <translation>Transcribing…</translation>
    </message>
    <!-- Mascot -->
    <message>
        <source>Luna</source>
        <translation>Luna</translation>
    </message>
    <message>
        <source>Pip</source>
        <translation>Pip</translation>
    </message>
    <!-- Style and companion settings -->
    <message>
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Decoration and companion were set to this style's defaults; change them below if you like.</source>
        <translation>Decoration and companion were set to this style's defaults; change them below if you like.</translation>
    </message>
    <!-- Mood chip and streak -->
    <message>
        <source>Mood</source>
        <translation>Mood</translation>
    </message>
    <message>
        <source>%d-day streak · best %d</source>
        <translation>%d-day streak · best %d</translation>
    </message>
    <message>
        <source>Best streak: 1 day</source>
        <translation>Best streak: 1 day</translation>
    </message>
    <message>
        <source>Best streak: %d days</source>
        <translation>Best streak: %d days</translation>
    </message>
    <!-- Visual styles -->
    <message>
        <source>Paper</source>
        <translation>Paper</translation>
    </message>
    <message>
        <source>Warm and playful</source>
        <translation>Warm and playful</translation>
    </message>
    <message>
        <source>Ink</source>
        <translation>Ink</translation>
    </message>
    <message>
        <source>Clean and focused</source>
        <translation>Clean and focused</translation>
    </message>
    <message>
        <source>Midnight</source>
        <translation>Midnight</translation>
    </message>
    <message>
        <source>Deep and quiet</source>
        <translation>Deep and quiet</translation>
    </message>
    <!-- Daily prompts -->
    <message>
        <source>What made you smile today?</source>
        <translation>What made you smile today?</translation>
    </message>
    <message>
        <source>What is on your mind right now?</source>
        <translation>What is on your mind right now?</translation>
    </message>
    <message>
        <source>What are you grateful for?</source>
        <translation>What are you grateful for?</translation>
    </message>
    <message>
        <source>What would you like to let go of?</source>
        <translation>What would you like to let go of?</translation>
    </message>
    <message>
        <source>What surprised you today?</source>
        <translation>What surprised you today?</translation>
    </message>
    <message>
        <source>Who made your day a little better?</source>
        <translation>Who made your day a little better?</translation>
    </message>
    <message>
        <source>What did you learn today?</source>
        <translation>What did you learn today?</translation>
    </message>
    <message>
        <source>What are you looking forward to?</source>
        <translation>What are you looking forward to?</translation>
    </message>
    <message>
        <source>How are you feeling, honestly?</source>
        <translation>How are you feeling, honestly?</translation>
    </message>
    <message>
        <source>What gave you energy today?</source>
        <translation>What gave you energy today?</translation>
    </message>
    <message>
        <source>What was hard today, and how did you handle it?</source>
        <translation>What was hard today, and how did you handle it?</translation>
    </message>
    <message>
        <source>What small win can you celebrate?</source>
        <translation>What small win can you celebrate?</translation>
    </message>
    <message>
        <source>What would make tomorrow good?</source>
        <translation>What would make tomorrow good?</translation>
    </message>
    <message>
        <source>What do you want to remember about today?</source>
        <translation>What do you want to remember about today?</translation>
    </message>
    <!-- Home -->
    <message>
        <source>1 entry this week</source>
        <translation>1 entry this week</translation>
    </message>
    <message>
        <source>%d entries this week</source>
        <translation>%d entries this week</translation>
    </message>
    <!-- Sidebar -->
    <message>
        <source>from web</source>
        <translation>from web</translation>
    </message>
    <message>
        <source>from Telegram</source>
        <translation>from Telegram</translation>
    </message>
    <message>
        <source>from the command line</source>
        <translation>from the command line</translation>
    </message>
    <message>
        <source>from an agent</source>
        <translation>from an agent</translation>
    </message>
    <message>
        <source>from another app</source>
        <translation>from another app</translation>
    </message>
    <message>
        <source>Sign in again</source>
        <translation>Sign in again</translation>
    </message>
    <message>
        <source>Some files could not be synced because your journal key changed. Try again in a moment.</source>
        <translation>Some files could not be synced because your journal key changed. Try again in a moment.</translation>
    </message>
    <message>
        <source>Cloud storage is full</source>
        <translation>Cloud storage is full</translation>
    </message>
    <message>
        <source>A file is too large for cloud storage (the limit is 256 MB per file).</source>
        <translation>A file is too large for cloud storage (the limit is 256 MB per file).</translation>
    </message>
    <message>
        <source>Some files could not be synced. Try again in a moment.</source>
        <translation>Some files could not be synced. Try again in a moment.</translation>
    </message>
    <message>
        <source>Journal Glimm Cloud is busy. Sync will try again in a moment.</source>
        <translation>Journal Glimm Cloud is busy. Sync will try again in a moment.</translation>
    </message>
    <message>
        <source>Journal Glimm Cloud is having trouble. Sync will try again later.</source>
        <translation>Journal Glimm Cloud is having trouble. Sync will try again later.</translation>
    </message>
    <message>
        <source>Some files could not be decrypted. Journal Glimm is fetching your journal key again.</source>
        <translation>Some files could not be decrypted. Journal Glimm is fetching your journal key again.</translation>
    </message>
    <message>
        <source>Your journal key could not be fetched. Check your connection and try again.</source>
        <translation>Your journal key could not be fetched. Check your connection and try again.</translation>
    </message>
    <message>
        <source>from another Mac</source>
        <translation>from another computer</translation>
    </message>
    <message>
        <source>synced</source>
        <translation>synced</translation>
    </message>
    <message>
        <source>Search entries</source>
        <translation>Search entries</translation>
    </message>
    <message>
        <source>No matching entries</source>
        <translation>No matching entries</translation>
    </message>
    <message>
        <source>Your pages will live here.</source>
        <translation>Your pages will live here.</translation>
    </message>
    <message>
        <source>Recording… your entry will appear here.</source>
        <translation>Recording… your entry will appear here.</translation>
    </message>
    <message>
        <source>Expanded</source>
        <translation>Expanded</translation>
    </message>
    <message>
        <source>Collapsed</source>
        <translation>Collapsed</translation>
    </message>
    <message>
        <source>Written</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>Copy Text</source>
        <translation>Copy Text</translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation>Show in Files</translation>
    </message>
    <message>
        <source>No file manager is installed; the folder is %@.</source>
        <translation>No file manager is installed; the folder is %@.</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Copy Path</translation>
    </message>
    <message>
        <source>No web browser is installed; the address is %@.</source>
        <translation>No web browser is installed; the address is %@.</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>Copy Address</translation>
    </message>
    <message>
        <source>Re-run AI</source>
        <translation>Re-run AI</translation>
    </message>
    <message>
        <source>Re-transcribe</source>
        <translation>Re-transcribe</translation>
    </message>
    <message>
        <source>Re-tidy</source>
        <translation>Re-tidy</translation>
    </message>
    <message>
        <source>Delete…</source>
        <translation>Delete…</translation>
    </message>
    <message>
        <source>This month</source>
        <translation>This month</translation>
    </message>
    <message>
        <source>1 entry</source>
        <translation>1 entry</translation>
    </message>
    <message>
        <source>%d entries</source>
        <translation>%d entries</translation>
    </message>
    <message>
        <source>%d days</source>
        <translation>%d days</translation>
    </message>
    <message>
        <source>%d-day streak</source>
        <translation>%d-day streak</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Made</source>
        <translation>Made</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Moods</source>
        <translation>Moods</translation>
    </message>
    <message>
        <source>Voice</source>
        <translation>Voice</translation>
    </message>
    <message>
        <source>Typed</source>
        <translation>Typed</translation>
    </message>
    <message>
        <source>Manage Tags…</source>
        <translation>Manage Tags…</translation>
    </message>
    <message>
        <source>Clear filter</source>
        <translation>Clear filter</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Filter entries by kind, origin, tag or mood</source>
        <translation>Filter entries by kind, origin, tag or mood</translation>
    </message>
    <message>
        <source>Show all entries</source>
        <translation>Show all entries</translation>
    </message>
    <message>
        <source>Remove filter</source>
        <translation>Remove filter</translation>
    </message>
    <!-- Record area, recording panel and hints -->
    <message>
        <source>Hi! Press the button and tell me about your day.</source>
        <translation>Hi! Press the button and tell me about your day.</translation>
    </message>
    <message>
        <source>Choose your companion</source>
        <translation>Choose your companion</translation>
    </message>
    <message>
        <source>Start recording</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>Stop recording</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Stop &amp; Save</source>
        <translation>Stop &amp; Save</translation>
    </message>
    <message>
        <source>Save what was recorded as an entry</source>
        <translation>Save what was recorded as an entry</translation>
    </message>
    <message>
        <source>Throw this recording away without saving</source>
        <translation>Throw this recording away without saving</translation>
    </message>
    <message>
        <source>Long recording — writing it may take a few minutes</source>
        <translation>Long recording — writing it may take a few minutes</translation>
    </message>
    <message>
        <source>I can't hear you yet — check the microphone</source>
        <translation>I can't hear you yet — check the microphone</translation>
    </message>
    <message>
        <source>Sound Settings…</source>
        <translation>Sound Settings…</translation>
    </message>
    <message>
        <source>Click or press Space to start. Click again to finish.</source>
        <translation>Click or press Space to start. Click again to finish.</translation>
    </message>
    <message>
        <source>Listening… click or press Space to finish.</source>
        <translation>Listening… click or press Space to finish.</translation>
    </message>
    <message>
        <source>Paused. Resume, or click the big button to finish.</source>
        <translation>Paused. Resume, or click the big button to finish.</translation>
    </message>
    <message>
        <source>Saving…</source>
        <translation>Saving…</translation>
    </message>
    <message>
        <source>Paused while your Mac slept</source>
        <translation>Paused while your computer slept</translation>
    </message>
    <message>
        <source>Paused: the microphone went away</source>
        <translation>Paused: the microphone went away</translation>
    </message>
    <message>
        <source>Resume, or Stop &amp; Save. It saves itself in %d min.</source>
        <translation>Resume, or Stop &amp; Save. It saves itself in %d min.</translation>
    </message>
    <message>
        <source>Resume, or Stop &amp; Save.</source>
        <translation>Resume, or Stop &amp; Save.</translation>
    </message>
    <message>
        <source>Connect a microphone and press Resume, or Stop &amp; Save.</source>
        <translation>Connect a microphone and press Resume, or Stop &amp; Save.</translation>
    </message>
    <!-- Recording -->
    <message>
        <source>The journal folder is not available.</source>
        <translation>The journal folder is not available.</translation>
    </message>
    <message>
        <source>Too short, nothing saved</source>
        <translation>Too short, nothing saved</translation>
    </message>
    <message>
        <source>Recording discarded, nothing saved</source>
        <translation>Recording discarded, nothing saved</translation>
    </message>
    <message>
        <source>The recording reached 2 hours, so it was stopped and saved.</source>
        <translation>The recording reached 2 hours, so it was stopped and saved.</translation>
    </message>
    <message>
        <source>Discard this recording?</source>
        <translation>Discard this recording?</translation>
    </message>
    <message>
        <source>Nothing is saved.</source>
        <translation>Nothing is saved.</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Entry ready: %@</source>
        <translation>Entry ready: %@</translation>
    </message>
    <message>
        <source>Your entry is ready</source>
        <translation>Your entry is ready</translation>
    </message>
    <!-- Entry editing and delete -->
    <message>
        <source>The entry could not be saved.</source>
        <translation>The entry could not be saved.</translation>
    </message>
    <message>
        <source>The entry could not be deleted.</source>
        <translation>The entry could not be deleted.</translation>
    </message>
    <message>
        <source>The entry could not be restored.</source>
        <translation>The entry could not be restored.</translation>
    </message>
    <!-- Toolbar, recording bar and undo chip -->
    <message>
        <source>New Journal</source>
        <translation>New Journal</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>Write an entry</source>
        <translation>Write an entry</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Calendar</translation>
    </message>
    <message>
        <source>Back to Home</source>
        <translation>Back to Home</translation>
    </message>
    <message>
        <source>Shown</source>
        <translation>Shown</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>Sync now</translation>
    </message>
    <message>
        <source>Sign in to Journal Glimm Cloud first.</source>
        <translation>Sign in to Journal Glimm Cloud first.</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Back to recording</source>
        <translation>Back to recording</translation>
    </message>
    <message>
        <source>Back to the recording</source>
        <translation>Back to the recording</translation>
    </message>
    <message>
        <source>Entry deleted</source>
        <translation>Entry deleted</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>%llds</source>
        <translation>%llds</translation>
    </message>
    <!-- Audio playback -->
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>%@ of %@</source>
        <translation>%@ of %@</translation>
    </message>
    <message>
        <source>%@ / %@</source>
        <translation>%@ / %@</translation>
    </message>
    <message>
        <source>Playback speed</source>
        <translation>Playback speed</translation>
    </message>
    <message>
        <source>No audio for this entry</source>
        <translation>No audio for this entry</translation>
    </message>
    <message>
        <source>This recording is in a browser format (%@) the Mac can't play. Its text is still here.</source>
        <translation>This recording is in a format (%@) this computer can't play. Its text is still here.</translation>
    </message>
    <message>
        <source>This recording is in a browser format the Mac can't play. Its text is still here.</source>
        <translation>This recording is in a format this computer can't play. Its text is still here.</translation>
    </message>
    <!-- Floating panels -->
    <message>
        <source>Entry ready</source>
        <translation>Entry ready</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Open Journal Glimm</source>
        <translation>Open Journal Glimm</translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>%d hours</source>
        <translation>%d hours</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>%d minutes</source>
        <translation>%d minutes</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 second</translation>
    </message>
    <message>
        <source>%d seconds</source>
        <translation>%d seconds</translation>
    </message>
    <!-- Home page: notices, idle panel and discard question -->
    <message>
        <source>Unfinished entry from %@</source>
        <translation>Unfinished entry from %@</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Another version of this entry was kept as a conflict copy.</source>
        <translation>Another version of this entry was kept as a conflict copy.</translation>
    </message>
    <message>
        <source>%d other versions of this entry were kept as conflict copies.</source>
        <translation>%d other versions of this entry were kept as conflict copies.</translation>
    </message>
    <message>
        <source>Conflict Copy</source>
        <translation>Conflict Copy</translation>
    </message>
    <message>
        <source>Changed %@</source>
        <translation>Changed %@</translation>
    </message>
    <message>
        <source>This conflict copy cannot be read.</source>
        <translation>This conflict copy cannot be read.</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Dismiss</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>Open Settings</translation>
    </message>
    <message>
        <source>Add your ElevenLabs key so recordings become text. You can still record now.</source>
        <translation>Add your ElevenLabs key so recordings become text. You can still record now.</translation>
    </message>
    <message>
        <source>Add your DeepSeek key so entries get a tidy text, title and tags. You can still record now.</source>
        <translation>Add your DeepSeek key so entries get a tidy text, title and tags. You can still record now.</translation>
    </message>
    <message>
        <source>Open Entry</source>
        <translation>Open Entry</translation>
    </message>
    <message>
        <source>Looking through your entries…</source>
        <translation>Looking through your entries…</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>Try Again</translation>
    </message>
    <message>
        <source>Looked through %d entries</source>
        <translation>Looked through %d entries</translation>
    </message>
    <message>
        <source>Journal Glimm needs the microphone to record. Allow it in System Settings → Privacy &amp; Security → Microphone.</source>
        <translation>Journal Glimm needs a microphone to record. Connect one, or choose it in your system's sound settings.</translation>
    </message>
    <message>
        <source>Open System Settings</source>
        <translation>Open Sound Settings</translation>
    </message>
    <message>
        <source>No sound settings app was found.</source>
        <translation>No sound settings app was found.</translation>
    </message>
    <message>
        <source>Choose the microphone in your desktop's sound settings, or install pavucontrol to open them from here.</source>
        <translation>Choose the microphone in your desktop's sound settings, or install pavucontrol to open them from here.</translation>
    </message>
    <message>
        <source>A recording couldn't be recovered.</source>
        <translation>A recording couldn't be recovered.</translation>
    </message>
    <message>
        <source>%d recordings couldn't be recovered.</source>
        <translation>%d recordings couldn't be recovered.</translation>
    </message>
    <message>
        <source>The journal folder could not be opened.</source>
        <translation>The journal folder could not be opened.</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>Use default folder</source>
        <translation>Use default folder</translation>
    </message>
    <message>
        <source>Nothing will be saved.</source>
        <translation>Nothing will be saved.</translation>
    </message>
    <message>
        <source>Keep Recording</source>
        <translation>Keep Recording</translation>
    </message>
    <message>
        <source>Write instead</source>
        <translation>Write instead</translation>
    </message>
    <message>
        <source>Press the button and tell me about your day.</source>
        <translation>Press the button and tell me about your day.</translation>
    </message>
    <message>
        <source>On this day in %@</source>
        <translation>On this day in %@</translation>
    </message>
    <message>
        <source>+%d more</source>
        <translation>+%d more</translation>
    </message>
    <!-- Entry page -->
    <message>
        <source>Title</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Entry text</source>
        <translation>Entry text</translation>
    </message>
    <message>
        <source>Text as typed</source>
        <translation>Text as typed</translation>
    </message>
    <message>
        <source>Original transcript</source>
        <translation>Original transcript</translation>
    </message>
    <message>
        <source>This text is too long to edit here. The entry keeps all of it.</source>
        <translation>This text is too long to edit here. The entry keeps all of it.</translation>
    </message>
    <message>
        <source>This text is too long to show in full here. The entry keeps all of it.</source>
        <translation>This text is too long to show in full here. The entry keeps all of it.</translation>
    </message>
    <message>
        <source>more</source>
        <translation>more</translation>
    </message>
    <message>
        <source>Remove tag</source>
        <translation>Remove tag</translation>
    </message>
    <message>
        <source>Show entries with this tag</source>
        <translation>Show entries with this tag</translation>
    </message>
    <message>
        <source>Add tag</source>
        <translation>Add tag</translation>
    </message>
    <message>
        <source>tag</source>
        <translation>tag</translation>
    </message>
    <message>
        <source>Suggestions</source>
        <translation>Suggestions</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Tidied</source>
        <translation>Tidied</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>As typed</source>
        <translation>As typed</translation>
    </message>
    <message>
        <source>Show the tidied text or the text as you typed it</source>
        <translation>Show the tidied text or the text as you typed it</translation>
    </message>
    <message>
        <source>Show the tidied text or the original transcript</source>
        <translation>Show the tidied text or the original transcript</translation>
    </message>
    <message>
        <source>Indonesian</source>
        <translation>Indonesian</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Re-transcribe in this language</source>
        <translation>Re-transcribe in this language</translation>
    </message>
    <message>
        <source>Language of this entry</source>
        <translation>Language of this entry</translation>
    </message>
    <message>
        <source>Spoken language of this entry</source>
        <translation>Spoken language of this entry</translation>
    </message>
    <message>
        <source>Show entries with this mood</source>
        <translation>Show entries with this mood</translation>
    </message>
    <message>
        <source>Synced</source>
        <translation>Synced</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>Writing your entry…</source>
        <translation>Writing your entry…</translation>
    </message>
    <!-- Export and sync results -->
    <message>
        <source>Exported 1 entry to %@</source>
        <translation>Exported 1 entry to %@</translation>
    </message>
    <message>
        <source>Exported %d entries to %@</source>
        <translation>Exported %d entries to %@</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Uploaded %d</source>
        <translation>Uploaded %d</translation>
    </message>
    <message>
        <source>Downloaded %d</source>
        <translation>Downloaded %d</translation>
    </message>
    <message>
        <source>Deleted %d</source>
        <translation>Deleted %d</translation>
    </message>
    <message>
        <source>Conflicts %d</source>
        <translation>Conflicts %d</translation>
    </message>
    <message>
        <source>Errors %d</source>
        <translation>Errors %d</translation>
    </message>
    <message>
        <source>The journal could not be exported.</source>
        <translation>The journal could not be exported.</translation>
    </message>
    <!-- Entry page: states, progress, actions and find -->
    <message>
        <source>Add your ElevenLabs API key in Settings to transcribe this entry.</source>
        <translation>Add your ElevenLabs API key in Settings to transcribe this entry.</translation>
    </message>
    <message>
        <source>Add your DeepSeek API key in Settings to tidy this entry.</source>
        <translation>Add your DeepSeek API key in Settings to tidy this entry.</translation>
    </message>
    <message>
        <source>No internet. Your entry is safe; retry when you are back online.</source>
        <translation>No internet. Your entry is safe; retry when you are back online.</translation>
    </message>
    <message>
        <source>No internet. Your recording is safe; retry when you are back online.</source>
        <translation>No internet. Your recording is safe; retry when you are back online.</translation>
    </message>
    <message>
        <source>Sign in to tidy your writing. It is saved and waits here.</source>
        <translation>Sign in to tidy your writing. It is saved and waits here.</translation>
    </message>
    <message>
        <source>You were signed out. Sign in again to tidy your writing.</source>
        <translation>You were signed out. Sign in again to tidy your writing.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>Copy the entry as Markdown</source>
        <translation>Copy the entry as Markdown</translation>
    </message>
    <message>
        <source>More</source>
        <translation>More</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>Undo re-tidy</source>
        <translation>Undo re-tidy</translation>
    </message>
    <message>
        <source>Undo re-transcribe</source>
        <translation>Undo re-transcribe</translation>
    </message>
    <message>
        <source>Put back the title, text and tags from before</source>
        <translation>Put back the title, text and tags from before</translation>
    </message>
    <message>
        <source>Transcribing</source>
        <translation>Transcribing</translation>
    </message>
    <message>
        <source>Tidying</source>
        <translation>Tidying</translation>
    </message>
    <message>
        <source>Step 1 of 2: transcribing</source>
        <translation>Step 1 of 2: transcribing</translation>
    </message>
    <message>
        <source>Step 2 of 2: tidying</source>
        <translation>Step 2 of 2: tidying</translation>
    </message>
    <message>
        <source>You can close this window; your recording is saved.</source>
        <translation>You can close this window; your recording is saved.</translation>
    </message>
    <message>
        <source>You can close this window; your entry is saved.</source>
        <translation>You can close this window; your entry is saved.</translation>
    </message>
    <message>
        <source>Your words will appear here in a moment.</source>
        <translation>Your words will appear here in a moment.</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Match Case</source>
        <translation>Match Case</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation>Replace All</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>1 match</source>
        <translation>1 match</translation>
    </message>
    <message>
        <source>%d matches</source>
        <translation>%d matches</translation>
    </message>
    <message>
        <source>Find in Entry…</source>
        <translation>Find in Entry…</translation>
    </message>
    <message>
        <source>Find and Replace in Entry…</source>
        <translation>Find and Replace in Entry…</translation>
    </message>
    <message>
        <source>Markdown</source>
        <translation>Markdown</translation>
    </message>
    <message>
        <source>The entry could not be exported.</source>
        <translation>The entry could not be exported.</translation>
    </message>
    <message>
        <source>Export Here</source>
        <translation>Export Here</translation>
    </message>
    <message>
        <source>Export Journal</source>
        <translation>Export Journal</translation>
    </message>
    <message>
        <source>Choose a folder for the export. Every entry is written as Markdown.</source>
        <translation>Choose a folder for the export. Every entry is written as Markdown.</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>One file per entry</source>
        <translation>One file per entry</translation>
    </message>
    <message>
        <source>One file per month</source>
        <translation>One file per month</translation>
    </message>
    <message>
        <source>Include audio</source>
        <translation>Include audio</translation>
    </message>
    <!-- Settings window: own API keys -->
    <message>
        <source>ElevenLabs API key</source>
        <translation>ElevenLabs API key</translation>
    </message>
    <message>
        <source>DeepSeek API key</source>
        <translation>DeepSeek API key</translation>
    </message>
    <message>
        <source>ElevenLabs turns your voice into text.</source>
        <translation>ElevenLabs turns your voice into text.</translation>
    </message>
    <message>
        <source>Get a key</source>
        <translation>Get a key</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Works</source>
        <translation>Works</translation>
    </message>
    <message>
        <source>Paste your key</source>
        <translation>Paste your key</translation>
    </message>
    <message>
        <source>For testing. With this on, recordings and text go straight to ElevenLabs and DeepSeek with your own keys instead of through Journal Glimm's service.</source>
        <translation>For testing. With this on, recordings and text go straight to ElevenLabs and DeepSeek with your own keys instead of through Journal Glimm's service.</translation>
    </message>
    <message>
        <source>Keys are stored in your Keychain and never leave this Mac except to the provider.</source>
        <translation>Keys are stored in your keyring and never leave this computer except to the provider.</translation>
    </message>
    <!-- Settings window: journal export -->
    <message>
        <source>Export journal</source>
        <translation>Export journal</translation>
    </message>
    <message>
        <source>Save every entry as Markdown files, with or without the audio (⇧⌘E).</source>
        <translation>Save every entry as Markdown files, with or without the audio (Ctrl+Shift+E).</translation>
    </message>
    <message>
        <source>Exporting… %d of %d</source>
        <translation>Exporting… %d of %d</translation>
    </message>
    <!-- Main window -->
    <message>
        <source>Show or hide the sidebar</source>
        <translation>Show or hide the sidebar</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Delete this entry?</source>
        <translation>Delete this entry?</translation>
    </message>
    <message>
        <source>The audio is removed and the deletion syncs to your other devices.</source>
        <translation>The audio is removed and the deletion syncs to your other devices.</translation>
    </message>
    <message>
        <source>The entry and its audio are removed from this Mac.</source>
        <translation>The entry and its audio are removed from this computer.</translation>
    </message>
    <message>
        <source>The entry is removed from this Mac.</source>
        <translation>The entry is removed from this computer.</translation>
    </message>
    <message>
        <source>The entry is removed and the deletion syncs to your other devices.</source>
        <translation>The entry is removed and the deletion syncs to your other devices.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Re-transcribe replaces your edits to the title, text and tags.</source>
        <translation>Re-transcribe replaces your edits to the title, text and tags.</translation>
    </message>
    <message>
        <source>Re-tidy replaces your edits to the title, text and tags.</source>
        <translation>Re-tidy replaces your edits to the title, text and tags.</translation>
    </message>
    <message>
        <source>You can undo it for 30 seconds afterwards.</source>
        <translation>You can undo it for 30 seconds afterwards.</translation>
    </message>
    <message>
        <source>Choose your style</source>
        <translation>Choose your style</translation>
    </message>
    <message>
        <source>Pick the look of your journal.</source>
        <translation>Pick the look of your journal.</translation>
    </message>
    <message>
        <source>You can change this anytime in Settings.</source>
        <translation>You can change this anytime in Settings.</translation>
    </message>
    <message>
        <source>Ask</source>
        <translation>Ask</translation>
    </message>
    <message>
        <source>Weekly reflection</source>
        <translation>Weekly reflection</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Find and Replace</source>
        <translation>Find and Replace</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Welcome</translation>
    </message>
    <!-- Composer -->
    <message>
        <source>Date and time of this entry</source>
        <translation>Date and time of this entry</translation>
    </message>
    <message>
        <source>What's on your mind?</source>
        <translation>What's on your mind?</translation>
    </message>
    <message>
        <source>Tidy with AI</source>
        <translation>Tidy with AI</translation>
    </message>
    <message>
        <source>DeepSeek tidies it and writes the title, summary and tags.</source>
        <translation>DeepSeek tidies it and writes the title, summary and tags.</translation>
    </message>
    <message>
        <source>Add a DeepSeek key in Settings to tidy automatically</source>
        <translation>Add a DeepSeek key in Settings to tidy automatically</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Discard this entry?</source>
        <translation>Discard this entry?</translation>
    </message>
    <message>
        <source>What you wrote won't be saved.</source>
        <translation>What you wrote won't be saved.</translation>
    </message>
    <message>
        <source>Keep Writing</source>
        <translation>Keep Writing</translation>
    </message>
    <!-- Photos -->
    <message>
        <source>Couldn't add %@. Only photos can be added.</source>
        <translation>Couldn't add %@. Only photos can be added.</translation>
    </message>
    <message>
        <source>Couldn't add %d files. Only photos can be added.</source>
        <translation>Couldn't add %d files. Only photos can be added.</translation>
    </message>
    <message>
        <source>Couldn't add %@.</source>
        <translation>Couldn't add %@.</translation>
    </message>
    <message>
        <source>Couldn't add %d files.</source>
        <translation>Couldn't add %d files.</translation>
    </message>
    <message>
        <source>Couldn't add the photo.</source>
        <translation>Couldn't add the photo.</translation>
    </message>
    <message>
        <source>%d files were not photos and were skipped.</source>
        <translation>%d files were not photos and were skipped.</translation>
    </message>
    <message>
        <source>Only photos can be added to an entry.</source>
        <translation>Only photos can be added to an entry.</translation>
    </message>
    <message>
        <source>Couldn't remove the photo.</source>
        <translation>Couldn't remove the photo.</translation>
    </message>
    <message>
        <source>Remove this photo?</source>
        <translation>Remove this photo?</translation>
    </message>
    <message>
        <source>It is deleted from this entry, here and on your other devices after the next sync.</source>
        <translation>It is deleted from this entry, here and on your other devices after the next sync.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Choose photos to add to this entry</source>
        <translation>Choose photos to add to this entry</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Photos</translation>
    </message>
    <message>
        <source>Previous photo</source>
        <translation>Previous photo</translation>
    </message>
    <message>
        <source>Next photo</source>
        <translation>Next photo</translation>
    </message>
    <message>
        <source>Remove…</source>
        <translation>Remove…</translation>
    </message>
    <message>
        <source>Open in Preview</source>
        <translation>Open in Image Viewer</translation>
    </message>
    <message>
        <source>%d of %d</source>
        <translation>%d of %d</translation>
    </message>
    <message>
        <source>Photo %d of %d</source>
        <translation>Photo %d of %d</translation>
    </message>
    <message>
        <source>Open photo</source>
        <translation>Open photo</translation>
    </message>
    <message>
        <source>Remove Photo…</source>
        <translation>Remove Photo…</translation>
    </message>
    <message>
        <source>Remove photo</source>
        <translation>Remove photo</translation>
    </message>
    <message>
        <source>This photo isn't on this Mac yet. It arrives with the next sync.</source>
        <translation>This photo isn't on this computer yet. It arrives with the next sync.</translation>
    </message>
    <message>
        <source>Add photo</source>
        <translation>Add photo</translation>
    </message>
    <message>
        <source>Add Photo…</source>
        <translation>Add Photo…</translation>
    </message>
    <message>
        <source>Adding photo…</source>
        <translation>Adding photo…</translation>
    </message>
    <message>
        <source>Drop to add photos</source>
        <translation>Drop to add photos</translation>
    </message>
    <message>
        <source>Zero KB</source>
        <translation>Zero KB</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 byte</translation>
    </message>
    <message>
        <source>%@ bytes</source>
        <translation>%@ bytes</translation>
    </message>
    <message>
        <source>%@ KB</source>
        <translation>%@ KB</translation>
    </message>
    <message>
        <source>%@ MB</source>
        <translation>%@ MB</translation>
    </message>
    <message>
        <source>%@ GB</source>
        <translation>%@ GB</translation>
    </message>
    <message>
        <source>%@ TB</source>
        <translation>%@ TB</translation>
    </message>
    <message>
        <source>%@ PB</source>
        <translation>%@ PB</translation>
    </message>
    <!-- Quitting -->
    <message>
        <source>Stop and save the recording before quitting?</source>
        <translation>Stop and save the recording before quitting?</translation>
    </message>
    <message>
        <source>Your recording is kept and written into an entry the next time you open Journal Glimm.</source>
        <translation>Your recording is kept and written into an entry the next time you open Journal Glimm.</translation>
    </message>
    <message>
        <source>Save &amp; Quit</source>
        <translation>Save &amp; Quit</translation>
    </message>
    <!-- Account pane -->
    <message>
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>Send code</source>
        <translation>Send code</translation>
    </message>
    <message>
        <source>Six-digit code</source>
        <translation>Six-digit code</translation>
    </message>
    <message>
        <source>Resend in %d s</source>
        <translation>Resend in %d s</translation>
    </message>
    <message>
        <source>Resend code</source>
        <translation>Resend code</translation>
    </message>
    <message>
        <source>Use another email</source>
        <translation>Use another email</translation>
    </message>
    <message>
        <source>We sent a six-digit code to %@. It works for 10 minutes.</source>
        <translation>We sent a six-digit code to %@. It works for 10 minutes.</translation>
    </message>
    <message>
        <source>Sign in with your email address. There is no password: we email you a six-digit code.</source>
        <translation>Sign in with your email address. There is no password: we email you a six-digit code.</translation>
    </message>
    <message>
        <source>Your account keeps only your email address. Recordings and text pass through the Journal Glimm service on their way to ElevenLabs (speech to text) and DeepSeek (language model). Your entries stay on this computer and in the sync you choose; with Journal Glimm Cloud they are stored encrypted on the Journal Glimm service.</source>
        <translation>Your account keeps only your email address. Recordings and text pass through the Journal Glimm service on their way to ElevenLabs (speech to text) and DeepSeek (language model). Your entries stay on this computer and in the sync you choose; with Journal Glimm Cloud they are stored encrypted on the Journal Glimm service.</translation>
    </message>
    <message>
        <source>Your account keeps your email address and the devices you sign in on. Recordings and text pass through the Journal Glimm service on their way to ElevenLabs (speech to text) and DeepSeek (language model). Your entries stay on this computer and in the sync you choose; with Journal Glimm Cloud they are stored encrypted on the Journal Glimm service.</source>
        <translation>Your account keeps your email address and the devices you sign in on. Recordings and text pass through the Journal Glimm service on their way to ElevenLabs (speech to text) and DeepSeek (language model). Your entries stay on this computer and in the sync you choose; with Journal Glimm Cloud they are stored encrypted on the Journal Glimm service.</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>Last checked</source>
        <translation>Last checked</translation>
    </message>
    <message>
        <source>Check again</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>Signed-in devices show up here.</source>
        <translation>Signed-in devices show up here.</translation>
    </message>
    <message>
        <source>This Mac</source>
        <translation>This computer</translation>
    </message>
    <message>
        <source>Revoke</source>
        <translation>Revoke</translation>
    </message>
    <message>
        <source>Sign this device out</source>
        <translation>Sign this device out</translation>
    </message>
    <message>
        <source>Active now</source>
        <translation>Active now</translation>
    </message>
    <message>
        <source>Last seen %@</source>
        <translation>Last seen %@</translation>
    </message>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>Command line</source>
        <translation>Command line</translation>
    </message>
    <message>
        <source>Unknown device</source>
        <translation>Unknown device</translation>
    </message>
    <!-- Menu bar and tray menu -->
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Entry</source>
        <translation>Entry</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>New Recording</source>
        <translation>New Recording</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>Stop Recording</translation>
    </message>
    <message>
        <source>New Written Entry…</source>
        <translation>New Written Entry…</translation>
    </message>
    <message>
        <source>Pause Recording</source>
        <translation>Pause Recording</translation>
    </message>
    <message>
        <source>Resume Recording</source>
        <translation>Resume Recording</translation>
    </message>
    <message>
        <source>Day One Export…</source>
        <translation>Day One Export…</translation>
    </message>
    <message>
        <source>Apple Journal Export…</source>
        <translation>Apple Journal Export…</translation>
    </message>
    <message>
        <source>Export Journal…</source>
        <translation>Export Journal…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Find Entries</source>
        <translation>Find Entries</translation>
    </message>
    <message>
        <source>Replace in Journal…</source>
        <translation>Replace in Journal…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>Hide Sidebar</source>
        <translation>Hide Sidebar</translation>
    </message>
    <message>
        <source>Show Sidebar</source>
        <translation>Show Sidebar</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Ask Your Journal…</source>
        <translation>Ask Your Journal…</translation>
    </message>
    <message>
        <source>Weekly Reflection…</source>
        <translation>Weekly Reflection…</translation>
    </message>
    <message>
        <source>Jump to…</source>
        <translation>Jump to…</translation>
    </message>
    <message>
        <source>Lock Journal</source>
        <translation>Lock Journal</translation>
    </message>
    <message>
        <source>Bigger Text</source>
        <translation>Bigger Text</translation>
    </message>
    <message>
        <source>Smaller Text</source>
        <translation>Smaller Text</translation>
    </message>
    <message>
        <source>Previous Entry</source>
        <translation>Previous Entry</translation>
    </message>
    <message>
        <source>Next Entry</source>
        <translation>Next Entry</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>About Journal Glimm</source>
        <translation>About Journal Glimm</translation>
    </message>
    <message>
        <source>Discard…</source>
        <translation>Discard…</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>Start Recording</translation>
    </message>
    <message>
        <source>Write…</source>
        <translation>Write…</translation>
    </message>
    <message>
        <source>Quit Journal Glimm</source>
        <translation>Quit Journal Glimm</translation>
    </message>
    <message>
        <source>Journal Glimm %@ is available.</source>
        <translation>Journal Glimm %@ is available.</translation>
    </message>
    <message>
        <source>Install and Relaunch</source>
        <translation>Install and Relaunch</translation>
    </message>
    <message>
        <source>Show Package</source>
        <translation>Show Package</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>You're up to date.</source>
        <translation>You're up to date.</translation>
    </message>
    <message>
        <source>The update check did not succeed. Try again later.</source>
        <translation>The update check did not succeed. Try again later.</translation>
    </message>
    <message>
        <source>The update could not be installed. This version stays in place.</source>
        <translation>The update could not be installed. This version stays in place.</translation>
    </message>
    <message>
        <source>Update checks are paused by a self-test.</source>
        <translation>Update checks are paused by a self-test.</translation>
    </message>
    <message>
        <source>Check for updates automatically</source>
        <translation>Check for updates automatically</translation>
    </message>
    <message>
        <source>Check now</source>
        <translation>Check now</translation>
    </message>
    <message>
        <source>This build does not check for updates.</source>
        <translation>This build does not check for updates.</translation>
    </message>
    <message>
        <source>Updates could not start: %@</source>
        <translation>Updates could not start: %@</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Not checked yet</source>
        <translation>Not checked yet</translation>
    </message>
    <message>
        <source>Last checked %@</source>
        <translation>Last checked %@</translation>
    </message>
    <message>
        <source>Automatic updates arrive with the signed version of the app. For now, download new versions from %@.</source>
        <translation>Automatic updates arrive with the signed version of the app. For now, download new versions from %@.</translation>
    </message>
    <message>
        <source>Sync failed</source>
        <translation>Sync failed</translation>
    </message>
    <message>
        <source>The sync folder</source>
        <translation>The sync folder</translation>
    </message>
    <message>
        <source>Journal Glimm Cloud</source>
        <translation>Journal Glimm Cloud</translation>
    </message>
    <message>
        <source>Not synced yet</source>
        <translation>Not synced yet</translation>
    </message>
    <message>
        <source>Last sync</source>
        <translation>Last sync</translation>
    </message>
    <message>
        <source>Journal Glimm %@ support</source>
        <translation>Journal Glimm %@ support</translation>
    </message>
    <message>
        <source>Diagnostics: please attach “%@” from %@ (mail apps cannot attach it for you).</source>
        <translation>Diagnostics: please attach “%@” from %@ (mail apps cannot attach it for you).</translation>
    </message>
    <message>
        <source>Tip: Help ▸ Export Diagnostics… saves a zip with the app's log (never your entries or audio). Attach it to this email.</source>
        <translation>Tip: Help ▸ Export Diagnostics… saves a zip with the app's log (never your entries or audio). Attach it to this email.</translation>
    </message>
    <message>
        <source>Hi Journal Glimm support,</source>
        <translation>Hi Journal Glimm support,</translation>
    </message>
    <message>
        <source>What happened:</source>
        <translation>What happened:</translation>
    </message>
    <message>
        <source>What did you expect instead:</source>
        <translation>What did you expect instead:</translation>
    </message>
    <message>
        <source>Does it happen every time? Since when?</source>
        <translation>Does it happen every time? Since when?</translation>
    </message>
    <message>
        <source>The zip could not be made (%@).</source>
        <translation>The zip could not be made (%@).</translation>
    </message>
    <message>
        <source>your Desktop</source>
        <translation>your Desktop</translation>
    </message>
    <message>
        <source>Export Diagnostics</source>
        <translation>Export Diagnostics</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>A zip with the app's log and settings for support. It never includes your entries, audio, photos, keys or email.</source>
        <translation>A zip with the app's log and settings for support. It never includes your entries, audio, photos, keys or email.</translation>
    </message>
    <message>
        <source>Diagnostics could not be saved</source>
        <translation>Diagnostics could not be saved</translation>
    </message>
    <message>
        <source>“%@” is in %@. It has the app's log and settings, never your entries, audio, keys or email. To send it, email support and attach the file from %@.</source>
        <translation>“%@” is in %@. It has the app's log and settings, never your entries, audio, keys or email. To send it, email support and attach the file from %@.</translation>
    </message>
    <message>
        <source>Diagnostics saved</source>
        <translation>Diagnostics saved</translation>
    </message>
    <message>
        <source>Email Support</source>
        <translation>Email Support</translation>
    </message>
    <message>
        <source>Journal Glimm Help</source>
        <translation>Journal Glimm Help</translation>
    </message>
    <message>
        <source>Contact Support…</source>
        <translation>Contact Support…</translation>
    </message>
    <message>
        <source>Export Diagnostics…</source>
        <translation>Export Diagnostics…</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Privacy Policy</translation>
    </message>
    <message>
        <source>Terms</source>
        <translation>Terms</translation>
    </message>
    <!-- Managed cloud settings -->
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Your journal, encrypted, on every device you sign in on. Journal Glimm can read it only to run features like the weekly reflection. Advanced protection, coming later, keeps the key only on your devices.</source>
        <translation>Your journal, encrypted, on every device you sign in on. Journal Glimm can read it only to run features like the weekly reflection. Advanced protection, coming later, keeps the key only on your devices.</translation>
    </message>
    <message>
        <source>Sign in to sync your journal</source>
        <translation>Sign in to sync your journal</translation>
    </message>
    <message>
        <source>Sign in…</source>
        <translation>Sign in…</translation>
    </message>
    <message>
        <source>Signed in as %@</source>
        <translation>Signed in as %@</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Encrypted</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>Storage</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>Unavailable; checked again at the next sync</source>
        <translation>Unavailable; checked again at the next sync</translation>
    </message>
    <message>
        <source>%@ of %@ used</source>
        <translation>%@ of %@ used</translation>
    </message>
    <message>
        <source>Getting your journal key…</source>
        <translation>Getting your journal key…</translation>
    </message>
    <message>
        <source>Cloud storage</source>
        <translation>Cloud storage</translation>
    </message>
    <message>
        <source>App language</source>
        <translation>App language</translation>
    </message>
    <message>
        <source>Relaunch to apply</source>
        <translation>Relaunch to apply</translation>
    </message>
    <message>
        <source>Relaunch now</source>
        <translation>Relaunch now</translation>
    </message>
    <!-- App lock -->
    <message>
        <source>unlock your journal</source>
        <translation>unlock your journal</translation>
    </message>
    <message>
        <source>Couldn't unlock. Try again.</source>
        <translation>Couldn't unlock. Try again.</translation>
    </message>
    <message>
        <source>That didn't match. Try again.</source>
        <translation>That didn't match. Try again.</translation>
    </message>
    <message>
        <source>The unlock prompt couldn't open. Try again.</source>
        <translation>The unlock prompt couldn't open. Try again.</translation>
    </message>
    <message>
        <source>The lock stays off: this computer's login check (PAM) would refuse your password, so the journal could never be unlocked. Install Journal Glimm's PAM service (as root: cmake --install build --component pam, which writes /etc/pam.d/journalglimm), then turn the lock on again.</source>
        <translation>The lock stays off: this computer's login check (PAM) would refuse your password, so the journal could never be unlocked. Install Journal Glimm's PAM service (as root: cmake --install build --component pam, which writes /etc/pam.d/journalglimm), then turn the lock on again.</translation>
    </message>
    <message>
        <source>No login password is set on this Mac</source>
        <translation>Your login password can't be checked on this computer</translation>
    </message>
    <message>
        <source>Use your login password</source>
        <translation>Use your login password</translation>
    </message>
    <message>
        <source>%@ or your login password</source>
        <translation>%@ or your login password</translation>
    </message>
    <message>
        <source>This Mac has no login password, so the lock only hides the journal. Recording keeps going while locked.</source>
        <translation>Your login password can't be checked on this computer, so the journal stays locked until it can. Recording keeps going while locked.</translation>
    </message>
    <message>
        <source>Unlock with your login password (no Touch ID is set up on this Mac). Recording keeps going while locked.</source>
        <translation>Unlock with your login password. Recording keeps going while locked.</translation>
    </message>
    <message>
        <source>Unlock with %@ or your login password. Recording keeps going while locked.</source>
        <translation>Unlock with %@ or your login password. Recording keeps going while locked.</translation>
    </message>
    <message>
        <source>Immediately</source>
        <translation>Immediately</translation>
    </message>
    <!-- Unlock dialog -->
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>Unlock Journal</source>
        <translation>Unlock Journal</translation>
    </message>
    <message>
        <source>Journal Glimm is trying to %@.</source>
        <translation>Journal Glimm is trying to %@.</translation>
    </message>
    <!-- Command palette -->
    <message>
        <source>New recording</source>
        <translation>New recording</translation>
    </message>
    <message>
        <source>Trends</source>
        <translation>Trends</translation>
    </message>
    <message>
        <source>Export journal…</source>
        <translation>Export journal…</translation>
    </message>
    <message>
        <source>Find entries</source>
        <translation>Find entries</translation>
    </message>
    <message>
        <source>Replace in journal…</source>
        <translation>Replace in journal…</translation>
    </message>
    <message>
        <source>Bigger text</source>
        <translation>Bigger text</translation>
    </message>
    <message>
        <source>Smaller text</source>
        <translation>Smaller text</translation>
    </message>
    <message>
        <source>Lock journal</source>
        <translation>Lock journal</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Recent</translation>
    </message>
    <message>
        <source>Go to</source>
        <translation>Go to</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Entries</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Go to %@</source>
        <translation>Go to %@</translation>
    </message>
    <message>
        <source>Open calendar for %@</source>
        <translation>Open calendar for %@</translation>
    </message>
    <message>
        <source>No entries on %@</source>
        <translation>No entries on %@</translation>
    </message>
    <message>
        <source>No entries</source>
        <translation>No entries</translation>
    </message>
    <message>
        <source>Show entries tagged %@</source>
        <translation>Show entries tagged %@</translation>
    </message>
    <message>
        <source>Show entries that felt %@</source>
        <translation>Show entries that felt %@</translation>
    </message>
    <message>
        <source>Search all entries for “%@”</source>
        <translation>Search all entries for “%@”</translation>
    </message>
    <!-- Lock screen -->
    <message>
        <source>Journal Glimm is locked</source>
        <translation>Journal Glimm is locked</translation>
    </message>
    <message>
        <source>Recording · %@</source>
        <translation>Recording · %@</translation>
    </message>
    <message>
        <source>Paused · %@</source>
        <translation>Paused · %@</translation>
    </message>
    <message>
        <source>Lock the journal</source>
        <translation>Lock the journal</translation>
    </message>
    <message>
        <source>Lock after</source>
        <translation>Lock after</translation>
    </message>
    <message>
        <source>Also lock when the Mac sleeps</source>
        <translation>Also lock when the computer sleeps</translation>
    </message>
    <message>
        <source>Start a recording?</source>
        <translation>Start a recording?</translation>
    </message>
    <message>
        <source>A link asked Journal Glimm to start recording.</source>
        <translation>A link asked Journal Glimm to start recording.</translation>
    </message>
    <message>
        <source>Import this recording?</source>
        <translation>Import this recording?</translation>
    </message>
    <message>
        <source>A link asked Journal Glimm to import and transcribe “%@”.</source>
        <translation>A link asked Journal Glimm to import and transcribe “%@”.</translation>
    </message>
    <message>
        <source>There is no text to journal.</source>
        <translation>There is no text to journal.</translation>
    </message>
    <message>
        <source>That text is too long for one entry: the limit is %@ characters.</source>
        <translation>That text is too long for one entry: the limit is %@ characters.</translation>
    </message>
    <message>
        <source>Choose an audio file to journal.</source>
        <translation>Choose an audio file to journal.</translation>
    </message>
    <message>
        <source>“%@” cannot be imported: the file is missing or cannot be read.</source>
        <translation>“%@” cannot be imported: the file is missing or cannot be read.</translation>
    </message>
    <message>
        <source>“%@” cannot be imported: it is not an audio recording.</source>
        <translation>“%@” cannot be imported: it is not an audio recording.</translation>
    </message>
    <message>
        <source>Journal Glimm is running but did not answer. The text was not delivered, and nothing was saved.</source>
        <translation>Journal Glimm is running but did not answer. The text was not delivered, and nothing was saved.</translation>
    </message>
    <message>
        <source>Journal Glimm is running but did not answer. The recordings were not delivered, and nothing was imported.</source>
        <translation>Journal Glimm is running but did not answer. The recordings were not delivered, and nothing was imported.</translation>
    </message>
    <message>
        <source>Journal Glimm is running but did not answer. Nothing was delivered.</source>
        <translation>Journal Glimm is running but did not answer. Nothing was delivered.</translation>
    </message>
    <message>
        <source>This journal is open in another Journal Glimm process that did not answer. The text was not delivered, and nothing was saved.</source>
        <translation>This journal is open in another Journal Glimm process that did not answer. The text was not delivered, and nothing was saved.</translation>
    </message>
    <message>
        <source>This journal is open in another Journal Glimm process that did not answer. The recordings were not delivered, and nothing was imported.</source>
        <translation>This journal is open in another Journal Glimm process that did not answer. The recordings were not delivered, and nothing was imported.</translation>
    </message>
    <message>
        <source>This journal is open in another Journal Glimm process that did not answer. Nothing was delivered, and nothing was saved.</source>
        <translation>This journal is open in another Journal Glimm process that did not answer. Nothing was delivered, and nothing was saved.</translation>
    </message>
    <message>
        <source>The text was not saved: %@</source>
        <translation>The text was not saved: %@</translation>
    </message>
    <message>
        <source>No journal folder is open.</source>
        <translation>No journal folder is open.</translation>
    </message>
    <!-- Import sheet -->
    <message>
        <source>This is not an export Journal Glimm can read.</source>
        <translation>This is not an export Journal Glimm can read.</translation>
    </message>
    <message>
        <source>The zip file could not be opened.</source>
        <translation>The zip file could not be opened.</translation>
    </message>
    <message>
        <source>No Apple Journal entries found. Choose the exported folder (or its .zip) with the Entries folder inside.</source>
        <translation>No Apple Journal entries found. Choose the exported folder (or its .zip) with the Entries folder inside.</translation>
    </message>
    <message>
        <source>No Day One entries found. Choose the JSON export (a .zip or .json file) made with Day One's Export.</source>
        <translation>No Day One entries found. Choose the JSON export (a .zip or .json file) made with Day One's Export.</translation>
    </message>
    <message>
        <source>The export could not be read.</source>
        <translation>The export could not be read.</translation>
    </message>
    <message>
        <source>a photo is missing from the export</source>
        <translation>a photo is missing from the export</translation>
    </message>
    <message>
        <source>the recording is missing from the export; imported as written</source>
        <translation>the recording is missing from the export; imported as written</translation>
    </message>
    <message>
        <source>not imported: %@ (%d)</source>
        <translation>not imported: %@ (%d)</translation>
    </message>
    <message>
        <source>only the first recording was kept</source>
        <translation>only the first recording was kept</translation>
    </message>
    <message>
        <source>empty, skipped</source>
        <translation>empty, skipped</translation>
    </message>
    <message>
        <source>could not be read, skipped</source>
        <translation>could not be read, skipped</translation>
    </message>
    <message>
        <source>there are no photos or recordings next to this JSON file; only the text is imported</source>
        <translation>there are no photos or recordings next to this JSON file; only the text is imported</translation>
    </message>
    <message>
        <source>a photo could not be added</source>
        <translation>a photo could not be added</translation>
    </message>
    <message>
        <source>could not be imported</source>
        <translation>could not be imported</translation>
    </message>
    <message>
        <source>a photo is missing from the export (%@)</source>
        <translation>a photo is missing from the export (%@)</translation>
    </message>
    <message>
        <source>the recording is missing from the export (%@); imported as written</source>
        <translation>the recording is missing from the export (%@); imported as written</translation>
    </message>
    <message>
        <source>only the first recording was kept (%@ more left out)</source>
        <translation>only the first recording was kept (%@ more left out)</translation>
    </message>
    <message>
        <source>could not be read, skipped (%@)</source>
        <translation>could not be read, skipped (%@)</translation>
    </message>
    <message>
        <source>there are no photos or recordings next to this JSON file; only the text is imported (%@ left out)</source>
        <translation>there are no photos or recordings next to this JSON file; only the text is imported (%@ left out)</translation>
    </message>
    <message>
        <source>a photo could not be added (%@)</source>
        <translation>a photo could not be added (%@)</translation>
    </message>
    <message>
        <source>could not be imported (%@)</source>
        <translation>could not be imported (%@)</translation>
    </message>
    <message>
        <source>no date</source>
        <translation>no date</translation>
    </message>
    <message>
        <source>bad date</source>
        <translation>bad date</translation>
    </message>
    <message>
        <source>no creationDate</source>
        <translation>no creationDate</translation>
    </message>
    <message>
        <source>larger than 64 MB</source>
        <translation>larger than 64 MB</translation>
    </message>
    <message>
        <source>could not read the file</source>
        <translation>could not read the file</translation>
    </message>
    <message>
        <source>The list of imported entries could not be saved; importing this export again may add duplicates.</source>
        <translation>The list of imported entries could not be saved; importing this export again may add duplicates.</translation>
    </message>
    <message>
        <source>The list of imported entries could not be read; importing this export again may add duplicates.</source>
        <translation>The list of imported entries could not be read; importing this export again may add duplicates.</translation>
    </message>
    <message>
        <source>videos</source>
        <translation>videos</translation>
    </message>
    <message>
        <source>PDFs</source>
        <translation>PDFs</translation>
    </message>
    <message>
        <source>maps</source>
        <translation>maps</translation>
    </message>
    <message>
        <source>moods</source>
        <translation>moods</translation>
    </message>
    <message>
        <source>activities</source>
        <translation>activities</translation>
    </message>
    <message>
        <source>media cards</source>
        <translation>media cards</translation>
    </message>
    <message>
        <source>links</source>
        <translation>links</translation>
    </message>
    <message>
        <source>contacts</source>
        <translation>contacts</translation>
    </message>
    <message>
        <source>files</source>
        <translation>files</translation>
    </message>
    <message>
        <source>other items</source>
        <translation>other items</translation>
    </message>
    <message>
        <source>%d entry</source>
        <translation>%d entry</translation>
    </message>
    <message>
        <source>%@: %d written, %d voice</source>
        <translation>%@: %d written, %d voice</translation>
    </message>
    <message>
        <source>%d photo</source>
        <translation>%d photo</translation>
    </message>
    <message>
        <source>%d photos</source>
        <translation>%d photos</translation>
    </message>
    <message>
        <source>%d already imported</source>
        <translation>%d already imported</translation>
    </message>
    <message>
        <source>%d failed</source>
        <translation>%d failed</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>Choose the Day One export: the .zip (or .json) made with Day One's Export ▸ JSON.</source>
        <translation>Choose the Day One export: the .zip (or .json) made with Day One's Export ▸ JSON.</translation>
    </message>
    <message>
        <source>Choose the Apple Journal export: the folder (or .zip) from Settings ▸ Apps ▸ Journal ▸ Export.</source>
        <translation>Choose the Apple Journal export: the folder (or .zip) from Settings ▸ Apps ▸ Journal ▸ Export.</translation>
    </message>
    <message>
        <source>Zip archives, JSON files and folders (*.zip *.json)</source>
        <translation>Zip archives, JSON files and folders (*.zip *.json)</translation>
    </message>
    <message>
        <source>Zip archives and folders (*.zip)</source>
        <translation>Zip archives and folders (*.zip)</translation>
    </message>
    <message>
        <source>Import from Apple Journal</source>
        <translation>Import from Apple Journal</translation>
    </message>
    <message>
        <source>Import from Day One</source>
        <translation>Import from Day One</translation>
    </message>
    <message>
        <source>Reading the export…</source>
        <translation>Reading the export…</translation>
    </message>
    <message>
        <source>This export could not be imported</source>
        <translation>This export could not be imported</translation>
    </message>
    <message>
        <source>There is nothing to import in this export.</source>
        <translation>There is nothing to import in this export.</translation>
    </message>
    <message>
        <source>Everything in this export is already in your journal.</source>
        <translation>Everything in this export is already in your journal.</translation>
    </message>
    <message>
        <source>Tidy imported entries with AI</source>
        <translation>Tidy imported entries with AI</translation>
    </message>
    <message>
        <source>DeepSeek fixes spelling and paragraphs and writes titles, summaries and tags. Off: entries are kept exactly as written.</source>
        <translation>DeepSeek fixes spelling and paragraphs and writes titles, summaries and tags. Off: entries are kept exactly as written.</translation>
    </message>
    <message>
        <source>Off: entries are kept exactly as written. On: DeepSeek tidies them after the import.</source>
        <translation>Off: entries are kept exactly as written. On: DeepSeek tidies them after the import.</translation>
    </message>
    <message>
        <source>Add a DeepSeek key in Settings to tidy imported entries.</source>
        <translation>Add a DeepSeek key in Settings to tidy imported entries.</translation>
    </message>
    <message>
        <source>Importing %d of %d…</source>
        <translation>Importing %d of %d…</translation>
    </message>
    <message>
        <source>Import progress</source>
        <translation>Import progress</translation>
    </message>
    <message>
        <source>%d added · %d already imported</source>
        <translation>%d added · %d already imported</translation>
    </message>
    <message>
        <source>Import stopped</source>
        <translation>Import stopped</translation>
    </message>
    <message>
        <source>Import finished</source>
        <translation>Import finished</translation>
    </message>
    <message>
        <source>Added %@</source>
        <translation>Added %@</translation>
    </message>
    <message>
        <source>No new entries were added.</source>
        <translation>No new entries were added.</translation>
    </message>
    <message>
        <source>%d entries are being tidied with AI.</source>
        <translation>%d entries are being tidied with AI.</translation>
    </message>
    <message>
        <source>1 entry is being tidied with AI.</source>
        <translation>1 entry is being tidied with AI.</translation>
    </message>
    <message>
        <source>%d entries wait to be tidied until a DeepSeek key is added.</source>
        <translation>%d entries wait to be tidied until a DeepSeek key is added.</translation>
    </message>
    <message>
        <source>1 entry waits to be tidied until a DeepSeek key is added.</source>
        <translation>1 entry waits to be tidied until a DeepSeek key is added.</translation>
    </message>
    <message>
        <source>%d recordings will be transcribed later.</source>
        <translation>%d recordings will be transcribed later.</translation>
    </message>
    <message>
        <source>1 recording will be transcribed later.</source>
        <translation>1 recording will be transcribed later.</translation>
    </message>
    <message>
        <source>1 recording has no text yet; it is transcribed later.</source>
        <translation>1 recording has no text yet; it is transcribed later.</translation>
    </message>
    <message>
        <source>%d recordings have no text yet; they are transcribed later.</source>
        <translation>%d recordings have no text yet; they are transcribed later.</translation>
    </message>
    <message>
        <source>1 recording has no transcript; its entry keeps the text written with it.</source>
        <translation>1 recording has no transcript; its entry keeps the text written with it.</translation>
    </message>
    <message>
        <source>%d recordings have no transcript; their entries keep the text written with them.</source>
        <translation>%d recordings have no transcript; their entries keep the text written with them.</translation>
    </message>
    <message>
        <source>1 thing did not come across</source>
        <translation>1 thing did not come across</translation>
    </message>
    <message>
        <source>%d things did not come across</source>
        <translation>%d things did not come across</translation>
    </message>
    <message>
        <source>and %d more</source>
        <translation>and %d more</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Stop importing; the entries added so far stay.</source>
        <translation>Stop importing; the entries added so far stay.</translation>
    </message>
    <message>
        <source>Show in Sidebar</source>
        <translation>Show in Sidebar</translation>
    </message>
    <message>
        <source>Choose Another File…</source>
        <translation>Choose Another File…</translation>
    </message>
    <message>
        <source>Top tags</source>
        <translation>Top tags</translation>
    </message>
    <message>
        <source>No tags yet this month.</source>
        <translation>No tags yet this month.</translation>
    </message>
    <message>
        <source>Show entries tagged #%@</source>
        <translation>Show entries tagged #%@</translation>
    </message>
    <message>
        <source>Last 30 days</source>
        <translation>Last 30 days</translation>
    </message>
    <message>
        <source>No entry</source>
        <translation>No entry</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>Previous month</source>
        <translation>Previous month</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Next month</translation>
    </message>
    <message>
        <source>No entries in %@</source>
        <translation>No entries in %@</translation>
    </message>
    <message>
        <source>Voice Memos' folder was not found. Choose a folder with Change…</source>
        <translation>The recordings folder was not found. Choose a folder with Change…</translation>
    </message>
    <message>
        <source>This folder is gone. Choose another with Change…</source>
        <translation>This folder is gone. Choose another with Change…</translation>
    </message>
    <message>
        <source>macOS does not let Journal Glimm read this folder. Choose it again with Change…, or allow Full Disk Access for Journal Glimm in System Settings ▸ Privacy &amp; Security.</source>
        <translation>Journal Glimm may not read this folder. Choose it again with Change…, or check the folder's permissions.</translation>
    </message>
    <message>
        <source>New recordings become voice entries; memos already in the folder are left alone.</source>
        <translation>New recordings become voice entries; recordings already in the folder are left alone.</translation>
    </message>
    <message>
        <source>%d imported since Journal Glimm opened.</source>
        <translation>%d imported since Journal Glimm opened.</translation>
    </message>
    <message>
        <source>Choose the folder Voice Memos saves recordings in.</source>
        <translation>Choose the folder your recordings are saved in.</translation>
    </message>
    <message>
        <source>Import new Voice Memos automatically</source>
        <translation>Import new recordings from a folder automatically</translation>
    </message>
    <message>
        <source>Open Privacy Settings</source>
        <translation>Show Folder</translation>
    </message>
    <message>
        <source>Ask your journal</source>
        <translation>Ask your journal</translation>
    </message>
    <message>
        <source>Answers come only from your entries.</source>
        <translation>Answers come only from your entries.</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Start over</source>
        <translation>Start over</translation>
    </message>
    <message>
        <source>Ask about your journal…</source>
        <translation>Ask about your journal…</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>What would you like to know?</source>
        <translation>What would you like to know?</translation>
    </message>
    <message>
        <source>Ask about people, places, moods or a stretch of time. I'll answer from your entries and show where it came from.</source>
        <translation>Ask about people, places, moods or a stretch of time. I'll answer from your entries and show where it came from.</translation>
    </message>
    <message>
        <source>What made me happy this month?</source>
        <translation>What made me happy this month?</translation>
    </message>
    <message>
        <source>How did last week feel?</source>
        <translation>How did last week feel?</translation>
    </message>
    <message>
        <source>When did I last write about %@?</source>
        <translation>When did I last write about %@?</translation>
    </message>
    <message>
        <source>What have I been worried about lately?</source>
        <translation>What have I been worried about lately?</translation>
    </message>
    <message>
        <source>Asking needs a DeepSeek key</source>
        <translation>Asking needs a DeepSeek key</translation>
    </message>
    <message>
        <source>Add it in Settings → AI. Only the entries that fit your question are sent, and only when you ask.</source>
        <translation>Add it in Settings → General → Advanced. Only the entries that fit your question are sent, and only when you ask.</translation>
    </message>
    <message>
        <source>Your week</source>
        <translation>Your week</translation>
    </message>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Last week: %d entries</source>
        <translation>Last week: %d entries</translation>
    </message>
    <message>
        <source>Write my weekly reflection</source>
        <translation>Write my weekly reflection</translation>
    </message>
    <message>
        <source>Writing your weekly reflection…</source>
        <translation>Writing your weekly reflection…</translation>
    </message>
    <message>
        <source>1 entry could not be saved.</source>
        <translation>1 entry could not be saved.</translation>
    </message>
    <message>
        <source>%d entries could not be saved.</source>
        <translation>%d entries could not be saved.</translation>
    </message>
    <message>
        <source>No entries needed a change.</source>
        <translation>No entries needed a change.</translation>
    </message>
    <message>
        <source>Renamed #%@ to #%@ in %@.</source>
        <translation>Renamed #%@ to #%@ in %@.</translation>
    </message>
    <message>
        <source>Merged #%@ into #%@ in %@.</source>
        <translation>Merged #%@ into #%@ in %@.</translation>
    </message>
    <message>
        <source>Merged %d tags into #%@ in %@.</source>
        <translation>Merged %d tags into #%@ in %@.</translation>
    </message>
    <message>
        <source>Removed #%@ from %@.</source>
        <translation>Removed #%@ from %@.</translation>
    </message>
    <message>
        <source>The tag is empty</source>
        <translation>The tag is empty</translation>
    </message>
    <message>
        <source>No tags to merge</source>
        <translation>No tags to merge</translation>
    </message>
    <message>
        <source>%@ in %@</source>
        <translation>%@ in %@</translation>
    </message>
    <message>
        <source>in the title</source>
        <translation>in the title</translation>
    </message>
    <message>
        <source>in the text</source>
        <translation>in the text</translation>
    </message>
    <message>
        <source>in the original</source>
        <translation>in the original</translation>
    </message>
    <message>
        <source>in the summary</source>
        <translation>in the summary</translation>
    </message>
    <message>
        <source>Replace %@ in %@</source>
        <translation>Replace %@ in %@</translation>
    </message>
    <message>
        <source>Replaced %@ in %@.</source>
        <translation>Replaced %@ in %@.</translation>
    </message>
    <message>
        <source>Nothing was replaced: those entries changed since the preview.</source>
        <translation>Nothing was replaced: those entries changed since the preview.</translation>
    </message>
    <message>
        <source>Undone: %@ restored.</source>
        <translation>Undone: %@ restored.</translation>
    </message>
    <message>
        <source>Earlier weeks</source>
        <translation>Earlier weeks</translation>
    </message>
    <message>
        <source>A short note about your week, written from your entries.</source>
        <translation>A short note about your week, written from your entries.</translation>
    </message>
    <message>
        <source>Weekly reflections need a DeepSeek key</source>
        <translation>Weekly reflections need a DeepSeek key</translation>
    </message>
    <message>
        <source>Add it in Settings → AI. Once a week, that week's entries are sent to DeepSeek to write the note.</source>
        <translation>Add it in Settings → General → Advanced. Once a week, that week's entries are sent to DeepSeek to write the note.</translation>
    </message>
    <message>
        <source>Reading your week and writing…</source>
        <translation>Reading your week and writing…</translation>
    </message>
    <message>
        <source>No reflection yet</source>
        <translation>No reflection yet</translation>
    </message>
    <message>
        <source>Once a week has at least two entries, a reflection can be written for it.</source>
        <translation>Once a week has at least two entries, a reflection can be written for it.</translation>
    </message>
    <message>
        <source>Last week has %d entries. I can read them and write you a short note about how it went.</source>
        <translation>Last week has %d entries. I can read them and write you a short note about how it went.</translation>
    </message>
    <message>
        <source>Write it for me every Monday</source>
        <translation>Write it for me every Monday</translation>
    </message>
    <message>
        <source>When a week with at least two entries is over, its reflection is written in the background.</source>
        <translation>When a week with at least two entries is over, its reflection is written in the background.</translation>
    </message>
    <message>
        <source>Also turns weekly reflections on or off on the web and in Telegram.</source>
        <translation>Also turns weekly reflections on or off on the web and in Telegram.</translation>
    </message>
    <message>
        <source>Needs a DeepSeek key</source>
        <translation>Needs a DeepSeek key</translation>
    </message>
    <message>
        <source>Regenerate</source>
        <translation>Regenerate</translation>
    </message>
    <message>
        <source>Write this week's reflection again from its entries</source>
        <translation>Write this week's reflection again from its entries</translation>
    </message>
    <message>
        <source>Week %d · %@</source>
        <translation>Week %d · %@</translation>
    </message>
    <message>
        <source>Themes</source>
        <translation>Themes</translation>
    </message>
    <message>
        <source>For next week</source>
        <translation>For next week</translation>
    </message>
    <message>
        <source>Written from %d entries · %@</source>
        <translation>Written from %d entries · %@</translation>
    </message>
    <message>
        <source>Written from 1 entry · %@</source>
        <translation>Written from 1 entry · %@</translation>
    </message>
    <!-- Replace in journal sheet -->
    <message>
        <source>Replace in journal</source>
        <translation>Replace in journal</translation>
    </message>
    <message>
        <source>Fixes a word or phrase in every entry you keep checked. Tags stay as they are.</source>
        <translation>Fixes a word or phrase in every entry you keep checked. Tags stay as they are.</translation>
    </message>
    <message>
        <source>Word or phrase</source>
        <translation>Word or phrase</translation>
    </message>
    <message>
        <source>Replace with</source>
        <translation>Replace with</translation>
    </message>
    <message>
        <source>Replacement (leave empty to delete)</source>
        <translation>Replacement (leave empty to delete)</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>Match case</translation>
    </message>
    <message>
        <source>Whole words</source>
        <translation>Whole words</translation>
    </message>
    <message>
        <source>Also fix the original transcript</source>
        <translation>Also fix the original transcript</translation>
    </message>
    <message>
        <source>The transcription as it came in, shown with Original on the entry page. Entries without tidied text show their original, so it is always fixed there.</source>
        <translation>The transcription as it came in, shown with Original on the entry page. Entries without tidied text show their original, so it is always fixed there.</translation>
    </message>
    <message>
        <source>Replacing…</source>
        <translation>Replacing…</translation>
    </message>
    <message>
        <source>Undo the replace</source>
        <translation>Undo the replace</translation>
    </message>
    <message>
        <source>Entries still being processed are skipped. Replacing doesn't run the AI again; changes sync like any edit.</source>
        <translation>Entries still being processed are skipped. Replacing doesn't run the AI again; changes sync like any edit.</translation>
    </message>
    <message>
        <source>Replace in the checked entries (⌘Return)</source>
        <translation>Replace in the checked entries (Ctrl+Return)</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>%d unchecked</source>
        <translation>%d unchecked</translation>
    </message>
    <message>
        <source>Check all</source>
        <translation>Check all</translation>
    </message>
    <message>
        <source>Uncheck all</source>
        <translation>Uncheck all</translation>
    </message>
    <message>
        <source>Type a word or phrase to find it in every entry.</source>
        <translation>Type a word or phrase to find it in every entry.</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>Searching…</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>No matches</translation>
    </message>
    <message>
        <source>Titles, text, summaries and original transcripts are searched; tags aren't.</source>
        <translation>Titles, text, summaries and original transcripts are searched; tags aren't.</translation>
    </message>
    <message>
        <source>Include %@</source>
        <translation>Include %@</translation>
    </message>
    <message>
        <source>%d tags · %@ tagged</source>
        <translation>%d tags · %@ tagged</translation>
    </message>
    <message>
        <source>No tags yet</source>
        <translation>No tags yet</translation>
    </message>
    <message>
        <source>Search tags</source>
        <translation>Search tags</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Clear search</translation>
    </message>
    <message>
        <source>Updating %d of %d entries…</source>
        <translation>Updating %d of %d entries…</translation>
    </message>
    <message>
        <source>Updating entries…</source>
        <translation>Updating entries…</translation>
    </message>
    <message>
        <source>Changes apply to every entry with the tag and sync to your other devices. They can't be undone.</source>
        <translation>Changes apply to every entry with the tag and sync to your other devices. They can't be undone.</translation>
    </message>
    <message>
        <source>Merge %d selected into…</source>
        <translation>Merge %d selected into…</translation>
    </message>
    <message>
        <source>Delete #%@ from %@?</source>
        <translation>Delete #%@ from %@?</translation>
    </message>
    <message>
        <source>The entries stay; only the tag is removed from them. This can't be undone.</source>
        <translation>The entries stay; only the tag is removed from them. This can't be undone.</translation>
    </message>
    <message>
        <source>Delete Tag</source>
        <translation>Delete Tag</translation>
    </message>
    <message>
        <source>%d variants of %@</source>
        <translation>%d variants of %@</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Merge</translation>
    </message>
    <message>
        <source>Merge into #%@ (%@)</source>
        <translation>Merge into #%@ (%@)</translation>
    </message>
    <message>
        <source>%d more words have variants</source>
        <translation>%d more words have variants</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Last used</source>
        <translation>Last used</translation>
    </message>
    <message>
        <source>No matching tags</source>
        <translation>No matching tags</translation>
    </message>
    <message>
        <source>Tags the AI or you add to entries show up here.</source>
        <translation>Tags the AI or you add to entries show up here.</translation>
    </message>
    <message>
        <source>Other spellings of this tag exist</source>
        <translation>Other spellings of this tag exist</translation>
    </message>
    <message>
        <source>Show entries</source>
        <translation>Show entries</translation>
    </message>
    <message>
        <source>Rename, merge or delete</source>
        <translation>Rename, merge or delete</translation>
    </message>
    <message>
        <source>Tag actions</source>
        <translation>Tag actions</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>Rename…</translation>
    </message>
    <message>
        <source>Merge into…</source>
        <translation>Merge into…</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>New name</translation>
    </message>
    <message>
        <source>Return renames, Esc cancels</source>
        <translation>Return renames, Esc cancels</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>Selected</translation>
    </message>
    <message>
        <source>Other tags</source>
        <translation>Other tags</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Welcome to Journal Glimm</source>
        <translation>Welcome to Journal Glimm</translation>
    </message>
    <message>
        <source>Talk for as long as you like. Get a tidy journal entry.</source>
        <translation>Talk for as long as you like. Get a tidy journal entry.</translation>
    </message>
    <message>
        <source>Step %d of %d</source>
        <translation>Step %d of %d</translation>
    </message>
    <message>
        <source>Skip for now</source>
        <translation>Skip for now</translation>
    </message>
    <message>
        <source>Recording still works and saves. Entries wait until you sign in.</source>
        <translation>Recording still works and saves. Entries wait until you sign in.</translation>
    </message>
    <message>
        <source>Allow microphone</source>
        <translation>Allow microphone</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Not now</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Jump to an entry, date, tag or action…</source>
        <translation>Jump to an entry, date, tag or action…</translation>
    </message>
    <message>
        <source>No matches for “%@”</source>
        <translation>No matches for “%@”</translation>
    </message>
    <message>
        <source>Already have an account? Same email signs you in.</source>
        <translation>Already have an account? Same email signs you in.</translation>
    </message>
    <message>
        <source>Allow the microphone</source>
        <translation>Allow the microphone</translation>
    </message>
    <message>
        <source>Journal Glimm listens only while you record. Your Mac asks once.</source>
        <translation>Journal Glimm listens only while you record.</translation>
    </message>
    <message>
        <source>Waiting for your answer…</source>
        <translation>Waiting for your answer…</translation>
    </message>
    <message>
        <source>The microphone is ready.</source>
        <translation>The microphone is ready.</translation>
    </message>
    <message>
        <source>The microphone is off. You can allow it later in System Settings → Privacy &amp; Security → Microphone.</source>
        <translation>The microphone is off. You can allow it later in your sound settings.</translation>
    </message>
    <message>
        <source>Your recordings wait safely until you sign in.</source>
        <translation>Your recordings wait safely until you sign in.</translation>
    </message>
    <!-- Permissions -->
    <message>
        <source>Allow</source>
        <translation>Allow</translation>
    </message>
    <message>
        <source>Sign In Again</source>
        <translation>Sign In Again</translation>
    </message>
    <message>
        <source>Choose Folder…</source>
        <translation>Choose Folder…</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>Granted</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>No microphone found</translation>
    </message>
    <message>
        <source>Not asked</source>
        <translation>Not asked</translation>
    </message>
    <message>
        <source>Recording needs the microphone. Turn on Journal Glimm in Privacy &amp; Security ▸ Microphone.</source>
        <translation>Recording needs a microphone. Connect one, or choose it as the input in the desktop's sound settings.</translation>
    </message>
    <message>
        <source>Voice Memos folder</source>
        <translation>Recordings folder</translation>
    </message>
    <message>
        <source>Readable</source>
        <translation>Readable</translation>
    </message>
    <message>
        <source>No access</source>
        <translation>No access</translation>
    </message>
    <message>
        <source>Allow Full Disk Access for Journal Glimm, then come back here.</source>
        <translation>Let your user read this folder (its permissions are in Files), then come back here.</translation>
    </message>
    <message>
        <source>Keychain</source>
        <translation>Keyring</translation>
    </message>
    <message>
        <source>Nothing saved yet</source>
        <translation>Nothing saved yet</translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>Not saved</translation>
    </message>
    <message>
        <source>Your sign-in could not be saved to the Keychain, so you would be signed out after quitting. Sign in again and choose Always Allow if macOS asks.</source>
        <translation>Your sign-in could not be saved to the keyring, so you would be signed out after quitting. Sign in again and unlock the keyring if the desktop asks.</translation>
    </message>
    <message>
        <source>Not used in this launch</source>
        <translation>Not used in this launch</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Not available</translation>
    </message>
    <message>
        <source>Your sign-in and keys stay in your Mac's Keychain. After an update, macOS may ask once whether Journal Glimm can use them: choose Always Allow.</source>
        <translation>Your sign-in and keys stay in this computer's keyring. If the keyring is locked, the desktop may ask you to unlock it once.</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Allowed</source>
        <translation>Allowed</translation>
    </message>
    <message>
        <source>Not available in this build</source>
        <translation>Not available</translation>
    </message>
    <message>
        <source>Coming with the signed version. Until then, a small card tells you when an entry is ready.</source>
        <translation>This desktop has no notification service. Until it has one, a small card tells you when an entry is ready.</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Permissions</translation>
    </message>
    <message>
        <source>What Journal Glimm may use on this Mac. Each button opens the right place in System Settings.</source>
        <translation>What Journal Glimm may use on this computer. Each button opens the right place in the desktop's settings.</translation>
    </message>
    <message>
        <source>What Journal Glimm may use on this Mac.</source>
        <translation>What Journal Glimm may use on this computer.</translation>
    </message>
    <!-- App-lock self-test -->
    <message>
        <source>password</source>
        <translation>password</translation>
    </message>
</context>
</TS>
