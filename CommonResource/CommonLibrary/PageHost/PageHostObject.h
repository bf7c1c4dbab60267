// The object behind a PageHost handle.
#pragma once
#include "DataMgr.h"
#include "PageComposer.h"

#include <functional>
#include <memory>
#include <string>

class PageHost {
public:
    PageHost();
    virtual ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;


    HWND window = nullptr;
    MDWindowHandle designer = nullptr;
    void* titleList = nullptr;
    std::unique_ptr<DataMgr> data;
    int current = -1;

    int CreateWindow(HWND parent, int left, int top, int right, int bottom);
    void SetTitleList(void* list);
    void SetMenuData(void* store);
    MDPageHandle CurrentPage() const;
    int FocusedTitle();
    int Turn(int step);

    int SetXml(const WCHAR* xml);
    int GetXml(WCHAR* buffer, int capacity);

    // Callbacks of the designer and the title list.
    int HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- paging, exposed for the tests of the paging rules
    int TotalFrames() const;
    void AddFrame();
    void RemoveLastFrame();
    void SyncFramesWithTitles();
    void RefreshThumbnails();
    // Each shown frame reads its title's caption: the title's name, or the
    // template's caption numbered for the title when it has none.
    void NameFrames();
    // Captions the user gave the frames of page p become their titles' names
    // (so that they follow their titles from page to page).
    void TakeFrameNames(int p);
    void WritePage(int index, int kind);
    void ShowCurrent();
    void Repaint();

private:
    // A page to follow model at the end of the menu, in model's template
    // with its texts: the page last dropped from there, or a new one.
    MDPageHandle NewPageLike(MDPageHandle model);
    // The last page goes from the menu, kept among the dropped pages.
    void DropLastPage();
    // Page to's template texts read as page from's.
    static void CopyTemplateTexts(MDPageHandle from, MDPageHandle to);
    // The page and frame that stand for title t; false when there is none.
    bool Locate(int title, int* page, int* frame) const;
    void SetThumbnails(int fromPage);
    int TitleCount() const;
    // The frames of the pages before page p.
    int FramesBefore(int p) const;
    std::u16string TitleName(int title) const;
    // set(page, frame, title) for every title that has a frame; the pages
    // where it answers true are written as kind.
    void EachShownTitle(int kind, const std::function<bool(MDPageHandle, int, int)>& set);
};
