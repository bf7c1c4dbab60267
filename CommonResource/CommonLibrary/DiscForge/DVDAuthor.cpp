#include "DVDAuthor.h"

#include "DiscForge.h"
#include "ForgeUtil.h"
#include "QZLog.h"
#include "ToolContract.h"
#include "VideoTsCheck.h"
#include "WinNewNames.h"
#include "WinOwnedNames.h"
#include "WinText.h"
#include "XmlHelper.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <sys/stat.h>

namespace forge {

using namespace toolcontract;

const char16_t* AspectText(DWORD aspect)
{
    switch (aspect) {
    case 1: // square pixels have no DVD aspect of their own: shown as 4:3
    case 2:
        return u"4:3";
    case 3:
        return u"16:9";
    default:
        return nullptr;
    }
}

size_t HandOverSize(size_t characters)
{
    return (2 * characters + 1032) & ~size_t(7);
}

int CheckTitleButtons(HMENUDATA store, TLHANDLE titles)
{
    int buttons = 0;
    const int pages = MTGetMenuPageCount(store);
    for (int p = 0; p < pages; ++p) {
        HMENUPAGE page = MTGetMenuPage(store, p);
        buttons += std::max(MTGetTitleButtonCount(page), 0);
        MTReleaseMenuPage(page);
    }
    const int count = std::max(TLGetTitleCount(titles), 0);
    if (buttons <= count)
        return 0;
    qzlog::Format("DVDAuthor: the menus hold %d title buttons but the title list only %d titles: "
                  "a button would jump to a title that does not exist.",
                  buttons, count);
    return MK_TITLE_BUTTONS;
}

namespace {

// An element of the description, closed (and indented) when it goes.
class Element {
public:
    Element(XMLMake& writer, XmlNode* parent, const char16_t* name)
        : writer_(writer), node_(writer.CreateElement(parent, name))
    {
    }
    ~Element() { writer_.CloseElement(node_); }
    XmlNode* get() const { return node_; }
    void Set(const char16_t* name, const std::u16string& value)
    {
        writer_.SetAttribute(node_, name, value.c_str());
    }
    void Text(const char16_t* name, const std::u16string& text)
    {
        writer_.AddTextElement(node_, name, text.c_str());
    }

private:
    XMLMake& writer_;
    XmlNode* node_;
};

std::u16string U(const std::string& utf8)
{
    return win::ToUtf16(utf8);
}

void AddStreamFormat(XMLMake& writer, XmlNode* parent, DWORD norm, const char16_t* aspect)
{
    Element video(writer, parent, u"video");
    video.Set(u"format", norm == 1 ? u"pal" : u"ntsc");
    video.Set(u"aspect", aspect);
    Element audio(writer, parent, u"audio");
    audio.Set(u"format", u"ac3");
    audio.Set(u"channels", u"2");
    audio.Set(u"samplerate", u"48khz");
}

std::string TimeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[31] = {};
    if (!localtime_r(&now, &local) || std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local) == 0)
        qzlog::Format("Invalid Arguments for _wctime_s. Error Code: %d", errno);
    return text;
}

} // namespace

DVDAuthor::DVDAuthor(const Settings& s)
    : dvdFolder_(s.dvdFolder),
      tempFolder_(s.tempFolder),
      programFolder_(s.programFolder),
      norm_(s.norm),
      aspect_(s.aspect),
      titles_(s.titles ? TLGetSafeHandle(s.titles) : nullptr),
      store_(s.store ? MTAddRefMenuData(s.store) : nullptr),
      kind_(s.kind),
      window_(s.window),
      control_(s.control)
{
}

DVDAuthor::~DVDAuthor()
{
    EndHandOver();
    if (store_)
        MTReleaseMenuData(store_);
    if (titles_)
        TLRlease(titles_);
}

std::u16string DVDAuthor::TempFile(const char* name, int index) const
{
    std::string file = name;
    if (index >= 0)
        file += std::to_string(index);
    return tempFolder_ + u"/" + U(file + ".mpg");
}

int DVDAuthor::Make()
{
    int error = 0;
    if (tempFolder_.empty())
        error = MK_NO_TEMP_FOLDER;
    else if (dvdFolder_.empty())
        error = MK_NO_DVD_FOLDER;
    else if (programFolder_.empty())
        error = MK_NO_PROGRAM_FOLDER;
    else if (!window_)
        error = MK_NO_MESSAGE_WINDOW;
    else if (!titles_)
        error = MK_NO_TITLE_LIST;
    else if (!store_)
        error = MK_NO_MENU_DATA;
    if (!error)
        error = CheckTitleButtons(store_, titles_);
    // Each step in turn; a pause holds between them, an abort ends the build.
    const std::function<int()> steps[] = {
        [this] { return PrepareDvdFolder(); }, [this] { return WriteDescription(); },
        [this] { return CheckStreams(); },     [this] { return MakeVideoFolders(); },
        [this] { return HandOver(); },         [this] { return RunVobSmith(); },
        [this] { return PutDvdFolderInPlace(); },
    };
    for (const auto& step : steps) {
        if (error)
            break;
        error = control_.Proceed() ? step() : MK_ABORTED;
    }
    EndHandOver();
    if (error) {
        RemoveMadeFolders();
        qzlog::Format("Make DVD failed with ERROR[%d]", error);
        return error;
    }
    return 0;
}

int DVDAuthor::PrepareDvdFolder()
{
    std::error_code ec;
    const auto base = FsPath(dvdFolder_);
    if (!std::filesystem::is_directory(base, ec)) {
        std::filesystem::create_directories(base, ec);
        if (ec) {
            control_.Fail("the folder " + base.string() + " cannot be made: " + ec.message());
            return MK_FOLDER_FAILED;
        }
    }
    if (kind_ == 2) {
        // The disc is built in a hidden folder of its own, named with our
        // process id and a random tail (no one can make its name first, in
        // a folder others may write to), and gets its time-stamped name only
        // once it plays (PutDvdFolderInPlace): a build cut short, the program
        // killed too, never leaves a half-made disc under a name that looks
        // made. Marked and held as this build's (WinOwnedNames.h) until it
        // is in place: what a killed build left is removed at the next start,
        // what a build that runs holds stays, whichever copy looks.
        stampedFolder_ = base / TimeStamp();
        if (!building_.MakeTemp(base, kDiscFolder)) {
            const std::string why = std::strerror(errno);
            control_.Fail("no folder for the disc can be made in " + base.string() + ": " + why);
            return MK_FOLDER_FAILED;
        }
        dvdFolder_ = U(building_.path().string());
    }
    qzlog::Format("Temp Folder is %s", win::ToUtf8(dvdFolder_).c_str());
    return 0;
}

// The disc of a DVD-folder build plays: its folder takes the time-stamped
// name, or that name with a random tail where it is taken (the log says by
// what), never replacing anything; it is then open to all to read, as a
// folder the user made.
int DVDAuthor::PutDvdFolderInPlace()
{
    if (!stampedFolder_.empty()) {
        const auto building = FsPath(dvdFolder_);
        std::string holder;
        const auto made = win::MoveToNewName(building, stampedFolder_, false, &holder);
        if (!holder.empty())
            qzlog::Format("DVDAuthor: the name %s is taken (%s).", stampedFolder_.c_str(), holder.c_str());
        if (made.empty()) {
            const std::string why = std::strerror(errno);
            qzlog::Format("DVDAuthor: cannot name the disc %s (%s).", stampedFolder_.c_str(), why.c_str());
            control_.Fail("the disc built in " + building.string() + " cannot be named " +
                          stampedFolder_.string() + ": " + why);
            return MK_FOLDER_FAILED;
        }
        dvdFolder_ = U(made.string());
        ::chmod(building_.HandlePath().c_str(), 0755);
        building_.Keep(made);
        qzlog::Format("DVDAuthor: the disc is in %s.", made.c_str());
    }
    made_.clear(); // the disc is complete: it stays
    return 0;
}

int DVDAuthor::MakeVideoFolders()
{
    const auto base = FsPath(dvdFolder_);
    for (const char* name : {"AUDIO_TS", "VIDEO_TS"}) {
        std::error_code ec;
        // An existing folder is refused: it may hold an earlier disc.
        if (!std::filesystem::create_directory(base / name, ec)) {
            const std::string why = ec ? ec.message() : "it exists already";
            qzlog::Format("DVDAuthor: cannot make %s in %s (%s).", name, base.c_str(), why.c_str());
            control_.Fail((base / name).string() + " cannot be made: " + why);
            return MK_FOLDER_FAILED;
        }
        made_.push_back(base / name);
    }
    std::error_code ec;
    if (std::filesystem::is_directory(base / "VIDEO_TS", ec))
        return 0;
    control_.Fail((base / "VIDEO_TS").string() + " is not a folder");
    return MK_NOT_A_FOLDER;
}

// A failed build leaves no half-made disc behind: only what it made itself goes.
void DVDAuthor::RemoveMadeFolders()
{
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        std::error_code ec;
        std::filesystem::remove_all(*it, ec);
    }
    made_.clear();
    building_.Remove();
}

int DVDAuthor::WriteDescription()
{
    writer_.reset();
    writer_ = std::make_unique<XMLMakeEx>();
    const char16_t* titleAspect = AspectText(aspect_);
    if (!titleAspect) {
        qzlog::Format("DVDAuthor: the aspect %u has no text.", unsigned(aspect_));
        control_.Fail("the picture shape " + std::to_string(aspect_) + " has no DVD aspect");
        return MK_DESCRIPTION_FAILED;
    }
    XMLMake& w = *writer_;
    streams_.clear();
    {
        Element root(w, nullptr, u"dvdauthor");
        if (!root.get())
            return MK_DESCRIPTION_FAILED;
        // dvdauthor makes VIDEO_TS inside its destination.
        root.Set(u"dest", dvdFolder_);
        {
            Element vmgm(w, root.get(), u"vmgm");
            Element menus(w, vmgm.get(), u"menus");
            AddStreamFormat(w, menus.get(), norm_, u"4:3");
            Element pgc(w, menus.get(), u"pgc");
            pgc.Text(u"pre", u"g0=1;jump titleset 1 menu;");
            Element vob(w, pgc.get(), u"vob");
            vob.Set(u"file", TempFile("blank"));
            streams_.push_back(TempFile("blank"));
        }
        Element titleset(w, root.get(), u"titleset");
        {
            Element menus(w, titleset.get(), u"menus");
            AddStreamFormat(w, menus.get(), norm_, u"4:3");
            const int pages = MTGetMenuPageCount(store_);
            qzlog::Format("DiscForge CreateDvdAuthorXml_TitleMenu: MTGetMenuPageCount "
                          "MenuPageNumber = %d.", pages);
            Trace("DiscForge CreateDvdAuthorXml_TitleMenu: MTGetMenuPageCount MenuPageNumber = %d.\n",
                  pages);
            const int titles = std::max(TLGetTitleCount(titles_), 1);
            int n = 1; // the running title number
            for (int p = 0; p < pages; ++p) {
                HMENUPAGE page = MTGetMenuPage(store_, p);
                Element pgc(w, menus.get(), u"pgc");
                {
                    Element vob(w, pgc.get(), u"vob");
                    vob.Set(u"file", TempFile("menu", p));
                    // A still page holds its last picture until the viewer chooses;
                    // a page with music plays it again and again.
                    if (MTGetMenuPageAudio(page, nullptr, 0) <= 0)
                        vob.Set(u"pause", u"inf");
                }
                streams_.push_back(TempFile("menu", p));
                const int first = n;
                const int count = std::max(MTGetTitleButtonCount(page), 0);
                for (int j = 0; j < count; ++j, ++n)
                    pgc.Text(u"button", U("g0=0;jump title " + std::to_string(n) + ";"));
                INT present[3] = {0, 0, 0};
                MTGetNavButtonState(page, &present[0], &present[1], &present[2]);
                // Menu m is page m - 1; the first and last pages have nowhere
                // further to go and stay where they are.
                if (present[0])
                    pgc.Text(u"button", U("jump menu " + std::to_string(std::max(p, 1)) + ";"));
                if (present[1])
                    pgc.Text(u"button",
                             U("g0=0;jump title " + std::to_string(std::min(first, titles)) + ";"));
                if (present[2])
                    pgc.Text(u"button",
                             U("jump menu " + std::to_string(std::min(p + 2, pages)) + ";"));
                if (MTGetMenuPageAudio(page, nullptr, 0) > 0)
                    pgc.Text(u"post", u"jump cell 1;");
                MTReleaseMenuPage(page);
            }
        }
        Element titlesNode(w, titleset.get(), u"titles");
        AddStreamFormat(w, titlesNode.get(), norm_, titleAspect);
        const int count = TLGetTitleCount(titles_);
        for (int i = 0; i < count; ++i) {
            Element pgc(w, titlesNode.get(), u"pgc");
            {
                Element vob(w, pgc.get(), u"vob");
                vob.Set(u"file", TempFile("slide", i));
            }
            streams_.push_back(TempFile("slide", i));
            pgc.Text(u"post", i + 1 < count ? U("if(g0==1){jump title " + std::to_string(i + 2) +
                                                ";}call menu;")
                                            : u"call menu;");
        }
    }
    if (!writer_->GetXml(description_))
        return MK_DESCRIPTION_FAILED;
    return 0;
}

int DVDAuthor::CheckStreams() const
{
    for (const std::u16string& stream : streams_) {
        std::error_code ec;
        const auto path = FsPath(stream);
        if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0) {
            qzlog::Format("DVDAuthor: the stream %s is missing.", path.c_str());
            control_.Fail("the stream " + path.string() + " is missing or empty");
            return MK_STREAM_MISSING;
        }
    }
    return 0;
}

int DVDAuthor::HandOver()
{
    EndHandOver();
    if (!writer_ || description_.empty())
        return MK_HANDOVER_FAILED;
    blockSize_ = HandOverSize(description_.size());
    if (blockSize_ > kVobSmithLargestBlock) {
        qzlog::Format("DVDAuthor: a description of %zu characters is too long.", description_.size());
        control_.Fail("the description of the disc is too long");
        return MK_HANDOVER_FAILED;
    }
    const toolcontract::HandOver made = CreateHandOverBlock(block_, kVobSmithBlock, blockSize_, blockName_);
    for (const std::string& taken : made.steppedOver)
        qzlog::Format("DVDAuthor: a block name is taken, the next is tried (%s).", taken.c_str());
    if (!made.failure.empty()) {
        qzlog::Format("DVDAuthor: cannot make the hand-over block: %s.", made.failure.c_str());
        control_.Fail("no shared memory for the description: " + made.failure);
        return MK_HANDOVER_FAILED;
    }
    std::memset(block_.Data(), 0, blockSize_);
    std::memcpy(block_.Data(), description_.c_str(), (description_.size() + 1) * sizeof(char16_t));
    return 0;
}

int DVDAuthor::RunVobSmith()
{
    command_ = {
        (FsPath(programFolder_) / "VobSmith").string(),
        "-v", std::to_string(kVobSmithCheck),
        "-W", std::to_string(reinterpret_cast<uintptr_t>(window_)),
        "-P", "3125", "-u", "1074",
        "-x", blockName_,
        "-1", "0", "-2", std::to_string(blockSize_),
        "-l", std::to_string(kVobSmithLargestBlock),
    };
    qzlog::Format("DVDAuthor: command line[%s].", CommandText(command_).c_str());
    uint64_t input = 0;
    for (const std::u16string& stream : streams_) {
        std::error_code ec;
        input += std::filesystem::file_size(FsPath(stream), ec);
    }
    const ToolRun run = RunTool(command_, "VobSmith", control_, ToolTimeLimit(input));
    if (!run.started) {
        const int error = errno;
        qzlog::Line("FAILED to CreateProcess !!!");
        control_.Fail("VobSmith could not be started: " + std::string(std::strerror(error)));
        return MK_AUTHORING_FAILED;
    }
    if (run.aborted)
        return MK_ABORTED;
    if (run.exitCode != 0) {
        qzlog::Format("DVD Author ERROR CODE =%d", run.exitCode);
        // dvdauthor may tell a write that found no room as "Error 0 --
        // Success": a DVD folder's disk without room for the streams is
        // named first, in the system's words.
        std::string why = ToolWords(run, "VobSmith");
        std::error_code ec;
        const auto space = std::filesystem::space(FsPath(dvdFolder_), ec);
        if (!ec && space.available < input)
            why = std::make_error_code(std::errc::no_space_on_device).message() + ": " +
                  FsPath(dvdFolder_).string() + " has " + std::to_string(space.available >> 20) +
                  " MB free, the disc needs about " + std::to_string((input + (1u << 20) - 1) >> 20) + " MB\n" + why;
        control_.Fail(why);
        return MK_AUTHORING_FAILED;
    }
    return CheckMade();
}

// dvdauthor may end without an error and make nothing, or half of it: the
// disc is taken as made only when its files are there and it reads as a
// player reads it.
int DVDAuthor::CheckMade() const
{
    const auto videoTs = FsPath(dvdFolder_) / "VIDEO_TS";
    for (const char* name : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"}) {
        std::error_code ec;
        const auto file = videoTs / name;
        if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0)
            continue;
        qzlog::Format("DVDAuthor: dvdauthor ended without an error but %s is missing or empty.", file.c_str());
        control_.Fail("dvdauthor ended without an error but made no " + std::string(name) + " in " +
                      videoTs.string());
        return MK_NOTHING_MADE;
    }
    const std::string problem = VideoTsProblem(FsPath(dvdFolder_));
    if (problem.empty())
        return 0;
    qzlog::Format("DVDAuthor: dvdauthor ended without an error but the disc does not play: %s.", problem.c_str());
    control_.Fail("dvdauthor ended without an error but the disc in " + videoTs.string() + " does not play: " + problem);
    return MK_NOTHING_MADE;
}

// The block goes as soon as VobSmith has ended: its name is removed with it.
void DVDAuthor::EndHandOver()
{
    block_.Close();
}

} // namespace forge
