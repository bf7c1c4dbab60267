/*
 * Keeps the menu pages in step with a title list: frames run in title order across the pages, and
 * changed pages are copied into the menu store when one is set. Both callbacks end in
 * HandleMessage. A title change runs SyncFramesWithTitles, which adds or removes frames at the end
 * of the menu and then reads the names again; a designer change runs WritePage, which may also
 * move frames between pages when a page's capacity changed. Pages, dropped pages and the store sit
 * together in the DataMgr, while current picks the page the designer shows.
 */
#include "PageHostObject.h"

#include "PageHost.h"

#include "ChapterRoll.h"
#include "GuiWindows.h"
#include "LiveHandles.h"
#include "QZLog.h"
#include "QZ_DVDMenuData.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Change kinds written into the store.
enum Kind { kAll = 0, kBackground = 1, kFrame = 2, kPrev = 3, kPlay = 4, kNext = 5, kText = 6, kThumb = 7, kAudio = 8 };
// Button indices of PageComposer.
enum Button { kPrevButton = 0, kPlayButton = 1, kNextButton = 2 };

int DesignerCallBack(void* context, UINT message, WPARAM wParam, LPARAM lParam)
{
    PageHost* host = Live<PageHost>().Find(context);
    return host ? host->HandleMessage(message, wParam, lParam) : 0;
}

// The title list cannot forget a registration, so a host that is gone is
// recognised here and left alone.
LRESULT TitleListCallBack(LPARAM userData, UINT code, WPARAM kind, LPARAM reserved)
{
    PageHost* host = Live<PageHost>().Find(reinterpret_cast<void*>(userData));
    return host ? host->HandleMessage(code, kind, reserved) : 0;
}

MTRect RectOf(const double pos[4]) { return MTRect{pos[0], pos[1], pos[2], pos[3]}; }

// What the user typed into the template's free text k of a page; none
// while it reads the template's own word; false past the template's texts.
bool TypedTemplateText(MDPageHandle page, int k, std::optional<std::u16string>& typed)
{
    // The size counts the terminator: "Cars" answers 5 and is cut to 4 characters below. Zero
    // means nothing was typed, and a negative size ends the caller's loop over k.
    const int size = MDGetTemplateText(page, k, nullptr, 0);
    if (size < 0)
        return false;
    typed.reset();
    if (size > 0) {
        std::u16string text(size_t(size), u'\0');
        MDGetTemplateText(page, k, text.data(), size);
        text.resize(size_t(size) - 1);
        typed = text;
    }
    return true;
}

} // namespace

PageHost::PageHost()
{
    // Registered first, since DesignerCallBack finds the host through the live set. The data must
    // exist before ShowCurrent, which reads its pages.
    Live<PageHost>().Add(this);
    designer = MDCreate();
    MDSetCallBack(designer, this, DesignerCallBack);
    data = std::make_unique<DataMgr>();
    current = 0;
    ShowCurrent();
}

PageHost::~PageHost()
{
    // Out of the live set first, so a callback arriving during the teardown finds no host. The
    // data was given the same list handle, so it goes before that handle is released.
    Live<PageHost>().Remove(this);
    data.reset();
    if (titleList)
        TLRlease(titleList);
    MDDestroy(designer);
}

int PageHost::TitleCount() const
{
    return titleList ? TLGetTitleCount(titleList) : 0;
}

MDPageHandle PageHost::CurrentPage() const
{
    // Null stands for no page, as in a menu without pages or with current at -1; ShowCurrent hands
    // that null on to the designer.
    if (current < 0 || current >= int(data->pages.size()))
        return nullptr;
    return data->pages[current];
}

void PageHost::ShowCurrent()
{
    MDSetCurrentPage(designer, CurrentPage());
    Repaint();
}

void PageHost::Repaint()
{
    MDUpdateWindow(designer);
}

int PageHost::CreateWindow(HWND parent, int left, int top, int right, int bottom)
{
    if (!designer) {
        designer = MDCreate();
        MDSetCallBack(designer, this, DesignerCallBack);
    }
    return MDShowWindow(designer, parent, left, top, right, bottom);
}

void PageHost::SetTitleList(void* list)
{
    if (titleList)
        TLRlease(titleList);
    titleList = list ? TLGetSafeHandle(list) : nullptr;
    if (titleList)
        TLSetCallBack(titleList, reinterpret_cast<LPARAM>(this), TitleListCallBack);
    data->SetTitleList(titleList);
    // Pages dropped for the titles of before have no place among these.
    data->ReleaseDropped();
    // The captions the pages show (a project's menu read while the host held
    // no list) are the titles' names from now on.
    for (int p = 0; p < int(data->pages.size()); ++p)
        TakeFrameNames(p);
    // Must follow the loop above: the sync ends in NameFrames, which writes the titles' names over
    // the captions that TakeFrameNames has just saved.
    SyncFramesWithTitles();
}

void PageHost::SetMenuData(void* store)
{
    data->SetStore(static_cast<HMENUDATA>(store));
}

int PageHost::FocusedTitle()
{
    int kind = 0, index = -1;
    // Kind 2 is a frame. With 6 frames on page 0, index 2 on page 1 is title 6 + 2 = 8.
    if (!MDGetFocus(designer, &kind, &index) || kind != 2 || index < 0 || current < 0)
        return -1;
    return FramesBefore(current) + index;
}

int PageHost::Turn(int step)
{
    const int next = current + step;
    if (next < 0 || next >= int(data->pages.size()))
        return 0;
    current = next;
    ShowCurrent();
    return 1;
}

// ---------------------------------------------------------------- paging

int PageHost::TotalFrames() const
{
    int total = 0;
    // A negative count, the answer for a failed query, adds nothing instead of lowering the total.
    for (MDPageHandle page : data->pages)
        total += std::max(0, MDGetFrameCount(page));
    return total;
}

namespace {

std::u16string TemplatePathOf(MDPageHandle page)
{
    const int length = MDGetTemplatePath(page, nullptr, 0);
    // At least one character is reserved, so a page without a path yields an empty string; the
    // resize below cuts at the first terminator.
    std::u16string path(size_t(std::max(length, 1)), u'\0');
    MDGetTemplatePath(page, path.data(), length);
    path.resize(std::char_traits<char16_t>::length(path.c_str()));
    return path;
}

} // namespace

MDPageHandle PageHost::NewPageLike(MDPageHandle model)
{
    const std::u16string path = TemplatePathOf(model);
    MDPageHandle page = nullptr;
    // The page dropped from this place comes back with what the user put
    // on it (texts, music), in the menu's template of now.
    if (!data->dropped.empty()) {
        // Dropped pages are a stack: after pages 3 and 2 went in that order, page 2 comes back
        // first and page 3 next, each to its old place.
        page = data->dropped.back();
        data->dropped.pop_back();
        if (TemplatePathOf(page) != path)
            MDSetTemplatePath(page, path.c_str());
        // The page returns as the last of the menu, so nothing follows it; AddFrame gives it a
        // next button again once it is full.
        MDRemoveButton(page, kNextButton);
        return page;
    }
    page = MDCreatePage();
    MDSetTemplatePath(page, path.c_str());
    // A new page starts with the title (and the template's other texts) of
    // the page before it; from then on each page keeps its own.
    CopyTemplateTexts(model, page);
    return page;
}

void PageHost::DropLastPage()
{
    // The handle moves between the lists and is not destroyed. The menu must hold a page, as
    // back() needs one.
    data->dropped.push_back(data->pages.back());
    data->pages.pop_back();
}

void PageHost::CopyTemplateTexts(MDPageHandle from, MDPageHandle to)
{
    std::optional<std::u16string> typed;
    // No count is needed: the loop ends when TypedTemplateText answers false. A text nobody typed
    // is passed as null, so it is not stored as a typed one.
    for (int k = 0; TypedTemplateText(from, k, typed); ++k)
        MDSetTemplateText(to, k, typed ? typed->c_str() : nullptr);
}

void PageHost::AddFrame()
{
    auto& pages = data->pages;
    if (pages.empty()) {
        MDPageHandle page = MDCreatePage();
        MDSetTemplatePath(page, nullptr);
        pages.push_back(page);
    }
    int last = int(pages.size()) - 1;
    // A full last page gets its next button and is written before the new page is appended; the
    // new page then gets the matching previous button.
    if (MDGetFrameCount(pages[last]) == MDGetMaxFrameCount(pages[last])) {
        MDAddButton(pages[last], kNextButton);
        WritePage(last, kNext);
        MDPageHandle page = NewPageLike(pages[last]);
        MDAddButton(page, kPrevButton);
        pages.push_back(page);
        ++last;
        // A page back from the dropped ones brings its music to the disc.
        WritePage(last, kAudio);
    }
    const int frame = MDAddFrame(pages[last]);
    if (frame >= 0) {
        // The new frame is the last of the menu: after a full page of 6, the first frame of page 1
        // gives 6 + 1 - 1 = title 6, captioned with number 7.
        const int title = FramesBefore(last) + MDGetFrameCount(pages[last]) - 1;
        MDSetFrameName(pages[last], frame, title + 1, TitleName(title).c_str());
    }
    MDAddButton(pages[last], kPlayButton);
    WritePage(last, kFrame);
}

void PageHost::RemoveLastFrame()
{
    auto& pages = data->pages;
    if (pages.empty())
        return;
    int last = int(pages.size()) - 1;
    // A last page that is already empty has no frame to give, so it is dropped and the frame comes
    // from the page before. The first page is kept even when empty.
    if (MDGetFrameCount(pages[last]) <= 0 && last > 0) {
        DropLastPage();
        --last;
        MDRemoveButton(pages[last], kNextButton);
    }
    // The answer is the number of frames left, which decides between rewriting the page, clearing
    // the play button of page 0 and dropping the page.
    const int left = MDRemoveFrame(pages[last]);
    if (left > 0) {
        WritePage(last, kFrame);
    } else if (last == 0) {
        MDRemoveButton(pages[0], kPlayButton);
        WritePage(0, kFrame);
        WritePage(0, kPlay);
    } else {
        // With 6 frames a page, removing the seventh empties page 1: it leaves the menu and the
        // store, and page 0 loses its next button.
        DropLastPage();
        if (data->store)
            MTRemoveMenuPage(data->store, last);
        MDRemoveButton(pages[last - 1], kNextButton);
        WritePage(last - 1, kNext);
    }
    // The shown page may be the one just dropped, so current falls back to the new last page.
    if (current >= int(pages.size())) {
        current = int(pages.size()) - 1;
        ShowCurrent();
    }
}

void PageHost::SyncFramesWithTitles()
{
    // A host that holds no title list keeps its frames: there is nothing to
    // match them with until it holds one again.
    const int titles = TitleCount();
    if (!titleList || titles < 0)
        return;
    // The total is counted again around each AddFrame, because a call that adds no frame would
    // otherwise be repeated for every missing title.
    for (int f = TotalFrames(); f < titles; ++f) {
        const int before = TotalFrames();
        AddFrame();
        if (TotalFrames() == before)
            break; // the template holds no frames
    }
    for (int f = TotalFrames(); f > titles; --f)
        RemoveLastFrame();
    // Frames come and go at the end even when a title left the middle of the list, so every
    // remaining title may now stand in another frame.
    NameFrames();
    Repaint();
}

int PageHost::FramesBefore(int p) const
{
    int before = 0;
    // A p past the end is harmless and gives the total of all pages.
    for (int q = 0; q < p && q < int(data->pages.size()); ++q)
        before += std::max(0, MDGetFrameCount(data->pages[q]));
    return before;
}

std::u16string PageHost::TitleName(int title) const
{
    if (!titleList || title < 0)
        return {};
    const int length = TLGetTitleName(titleList, title, nullptr, 0);
    // The length counts the terminator, so 1 is an empty name. The empty result makes the frame
    // show the template's numbered caption.
    if (length <= 1)
        return {};
    std::u16string name(size_t(length), u'\0');
    TLGetTitleName(titleList, title, name.data(), length);
    name.resize(size_t(length) - 1);
    return name;
}

void PageHost::NameFrames()
{
    EachShownTitle(kText, [&](MDPageHandle page, int j, int t) {
        return MDSetFrameName(page, j, t + 1, TitleName(t).c_str()) == 1;
    });
}

void PageHost::EachShownTitle(int kind, const std::function<bool(MDPageHandle, int, int)>& set)
{
    // Titles without a frame, or frames without a title, are left out.
    const int titles = std::min(TitleCount(), TotalFrames());
    std::vector<int> touched;
    for (int t = 0; t < titles; ++t) {
        int p = 0, j = 0;
        if (!Locate(t, &p, &j))
            break;
        // Titles run in page order, so comparing with the last entry is enough to list a page
        // once; six changed frames on a page cause one write.
        if (set(data->pages[p], j, t) && (touched.empty() || touched.back() != p))
            touched.push_back(p);
    }
    for (int p : touched)
        WritePage(p, kind);
}

void PageHost::TakeFrameNames(int p)
{
    if (!titleList || p < 0 || p >= int(data->pages.size()))
        return;
    MDPageHandle page = data->pages[p];
    const int first = FramesBefore(p);
    // Can be negative when the titles end before this page; the loop then does not run.
    const int count = std::min(std::max(0, MDGetFrameCount(page)), TitleCount() - first);
    for (int j = 0; j < count; ++j) {
        const int title = first + j;
        const int length = MDGetFrameName(page, j, title + 1, nullptr, 0);
        // No caption of the frame's own, so the title keeps its name.
        if (length <= 0)
            continue;
        std::u16string own(size_t(length), u'\0');
        MDGetFrameName(page, j, title + 1, own.data(), length);
        own.resize(size_t(length) - 1);
        if (own != TitleName(title))
            TLSetTitleName(titleList, title, own.c_str());
    }
}

bool PageHost::Locate(int title, int* page, int* frame) const
{
    for (int p = 0; p < int(data->pages.size()); ++p) {
        const int count = std::max(0, MDGetFrameCount(data->pages[p]));
        if (title < count) {
            *page = p;
            *frame = title;
            return true;
        }
        // With pages of 6 and 3 frames, title 7 becomes 7 - 6 = 1: page 1, frame 1.
        title -= count;
    }
    return false;
}

void PageHost::RefreshThumbnails()
{
    EachShownTitle(kThumb, [&](MDPageHandle page, int j, int t) {
        MDSetThumbnailImage(page, j, TLGetTitleThumbnail(titleList, t));
        // The title list keeps thumbnail paths for its first slots only.
        WCHAR path[MAX_PATH + 1] = {};
        if (t < TL_THUMBNAIL_SLOTS)
            TLGetTitleThumbnailPath(titleList, t, path);
        MDSetThumbnailPath(page, j, path);
        return true;
    });
    Repaint();
}

void PageHost::SetThumbnails(int fromPage)
{
    int title = 0;
    for (int p = 0; p < int(data->pages.size()); ++p) {
        // Pages before fromPage are skipped but still counted, or the later frames would show the
        // wrong titles.
        const int count = std::max(0, MDGetFrameCount(data->pages[p]));
        if (p >= fromPage && titleList)
            for (int j = 0; j < count; ++j)
                MDSetThumbnailImage(data->pages[p], j, TLGetTitleThumbnail(titleList, title + j));
        title += count;
    }
}

void PageHost::WritePage(int index, int kind)
{
    HMENUDATA store = data->store;
    auto& pages = data->pages;
    if (index < 0 || index >= int(pages.size()) || !store)
        return;
    // The store is first brought to cover this page and to hold no more pages than the menu, so
    // the index below is valid.
    while (MTGetMenuPageCount(store) < index + 1)
        MTInsertMenuPage(store, MTCreateMenuPage(store), -1);
    while (MTGetMenuPageCount(store) > int(pages.size()))
        MTRemoveMenuPage(store, MTGetMenuPageCount(store) - 1);
    MDPageHandle page = pages[index];
    HMENUPAGE stored = MTGetMenuPage(store, index);

    if (kind == kAll) {
        const int max = MDGetMaxFrameCount(page);
        // The stored buttons tell how many frames the page had when last written; comparing them
        // with the present maximum shows whether its capacity changed.
        const int buttons = MTGetTitleButtonCount(stored);
        if (buttons < max) {
            int later = 0;
            for (int p = index + 1; p < int(pages.size()); ++p)
                later += std::max(0, MDGetFrameCount(pages[p]));
            // Frames are pulled in from the end of the menu: with 4 buttons, room for 6 and 3
            // later frames, 2 move. Without the cap by later, RemoveLastFrame would start taking
            // frames from this page itself.
            for (int d = std::min(max - buttons, later); d > 0; --d) {
                MDAddFrame(page);
                WritePage(index, kFrame);
                RemoveLastFrame();
            }
            WritePage(index, kFrame);
        } else if (buttons > max) {
            WritePage(index, kFrame);
            // Frames that no longer fit reappear at the end: 6 buttons and room for 4 add 2 there,
            // on new pages if needed.
            for (int d = buttons - max; d > 0; --d)
                AddFrame();
        } else {
            WritePage(index, kFrame);
        }
        SetThumbnails(index);
        // The nested calls may have added or removed pages, so the index is checked again and both
        // handles are fetched anew.
        if (index >= int(pages.size()))
            return;
        page = pages[index];
        stored = MTGetMenuPage(store, index);
    } else if (kind >= kFrame && kind <= kNext) {
        if (MDGetFrameCount(page) <= 0 && index > 0) {
            MTRemoveMenuPage(store, index);
            return;
        }
        // Buttons are rebuilt from nothing, so removed frames and hidden navigation buttons leave
        // no trace in the store.
        MTClearMenuPageButtons(stored);
        const int frames = MDGetFrameCount(page);
        for (int f = 0; f < frames; ++f) {
            double pos[4] = {0, 0, 0, 0};
            MDGetFramePos(page, f, pos);
            MTAddTitleButton(stored, -1, RectOf(pos));
        }
        int state[3] = {0, 0, 0};
        MDGetButtonState(page, state);
        for (int k = 0; k < 3; ++k)
            if (state[k]) {
                double pos[4] = {0, 0, 0, 0};
                MDGetButtonPos(page, k, pos);
                MTSetNavButton(stored, k, RectOf(pos));
            }
    } else if (kind == kAudio) {
        const int length = MDGetBackgndAudio(page, nullptr, 0);
        std::u16string path(size_t(std::max(length, 1)), u'\0');
        MDGetBackgndAudio(page, path.data(), std::max(length, 1));
        MTSetMenuPageAudio(stored, path.c_str());
    }
    // Reached by every kind that did not return early; for background, text and thumbnail changes
    // the picture is all that is written.
    MTSetMenuPagePicture(stored, MDGetPagePix(page));
}

// ---------------------------------------------------------------- notifications

int PageHost::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAGECOMPOSER_NOTIFY:
        // Only wParam 0 is a change, with its kind in lParam; others, such as selections, are just
        // forwarded.
        if (wParam == 0) {
            WritePage(current, int(lParam));
            if (lParam == kAll) {
                // WritePage may have moved frames between pages, so pictures and names are read
                // again for the whole menu.
                RefreshThumbnails();
                NameFrames();
            } else if (lParam == kText) {
                TakeFrameNames(current);
            }
        }
        // Posted after the store is written, so the receiver finds the change already there.
        if (::IsWindow(window))
            PostMessage(window, WM_PAGECOMPOSER_NOTIFY, wParam, lParam);
        return 0;
    case WM_PAGEHOST_RESERVED:
        return 1;
    case WM_CHAPTERROLL_CHANGED:
        if (!titleList)
            return 1;  // a list this host no longer holds
        if (wParam == TLTitlesChanged) {
            SyncFramesWithTitles();
            RefreshThumbnails();
            const int count = int(data->pages.size());
            if (current < 0 && count > 0)
                current = 0;
            // With no pages left this gives -1, and the check above brings it back to 0 once pages
            // exist again.
            if (current >= count)
                current = count - 1;
            ShowCurrent();
        } else if (wParam == TLThumbnailChanged) {
            SyncFramesWithTitles();
            RefreshThumbnails();
        }
        return 1;
    default:
        return 0;
    }
}
