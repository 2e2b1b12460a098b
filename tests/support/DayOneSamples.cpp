/*
 * Writes a sample Day One export to disk: a main journal, a second one called Travel, and their
 * media. The constructor does all of it. Entries and files are tied together by name, since an
 * attachment's md5, not its identifier, is the base name of its file; changing either side alone
 * breaks a pair or gives a file to an attachment that is meant to have none.
 */
#include "support/DayOneSamples.h"

#include "support/ImageFixtures.h"

namespace jg::test {

namespace {

// A real JPEG of a single colour, so the two photos can be told apart by their pixels.
QByteArray photo(Qt::GlobalColor colour)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(colour);
    return ImageFixtures::encoded(image, "jpeg");
}

} // namespace

// Plain text in place of audio; the two differ, so a test can tell which recording went where.
const QByteArray RealisticDayOneExport::recordingR1 = QByteArrayLiteral("R1 recorded on the way home");
const QByteArray RealisticDayOneExport::recordingR3 = QByteArrayLiteral("R3, the second take");

// The dates are chosen for their edges. A1's 23:30 UTC is 06:30 on the next day in Jakarta
// (UTC+7). A2's date has no offset, only a zone beside it. The third entry has no uuid, a zone
// that does not exist and an offset of +05:30, which makes it 18:00:00.123 UTC. A4 names 29
// February in 2023, which is not a leap year.
RealisticDayOneExport::RealisticDayOneExport()
{
    // A raw string, so backslashes reach the file as written: \\* there is JSON for \*, and \r\n
    // is JSON for a line break. A1's text refers to P1, P2 and P3, but no photo P3 is listed, and
    // the photos stand in neither text order nor orderInEntry order.
    m_tree.file(QStringLiteral("export/Journal.json"),
                R"json({"metadata": {"version": "1.0"}, "entries": [
  {"uuid": "A1", "creationDate": "2023-03-05T23:30:00Z", "timeZone": "Asia/Jakarta", "starred": true,
   "tags": ["Coffee", " coffee "],
   "text": "# Morning pages\r\n\r\nCoffee at the \\*corner\\* cafe\\.\r\n![](dayone-moment://P1)\r\nSee [the view](dayone-moment://P2) and <dayone-moment://P3> later\\!",
   "photos": [{"identifier": "P9", "md5": "ccc", "type": "jpeg", "orderInEntry": 1},
          {"identifier": "P2", "md5": "bbb", "type": "jpeg", "orderInEntry": 9},
          {"identifier": "P1", "md5": "aaa", "type": "jpeg", "orderInEntry": 0},
          {"identifier": "P8", "md5": "../../outside", "type": "jpeg", "orderInEntry": 2},
          {"identifier": "P7", "md5": "escape", "type": "jpeg", "orderInEntry": 3}],
   "location": {"placeName": "Home Cafe", "localityName": "Bandung", "country": "Indonesia"},
   "weather": {"temperatureCelsius": 27.6}},
  {"uuid": "A2", "creationDate": "2023-03-05 23:30:00", "timeZone": "America/St_Johns",
   "text": "**A bold first line**\nand the rest of it",
   "audios": [{"identifier": "R1", "md5": "r1md5", "format": "m4a", "duration": 61.5,
           "transcription": {"text": "Spoken words"}}],
   "weather": {"temperatureCelsius": "-0.4"}},
  {"creationDate": " 2023-03-05T23:30:00.123+05:30 ", "timeZone": "Mars/Olympus",
   "text": "Two takes\nof one song",
   "audios": [{"identifier": "R2", "md5": "gone", "format": "m4a", "duration": 10},
          {"identifier": "R3", "md5": "R3MD5", "format": "M4A", "duration": "12.5",
           "transcript": "Second take"}]},
  {"uuid": "A4", "creationDate": "2023-02-29T10:00:00Z", "text": "Leap"},
  {"uuid": "A5", "creationDate": "05/03/2023", "text": "Short date"},
  {"uuid": "A6", "creationDate": "15 March 2023", "text": "Words"},
  {"uuid": "A7", "creationDate": "2023-03-06T08:00:00Z", "timeZone": "Asia/Jakarta",
   "text": "Clips from the day",
   "videos": [{"md5": "v1"}, {"md5": "v2"}], "pdfAttachments": [{"md5": "d1"}], "pdfs": ["d2"]},
  {"uuid": "A8", "creationDate": "2023-03-07T12:00:00Z", "timeZone": "Asia/Jakarta", "text": "Note",
   "audios": [{"identifier": "R4", "md5": "lost", "format": "m4a", "duration": 30,
           "transcription": "  transcript  "}]}
]})json");
    m_tree.file(QStringLiteral("export/photos/aaa.jpeg"), photo(Qt::red));
    // Differs from its entry, md5 "bbb" and type "jpeg", in both case and extension. P9's "ccc"
    // has no file at all.
    m_tree.file(QStringLiteral("export/photos/BBB.jpg"), photo(Qt::blue));
    // These two files lie outside the export. P8's md5 "../../outside", taken from export/photos,
    // leads to outside.jpeg, and P7's "escape" is a link to secret.jpeg, so a lookup that leaves
    // the export would find a file and not just nothing.
    m_tree.file(QStringLiteral("elsewhere/secret.jpeg"));
    m_tree.file(QStringLiteral("outside.jpeg"));
    m_tree.link(QStringLiteral("export/photos/escape.jpeg"),
                m_tree.path(QStringLiteral("elsewhere/secret.jpeg")));
    m_tree.file(QStringLiteral("export/audios/r1md5.m4a"), recordingR1);
    // The entry writes this one as "R3MD5" with format "M4A", so only the case differs. R2 and R4
    // have no file.
    m_tree.file(QStringLiteral("export/audios/r3md5.m4a"), recordingR3);

    // The second journal repeats the uuid A1 with another date and text. T2 has a location but no
    // text, with the same place and locality name and spaces around the country. T3 has nothing
    // but a photo whose file does not exist.
    m_tree.file(QStringLiteral("export/Travel/Travel.json"), R"json({"entries": [
  {"uuid": "A1", "creationDate": "2023-04-01T00:00:00Z", "text": "Not the first A1"},
  {"uuid": "T2", "creationDate": "2023-04-01T09:15:00Z", "timeZone": "Asia/Jakarta",
   "location": {"placeName": "Bandung Station", "localityName": "Bandung Station", "country": " Indonesia "}},
  {"uuid": "T3", "creationDate": "2023-04-02T09:00:00Z", "timeZone": "Asia/Jakarta",
   "photos": [{"identifier": "PX", "md5": "nothere", "type": "jpeg"}]},
  {"uuid": "T4", "creationDate": "2023-04-03T09:00:00Z", "timeZone": "Asia/Jakarta", "text": "Platform video",
   "photos": [{"identifier": "PM", "md5": "mov1", "type": "mov"}]}
]})json");
    // The file for T4's attachment, a video of type "mov" listed among the photos.
    m_tree.file(QStringLiteral("export/Travel/photos/mov1.mov"));
}

} // namespace jg::test
