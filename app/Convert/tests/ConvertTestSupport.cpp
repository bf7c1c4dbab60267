/*
 * Builds the inputs for converter tests and inspects what a job leaves behind. Generated clips go
 * into timeline documents, whose count fixes the number of menu buttons. The form's message boxes
 * and retry wait are static hooks, swapped for scripted ones while a Boxes object lives.
 * Afterwards a finished DVD is read back through libdvdread and folders are listed for comparison.
 */
#include "ConvertTestSupport.h"

#include "ChapterRoll.h"
#include "QZ_DVDMenuData.h"
#include "WinTypes.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <algorithm>
#include <cstring>

namespace converttest {

// The number sets both pitch and file name, and the length enters the name in milliseconds:
// Clip(5, 2.0) sounds at 330 + 550 = 880 Hz and is named clip5_2000.mkv.
std::filesystem::path Clip(int n, double seconds)
{
    const std::string d = std::to_string(seconds);
    std::vector<std::string> args = testclips::Lavfi("testsrc=s=160x120:r=25:d=" + d);
    for (const std::string& a : testclips::Lavfi("sine=f=" + std::to_string(330 + 110 * n) + ":d=" + d))
        args.push_back(a);
    for (const char* a : {"-c:v", "ffv1", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ar", "48000"})
        args.push_back(a);
    return testclips::Make("clip" + std::to_string(n) + "_" + std::to_string(int(seconds * 1000)) + ".mkv", args);
}

// Owns everything handed out by Documents(), List() and Menu(), so the object must outlive a
// window that uses them. The menu and list exist only if they were asked for or a title was added.
Titles::~Titles()
{
    for (TimelineDocument* doc : docs_)
        TDDestroy(doc);
    if (menu_)
        MTReleaseMenuData(menu_);
    if (list_)
        TLRlease(list_);
}

void Titles::Add(const std::vector<std::filesystem::path>& files, double seconds)
{
    TimelineDocument* doc = TDCreate();
    TimelineTrack* main = TDGetTrack(doc, kTrackMainVideo, 0);
    for (const auto& file : files) {
        TimelineClip* clip = TCCreate(kClipVideo);
        TCSetFileName(clip, testclips::Wide(file).c_str());
        TCSetBeginTime(clip, 0, seconds);
        TTInsertClipIndex(main, clip, -1);
        TCRelease(clip);
    }
    docs_.push_back(doc);
    if (!list_)
        list_ = TLCreate();
    TLInsertTitle(list_, -1);  // at the end (it answers 0, not the index)
    // The new title is last, so its index comes from the count.
    const int n = TLGetTitleCount(list_) - 1;
    const std::u16string name = u"Title " + QString::number(n + 1).toStdU16String();
    TLSetTitleName(list_, n, reinterpret_cast<const WCHAR*>(name.c_str()));
}

// Built on the first call and then reused, so titles added later get no button.
HMENUDATA Titles::Menu()
{
    if (menu_)
        return menu_;
    menu_ = MTCreateMenuData();
    HMENUPAGE page = MTCreateMenuPage(menu_);
    const int count = int(docs_.size());
    // Each button fills 80% of its share of the width: with two titles they span 0.1 to 0.42 and
    // 0.5 to 0.82.
    for (int k = 0; k < count; ++k)
        MTAddTitleButton(page, -1, MTRect{0.1 + 0.8 * k / count, 0.3, 0.1 + 0.8 * (k + 0.8) / count, 0.6});
    // A plain 768 x 576 picture (a packed bottom-up 32-bit bitmap).
    constexpr int w = 768, h = 576;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::vector<uint8_t> dib(sizeof header + size_t(w) * h * 4, 0x40);
    std::memcpy(dib.data(), &header, sizeof header);
    MTSetMenuPagePicture(page, dib.data());
    MTInsertMenuPage(menu_, page, -1);
    return menu_;
}

Boxes::Boxes() : savedBox_(TConverterForm::MessageBox), savedWait_(TConverterForm::RetryWait)
{
    TConverterForm::MessageBox = [this](QWidget*, const QString& text, uint32_t type) {
        const Box box{text, type};
        shown.push_back(box);
        // Runs before the answers are looked at, so a handler can still push the answer to this
        // very box.
        if (onBox)
            onBox(box);
        if ((type & 0x0F) == MB_OK)
            return IDOK;
        // An unscripted question fails the test but still gets a refusal, so the window's modal
        // loop is not left without an answer.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return (type & 0x0F) == MB_YESNO ? IDNO : IDCANCEL;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    };
    TConverterForm::RetryWait = [](int) {};
}

Boxes::~Boxes()
{
    TConverterForm::MessageBox = savedBox_;
    TConverterForm::RetryWait = savedWait_;
}

bool Boxes::Has(const QString& part) const
{
    return std::any_of(shown.begin(), shown.end(), [&](const Box& b) { return b.text.contains(part); });
}

namespace {

int FromBcd(uint8_t v) { return (v >> 4) * 10 + (v & 15); }

double Seconds(const dvd_time_t& t)
{
    // The top two bits of frame_u give the rate and the low six the BCD frame count: 0x52 means
    // rate 1 and 12 frames, 12 / 25 = 0.48 s.
    const double rate = (t.frame_u >> 6) == 1 ? 25.0 : 30000.0 / 1001.0;
    return FromBcd(t.hour) * 3600 + FromBcd(t.minute) * 60 + FromBcd(t.second) + FromBcd(t.frame_u & 0x3f) / rate;
}

// Each title's playing time, in the order of the disc's title table.
std::vector<double> TitleSeconds(dvd_reader_t* reader)
{
    std::vector<double> seconds;
    ifo_handle_t* vmg = ifoOpen(reader, 0);
    if (!vmg || !vmg->tt_srpt)
        return seconds;
    for (int i = 0; i < vmg->tt_srpt->nr_of_srpts; ++i) {
        const title_info_t& title = vmg->tt_srpt->title[i];
        ifo_handle_t* vts = ifoOpen(reader, title.title_set_nr);
        // Stays -1 for an unreadable title set, keeping the results aligned with the title
        // numbers.
        double length = -1;
        if (vts && vts->vts_ptt_srpt && vts->vts_pgcit) {
            // Title and program chain numbers count from 1, the arrays from 0. The chain holding
            // the title's first chapter supplies the length.
            const int pgcn = vts->vts_ptt_srpt->title[title.vts_ttn - 1].ptt[0].pgcn;
            length = Seconds(vts->vts_pgcit->pgci_srp[pgcn - 1].pgc->playback_time);
        }
        if (vts)
            ifoClose(vts);
        seconds.push_back(length);
    }
    ifoClose(vmg);
    return seconds;
}

} // namespace

// Fields keep their defaults where the disc or an IFO cannot be opened; height and aspect come
// from title set 1 alone.
DvdLook ReadDvd(const std::filesystem::path& dvd)
{
    DvdLook look;
    dvd_reader_t* reader = DVDOpen(dvd.c_str());
    if (!reader)
        return look;
    if (ifo_handle_t* vmg = ifoOpen(reader, 0)) {
        look.titles = vmg->tt_srpt ? vmg->tt_srpt->nr_of_srpts : -1;
        ifoClose(vmg);
    }
    if (ifo_handle_t* vts = ifoOpen(reader, 1)) {
        const video_attr_t& v = vts->vtsi_mat->vts_video_attr;
        look.height = v.video_format == 1 ? 576 : 480;
        look.aspect = v.display_aspect_ratio;
        ifoClose(vts);
    }
    look.seconds = TitleSeconds(reader);
    DVDClose(reader);
    return look;
}

std::filesystem::path FindVideoTsParent(const std::filesystem::path& output)
{
    std::error_code ec;
    if (std::filesystem::is_directory(output / "VIDEO_TS"))
        return output;
    for (const auto& entry : std::filesystem::directory_iterator(output, ec))
        if (std::filesystem::is_directory(entry.path() / "VIDEO_TS"))
            return entry.path();
    return {};
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened yields an empty list, just like an empty one.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    // Directory iteration has no fixed order, and callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace converttest
