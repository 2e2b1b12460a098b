<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!--
  The Indonesian texts of Journal Glimm, keyed by the English text that the
  code passes to L10n::string or L10n::format. Open it in Qt Linguist or edit
  it by hand.

  To add a key: add one <message> with the English key as <source>, exactly as
  the code writes it (placeholders included), and the Indonesian text as
  <translation>. Add the same <source> to en.ts.

  Placeholders: %@ (a text), %d / %lld / %02d (a number), %1$@ %2$d
  (positional, to reorder: "%2$d kali oleh %1$@"), %% (a percent sign). A
  translation must take the same arguments as its key, or the English text is
  shown; a test checks every message.
  An empty <translation></translation> shows nothing; a translation marked
  type="unfinished" counts as missing and the English key is shown.
-->
<TS version="2.1" language="id_ID">
<context>
    <name>JournalGlimm</name>
    <!-- Settings window -->
    <message>
        <source>The key could not be saved.</source>
        <translation>Kunci tidak dapat disimpan.</translation>
    </message>
    <message>
        <source>No keyring is available, so the key was not saved. It is used until Journal Glimm quits; to keep keys, set them in the environment or a .env file and start Journal Glimm with --no-keychain.</source>
        <translation>Tidak ada keyring yang tersedia, jadi kunci tidak disimpan. Kunci dipakai sampai Journal Glimm ditutup; untuk menyimpan kunci, atur kunci di environment atau file .env dan jalankan Journal Glimm dengan --no-keychain.</translation>
    </message>
    <message>
        <source>No keyring is available, so keys entered here are not kept after Journal Glimm quits. To keep them, set them in the environment or a .env file and start Journal Glimm with --no-keychain.</source>
        <translation>Tidak ada keyring yang tersedia, jadi kunci yang dimasukkan di sini tidak disimpan setelah Journal Glimm ditutup. Untuk menyimpannya, atur kunci di environment atau file .env dan jalankan Journal Glimm dengan --no-keychain.</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>Sinkronisasi</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>Jurnal</translation>
    </message>
    <message>
        <source>Helps transcription. Pick Indonesian if you mix in English words.</source>
        <translation>Membantu transkripsi. Pilih Indonesia jika Anda menyelipkan kata bahasa Inggris.</translation>
    </message>
    <message>
        <source>Journal folder</source>
        <translation>Folder jurnal</translation>
    </message>
    <message>
        <source>Change…</source>
        <translation>Ubah…</translation>
    </message>
    <message>
        <source>Spoken language</source>
        <translation>Bahasa lisan</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Otomatis</translation>
    </message>
    <message>
        <source>Tidy typed entries</source>
        <translation>Rapikan entri ketikan</translation>
    </message>
    <message>
        <source>Entries you type get a tidy text, title and tags, like recordings. The composer can still switch it off for one entry.</source>
        <translation>Entri yang Anda ketik mendapat teks rapi, judul, dan tag, seperti rekaman. Penyusun entri tetap bisa mematikannya untuk satu entri.</translation>
    </message>
    <message>
        <source>App</source>
        <translation>Aplikasi</translation>
    </message>
    <message>
        <source>Decoration</source>
        <translation>Dekorasi</translation>
    </message>
    <message>
        <source>How much sparkle and motion the app shows.</source>
        <translation>Seberapa banyak kilau dan gerak yang ditampilkan aplikasi.</translation>
    </message>
    <message>
        <source>Playful</source>
        <translation>Ceria</translation>
    </message>
    <message>
        <source>Minimal</source>
        <translation>Minimal</translation>
    </message>
    <message>
        <source>Companion</source>
        <translation>Teman</translation>
    </message>
    <message>
        <source>Show in menu bar</source>
        <translation>Tampilkan di baki sistem</translation>
    </message>
    <message>
        <source>Global shortcut (Control-Option-J)</source>
        <translation>Pintasan global (Ctrl+Alt+J)</translation>
    </message>
    <message>
        <source>Shortcut unavailable (used by another app)</source>
        <translation>Pintasan tidak tersedia (dipakai aplikasi lain)</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Lanjutan</translation>
    </message>
    <message>
        <source>Use my own API keys (advanced)</source>
        <translation>Pakai kunci API sendiri (lanjutan)</translation>
    </message>
    <!-- Settings window: sync -->
    <message>
        <source>Off</source>
        <translation>Mati</translation>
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
        <translation>Entri tetap di komputer ini. Pilih folder (Dropbox, Nextcloud) atau bucket R2 untuk sinkronisasi.</translation>
    </message>
    <message>
        <source>Sync folder</source>
        <translation>Folder sinkronisasi</translation>
    </message>
    <message>
        <source>Not chosen</source>
        <translation>Belum dipilih</translation>
    </message>
    <message>
        <source>Choose a folder that your cloud drive keeps in sync.</source>
        <translation>Pilih folder yang disinkronkan oleh penyimpanan awan Anda.</translation>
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
        <translation>Wilayah</translation>
    </message>
    <message>
        <source>Prefix (optional)</source>
        <translation>Prefiks (opsional)</translation>
    </message>
    <message>
        <source>Access key</source>
        <translation>Kunci akses</translation>
    </message>
    <message>
        <source>Secret key</source>
        <translation>Kunci rahasia</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>Belum diatur</translation>
    </message>
    <message>
        <source>Saved in Keychain — paste to replace</source>
        <translation>Tersimpan di keyring — tempel untuk mengganti</translation>
    </message>
    <message>
        <source>Not saved, used until you quit — paste to replace</source>
        <translation>Tidak tersimpan, dipakai sampai Anda keluar — tempel untuk mengganti</translation>
    </message>
    <message>
        <source>Using .env (development) — paste to save</source>
        <translation>Memakai .env (pengembangan) — tempel untuk menyimpan</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Uji koneksi</translation>
    </message>
    <message>
        <source>Connected.</source>
        <translation>Terhubung.</translation>
    </message>
    <message>
        <source>Syncs automatically every 10 minutes while the app is open and after each entry is written.</source>
        <translation>Sinkronisasi berjalan otomatis setiap 10 menit selama aplikasi terbuka dan setelah setiap entri ditulis.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Belum pernah</translation>
    </message>
    <message>
        <source>Sync when the app comes to the front</source>
        <translation>Sinkronkan saat aplikasi tampil di depan</translation>
    </message>
    <message>
        <source>Also after the Mac wakes. Entries made on the web or from Telegram show up without waiting for the 10-minute sync.</source>
        <translation>Juga setelah komputer bangun dari tidur. Entri yang dibuat di web atau dari Telegram muncul tanpa menunggu sinkronisasi 10 menit.</translation>
    </message>
    <!-- Errors -->
    <message>
        <source>%@ rejected the key.</source>
        <translation>%@ menolak kunci tersebut.</translation>
    </message>
    <message>
        <source>%@ could not find what was asked for. Check the settings.</source>
        <translation>%@ tidak menemukan yang diminta. Periksa pengaturan.</translation>
    </message>
    <message>
        <source>%@ is busy. Try again in a minute.</source>
        <translation>%@ sedang sibuk. Coba lagi sebentar lagi.</translation>
    </message>
    <message>
        <source>%@ is having trouble right now. Try again later.</source>
        <translation>%@ sedang bermasalah. Coba lagi nanti.</translation>
    </message>
    <message>
        <source>%@ refused the request (error %d).</source>
        <translation>%@ menolak permintaan (galat %d).</translation>
    </message>
    <message>
        <source>%@ sent an unexpected answer. Try again.</source>
        <translation>%@ mengirim jawaban yang tidak terduga. Coba lagi.</translation>
    </message>
    <message>
        <source>Add your ElevenLabs API key in Settings.</source>
        <translation>Tambahkan kunci API ElevenLabs Anda di Pengaturan.</translation>
    </message>
    <message>
        <source>Add your DeepSeek API key in Settings.</source>
        <translation>Tambahkan kunci API DeepSeek Anda di Pengaturan.</translation>
    </message>
    <message>
        <source>There are no entries in this week yet.</source>
        <translation>Belum ada entri di minggu ini.</translation>
    </message>
    <message>
        <source>Add the R2 access key and secret key in Settings → Sync.</source>
        <translation>Tambahkan access key dan secret key R2 di Pengaturan → Sinkronisasi.</translation>
    </message>
    <message>
        <source>Sign in again in Settings → Account.</source>
        <translation>Masuk lagi di Pengaturan → Akun.</translation>
    </message>
    <message>
        <source>This entry could not be found.</source>
        <translation>Catatan ini tidak ditemukan.</translation>
    </message>
    <message>
        <source>The audio file for this entry is missing.</source>
        <translation>Berkas audio untuk catatan ini hilang.</translation>
    </message>
    <message>
        <source>The connection timed out. Try again.</source>
        <translation>Waktu koneksi habis. Coba lagi.</translation>
    </message>
    <message>
        <source>No internet connection, or the server could not be reached.</source>
        <translation>Tidak ada koneksi internet, atau server tidak dapat dijangkau.</translation>
    </message>
    <message>
        <source>The file could not be saved.</source>
        <translation>Berkas tidak dapat disimpan.</translation>
    </message>
    <message>
        <source>Sync could not finish. Try again in a moment.</source>
        <translation>Sinkronisasi tidak dapat selesai. Coba lagi sebentar lagi.</translation>
    </message>
    <message>
        <source>Sign in to use Ask and weekly reflections.</source>
        <translation>Masuk untuk memakai Tanya dan refleksi mingguan.</translation>
    </message>
    <message>
        <source>You were signed out. Sign in again to use Ask and weekly reflections.</source>
        <translation>Anda telah keluar. Masuk lagi untuk memakai Tanya dan refleksi mingguan.</translation>
    </message>
    <message>
        <source>Sign in to turn your recordings into text.</source>
        <translation>Masuk untuk mengubah rekaman Anda menjadi teks.</translation>
    </message>
    <message>
        <source>You were signed out. Sign in again to turn your recordings into text.</source>
        <translation>Anda telah keluar. Masuk lagi untuk mengubah rekaman Anda menjadi teks.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Dibatalkan.</translation>
    </message>
    <message>
        <source>Something went wrong. Please try again.</source>
        <translation>Terjadi kesalahan. Silakan coba lagi.</translation>
    </message>
    <message>
        <source>Something went wrong while writing this entry.</source>
        <translation>Terjadi kesalahan saat menulis catatan ini.</translation>
    </message>
    <message>
        <source>The folder or file could not be found.</source>
        <translation>Folder atau berkas tidak ditemukan.</translation>
    </message>
    <message>
        <source>Journal Glimm is not allowed to use this folder. Choose another one.</source>
        <translation>Journal Glimm tidak diizinkan memakai folder ini. Pilih folder lain.</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>Disk penuh.</translation>
    </message>
    <message>
        <source>The service</source>
        <translation>Layanan</translation>
    </message>
    <!-- Recording -->
    <message>
        <source>A recording is already running.</source>
        <translation>Perekaman sedang berjalan.</translation>
    </message>
    <message>
        <source>The microphone could not start. Check your input device.</source>
        <translation>Mikrofon tidak dapat dimulai. Periksa perangkat masukan Anda.</translation>
    </message>
    <message>
        <source>Nothing is being recorded.</source>
        <translation>Tidak ada yang sedang direkam.</translation>
    </message>
    <message>
        <source>The recording could not be saved as audio.</source>
        <translation>Rekaman tidak dapat disimpan sebagai audio.</translation>
    </message>
    <!-- Durations -->
    <message>
        <source>%d min</source>
        <translation>%d mnt</translation>
    </message>
    <message>
        <source>%d h %02d m</source>
        <translation>%d j %02d m</translation>
    </message>
    <!-- Moods -->
    <message>
        <source>Calm</source>
        <translation>Tenang</translation>
    </message>
    <message>
        <source>Happy</source>
        <translation>Bahagia</translation>
    </message>
    <message>
        <source>Grateful</source>
        <translation>Bersyukur</translation>
    </message>
    <message>
        <source>Sad</source>
        <translation>Sedih</translation>
    </message>
    <message>
        <source>Anxious</source>
        <translation>Cemas</translation>
    </message>
    <message>
        <source>Tired</source>
        <translation>Lelah</translation>
    </message>
    <message>
        <source>Angry</source>
        <translation>Marah</translation>
    </message>
    <message>
        <source>Neutral</source>
        <translation>Netral</translation>
    </message>
    <!-- Account -->
    <message>
        <source>You were signed out on this Mac. Sign in again.</source>
        <translation>Anda telah dikeluarkan di komputer ini. Masuk lagi.</translation>
    </message>
    <message>
        <source>Too many tries. Wait a few minutes and try again.</source>
        <translation>Terlalu banyak percobaan. Tunggu beberapa menit, lalu coba lagi.</translation>
    </message>
    <message>
        <source>That code didn't work. Check the email or send a new code.</source>
        <translation>Kode itu tidak berhasil. Periksa email atau kirim kode baru.</translation>
    </message>
    <message>
        <source>That email address didn't work. Check it and try again.</source>
        <translation>Alamat email itu tidak berhasil. Periksa lalu coba lagi.</translation>
    </message>
    <message>
        <source>That device was already signed out.</source>
        <translation>Perangkat itu sudah dikeluarkan.</translation>
    </message>
    <message>
        <source>api.journalglimm.app is having trouble. Try again later.</source>
        <translation>api.journalglimm.app sedang bermasalah. Coba lagi nanti.</translation>
    </message>
    <message>
        <source>Can't reach api.journalglimm.app. Check your connection.</source>
        <translation>Tidak dapat menghubungi api.journalglimm.app. Periksa koneksi Anda.</translation>
    </message>
    <message>
        <source>Enter your email address.</source>
        <translation>Masukkan alamat email Anda.</translation>
    </message>
    <message>
        <source>Enter the six digits from the email.</source>
        <translation>Masukkan enam digit dari email.</translation>
    </message>
    <message>
        <source>just now</source>
        <translation>baru saja</translation>
    </message>
    <!-- Window and library -->
    <message>
        <source>Journal Glimm</source>
        <translation>Journal Glimm</translation>
    </message>
    <message>
        <source>Use Folder</source>
        <translation>Gunakan Folder</translation>
    </message>
    <message>
        <source>Choose where Journal Glimm keeps your entries.</source>
        <translation>Pilih tempat Journal Glimm menyimpan catatan Anda.</translation>
    </message>
    <!-- Sidebar -->
    <message>
        <source>New entry</source>
        <translation>Entri baru</translation>
    </message>
    <message>
        <source>1 word</source>
        <translation>1 kata</translation>
    </message>
    <message>
        <source>%d words</source>
        <translation>%d kata</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Menunggu</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Gagal</translation>
    </message>
    <message>
        <source>Tidying…</source>
        <translation>Merapikan…</translation>
    </message>
    <message>
        <source>Transcribing…</source>
        <translation>Mentranskripsi…</translation>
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
        <translation>Gaya</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Tidak ada</translation>
    </message>
    <message>
        <source>Decoration and companion were set to this style's defaults; change them below if you like.</source>
        <translation>Hiasan dan teman diatur ke bawaan gaya ini; ubah di bawah jika Anda mau.</translation>
    </message>
    <!-- Mood chip and streak -->
    <message>
        <source>Mood</source>
        <translation>Suasana hati</translation>
    </message>
    <message>
        <source>%d-day streak · best %d</source>
        <translation>%d hari beruntun · terbaik %d</translation>
    </message>
    <message>
        <source>Best streak: 1 day</source>
        <translation>Rekor beruntun: 1 hari</translation>
    </message>
    <message>
        <source>Best streak: %d days</source>
        <translation>Rekor beruntun: %d hari</translation>
    </message>
    <!-- Visual styles -->
    <message>
        <source>Paper</source>
        <translation>Kertas</translation>
    </message>
    <message>
        <source>Warm and playful</source>
        <translation>Hangat dan ceria</translation>
    </message>
    <message>
        <source>Ink</source>
        <translation>Tinta</translation>
    </message>
    <message>
        <source>Clean and focused</source>
        <translation>Bersih dan fokus</translation>
    </message>
    <message>
        <source>Midnight</source>
        <translation>Tengah Malam</translation>
    </message>
    <message>
        <source>Deep and quiet</source>
        <translation>Dalam dan tenang</translation>
    </message>
    <!-- Daily prompts -->
    <message>
        <source>What made you smile today?</source>
        <translation>Apa yang membuat Anda tersenyum hari ini?</translation>
    </message>
    <message>
        <source>What is on your mind right now?</source>
        <translation>Apa yang sedang Anda pikirkan sekarang?</translation>
    </message>
    <message>
        <source>What are you grateful for?</source>
        <translation>Apa yang Anda syukuri?</translation>
    </message>
    <message>
        <source>What would you like to let go of?</source>
        <translation>Apa yang ingin Anda lepaskan?</translation>
    </message>
    <message>
        <source>What surprised you today?</source>
        <translation>Apa yang mengejutkan Anda hari ini?</translation>
    </message>
    <message>
        <source>Who made your day a little better?</source>
        <translation>Siapa yang membuat hari Anda sedikit lebih baik?</translation>
    </message>
    <message>
        <source>What did you learn today?</source>
        <translation>Apa yang Anda pelajari hari ini?</translation>
    </message>
    <message>
        <source>What are you looking forward to?</source>
        <translation>Apa yang Anda nantikan?</translation>
    </message>
    <message>
        <source>How are you feeling, honestly?</source>
        <translation>Jujur saja, bagaimana perasaan Anda?</translation>
    </message>
    <message>
        <source>What gave you energy today?</source>
        <translation>Apa yang memberi Anda semangat hari ini?</translation>
    </message>
    <message>
        <source>What was hard today, and how did you handle it?</source>
        <translation>Apa yang sulit hari ini, dan bagaimana Anda menghadapinya?</translation>
    </message>
    <message>
        <source>What small win can you celebrate?</source>
        <translation>Kemenangan kecil apa yang bisa Anda rayakan?</translation>
    </message>
    <message>
        <source>What would make tomorrow good?</source>
        <translation>Apa yang akan membuat hari esok menyenangkan?</translation>
    </message>
    <message>
        <source>What do you want to remember about today?</source>
        <translation>Apa yang ingin Anda ingat tentang hari ini?</translation>
    </message>
    <!-- Home -->
    <message>
        <source>1 entry this week</source>
        <translation>1 entri minggu ini</translation>
    </message>
    <message>
        <source>%d entries this week</source>
        <translation>%d entri minggu ini</translation>
    </message>
    <!-- Sidebar -->
    <message>
        <source>from web</source>
        <translation>dari web</translation>
    </message>
    <message>
        <source>from Telegram</source>
        <translation>dari Telegram</translation>
    </message>
    <message>
        <source>from the command line</source>
        <translation>dari baris perintah</translation>
    </message>
    <message>
        <source>from an agent</source>
        <translation>dari agen</translation>
    </message>
    <message>
        <source>from another app</source>
        <translation>dari aplikasi lain</translation>
    </message>
    <message>
        <source>Sign in again</source>
        <translation>Masuk lagi</translation>
    </message>
    <message>
        <source>Some files could not be synced because your journal key changed. Try again in a moment.</source>
        <translation>Beberapa berkas tidak dapat disinkronkan karena kunci jurnal Anda berubah. Coba lagi sebentar lagi.</translation>
    </message>
    <message>
        <source>Cloud storage is full</source>
        <translation>Penyimpanan cloud penuh</translation>
    </message>
    <message>
        <source>A file is too large for cloud storage (the limit is 256 MB per file).</source>
        <translation>Sebuah berkas terlalu besar untuk penyimpanan cloud (batasnya 256 MB per berkas).</translation>
    </message>
    <message>
        <source>Some files could not be synced. Try again in a moment.</source>
        <translation>Beberapa berkas tidak dapat disinkronkan. Coba lagi sebentar lagi.</translation>
    </message>
    <message>
        <source>Journal Glimm Cloud is busy. Sync will try again in a moment.</source>
        <translation>Journal Glimm Cloud sedang sibuk. Sinkronisasi akan dicoba lagi sebentar lagi.</translation>
    </message>
    <message>
        <source>Journal Glimm Cloud is having trouble. Sync will try again later.</source>
        <translation>Journal Glimm Cloud sedang bermasalah. Sinkronisasi akan dicoba lagi nanti.</translation>
    </message>
    <message>
        <source>Some files could not be decrypted. Journal Glimm is fetching your journal key again.</source>
        <translation>Beberapa berkas tidak dapat didekripsi. Journal Glimm sedang mengambil kunci jurnal Anda lagi.</translation>
    </message>
    <message>
        <source>Your journal key could not be fetched. Check your connection and try again.</source>
        <translation>Kunci jurnal Anda tidak dapat diambil. Periksa koneksi Anda lalu coba lagi.</translation>
    </message>
    <message>
        <source>from another Mac</source>
        <translation>dari komputer lain</translation>
    </message>
    <message>
        <source>synced</source>
        <translation>disinkronkan</translation>
    </message>
    <message>
        <source>Search entries</source>
        <translation>Cari entri</translation>
    </message>
    <message>
        <source>No matching entries</source>
        <translation>Tidak ada entri yang cocok</translation>
    </message>
    <message>
        <source>Your pages will live here.</source>
        <translation>Halaman-halamanmu akan tinggal di sini.</translation>
    </message>
    <message>
        <source>Recording… your entry will appear here.</source>
        <translation>Merekam… entrimu akan muncul di sini.</translation>
    </message>
    <message>
        <source>Expanded</source>
        <translation>Terbuka</translation>
    </message>
    <message>
        <source>Collapsed</source>
        <translation>Tertutup</translation>
    </message>
    <message>
        <source>Written</source>
        <translation>Ditulis</translation>
    </message>
    <message>
        <source>Copy Text</source>
        <translation>Salin Teks</translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation>Tampilkan di Berkas</translation>
    </message>
    <message>
        <source>No file manager is installed; the folder is %@.</source>
        <translation>Tidak ada pengelola berkas yang terpasang; foldernya adalah %@.</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Salin Jalur</translation>
    </message>
    <message>
        <source>No web browser is installed; the address is %@.</source>
        <translation>Tidak ada peramban web yang terpasang; alamatnya adalah %@.</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>Salin Alamat</translation>
    </message>
    <message>
        <source>Re-run AI</source>
        <translation>Jalankan AI Lagi</translation>
    </message>
    <message>
        <source>Re-transcribe</source>
        <translation>Transkripsi Ulang</translation>
    </message>
    <message>
        <source>Re-tidy</source>
        <translation>Rapikan Ulang</translation>
    </message>
    <message>
        <source>Delete…</source>
        <translation>Hapus…</translation>
    </message>
    <message>
        <source>This month</source>
        <translation>Bulan ini</translation>
    </message>
    <message>
        <source>1 entry</source>
        <translation>1 entri</translation>
    </message>
    <message>
        <source>%d entries</source>
        <translation>%d entri</translation>
    </message>
    <message>
        <source>%d days</source>
        <translation>%d hari</translation>
    </message>
    <message>
        <source>%d-day streak</source>
        <translation>%d hari beruntun</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Jenis</translation>
    </message>
    <message>
        <source>Made</source>
        <translation>Dibuat</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Moods</source>
        <translation>Suasana hati</translation>
    </message>
    <message>
        <source>Voice</source>
        <translation>Suara</translation>
    </message>
    <message>
        <source>Typed</source>
        <translation>Diketik</translation>
    </message>
    <message>
        <source>Manage Tags…</source>
        <translation>Kelola Tag…</translation>
    </message>
    <message>
        <source>Clear filter</source>
        <translation>Hapus filter</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Filter entries by kind, origin, tag or mood</source>
        <translation>Saring entri menurut jenis, asal, tag, atau suasana hati</translation>
    </message>
    <message>
        <source>Show all entries</source>
        <translation>Tampilkan semua entri</translation>
    </message>
    <message>
        <source>Remove filter</source>
        <translation>Hapus filter</translation>
    </message>
    <!-- Record area, recording panel and hints -->
    <message>
        <source>Hi! Press the button and tell me about your day.</source>
        <translation>Hai! Tekan tombolnya dan ceritakan hari Anda.</translation>
    </message>
    <message>
        <source>Choose your companion</source>
        <translation>Pilih teman Anda</translation>
    </message>
    <message>
        <source>Start recording</source>
        <translation>Mulai merekam</translation>
    </message>
    <message>
        <source>Stop recording</source>
        <translation>Hentikan perekaman</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Dijeda</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Jeda</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Lanjutkan</translation>
    </message>
    <message>
        <source>Stop &amp; Save</source>
        <translation>Hentikan &amp; Simpan</translation>
    </message>
    <message>
        <source>Save what was recorded as an entry</source>
        <translation>Simpan yang sudah terekam sebagai entri</translation>
    </message>
    <message>
        <source>Throw this recording away without saving</source>
        <translation>Buang rekaman ini tanpa menyimpan</translation>
    </message>
    <message>
        <source>Long recording — writing it may take a few minutes</source>
        <translation>Rekaman panjang — penulisannya mungkin perlu beberapa menit</translation>
    </message>
    <message>
        <source>I can't hear you yet — check the microphone</source>
        <translation>Saya belum mendengar Anda — periksa mikrofon</translation>
    </message>
    <message>
        <source>Sound Settings…</source>
        <translation>Pengaturan Suara…</translation>
    </message>
    <message>
        <source>Click or press Space to start. Click again to finish.</source>
        <translation>Klik atau tekan Spasi untuk mulai. Klik lagi untuk selesai.</translation>
    </message>
    <message>
        <source>Listening… click or press Space to finish.</source>
        <translation>Mendengarkan… klik atau tekan Spasi untuk selesai.</translation>
    </message>
    <message>
        <source>Paused. Resume, or click the big button to finish.</source>
        <translation>Dijeda. Lanjutkan, atau klik tombol besar untuk selesai.</translation>
    </message>
    <message>
        <source>Saving…</source>
        <translation>Menyimpan…</translation>
    </message>
    <message>
        <source>Paused while your Mac slept</source>
        <translation>Dijeda saat komputer Anda tidur</translation>
    </message>
    <message>
        <source>Paused: the microphone went away</source>
        <translation>Dijeda: mikrofon terputus</translation>
    </message>
    <message>
        <source>Resume, or Stop &amp; Save. It saves itself in %d min.</source>
        <translation>Lanjutkan, atau Hentikan &amp; Simpan. Tersimpan sendiri dalam %d mnt.</translation>
    </message>
    <message>
        <source>Resume, or Stop &amp; Save.</source>
        <translation>Lanjutkan, atau Hentikan &amp; Simpan.</translation>
    </message>
    <message>
        <source>Connect a microphone and press Resume, or Stop &amp; Save.</source>
        <translation>Sambungkan mikrofon lalu tekan Lanjutkan, atau Hentikan &amp; Simpan.</translation>
    </message>
    <!-- Recording -->
    <message>
        <source>The journal folder is not available.</source>
        <translation>Folder jurnal tidak tersedia.</translation>
    </message>
    <message>
        <source>Too short, nothing saved</source>
        <translation>Terlalu pendek, tidak ada yang disimpan</translation>
    </message>
    <message>
        <source>Recording discarded, nothing saved</source>
        <translation>Rekaman dibuang, tidak ada yang disimpan</translation>
    </message>
    <message>
        <source>The recording reached 2 hours, so it was stopped and saved.</source>
        <translation>Rekaman mencapai 2 jam, jadi dihentikan dan disimpan.</translation>
    </message>
    <message>
        <source>Discard this recording?</source>
        <translation>Buang rekaman ini?</translation>
    </message>
    <message>
        <source>Nothing is saved.</source>
        <translation>Tidak ada yang disimpan.</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Buang</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Batal</translation>
    </message>
    <message>
        <source>Entry ready: %@</source>
        <translation>Entri siap: %@</translation>
    </message>
    <message>
        <source>Your entry is ready</source>
        <translation>Entri Anda sudah siap</translation>
    </message>
    <!-- Entry editing and delete -->
    <message>
        <source>The entry could not be saved.</source>
        <translation>Entri tidak dapat disimpan.</translation>
    </message>
    <message>
        <source>The entry could not be deleted.</source>
        <translation>Entri tidak dapat dihapus.</translation>
    </message>
    <message>
        <source>The entry could not be restored.</source>
        <translation>Entri tidak dapat dipulihkan.</translation>
    </message>
    <!-- Toolbar, recording bar and undo chip -->
    <message>
        <source>New Journal</source>
        <translation>Jurnal Baru</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Tulis</translation>
    </message>
    <message>
        <source>Write an entry</source>
        <translation>Tulis entri</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Tampilan</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Sistem</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Terang</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Gelap</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>Back to Home</source>
        <translation>Kembali ke Beranda</translation>
    </message>
    <message>
        <source>Shown</source>
        <translation>Ditampilkan</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>Sinkronkan sekarang</translation>
    </message>
    <message>
        <source>Sign in to Journal Glimm Cloud first.</source>
        <translation>Masuk ke Journal Glimm Cloud terlebih dahulu.</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Merekam</translation>
    </message>
    <message>
        <source>Back to recording</source>
        <translation>Kembali ke rekaman</translation>
    </message>
    <message>
        <source>Back to the recording</source>
        <translation>Kembali ke rekaman yang berjalan</translation>
    </message>
    <message>
        <source>Entry deleted</source>
        <translation>Entri dihapus</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Urungkan</translation>
    </message>
    <message>
        <source>%llds</source>
        <translation>%lld dtk</translation>
    </message>
    <!-- Audio playback -->
    <message>
        <source>Play</source>
        <translation>Putar</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Posisi</translation>
    </message>
    <message>
        <source>%@ of %@</source>
        <translation>%@ dari %@</translation>
    </message>
    <message>
        <source>%@ / %@</source>
        <translation>%@ / %@</translation>
    </message>
    <message>
        <source>Playback speed</source>
        <translation>Kecepatan putar</translation>
    </message>
    <message>
        <source>No audio for this entry</source>
        <translation>Tidak ada audio untuk entri ini</translation>
    </message>
    <message>
        <source>This recording is in a browser format (%@) the Mac can't play. Its text is still here.</source>
        <translation>Rekaman ini dalam format (%@) yang tidak bisa diputar komputer ini. Teksnya tetap ada di sini.</translation>
    </message>
    <message>
        <source>This recording is in a browser format the Mac can't play. Its text is still here.</source>
        <translation>Rekaman ini dalam format yang tidak bisa diputar komputer ini. Teksnya tetap ada di sini.</translation>
    </message>
    <!-- Floating panels -->
    <message>
        <source>Entry ready</source>
        <translation>Entri siap</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Tutup</translation>
    </message>
    <message>
        <source>Open Journal Glimm</source>
        <translation>Buka Journal Glimm</translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation>1 jam</translation>
    </message>
    <message>
        <source>%d hours</source>
        <translation>%d jam</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 menit</translation>
    </message>
    <message>
        <source>%d minutes</source>
        <translation>%d menit</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 detik</translation>
    </message>
    <message>
        <source>%d seconds</source>
        <translation>%d detik</translation>
    </message>
    <!-- Home page: notices, idle panel and discard question -->
    <message>
        <source>Unfinished entry from %@</source>
        <translation>Entri belum selesai dari %@</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Lanjutkan</translation>
    </message>
    <message>
        <source>Another version of this entry was kept as a conflict copy.</source>
        <translation>Versi lain dari entri ini disimpan sebagai salinan konflik.</translation>
    </message>
    <message>
        <source>%d other versions of this entry were kept as conflict copies.</source>
        <translation>%d versi lain dari entri ini disimpan sebagai salinan konflik.</translation>
    </message>
    <message>
        <source>Conflict Copy</source>
        <translation>Salinan Konflik</translation>
    </message>
    <message>
        <source>Changed %@</source>
        <translation>Diubah %@</translation>
    </message>
    <message>
        <source>This conflict copy cannot be read.</source>
        <translation>Salinan konflik ini tidak dapat dibaca.</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Tutup</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Masuk</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>Buka Pengaturan</translation>
    </message>
    <message>
        <source>Add your ElevenLabs key so recordings become text. You can still record now.</source>
        <translation>Tambahkan kunci ElevenLabs agar rekaman menjadi teks. Anda tetap bisa merekam sekarang.</translation>
    </message>
    <message>
        <source>Add your DeepSeek key so entries get a tidy text, title and tags. You can still record now.</source>
        <translation>Tambahkan kunci DeepSeek agar entri mendapat teks rapi, judul, dan tag. Anda tetap bisa merekam sekarang.</translation>
    </message>
    <message>
        <source>Open Entry</source>
        <translation>Buka Entri</translation>
    </message>
    <message>
        <source>Looking through your entries…</source>
        <translation>Menelusuri entri Anda…</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>Coba Lagi</translation>
    </message>
    <message>
        <source>Looked through %d entries</source>
        <translation>Menelusuri %d entri</translation>
    </message>
    <message>
        <source>Journal Glimm needs the microphone to record. Allow it in System Settings → Privacy &amp; Security → Microphone.</source>
        <translation>Journal Glimm memerlukan mikrofon untuk merekam. Sambungkan mikrofon, atau pilih di pengaturan suara sistem.</translation>
    </message>
    <message>
        <source>Open System Settings</source>
        <translation>Buka Pengaturan Suara</translation>
    </message>
    <message>
        <source>No sound settings app was found.</source>
        <translation>Tidak ada aplikasi pengaturan suara yang ditemukan.</translation>
    </message>
    <message>
        <source>Choose the microphone in your desktop's sound settings, or install pavucontrol to open them from here.</source>
        <translation>Pilih mikrofon di pengaturan suara desktop Anda, atau pasang pavucontrol agar bisa membukanya dari sini.</translation>
    </message>
    <message>
        <source>A recording couldn't be recovered.</source>
        <translation>Satu rekaman tidak dapat dipulihkan.</translation>
    </message>
    <message>
        <source>%d recordings couldn't be recovered.</source>
        <translation>%d rekaman tidak dapat dipulihkan.</translation>
    </message>
    <message>
        <source>The journal folder could not be opened.</source>
        <translation>Folder jurnal tidak dapat dibuka.</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Pilih…</translation>
    </message>
    <message>
        <source>Use default folder</source>
        <translation>Pakai folder bawaan</translation>
    </message>
    <message>
        <source>Nothing will be saved.</source>
        <translation>Tidak ada yang akan disimpan.</translation>
    </message>
    <message>
        <source>Keep Recording</source>
        <translation>Lanjutkan Merekam</translation>
    </message>
    <message>
        <source>Write instead</source>
        <translation>Tulis saja</translation>
    </message>
    <message>
        <source>Press the button and tell me about your day.</source>
        <translation>Tekan tombolnya dan ceritakan hari Anda.</translation>
    </message>
    <message>
        <source>On this day in %@</source>
        <translation>Hari ini pada tahun %@</translation>
    </message>
    <message>
        <source>+%d more</source>
        <translation>+%d lagi</translation>
    </message>
    <!-- Entry page -->
    <message>
        <source>Title</source>
        <translation>Judul</translation>
    </message>
    <message>
        <source>Entry text</source>
        <translation>Teks entri</translation>
    </message>
    <message>
        <source>Text as typed</source>
        <translation>Teks seperti diketik</translation>
    </message>
    <message>
        <source>Original transcript</source>
        <translation>Transkrip asli</translation>
    </message>
    <message>
        <source>This text is too long to edit here. The entry keeps all of it.</source>
        <translation>Teks ini terlalu panjang untuk disunting di sini. Entri tetap menyimpan semuanya.</translation>
    </message>
    <message>
        <source>This text is too long to show in full here. The entry keeps all of it.</source>
        <translation>Teks ini terlalu panjang untuk ditampilkan utuh di sini. Entri tetap menyimpan semuanya.</translation>
    </message>
    <message>
        <source>more</source>
        <translation>selengkapnya</translation>
    </message>
    <message>
        <source>Remove tag</source>
        <translation>Hapus tag</translation>
    </message>
    <message>
        <source>Show entries with this tag</source>
        <translation>Tampilkan entri dengan tag ini</translation>
    </message>
    <message>
        <source>Add tag</source>
        <translation>Tambah tag</translation>
    </message>
    <message>
        <source>tag</source>
        <translation>tag</translation>
    </message>
    <message>
        <source>Suggestions</source>
        <translation>Saran</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Versi</translation>
    </message>
    <message>
        <source>Tidied</source>
        <translation>Dirapikan</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Asli</translation>
    </message>
    <message>
        <source>As typed</source>
        <translation>Seperti diketik</translation>
    </message>
    <message>
        <source>Show the tidied text or the text as you typed it</source>
        <translation>Tampilkan teks yang dirapikan atau teks seperti yang Anda ketik</translation>
    </message>
    <message>
        <source>Show the tidied text or the original transcript</source>
        <translation>Tampilkan teks yang dirapikan atau transkrip asli</translation>
    </message>
    <message>
        <source>Indonesian</source>
        <translation>Indonesia</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Inggris</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Lainnya</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Bahasa</translation>
    </message>
    <message>
        <source>Re-transcribe in this language</source>
        <translation>Transkripsikan ulang dalam bahasa ini</translation>
    </message>
    <message>
        <source>Language of this entry</source>
        <translation>Bahasa entri ini</translation>
    </message>
    <message>
        <source>Spoken language of this entry</source>
        <translation>Bahasa lisan entri ini</translation>
    </message>
    <message>
        <source>Show entries with this mood</source>
        <translation>Tampilkan entri dengan suasana hati ini</translation>
    </message>
    <message>
        <source>Synced</source>
        <translation>Tersinkron</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Tersimpan</translation>
    </message>
    <message>
        <source>Writing your entry…</source>
        <translation>Menulis entri Anda…</translation>
    </message>
    <!-- Export and sync results -->
    <message>
        <source>Exported 1 entry to %@</source>
        <translation>1 entri diekspor ke %@</translation>
    </message>
    <message>
        <source>Exported %d entries to %@</source>
        <translation>%d entri diekspor ke %@</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Uploaded %d</source>
        <translation>Diunggah %d</translation>
    </message>
    <message>
        <source>Downloaded %d</source>
        <translation>Diunduh %d</translation>
    </message>
    <message>
        <source>Deleted %d</source>
        <translation>Dihapus %d</translation>
    </message>
    <message>
        <source>Conflicts %d</source>
        <translation>Konflik %d</translation>
    </message>
    <message>
        <source>Errors %d</source>
        <translation>Galat %d</translation>
    </message>
    <message>
        <source>The journal could not be exported.</source>
        <translation>Jurnal tidak dapat diekspor.</translation>
    </message>
    <!-- Entry page: states, progress, actions and find -->
    <message>
        <source>Add your ElevenLabs API key in Settings to transcribe this entry.</source>
        <translation>Tambahkan kunci API ElevenLabs Anda di Pengaturan untuk mentranskripsikan entri ini.</translation>
    </message>
    <message>
        <source>Add your DeepSeek API key in Settings to tidy this entry.</source>
        <translation>Tambahkan kunci API DeepSeek Anda di Pengaturan untuk merapikan entri ini.</translation>
    </message>
    <message>
        <source>No internet. Your entry is safe; retry when you are back online.</source>
        <translation>Tidak ada internet. Entri Anda aman; coba lagi saat Anda kembali daring.</translation>
    </message>
    <message>
        <source>No internet. Your recording is safe; retry when you are back online.</source>
        <translation>Tidak ada internet. Rekaman Anda aman; coba lagi saat Anda kembali daring.</translation>
    </message>
    <message>
        <source>Sign in to tidy your writing. It is saved and waits here.</source>
        <translation>Masuk untuk merapikan tulisan Anda. Tulisan sudah tersimpan dan menunggu di sini.</translation>
    </message>
    <message>
        <source>You were signed out. Sign in again to tidy your writing.</source>
        <translation>Anda telah keluar. Masuk lagi untuk merapikan tulisan Anda.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Coba Lagi</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Salin</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Tersalin</translation>
    </message>
    <message>
        <source>Copy the entry as Markdown</source>
        <translation>Salin entri sebagai Markdown</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Lainnya</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Ekspor…</translation>
    </message>
    <message>
        <source>Undo re-tidy</source>
        <translation>Batalkan rapikan ulang</translation>
    </message>
    <message>
        <source>Undo re-transcribe</source>
        <translation>Batalkan transkripsi ulang</translation>
    </message>
    <message>
        <source>Put back the title, text and tags from before</source>
        <translation>Kembalikan judul, teks, dan tag sebelumnya</translation>
    </message>
    <message>
        <source>Transcribing</source>
        <translation>Mentranskripsikan</translation>
    </message>
    <message>
        <source>Tidying</source>
        <translation>Merapikan</translation>
    </message>
    <message>
        <source>Step 1 of 2: transcribing</source>
        <translation>Langkah 1 dari 2: mentranskripsikan</translation>
    </message>
    <message>
        <source>Step 2 of 2: tidying</source>
        <translation>Langkah 2 dari 2: merapikan</translation>
    </message>
    <message>
        <source>You can close this window; your recording is saved.</source>
        <translation>Anda boleh menutup jendela ini; rekaman Anda sudah tersimpan.</translation>
    </message>
    <message>
        <source>You can close this window; your entry is saved.</source>
        <translation>Anda boleh menutup jendela ini; entri Anda sudah tersimpan.</translation>
    </message>
    <message>
        <source>Your words will appear here in a moment.</source>
        <translation>Kata-kata Anda akan muncul di sini sebentar lagi.</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Cari</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ganti</translation>
    </message>
    <message>
        <source>Match Case</source>
        <translation>Cocokkan Huruf Besar/Kecil</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Sebelumnya</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Berikutnya</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Selesai</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Semua</translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation>Ganti Semua</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Tidak ditemukan</translation>
    </message>
    <message>
        <source>1 match</source>
        <translation>1 kecocokan</translation>
    </message>
    <message>
        <source>%d matches</source>
        <translation>%d kecocokan</translation>
    </message>
    <message>
        <source>Find in Entry…</source>
        <translation>Cari di Entri…</translation>
    </message>
    <message>
        <source>Find and Replace in Entry…</source>
        <translation>Cari dan Ganti di Entri…</translation>
    </message>
    <message>
        <source>Markdown</source>
        <translation>Markdown</translation>
    </message>
    <message>
        <source>The entry could not be exported.</source>
        <translation>Entri tidak dapat diekspor.</translation>
    </message>
    <message>
        <source>Export Here</source>
        <translation>Ekspor di Sini</translation>
    </message>
    <message>
        <source>Export Journal</source>
        <translation>Ekspor Jurnal</translation>
    </message>
    <message>
        <source>Choose a folder for the export. Every entry is written as Markdown.</source>
        <translation>Pilih folder untuk ekspor. Setiap entri ditulis sebagai Markdown.</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Tata letak</translation>
    </message>
    <message>
        <source>One file per entry</source>
        <translation>Satu berkas per entri</translation>
    </message>
    <message>
        <source>One file per month</source>
        <translation>Satu berkas per bulan</translation>
    </message>
    <message>
        <source>Include audio</source>
        <translation>Sertakan audio</translation>
    </message>
    <!-- Settings window: own API keys -->
    <message>
        <source>ElevenLabs API key</source>
        <translation>Kunci API ElevenLabs</translation>
    </message>
    <message>
        <source>DeepSeek API key</source>
        <translation>Kunci API DeepSeek</translation>
    </message>
    <message>
        <source>ElevenLabs turns your voice into text.</source>
        <translation>ElevenLabs mengubah suara Anda menjadi teks.</translation>
    </message>
    <message>
        <source>Get a key</source>
        <translation>Dapatkan kunci</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Uji</translation>
    </message>
    <message>
        <source>Works</source>
        <translation>Berfungsi</translation>
    </message>
    <message>
        <source>Paste your key</source>
        <translation>Tempel kunci Anda</translation>
    </message>
    <message>
        <source>For testing. With this on, recordings and text go straight to ElevenLabs and DeepSeek with your own keys instead of through Journal Glimm's service.</source>
        <translation>Untuk pengujian. Bila aktif, rekaman dan teks langsung dikirim ke ElevenLabs dan DeepSeek dengan kunci Anda sendiri, bukan lewat layanan Journal Glimm.</translation>
    </message>
    <message>
        <source>Keys are stored in your Keychain and never leave this Mac except to the provider.</source>
        <translation>Kunci disimpan di keyring Anda dan tidak pernah meninggalkan komputer ini kecuali ke penyedianya.</translation>
    </message>
    <!-- Settings window: journal export -->
    <message>
        <source>Export journal</source>
        <translation>Ekspor jurnal</translation>
    </message>
    <message>
        <source>Save every entry as Markdown files, with or without the audio (⇧⌘E).</source>
        <translation>Simpan setiap entri sebagai berkas Markdown, dengan atau tanpa audio (Ctrl+Shift+E).</translation>
    </message>
    <message>
        <source>Exporting… %d of %d</source>
        <translation>Mengekspor… %d dari %d</translation>
    </message>
    <!-- Main window -->
    <message>
        <source>Show or hide the sidebar</source>
        <translation>Tampilkan atau sembunyikan bilah samping</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Pengaturan</translation>
    </message>
    <message>
        <source>Delete this entry?</source>
        <translation>Hapus entri ini?</translation>
    </message>
    <message>
        <source>The audio is removed and the deletion syncs to your other devices.</source>
        <translation>Audionya dihapus, dan penghapusan ini disinkronkan ke perangkat Anda yang lain.</translation>
    </message>
    <message>
        <source>The entry and its audio are removed from this Mac.</source>
        <translation>Entri dan audionya dihapus dari komputer ini.</translation>
    </message>
    <message>
        <source>The entry is removed from this Mac.</source>
        <translation>Entri ini dihapus dari komputer ini.</translation>
    </message>
    <message>
        <source>The entry is removed and the deletion syncs to your other devices.</source>
        <translation>Entri ini dihapus, dan penghapusan ini disinkronkan ke perangkat Anda yang lain.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Hapus</translation>
    </message>
    <message>
        <source>Re-transcribe replaces your edits to the title, text and tags.</source>
        <translation>Transkripsi ulang menggantikan suntingan Anda pada judul, teks, dan tag.</translation>
    </message>
    <message>
        <source>Re-tidy replaces your edits to the title, text and tags.</source>
        <translation>Rapikan ulang menggantikan suntingan Anda pada judul, teks, dan tag.</translation>
    </message>
    <message>
        <source>You can undo it for 30 seconds afterwards.</source>
        <translation>Anda bisa mengurungkannya selama 30 detik sesudahnya.</translation>
    </message>
    <message>
        <source>Choose your style</source>
        <translation>Pilih gaya Anda</translation>
    </message>
    <message>
        <source>Pick the look of your journal.</source>
        <translation>Pilih tampilan jurnal Anda.</translation>
    </message>
    <message>
        <source>You can change this anytime in Settings.</source>
        <translation>Anda bisa mengubahnya kapan saja di Pengaturan.</translation>
    </message>
    <message>
        <source>Ask</source>
        <translation>Tanya</translation>
    </message>
    <message>
        <source>Weekly reflection</source>
        <translation>Refleksi mingguan</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Impor</translation>
    </message>
    <message>
        <source>Find and Replace</source>
        <translation>Cari dan Ganti</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Selamat datang</translation>
    </message>
    <!-- Composer -->
    <message>
        <source>Date and time of this entry</source>
        <translation>Tanggal dan waktu entri ini</translation>
    </message>
    <message>
        <source>What's on your mind?</source>
        <translation>Apa yang sedang Anda pikirkan?</translation>
    </message>
    <message>
        <source>Tidy with AI</source>
        <translation>Rapikan dengan AI</translation>
    </message>
    <message>
        <source>DeepSeek tidies it and writes the title, summary and tags.</source>
        <translation>DeepSeek merapikannya dan menulis judul, ringkasan, dan tag.</translation>
    </message>
    <message>
        <source>Add a DeepSeek key in Settings to tidy automatically</source>
        <translation>Tambahkan kunci DeepSeek di Pengaturan agar dirapikan otomatis</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Simpan</translation>
    </message>
    <message>
        <source>Discard this entry?</source>
        <translation>Buang entri ini?</translation>
    </message>
    <message>
        <source>What you wrote won't be saved.</source>
        <translation>Yang Anda tulis tidak akan disimpan.</translation>
    </message>
    <message>
        <source>Keep Writing</source>
        <translation>Lanjut Menulis</translation>
    </message>
    <!-- Photos -->
    <message>
        <source>Couldn't add %@. Only photos can be added.</source>
        <translation>Tidak bisa menambahkan %@. Hanya foto yang bisa ditambahkan.</translation>
    </message>
    <message>
        <source>Couldn't add %d files. Only photos can be added.</source>
        <translation>Tidak bisa menambahkan %d berkas. Hanya foto yang bisa ditambahkan.</translation>
    </message>
    <message>
        <source>Couldn't add %@.</source>
        <translation>Tidak bisa menambahkan %@.</translation>
    </message>
    <message>
        <source>Couldn't add %d files.</source>
        <translation>Tidak bisa menambahkan %d berkas.</translation>
    </message>
    <message>
        <source>Couldn't add the photo.</source>
        <translation>Tidak bisa menambahkan foto.</translation>
    </message>
    <message>
        <source>%d files were not photos and were skipped.</source>
        <translation>%d berkas bukan foto dan dilewati.</translation>
    </message>
    <message>
        <source>Only photos can be added to an entry.</source>
        <translation>Hanya foto yang bisa ditambahkan ke catatan.</translation>
    </message>
    <message>
        <source>Couldn't remove the photo.</source>
        <translation>Tidak bisa menghapus foto.</translation>
    </message>
    <message>
        <source>Remove this photo?</source>
        <translation>Hapus foto ini?</translation>
    </message>
    <message>
        <source>It is deleted from this entry, here and on your other devices after the next sync.</source>
        <translation>Foto dihapus dari catatan ini, di sini dan di perangkat Anda yang lain setelah sinkronisasi berikutnya.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Hapus</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Tambah</translation>
    </message>
    <message>
        <source>Choose photos to add to this entry</source>
        <translation>Pilih foto untuk ditambahkan ke catatan ini</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>Previous photo</source>
        <translation>Foto sebelumnya</translation>
    </message>
    <message>
        <source>Next photo</source>
        <translation>Foto berikutnya</translation>
    </message>
    <message>
        <source>Remove…</source>
        <translation>Hapus…</translation>
    </message>
    <message>
        <source>Open in Preview</source>
        <translation>Buka di Penampil Gambar</translation>
    </message>
    <message>
        <source>%d of %d</source>
        <translation>%d dari %d</translation>
    </message>
    <message>
        <source>Photo %d of %d</source>
        <translation>Foto %d dari %d</translation>
    </message>
    <message>
        <source>Open photo</source>
        <translation>Buka foto</translation>
    </message>
    <message>
        <source>Remove Photo…</source>
        <translation>Hapus Foto…</translation>
    </message>
    <message>
        <source>Remove photo</source>
        <translation>Hapus foto</translation>
    </message>
    <message>
        <source>This photo isn't on this Mac yet. It arrives with the next sync.</source>
        <translation>Foto ini belum ada di komputer ini. Foto akan tiba pada sinkronisasi berikutnya.</translation>
    </message>
    <message>
        <source>Add photo</source>
        <translation>Tambah foto</translation>
    </message>
    <message>
        <source>Add Photo…</source>
        <translation>Tambah Foto…</translation>
    </message>
    <message>
        <source>Adding photo…</source>
        <translation>Menambahkan foto…</translation>
    </message>
    <message>
        <source>Drop to add photos</source>
        <translation>Lepas untuk menambahkan foto</translation>
    </message>
    <message>
        <source>Zero KB</source>
        <translation>Nol KB</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 bita</translation>
    </message>
    <message>
        <source>%@ bytes</source>
        <translation>%@ bita</translation>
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
        <translation>Hentikan dan simpan rekaman sebelum keluar?</translation>
    </message>
    <message>
        <source>Your recording is kept and written into an entry the next time you open Journal Glimm.</source>
        <translation>Rekaman Anda disimpan dan ditulis menjadi entri saat Anda membuka Journal Glimm lagi.</translation>
    </message>
    <message>
        <source>Save &amp; Quit</source>
        <translation>Simpan &amp; Keluar</translation>
    </message>
    <!-- Account pane -->
    <message>
        <source>Account</source>
        <translation>Akun</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>Send code</source>
        <translation>Kirim kode</translation>
    </message>
    <message>
        <source>Six-digit code</source>
        <translation>Kode enam digit</translation>
    </message>
    <message>
        <source>Resend in %d s</source>
        <translation>Kirim ulang dalam %d dtk</translation>
    </message>
    <message>
        <source>Resend code</source>
        <translation>Kirim ulang kode</translation>
    </message>
    <message>
        <source>Use another email</source>
        <translation>Pakai email lain</translation>
    </message>
    <message>
        <source>We sent a six-digit code to %@. It works for 10 minutes.</source>
        <translation>Kami mengirim kode enam digit ke %@. Kode berlaku 10 menit.</translation>
    </message>
    <message>
        <source>Sign in with your email address. There is no password: we email you a six-digit code.</source>
        <translation>Masuk dengan alamat email Anda. Tidak perlu kata sandi: kami mengirim kode enam digit ke email Anda.</translation>
    </message>
    <message>
        <source>Your account keeps only your email address. Recordings and text pass through the Journal Glimm service on their way to ElevenLabs (speech to text) and DeepSeek (language model). Your entries stay on this computer and in the sync you choose; with Journal Glimm Cloud they are stored encrypted on the Journal Glimm service.</source>
        <translation>Akun Anda hanya menyimpan alamat email Anda. Rekaman dan teks melewati layanan Journal Glimm dalam perjalanannya ke ElevenLabs (ucapan ke teks) dan DeepSeek (model bahasa). Catatan Anda tetap di komputer ini dan di sinkronisasi yang Anda pilih; dengan Journal Glimm Cloud catatan disimpan terenkripsi di layanan Journal Glimm.</translation>
    </message>
    <message>
        <source>Your account keeps your email address and the devices you sign in on. Recordings and text pass through the Journal Glimm service on their way to ElevenLabs (speech to text) and DeepSeek (language model). Your entries stay on this computer and in the sync you choose; with Journal Glimm Cloud they are stored encrypted on the Journal Glimm service.</source>
        <translation>Akun Anda menyimpan alamat email Anda dan perangkat tempat Anda masuk. Rekaman dan teks melewati layanan Journal Glimm dalam perjalanannya ke ElevenLabs (ucapan ke teks) dan DeepSeek (model bahasa). Catatan Anda tetap di komputer ini dan di sinkronisasi yang Anda pilih; dengan Journal Glimm Cloud catatan disimpan terenkripsi di layanan Journal Glimm.</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Keluar</translation>
    </message>
    <message>
        <source>Last checked</source>
        <translation>Terakhir diperiksa</translation>
    </message>
    <message>
        <source>Check again</source>
        <translation>Periksa lagi</translation>
    </message>
    <message>
        <source>Devices</source>
        <translation>Perangkat</translation>
    </message>
    <message>
        <source>Signed-in devices show up here.</source>
        <translation>Perangkat yang masuk muncul di sini.</translation>
    </message>
    <message>
        <source>This Mac</source>
        <translation>Komputer ini</translation>
    </message>
    <message>
        <source>Revoke</source>
        <translation>Cabut</translation>
    </message>
    <message>
        <source>Sign this device out</source>
        <translation>Keluarkan perangkat ini</translation>
    </message>
    <message>
        <source>Active now</source>
        <translation>Aktif sekarang</translation>
    </message>
    <message>
        <source>Last seen %@</source>
        <translation>Terakhir terlihat %@</translation>
    </message>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>Command line</source>
        <translation>Baris perintah</translation>
    </message>
    <message>
        <source>Unknown device</source>
        <translation>Perangkat tak dikenal</translation>
    </message>
    <!-- Menu bar and tray menu -->
    <message>
        <source>File</source>
        <translation>Berkas</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Sunting</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Tampilan</translation>
    </message>
    <message>
        <source>Entry</source>
        <translation>Catatan</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Bantuan</translation>
    </message>
    <message>
        <source>New Recording</source>
        <translation>Rekaman Baru</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>Hentikan Rekaman</translation>
    </message>
    <message>
        <source>New Written Entry…</source>
        <translation>Catatan Tertulis Baru…</translation>
    </message>
    <message>
        <source>Pause Recording</source>
        <translation>Jeda Rekaman</translation>
    </message>
    <message>
        <source>Resume Recording</source>
        <translation>Lanjutkan Rekaman</translation>
    </message>
    <message>
        <source>Day One Export…</source>
        <translation>Ekspor Day One…</translation>
    </message>
    <message>
        <source>Apple Journal Export…</source>
        <translation>Ekspor Apple Journal…</translation>
    </message>
    <message>
        <source>Export Journal…</source>
        <translation>Ekspor Jurnal…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Keluar</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Ulangi</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Potong</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Tempel</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Pilih Semua</translation>
    </message>
    <message>
        <source>Find Entries</source>
        <translation>Cari Catatan</translation>
    </message>
    <message>
        <source>Replace in Journal…</source>
        <translation>Ganti di Jurnal…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Pengaturan…</translation>
    </message>
    <message>
        <source>Hide Sidebar</source>
        <translation>Sembunyikan Bilah Samping</translation>
    </message>
    <message>
        <source>Show Sidebar</source>
        <translation>Tampilkan Bilah Samping</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Beranda</translation>
    </message>
    <message>
        <source>Ask Your Journal…</source>
        <translation>Tanya Jurnal Anda…</translation>
    </message>
    <message>
        <source>Weekly Reflection…</source>
        <translation>Refleksi Mingguan…</translation>
    </message>
    <message>
        <source>Jump to…</source>
        <translation>Lompat ke…</translation>
    </message>
    <message>
        <source>Lock Journal</source>
        <translation>Kunci Jurnal</translation>
    </message>
    <message>
        <source>Bigger Text</source>
        <translation>Teks Lebih Besar</translation>
    </message>
    <message>
        <source>Smaller Text</source>
        <translation>Teks Lebih Kecil</translation>
    </message>
    <message>
        <source>Previous Entry</source>
        <translation>Catatan Sebelumnya</translation>
    </message>
    <message>
        <source>Next Entry</source>
        <translation>Catatan Berikutnya</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Periksa Pembaruan…</translation>
    </message>
    <message>
        <source>About Journal Glimm</source>
        <translation>Tentang Journal Glimm</translation>
    </message>
    <message>
        <source>Discard…</source>
        <translation>Buang…</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>Mulai Merekam</translation>
    </message>
    <message>
        <source>Write…</source>
        <translation>Tulis…</translation>
    </message>
    <message>
        <source>Quit Journal Glimm</source>
        <translation>Keluar dari Journal Glimm</translation>
    </message>
    <message>
        <source>Journal Glimm %@ is available.</source>
        <translation>Journal Glimm %@ sudah tersedia.</translation>
    </message>
    <message>
        <source>Install and Relaunch</source>
        <translation>Pasang dan Buka Ulang</translation>
    </message>
    <message>
        <source>Show Package</source>
        <translation>Tampilkan Paket</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Nanti</translation>
    </message>
    <message>
        <source>You're up to date.</source>
        <translation>Versi Anda sudah yang terbaru.</translation>
    </message>
    <message>
        <source>The update check did not succeed. Try again later.</source>
        <translation>Pemeriksaan pembaruan tidak berhasil. Coba lagi nanti.</translation>
    </message>
    <message>
        <source>The update could not be installed. This version stays in place.</source>
        <translation>Pembaruan tidak dapat dipasang. Versi ini tetap digunakan.</translation>
    </message>
    <message>
        <source>Update checks are paused by a self-test.</source>
        <translation>Pemeriksaan pembaruan dijeda oleh uji mandiri.</translation>
    </message>
    <message>
        <source>Check for updates automatically</source>
        <translation>Periksa pembaruan secara otomatis</translation>
    </message>
    <message>
        <source>Check now</source>
        <translation>Periksa sekarang</translation>
    </message>
    <message>
        <source>This build does not check for updates.</source>
        <translation>Versi ini tidak memeriksa pembaruan.</translation>
    </message>
    <message>
        <source>Updates could not start: %@</source>
        <translation>Pembaruan tidak dapat dimulai: %@</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Pembaruan</translation>
    </message>
    <message>
        <source>Not checked yet</source>
        <translation>Belum diperiksa</translation>
    </message>
    <message>
        <source>Last checked %@</source>
        <translation>Terakhir diperiksa %@</translation>
    </message>
    <message>
        <source>Automatic updates arrive with the signed version of the app. For now, download new versions from %@.</source>
        <translation>Pembaruan otomatis hadir bersama versi aplikasi yang ditandatangani. Untuk sementara, unduh versi baru dari %@.</translation>
    </message>
    <message>
        <source>Sync failed</source>
        <translation>Sinkronisasi gagal</translation>
    </message>
    <message>
        <source>The sync folder</source>
        <translation>Folder sinkronisasi</translation>
    </message>
    <message>
        <source>Journal Glimm Cloud</source>
        <translation>Journal Glimm Cloud</translation>
    </message>
    <message>
        <source>Not synced yet</source>
        <translation>Belum disinkronkan</translation>
    </message>
    <message>
        <source>Last sync</source>
        <translation>Sinkronisasi terakhir</translation>
    </message>
    <message>
        <source>Journal Glimm %@ support</source>
        <translation>Dukungan Journal Glimm %@</translation>
    </message>
    <message>
        <source>Diagnostics: please attach “%@” from %@ (mail apps cannot attach it for you).</source>
        <translation>Diagnostik: lampirkan “%@” dari %@ (aplikasi email tidak dapat melampirkannya untuk Anda).</translation>
    </message>
    <message>
        <source>Tip: Help ▸ Export Diagnostics… saves a zip with the app's log (never your entries or audio). Attach it to this email.</source>
        <translation>Tip: Bantuan ▸ Ekspor Diagnostik… menyimpan zip berisi log aplikasi (tidak pernah entri atau audio Anda). Lampirkan ke email ini.</translation>
    </message>
    <message>
        <source>Hi Journal Glimm support,</source>
        <translation>Halo dukungan Journal Glimm,</translation>
    </message>
    <message>
        <source>What happened:</source>
        <translation>Apa yang terjadi:</translation>
    </message>
    <message>
        <source>What did you expect instead:</source>
        <translation>Apa yang Anda harapkan:</translation>
    </message>
    <message>
        <source>Does it happen every time? Since when?</source>
        <translation>Apakah selalu terjadi? Sejak kapan?</translation>
    </message>
    <message>
        <source>The zip could not be made (%@).</source>
        <translation>Zip tidak dapat dibuat (%@).</translation>
    </message>
    <message>
        <source>your Desktop</source>
        <translation>Desktop Anda</translation>
    </message>
    <message>
        <source>Export Diagnostics</source>
        <translation>Ekspor Diagnostik</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Ekspor</translation>
    </message>
    <message>
        <source>A zip with the app's log and settings for support. It never includes your entries, audio, photos, keys or email.</source>
        <translation>Zip berisi log dan pengaturan aplikasi untuk dukungan. Tidak pernah menyertakan entri, audio, foto, kunci, atau email Anda.</translation>
    </message>
    <message>
        <source>Diagnostics could not be saved</source>
        <translation>Diagnostik tidak dapat disimpan</translation>
    </message>
    <message>
        <source>“%@” is in %@. It has the app's log and settings, never your entries, audio, keys or email. To send it, email support and attach the file from %@.</source>
        <translation>“%@” ada di %@. Berisi log dan pengaturan aplikasi, tidak pernah entri, audio, kunci, atau email Anda. Untuk mengirimnya, email dukungan dan lampirkan berkas dari %@.</translation>
    </message>
    <message>
        <source>Diagnostics saved</source>
        <translation>Diagnostik disimpan</translation>
    </message>
    <message>
        <source>Email Support</source>
        <translation>Email Dukungan</translation>
    </message>
    <message>
        <source>Journal Glimm Help</source>
        <translation>Bantuan Journal Glimm</translation>
    </message>
    <message>
        <source>Contact Support…</source>
        <translation>Hubungi Dukungan…</translation>
    </message>
    <message>
        <source>Export Diagnostics…</source>
        <translation>Ekspor Diagnostik…</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Kebijakan Privasi</translation>
    </message>
    <message>
        <source>Terms</source>
        <translation>Ketentuan</translation>
    </message>
    <!-- Managed cloud settings -->
    <message>
        <source>General</source>
        <translation>Umum</translation>
    </message>
    <message>
        <source>Your journal, encrypted, on every device you sign in on. Journal Glimm can read it only to run features like the weekly reflection. Advanced protection, coming later, keeps the key only on your devices.</source>
        <translation>Jurnal Anda, terenkripsi, di setiap perangkat tempat Anda masuk. Journal Glimm hanya dapat membacanya untuk menjalankan fitur seperti refleksi mingguan. Perlindungan lanjutan, yang hadir nanti, menyimpan kuncinya hanya di perangkat Anda.</translation>
    </message>
    <message>
        <source>Sign in to sync your journal</source>
        <translation>Masuk untuk menyinkronkan jurnal Anda</translation>
    </message>
    <message>
        <source>Sign in…</source>
        <translation>Masuk…</translation>
    </message>
    <message>
        <source>Signed in as %@</source>
        <translation>Masuk sebagai %@</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Terenkripsi</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>Penyimpanan</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Memeriksa…</translation>
    </message>
    <message>
        <source>Unavailable; checked again at the next sync</source>
        <translation>Tidak tersedia hingga sinkronisasi berikutnya</translation>
    </message>
    <message>
        <source>%@ of %@ used</source>
        <translation>%@ dari %@ terpakai</translation>
    </message>
    <message>
        <source>Getting your journal key…</source>
        <translation>Mengambil kunci jurnal Anda…</translation>
    </message>
    <message>
        <source>Cloud storage</source>
        <translation>Penyimpanan cloud</translation>
    </message>
    <message>
        <source>App language</source>
        <translation>Bahasa aplikasi</translation>
    </message>
    <message>
        <source>Relaunch to apply</source>
        <translation>Buka ulang untuk menerapkan</translation>
    </message>
    <message>
        <source>Relaunch now</source>
        <translation>Buka ulang sekarang</translation>
    </message>
    <!-- App lock -->
    <message>
        <source>unlock your journal</source>
        <translation>membuka jurnal Anda</translation>
    </message>
    <message>
        <source>Couldn't unlock. Try again.</source>
        <translation>Tidak dapat membuka. Coba lagi.</translation>
    </message>
    <message>
        <source>That didn't match. Try again.</source>
        <translation>Tidak cocok. Coba lagi.</translation>
    </message>
    <message>
        <source>The unlock prompt couldn't open. Try again.</source>
        <translation>Permintaan buka kunci tidak dapat muncul. Coba lagi.</translation>
    </message>
    <message>
        <source>The lock stays off: this computer's login check (PAM) would refuse your password, so the journal could never be unlocked. Install Journal Glimm's PAM service (as root: cmake --install build --component pam, which writes /etc/pam.d/journalglimm), then turn the lock on again.</source>
        <translation>Kunci tetap mati: pemeriksaan login komputer ini (PAM) akan menolak kata sandi Anda, sehingga jurnal tidak akan pernah bisa dibuka. Pasang layanan PAM Journal Glimm (sebagai root: cmake --install build --component pam, yang menulis /etc/pam.d/journalglimm), lalu nyalakan kunci lagi.</translation>
    </message>
    <message>
        <source>No login password is set on this Mac</source>
        <translation>Kata sandi masuk Anda tidak dapat diperiksa di komputer ini</translation>
    </message>
    <message>
        <source>Use your login password</source>
        <translation>Gunakan kata sandi masuk Anda</translation>
    </message>
    <message>
        <source>%@ or your login password</source>
        <translation>%@ atau kata sandi masuk Anda</translation>
    </message>
    <message>
        <source>This Mac has no login password, so the lock only hides the journal. Recording keeps going while locked.</source>
        <translation>Kata sandi masuk Anda tidak dapat diperiksa di komputer ini, jadi jurnal tetap terkunci sampai bisa. Perekaman tetap berjalan saat terkunci.</translation>
    </message>
    <message>
        <source>Unlock with your login password (no Touch ID is set up on this Mac). Recording keeps going while locked.</source>
        <translation>Buka dengan kata sandi masuk Anda. Perekaman tetap berjalan saat terkunci.</translation>
    </message>
    <message>
        <source>Unlock with %@ or your login password. Recording keeps going while locked.</source>
        <translation>Buka dengan %@ atau kata sandi masuk Anda. Perekaman tetap berjalan saat terkunci.</translation>
    </message>
    <message>
        <source>Immediately</source>
        <translation>Segera</translation>
    </message>
    <!-- Unlock dialog -->
    <message>
        <source>Password</source>
        <translation>Kata sandi</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Buka</translation>
    </message>
    <message>
        <source>Unlock Journal</source>
        <translation>Buka Jurnal</translation>
    </message>
    <message>
        <source>Journal Glimm is trying to %@.</source>
        <translation>Journal Glimm sedang mencoba %@.</translation>
    </message>
    <!-- Command palette -->
    <message>
        <source>New recording</source>
        <translation>Rekaman baru</translation>
    </message>
    <message>
        <source>Trends</source>
        <translation>Tren</translation>
    </message>
    <message>
        <source>Export journal…</source>
        <translation>Ekspor jurnal…</translation>
    </message>
    <message>
        <source>Find entries</source>
        <translation>Cari entri</translation>
    </message>
    <message>
        <source>Replace in journal…</source>
        <translation>Ganti di jurnal…</translation>
    </message>
    <message>
        <source>Bigger text</source>
        <translation>Teks lebih besar</translation>
    </message>
    <message>
        <source>Smaller text</source>
        <translation>Teks lebih kecil</translation>
    </message>
    <message>
        <source>Lock journal</source>
        <translation>Kunci jurnal</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Terbaru</translation>
    </message>
    <message>
        <source>Go to</source>
        <translation>Lompat ke</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>Entri</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Tindakan</translation>
    </message>
    <message>
        <source>Go to %@</source>
        <translation>Lompat ke %@</translation>
    </message>
    <message>
        <source>Open calendar for %@</source>
        <translation>Buka kalender %@</translation>
    </message>
    <message>
        <source>No entries on %@</source>
        <translation>Tidak ada entri pada %@</translation>
    </message>
    <message>
        <source>No entries</source>
        <translation>Tidak ada entri</translation>
    </message>
    <message>
        <source>Show entries tagged %@</source>
        <translation>Tampilkan entri bertag %@</translation>
    </message>
    <message>
        <source>Show entries that felt %@</source>
        <translation>Tampilkan entri yang terasa %@</translation>
    </message>
    <message>
        <source>Search all entries for “%@”</source>
        <translation>Cari “%@” di semua entri</translation>
    </message>
    <!-- Lock screen -->
    <message>
        <source>Journal Glimm is locked</source>
        <translation>Journal Glimm terkunci</translation>
    </message>
    <message>
        <source>Recording · %@</source>
        <translation>Merekam · %@</translation>
    </message>
    <message>
        <source>Paused · %@</source>
        <translation>Dijeda · %@</translation>
    </message>
    <message>
        <source>Lock the journal</source>
        <translation>Kunci jurnal</translation>
    </message>
    <message>
        <source>Lock after</source>
        <translation>Kunci setelah</translation>
    </message>
    <message>
        <source>Also lock when the Mac sleeps</source>
        <translation>Kunci juga saat komputer tidur</translation>
    </message>
    <message>
        <source>Start a recording?</source>
        <translation>Mulai merekam?</translation>
    </message>
    <message>
        <source>A link asked Journal Glimm to start recording.</source>
        <translation>Sebuah tautan meminta Journal Glimm mulai merekam.</translation>
    </message>
    <message>
        <source>Import this recording?</source>
        <translation>Impor rekaman ini?</translation>
    </message>
    <message>
        <source>A link asked Journal Glimm to import and transcribe “%@”.</source>
        <translation>Sebuah tautan meminta Journal Glimm mengimpor dan mentranskripsi “%@”.</translation>
    </message>
    <message>
        <source>There is no text to journal.</source>
        <translation>Tidak ada teks untuk dijurnalkan.</translation>
    </message>
    <message>
        <source>That text is too long for one entry: the limit is %@ characters.</source>
        <translation>Teks itu terlalu panjang untuk satu entri: batasnya %@ karakter.</translation>
    </message>
    <message>
        <source>Choose an audio file to journal.</source>
        <translation>Pilih berkas audio untuk dijurnalkan.</translation>
    </message>
    <message>
        <source>“%@” cannot be imported: the file is missing or cannot be read.</source>
        <translation>“%@” tidak dapat diimpor: berkasnya tidak ada atau tidak dapat dibaca.</translation>
    </message>
    <message>
        <source>“%@” cannot be imported: it is not an audio recording.</source>
        <translation>“%@” tidak dapat diimpor: berkas itu bukan rekaman audio.</translation>
    </message>
    <message>
        <source>Journal Glimm is running but did not answer. The text was not delivered, and nothing was saved.</source>
        <translation>Journal Glimm sedang berjalan tetapi tidak menjawab. Teks tidak terkirim, dan tidak ada yang disimpan.</translation>
    </message>
    <message>
        <source>Journal Glimm is running but did not answer. The recordings were not delivered, and nothing was imported.</source>
        <translation>Journal Glimm sedang berjalan tetapi tidak menjawab. Rekaman tidak terkirim, dan tidak ada yang diimpor.</translation>
    </message>
    <message>
        <source>Journal Glimm is running but did not answer. Nothing was delivered.</source>
        <translation>Journal Glimm sedang berjalan tetapi tidak menjawab. Tidak ada yang terkirim.</translation>
    </message>
    <message>
        <source>This journal is open in another Journal Glimm process that did not answer. The text was not delivered, and nothing was saved.</source>
        <translation>Jurnal ini terbuka di proses Journal Glimm lain yang tidak menjawab. Teks tidak terkirim, dan tidak ada yang disimpan.</translation>
    </message>
    <message>
        <source>This journal is open in another Journal Glimm process that did not answer. The recordings were not delivered, and nothing was imported.</source>
        <translation>Jurnal ini terbuka di proses Journal Glimm lain yang tidak menjawab. Rekaman tidak terkirim, dan tidak ada yang diimpor.</translation>
    </message>
    <message>
        <source>This journal is open in another Journal Glimm process that did not answer. Nothing was delivered, and nothing was saved.</source>
        <translation>Jurnal ini terbuka di proses Journal Glimm lain yang tidak menjawab. Tidak ada yang terkirim, dan tidak ada yang disimpan.</translation>
    </message>
    <message>
        <source>The text was not saved: %@</source>
        <translation>Teks tidak tersimpan: %@</translation>
    </message>
    <message>
        <source>No journal folder is open.</source>
        <translation>Tidak ada folder jurnal yang terbuka.</translation>
    </message>
    <!-- Import sheet -->
    <message>
        <source>This is not an export Journal Glimm can read.</source>
        <translation>Ini bukan ekspor yang dapat dibaca Journal Glimm.</translation>
    </message>
    <message>
        <source>The zip file could not be opened.</source>
        <translation>Berkas zip tidak dapat dibuka.</translation>
    </message>
    <message>
        <source>No Apple Journal entries found. Choose the exported folder (or its .zip) with the Entries folder inside.</source>
        <translation>Tidak ada entri Apple Journal. Pilih folder ekspor (atau .zip-nya) yang berisi folder Entries.</translation>
    </message>
    <message>
        <source>No Day One entries found. Choose the JSON export (a .zip or .json file) made with Day One's Export.</source>
        <translation>Tidak ada entri Day One. Pilih ekspor JSON (berkas .zip atau .json) yang dibuat dengan Ekspor Day One.</translation>
    </message>
    <message>
        <source>The export could not be read.</source>
        <translation>Ekspor tidak dapat dibaca.</translation>
    </message>
    <message>
        <source>a photo is missing from the export</source>
        <translation>sebuah foto tidak ada dalam ekspor</translation>
    </message>
    <message>
        <source>the recording is missing from the export; imported as written</source>
        <translation>rekaman tidak ada dalam ekspor; diimpor sebagai tulisan</translation>
    </message>
    <message>
        <source>not imported: %@ (%d)</source>
        <translation>tidak diimpor: %@ (%d)</translation>
    </message>
    <message>
        <source>only the first recording was kept</source>
        <translation>hanya rekaman pertama yang disimpan</translation>
    </message>
    <message>
        <source>empty, skipped</source>
        <translation>kosong, dilewati</translation>
    </message>
    <message>
        <source>could not be read, skipped</source>
        <translation>tidak dapat dibaca, dilewati</translation>
    </message>
    <message>
        <source>there are no photos or recordings next to this JSON file; only the text is imported</source>
        <translation>tidak ada foto atau rekaman di samping berkas JSON ini; hanya teksnya yang diimpor</translation>
    </message>
    <message>
        <source>a photo could not be added</source>
        <translation>sebuah foto tidak dapat ditambahkan</translation>
    </message>
    <message>
        <source>could not be imported</source>
        <translation>tidak dapat diimpor</translation>
    </message>
    <message>
        <source>a photo is missing from the export (%@)</source>
        <translation>sebuah foto tidak ada dalam ekspor (%@)</translation>
    </message>
    <message>
        <source>the recording is missing from the export (%@); imported as written</source>
        <translation>rekaman tidak ada dalam ekspor (%@); diimpor sebagai tulisan</translation>
    </message>
    <message>
        <source>only the first recording was kept (%@ more left out)</source>
        <translation>hanya rekaman pertama yang disimpan (%@ lainnya ditinggalkan)</translation>
    </message>
    <message>
        <source>could not be read, skipped (%@)</source>
        <translation>tidak dapat dibaca, dilewati (%@)</translation>
    </message>
    <message>
        <source>there are no photos or recordings next to this JSON file; only the text is imported (%@ left out)</source>
        <translation>tidak ada foto atau rekaman di samping berkas JSON ini; hanya teksnya yang diimpor (%@ ditinggalkan)</translation>
    </message>
    <message>
        <source>a photo could not be added (%@)</source>
        <translation>sebuah foto tidak dapat ditambahkan (%@)</translation>
    </message>
    <message>
        <source>could not be imported (%@)</source>
        <translation>tidak dapat diimpor (%@)</translation>
    </message>
    <message>
        <source>no date</source>
        <translation>tanpa tanggal</translation>
    </message>
    <message>
        <source>bad date</source>
        <translation>tanggal tidak valid</translation>
    </message>
    <message>
        <source>no creationDate</source>
        <translation>tanpa creationDate</translation>
    </message>
    <message>
        <source>larger than 64 MB</source>
        <translation>lebih besar dari 64 MB</translation>
    </message>
    <message>
        <source>could not read the file</source>
        <translation>berkas tidak dapat dibaca</translation>
    </message>
    <message>
        <source>The list of imported entries could not be saved; importing this export again may add duplicates.</source>
        <translation>Daftar entri yang diimpor tidak dapat disimpan; mengimpor ekspor ini lagi dapat menambah duplikat.</translation>
    </message>
    <message>
        <source>The list of imported entries could not be read; importing this export again may add duplicates.</source>
        <translation>Daftar entri yang diimpor tidak dapat dibaca; mengimpor ekspor ini lagi dapat menambah duplikat.</translation>
    </message>
    <message>
        <source>videos</source>
        <translation>video</translation>
    </message>
    <message>
        <source>PDFs</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>maps</source>
        <translation>peta</translation>
    </message>
    <message>
        <source>moods</source>
        <translation>suasana hati</translation>
    </message>
    <message>
        <source>activities</source>
        <translation>aktivitas</translation>
    </message>
    <message>
        <source>media cards</source>
        <translation>kartu media</translation>
    </message>
    <message>
        <source>links</source>
        <translation>tautan</translation>
    </message>
    <message>
        <source>contacts</source>
        <translation>kontak</translation>
    </message>
    <message>
        <source>files</source>
        <translation>berkas</translation>
    </message>
    <message>
        <source>other items</source>
        <translation>item lain</translation>
    </message>
    <message>
        <source>%d entry</source>
        <translation>%d entri</translation>
    </message>
    <message>
        <source>%@: %d written, %d voice</source>
        <translation>%@: %d tulisan, %d suara</translation>
    </message>
    <message>
        <source>%d photo</source>
        <translation>%d foto</translation>
    </message>
    <message>
        <source>%d photos</source>
        <translation>%d foto</translation>
    </message>
    <message>
        <source>%d already imported</source>
        <translation>%d sudah diimpor</translation>
    </message>
    <message>
        <source>%d failed</source>
        <translation>%d gagal</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Pilih</translation>
    </message>
    <message>
        <source>Choose the Day One export: the .zip (or .json) made with Day One's Export ▸ JSON.</source>
        <translation>Pilih ekspor Day One: berkas .zip (atau .json) yang dibuat dengan Ekspor ▸ JSON di Day One.</translation>
    </message>
    <message>
        <source>Choose the Apple Journal export: the folder (or .zip) from Settings ▸ Apps ▸ Journal ▸ Export.</source>
        <translation>Pilih ekspor Apple Journal: folder (atau .zip) dari Pengaturan ▸ App ▸ Jurnal ▸ Ekspor.</translation>
    </message>
    <message>
        <source>Zip archives, JSON files and folders (*.zip *.json)</source>
        <translation>Arsip zip, berkas JSON, dan folder (*.zip *.json)</translation>
    </message>
    <message>
        <source>Zip archives and folders (*.zip)</source>
        <translation>Arsip zip dan folder (*.zip)</translation>
    </message>
    <message>
        <source>Import from Apple Journal</source>
        <translation>Impor dari Apple Journal</translation>
    </message>
    <message>
        <source>Import from Day One</source>
        <translation>Impor dari Day One</translation>
    </message>
    <message>
        <source>Reading the export…</source>
        <translation>Membaca ekspor…</translation>
    </message>
    <message>
        <source>This export could not be imported</source>
        <translation>Ekspor ini tidak dapat diimpor</translation>
    </message>
    <message>
        <source>There is nothing to import in this export.</source>
        <translation>Tidak ada yang dapat diimpor dari ekspor ini.</translation>
    </message>
    <message>
        <source>Everything in this export is already in your journal.</source>
        <translation>Semua isi ekspor ini sudah ada di jurnal Anda.</translation>
    </message>
    <message>
        <source>Tidy imported entries with AI</source>
        <translation>Rapikan entri yang diimpor dengan AI</translation>
    </message>
    <message>
        <source>DeepSeek fixes spelling and paragraphs and writes titles, summaries and tags. Off: entries are kept exactly as written.</source>
        <translation>DeepSeek memperbaiki ejaan dan paragraf serta menulis judul, ringkasan, dan tag. Mati: entri disimpan persis seperti ditulis.</translation>
    </message>
    <message>
        <source>Off: entries are kept exactly as written. On: DeepSeek tidies them after the import.</source>
        <translation>Mati: entri disimpan persis seperti ditulis. Nyala: DeepSeek merapikannya setelah impor.</translation>
    </message>
    <message>
        <source>Add a DeepSeek key in Settings to tidy imported entries.</source>
        <translation>Tambahkan kunci DeepSeek di Pengaturan untuk merapikan entri yang diimpor.</translation>
    </message>
    <message>
        <source>Importing %d of %d…</source>
        <translation>Mengimpor %d dari %d…</translation>
    </message>
    <message>
        <source>Import progress</source>
        <translation>Kemajuan impor</translation>
    </message>
    <message>
        <source>%d added · %d already imported</source>
        <translation>%d ditambahkan · %d sudah diimpor</translation>
    </message>
    <message>
        <source>Import stopped</source>
        <translation>Impor dihentikan</translation>
    </message>
    <message>
        <source>Import finished</source>
        <translation>Impor selesai</translation>
    </message>
    <message>
        <source>Added %@</source>
        <translation>Ditambahkan %@</translation>
    </message>
    <message>
        <source>No new entries were added.</source>
        <translation>Tidak ada entri baru yang ditambahkan.</translation>
    </message>
    <message>
        <source>%d entries are being tidied with AI.</source>
        <translation>%d entri sedang dirapikan dengan AI.</translation>
    </message>
    <message>
        <source>1 entry is being tidied with AI.</source>
        <translation>1 entri sedang dirapikan dengan AI.</translation>
    </message>
    <message>
        <source>%d entries wait to be tidied until a DeepSeek key is added.</source>
        <translation>%d entri menunggu dirapikan sampai kunci DeepSeek ditambahkan.</translation>
    </message>
    <message>
        <source>1 entry waits to be tidied until a DeepSeek key is added.</source>
        <translation>1 entri menunggu dirapikan sampai kunci DeepSeek ditambahkan.</translation>
    </message>
    <message>
        <source>%d recordings will be transcribed later.</source>
        <translation>%d rekaman akan ditranskripsi nanti.</translation>
    </message>
    <message>
        <source>1 recording will be transcribed later.</source>
        <translation>1 rekaman akan ditranskripsi nanti.</translation>
    </message>
    <message>
        <source>1 recording has no text yet; it is transcribed later.</source>
        <translation>1 rekaman belum punya teks; rekaman itu ditranskripsi nanti.</translation>
    </message>
    <message>
        <source>%d recordings have no text yet; they are transcribed later.</source>
        <translation>%d rekaman belum punya teks; rekaman-rekaman itu ditranskripsi nanti.</translation>
    </message>
    <message>
        <source>1 recording has no transcript; its entry keeps the text written with it.</source>
        <translation>1 rekaman tidak punya transkrip; entrinya memakai teks yang ditulis bersamanya.</translation>
    </message>
    <message>
        <source>%d recordings have no transcript; their entries keep the text written with them.</source>
        <translation>%d rekaman tidak punya transkrip; entri-entrinya memakai teks yang ditulis bersamanya.</translation>
    </message>
    <message>
        <source>1 thing did not come across</source>
        <translation>1 hal tidak ikut terbawa</translation>
    </message>
    <message>
        <source>%d things did not come across</source>
        <translation>%d hal tidak ikut terbawa</translation>
    </message>
    <message>
        <source>and %d more</source>
        <translation>dan %d lainnya</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Hentikan</translation>
    </message>
    <message>
        <source>Stop importing; the entries added so far stay.</source>
        <translation>Hentikan impor; entri yang sudah ditambahkan tetap ada.</translation>
    </message>
    <message>
        <source>Show in Sidebar</source>
        <translation>Tampilkan di Bilah Samping</translation>
    </message>
    <message>
        <source>Choose Another File…</source>
        <translation>Pilih Berkas Lain…</translation>
    </message>
    <message>
        <source>Top tags</source>
        <translation>Tag teratas</translation>
    </message>
    <message>
        <source>No tags yet this month.</source>
        <translation>Belum ada tag bulan ini.</translation>
    </message>
    <message>
        <source>Show entries tagged #%@</source>
        <translation>Tampilkan entri bertag #%@</translation>
    </message>
    <message>
        <source>Last 30 days</source>
        <translation>30 hari terakhir</translation>
    </message>
    <message>
        <source>No entry</source>
        <translation>Tidak ada entri</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Hari ini</translation>
    </message>
    <message>
        <source>Previous month</source>
        <translation>Bulan sebelumnya</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Bulan berikutnya</translation>
    </message>
    <message>
        <source>No entries in %@</source>
        <translation>Tidak ada entri di %@</translation>
    </message>
    <message>
        <source>Voice Memos' folder was not found. Choose a folder with Change…</source>
        <translation>Folder rekaman tidak ditemukan. Pilih folder dengan Ubah…</translation>
    </message>
    <message>
        <source>This folder is gone. Choose another with Change…</source>
        <translation>Folder ini sudah tidak ada. Pilih folder lain dengan Ubah…</translation>
    </message>
    <message>
        <source>macOS does not let Journal Glimm read this folder. Choose it again with Change…, or allow Full Disk Access for Journal Glimm in System Settings ▸ Privacy &amp; Security.</source>
        <translation>Journal Glimm tidak boleh membaca folder ini. Pilih lagi dengan Ubah…, atau periksa izin folder tersebut.</translation>
    </message>
    <message>
        <source>New recordings become voice entries; memos already in the folder are left alone.</source>
        <translation>Rekaman baru menjadi entri suara; rekaman yang sudah ada di folder dibiarkan.</translation>
    </message>
    <message>
        <source>%d imported since Journal Glimm opened.</source>
        <translation>%d diimpor sejak Journal Glimm dibuka.</translation>
    </message>
    <message>
        <source>Choose the folder Voice Memos saves recordings in.</source>
        <translation>Pilih folder tempat rekaman Anda disimpan.</translation>
    </message>
    <message>
        <source>Import new Voice Memos automatically</source>
        <translation>Impor rekaman baru dari folder secara otomatis</translation>
    </message>
    <message>
        <source>Open Privacy Settings</source>
        <translation>Tampilkan Folder</translation>
    </message>
    <message>
        <source>Ask your journal</source>
        <translation>Tanyai jurnal Anda</translation>
    </message>
    <message>
        <source>Answers come only from your entries.</source>
        <translation>Jawaban hanya berasal dari entri Anda.</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Bersihkan</translation>
    </message>
    <message>
        <source>Start over</source>
        <translation>Mulai dari awal</translation>
    </message>
    <message>
        <source>Ask about your journal…</source>
        <translation>Tanyakan tentang jurnal Anda…</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>Pertanyaan</translation>
    </message>
    <message>
        <source>What would you like to know?</source>
        <translation>Apa yang ingin Anda ketahui?</translation>
    </message>
    <message>
        <source>Ask about people, places, moods or a stretch of time. I'll answer from your entries and show where it came from.</source>
        <translation>Tanyakan tentang orang, tempat, suasana hati, atau suatu rentang waktu. Saya akan menjawab dari entri Anda dan menunjukkan sumbernya.</translation>
    </message>
    <message>
        <source>What made me happy this month?</source>
        <translation>Apa yang membuat saya bahagia bulan ini?</translation>
    </message>
    <message>
        <source>How did last week feel?</source>
        <translation>Bagaimana perasaan saya minggu lalu?</translation>
    </message>
    <message>
        <source>When did I last write about %@?</source>
        <translation>Kapan terakhir saya menulis tentang %@?</translation>
    </message>
    <message>
        <source>What have I been worried about lately?</source>
        <translation>Apa yang akhir-akhir ini saya khawatirkan?</translation>
    </message>
    <message>
        <source>Asking needs a DeepSeek key</source>
        <translation>Bertanya memerlukan kunci DeepSeek</translation>
    </message>
    <message>
        <source>Add it in Settings → AI. Only the entries that fit your question are sent, and only when you ask.</source>
        <translation>Tambahkan di Pengaturan → Umum → Lanjutan. Hanya entri yang sesuai dengan pertanyaan Anda yang dikirim, dan hanya saat Anda bertanya.</translation>
    </message>
    <message>
        <source>Your week</source>
        <translation>Minggu Anda</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Baru</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Baca</translation>
    </message>
    <message>
        <source>Last week: %d entries</source>
        <translation>Minggu lalu: %d entri</translation>
    </message>
    <message>
        <source>Write my weekly reflection</source>
        <translation>Tulis refleksi mingguan saya</translation>
    </message>
    <message>
        <source>Writing your weekly reflection…</source>
        <translation>Menulis refleksi mingguan Anda…</translation>
    </message>
    <message>
        <source>1 entry could not be saved.</source>
        <translation>1 entri tidak dapat disimpan.</translation>
    </message>
    <message>
        <source>%d entries could not be saved.</source>
        <translation>%d entri tidak dapat disimpan.</translation>
    </message>
    <message>
        <source>No entries needed a change.</source>
        <translation>Tidak ada entri yang perlu diubah.</translation>
    </message>
    <message>
        <source>Renamed #%@ to #%@ in %@.</source>
        <translation>Mengganti nama #%@ menjadi #%@ di %@.</translation>
    </message>
    <message>
        <source>Merged #%@ into #%@ in %@.</source>
        <translation>Menggabungkan #%@ ke #%@ di %@.</translation>
    </message>
    <message>
        <source>Merged %d tags into #%@ in %@.</source>
        <translation>Menggabungkan %d tag ke #%@ di %@.</translation>
    </message>
    <message>
        <source>Removed #%@ from %@.</source>
        <translation>Menghapus #%@ dari %@.</translation>
    </message>
    <message>
        <source>The tag is empty</source>
        <translation>Tagnya kosong</translation>
    </message>
    <message>
        <source>No tags to merge</source>
        <translation>Tidak ada tag untuk digabung</translation>
    </message>
    <message>
        <source>%@ in %@</source>
        <translation>%@ di %@</translation>
    </message>
    <message>
        <source>in the title</source>
        <translation>di judul</translation>
    </message>
    <message>
        <source>in the text</source>
        <translation>di teks</translation>
    </message>
    <message>
        <source>in the original</source>
        <translation>di teks asli</translation>
    </message>
    <message>
        <source>in the summary</source>
        <translation>di ringkasan</translation>
    </message>
    <message>
        <source>Replace %@ in %@</source>
        <translation>Ganti %@ di %@</translation>
    </message>
    <message>
        <source>Replaced %@ in %@.</source>
        <translation>Mengganti %@ di %@.</translation>
    </message>
    <message>
        <source>Nothing was replaced: those entries changed since the preview.</source>
        <translation>Tidak ada yang diganti: entri tersebut berubah sejak pratinjau.</translation>
    </message>
    <message>
        <source>Undone: %@ restored.</source>
        <translation>Dibatalkan: %@ dipulihkan.</translation>
    </message>
    <message>
        <source>Earlier weeks</source>
        <translation>Minggu sebelumnya</translation>
    </message>
    <message>
        <source>A short note about your week, written from your entries.</source>
        <translation>Catatan singkat tentang minggu Anda, ditulis dari entri Anda.</translation>
    </message>
    <message>
        <source>Weekly reflections need a DeepSeek key</source>
        <translation>Refleksi mingguan memerlukan kunci DeepSeek</translation>
    </message>
    <message>
        <source>Add it in Settings → AI. Once a week, that week's entries are sent to DeepSeek to write the note.</source>
        <translation>Tambahkan di Pengaturan → Umum → Lanjutan. Seminggu sekali, entri minggu itu dikirim ke DeepSeek untuk menulis catatannya.</translation>
    </message>
    <message>
        <source>Reading your week and writing…</source>
        <translation>Membaca minggu Anda dan menulis…</translation>
    </message>
    <message>
        <source>No reflection yet</source>
        <translation>Belum ada refleksi</translation>
    </message>
    <message>
        <source>Once a week has at least two entries, a reflection can be written for it.</source>
        <translation>Setelah satu minggu memiliki setidaknya dua entri, refleksinya dapat ditulis.</translation>
    </message>
    <message>
        <source>Last week has %d entries. I can read them and write you a short note about how it went.</source>
        <translation>Minggu lalu ada %d entri. Saya bisa membacanya dan menuliskan catatan singkat tentang minggu itu.</translation>
    </message>
    <message>
        <source>Write it for me every Monday</source>
        <translation>Tuliskan untuk saya setiap Senin</translation>
    </message>
    <message>
        <source>When a week with at least two entries is over, its reflection is written in the background.</source>
        <translation>Saat minggu dengan setidaknya dua entri berakhir, refleksinya ditulis di latar belakang.</translation>
    </message>
    <message>
        <source>Also turns weekly reflections on or off on the web and in Telegram.</source>
        <translation>Juga menyalakan atau mematikan refleksi mingguan di web dan di Telegram.</translation>
    </message>
    <message>
        <source>Needs a DeepSeek key</source>
        <translation>Memerlukan kunci DeepSeek</translation>
    </message>
    <message>
        <source>Regenerate</source>
        <translation>Tulis Ulang</translation>
    </message>
    <message>
        <source>Write this week's reflection again from its entries</source>
        <translation>Tulis ulang refleksi minggu ini dari entrinya</translation>
    </message>
    <message>
        <source>Week %d · %@</source>
        <translation>Minggu %d · %@</translation>
    </message>
    <message>
        <source>Themes</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>For next week</source>
        <translation>Untuk minggu depan</translation>
    </message>
    <message>
        <source>Written from %d entries · %@</source>
        <translation>Ditulis dari %d entri · %@</translation>
    </message>
    <message>
        <source>Written from 1 entry · %@</source>
        <translation>Ditulis dari 1 entri · %@</translation>
    </message>
    <!-- Replace in journal sheet -->
    <message>
        <source>Replace in journal</source>
        <translation>Ganti di jurnal</translation>
    </message>
    <message>
        <source>Fixes a word or phrase in every entry you keep checked. Tags stay as they are.</source>
        <translation>Memperbaiki kata atau frasa di setiap entri yang tetap dicentang. Tag tidak berubah.</translation>
    </message>
    <message>
        <source>Word or phrase</source>
        <translation>Kata atau frasa</translation>
    </message>
    <message>
        <source>Replace with</source>
        <translation>Ganti dengan</translation>
    </message>
    <message>
        <source>Replacement (leave empty to delete)</source>
        <translation>Pengganti (kosongkan untuk menghapus)</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>Cocokkan huruf besar/kecil</translation>
    </message>
    <message>
        <source>Whole words</source>
        <translation>Kata utuh</translation>
    </message>
    <message>
        <source>Also fix the original transcript</source>
        <translation>Perbaiki juga transkrip asli</translation>
    </message>
    <message>
        <source>The transcription as it came in, shown with Original on the entry page. Entries without tidied text show their original, so it is always fixed there.</source>
        <translation>Transkripsi apa adanya saat masuk, ditampilkan dengan Asli di halaman entri. Entri tanpa teks yang dirapikan menampilkan aslinya, jadi di sana selalu diperbaiki.</translation>
    </message>
    <message>
        <source>Replacing…</source>
        <translation>Mengganti…</translation>
    </message>
    <message>
        <source>Undo the replace</source>
        <translation>Urungkan penggantian</translation>
    </message>
    <message>
        <source>Entries still being processed are skipped. Replacing doesn't run the AI again; changes sync like any edit.</source>
        <translation>Entri yang masih diproses dilewati. Penggantian tidak menjalankan AI lagi; perubahan disinkronkan seperti suntingan lainnya.</translation>
    </message>
    <message>
        <source>Replace in the checked entries (⌘Return)</source>
        <translation>Ganti di entri yang dicentang (Ctrl+Return)</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Pratinjau</translation>
    </message>
    <message>
        <source>%d unchecked</source>
        <translation>%d tidak dicentang</translation>
    </message>
    <message>
        <source>Check all</source>
        <translation>Centang semua</translation>
    </message>
    <message>
        <source>Uncheck all</source>
        <translation>Hapus semua centang</translation>
    </message>
    <message>
        <source>Type a word or phrase to find it in every entry.</source>
        <translation>Ketik kata atau frasa untuk menemukannya di setiap entri.</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>Mencari…</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Tidak ada yang cocok</translation>
    </message>
    <message>
        <source>Titles, text, summaries and original transcripts are searched; tags aren't.</source>
        <translation>Judul, teks, ringkasan, dan transkrip asli dicari; tag tidak.</translation>
    </message>
    <message>
        <source>Include %@</source>
        <translation>Sertakan %@</translation>
    </message>
    <message>
        <source>%d tags · %@ tagged</source>
        <translation>%d tag · %@ bertag</translation>
    </message>
    <message>
        <source>No tags yet</source>
        <translation>Belum ada tag</translation>
    </message>
    <message>
        <source>Search tags</source>
        <translation>Cari tag</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Hapus pencarian</translation>
    </message>
    <message>
        <source>Updating %d of %d entries…</source>
        <translation>Memperbarui %d dari %d entri…</translation>
    </message>
    <message>
        <source>Updating entries…</source>
        <translation>Memperbarui entri…</translation>
    </message>
    <message>
        <source>Changes apply to every entry with the tag and sync to your other devices. They can't be undone.</source>
        <translation>Perubahan berlaku untuk setiap entri dengan tag ini dan disinkronkan ke perangkat Anda yang lain. Perubahan tidak dapat dibatalkan.</translation>
    </message>
    <message>
        <source>Merge %d selected into…</source>
        <translation>Gabungkan %d yang dipilih ke…</translation>
    </message>
    <message>
        <source>Delete #%@ from %@?</source>
        <translation>Hapus #%@ dari %@?</translation>
    </message>
    <message>
        <source>The entries stay; only the tag is removed from them. This can't be undone.</source>
        <translation>Entri tetap ada; hanya tagnya yang dihapus dari entri. Ini tidak dapat dibatalkan.</translation>
    </message>
    <message>
        <source>Delete Tag</source>
        <translation>Hapus Tag</translation>
    </message>
    <message>
        <source>%d variants of %@</source>
        <translation>%d varian dari %@</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Gabungkan</translation>
    </message>
    <message>
        <source>Merge into #%@ (%@)</source>
        <translation>Gabungkan ke #%@ (%@)</translation>
    </message>
    <message>
        <source>%d more words have variants</source>
        <translation>%d kata lain memiliki varian</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Last used</source>
        <translation>Terakhir dipakai</translation>
    </message>
    <message>
        <source>No matching tags</source>
        <translation>Tidak ada tag yang cocok</translation>
    </message>
    <message>
        <source>Tags the AI or you add to entries show up here.</source>
        <translation>Tag yang ditambahkan AI atau Anda ke entri muncul di sini.</translation>
    </message>
    <message>
        <source>Other spellings of this tag exist</source>
        <translation>Ada ejaan lain dari tag ini</translation>
    </message>
    <message>
        <source>Show entries</source>
        <translation>Tampilkan entri</translation>
    </message>
    <message>
        <source>Rename, merge or delete</source>
        <translation>Ganti nama, gabungkan, atau hapus</translation>
    </message>
    <message>
        <source>Tag actions</source>
        <translation>Tindakan tag</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>Ganti nama…</translation>
    </message>
    <message>
        <source>Merge into…</source>
        <translation>Gabungkan ke…</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Nama baru</translation>
    </message>
    <message>
        <source>Return renames, Esc cancels</source>
        <translation>Return mengganti nama, Esc membatalkan</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>Dipilih</translation>
    </message>
    <message>
        <source>Other tags</source>
        <translation>Tag lain</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Kembali</translation>
    </message>
    <message>
        <source>Welcome to Journal Glimm</source>
        <translation>Selamat datang di Journal Glimm</translation>
    </message>
    <message>
        <source>Talk for as long as you like. Get a tidy journal entry.</source>
        <translation>Bicaralah selama yang Anda mau. Dapatkan entri jurnal yang rapi.</translation>
    </message>
    <message>
        <source>Step %d of %d</source>
        <translation>Langkah %d dari %d</translation>
    </message>
    <message>
        <source>Skip for now</source>
        <translation>Lewati dulu</translation>
    </message>
    <message>
        <source>Recording still works and saves. Entries wait until you sign in.</source>
        <translation>Rekaman tetap berjalan dan tersimpan. Entri menunggu sampai Anda masuk.</translation>
    </message>
    <message>
        <source>Allow microphone</source>
        <translation>Izinkan mikrofon</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Mulai</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Nanti saja</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Pindah</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Buka</translation>
    </message>
    <message>
        <source>Jump to an entry, date, tag or action…</source>
        <translation>Lompat ke entri, tanggal, tag, atau tindakan…</translation>
    </message>
    <message>
        <source>No matches for “%@”</source>
        <translation>Tidak ada yang cocok untuk “%@”</translation>
    </message>
    <message>
        <source>Already have an account? Same email signs you in.</source>
        <translation>Sudah punya akun? Email yang sama memasukkan Anda.</translation>
    </message>
    <message>
        <source>Allow the microphone</source>
        <translation>Izinkan mikrofon</translation>
    </message>
    <message>
        <source>Journal Glimm listens only while you record. Your Mac asks once.</source>
        <translation>Journal Glimm hanya mendengar saat Anda merekam.</translation>
    </message>
    <message>
        <source>Waiting for your answer…</source>
        <translation>Menunggu jawaban Anda…</translation>
    </message>
    <message>
        <source>The microphone is ready.</source>
        <translation>Mikrofon siap.</translation>
    </message>
    <message>
        <source>The microphone is off. You can allow it later in System Settings → Privacy &amp; Security → Microphone.</source>
        <translation>Mikrofon mati. Anda dapat mengizinkannya nanti di pengaturan suara.</translation>
    </message>
    <message>
        <source>Your recordings wait safely until you sign in.</source>
        <translation>Rekaman Anda menunggu dengan aman sampai Anda masuk.</translation>
    </message>
    <!-- Permissions -->
    <message>
        <source>Allow</source>
        <translation>Izinkan</translation>
    </message>
    <message>
        <source>Sign In Again</source>
        <translation>Masuk Lagi</translation>
    </message>
    <message>
        <source>Choose Folder…</source>
        <translation>Pilih Folder…</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>Diizinkan</translation>
    </message>
    <message>
        <source>Denied</source>
        <translation>Mikrofon tidak ditemukan</translation>
    </message>
    <message>
        <source>Not asked</source>
        <translation>Belum ditanya</translation>
    </message>
    <message>
        <source>Recording needs the microphone. Turn on Journal Glimm in Privacy &amp; Security ▸ Microphone.</source>
        <translation>Merekam butuh mikrofon. Sambungkan mikrofon, atau pilih sebagai masukan di pengaturan suara desktop.</translation>
    </message>
    <message>
        <source>Voice Memos folder</source>
        <translation>Folder rekaman</translation>
    </message>
    <message>
        <source>Readable</source>
        <translation>Bisa dibaca</translation>
    </message>
    <message>
        <source>No access</source>
        <translation>Tanpa akses</translation>
    </message>
    <message>
        <source>Allow Full Disk Access for Journal Glimm, then come back here.</source>
        <translation>Izinkan pengguna Anda membaca folder ini (izinnya ada di Berkas), lalu kembali ke sini.</translation>
    </message>
    <message>
        <source>Keychain</source>
        <translation>Keyring</translation>
    </message>
    <message>
        <source>Nothing saved yet</source>
        <translation>Belum ada yang disimpan</translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>Tidak tersimpan</translation>
    </message>
    <message>
        <source>Your sign-in could not be saved to the Keychain, so you would be signed out after quitting. Sign in again and choose Always Allow if macOS asks.</source>
        <translation>Info masuk Anda tidak bisa disimpan ke keyring, jadi Anda akan keluar setelah aplikasi ditutup. Masuk lagi dan buka kunci keyring jika desktop memintanya.</translation>
    </message>
    <message>
        <source>Not used in this launch</source>
        <translation>Tidak dipakai di peluncuran ini</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Tidak tersedia</translation>
    </message>
    <message>
        <source>Your sign-in and keys stay in your Mac's Keychain. After an update, macOS may ask once whether Journal Glimm can use them: choose Always Allow.</source>
        <translation>Info masuk dan kunci Anda tetap di keyring komputer ini. Jika keyring terkunci, desktop mungkin meminta Anda membukanya sekali.</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifikasi</translation>
    </message>
    <message>
        <source>Allowed</source>
        <translation>Diizinkan</translation>
    </message>
    <message>
        <source>Not available in this build</source>
        <translation>Tidak tersedia</translation>
    </message>
    <message>
        <source>Coming with the signed version. Until then, a small card tells you when an entry is ready.</source>
        <translation>Desktop ini tidak punya layanan notifikasi. Sampai ada, kartu kecil memberi tahu Anda saat entri siap.</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Izin</translation>
    </message>
    <message>
        <source>What Journal Glimm may use on this Mac. Each button opens the right place in System Settings.</source>
        <translation>Apa yang boleh dipakai Journal Glimm di komputer ini. Setiap tombol membuka tempat yang tepat di pengaturan desktop.</translation>
    </message>
    <message>
        <source>What Journal Glimm may use on this Mac.</source>
        <translation>Apa yang boleh dipakai Journal Glimm di komputer ini.</translation>
    </message>
    <!-- App-lock self-test -->
    <message>
        <source>password</source>
        <translation>kata sandi</translation>
    </message>
</context>
</TS>
