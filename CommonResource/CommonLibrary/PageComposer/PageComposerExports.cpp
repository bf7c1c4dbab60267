// The exports of PageComposer. Each checks its handle against the manager's
// lists first; no exception leaves an export.
#include "PageComposer.h"

#include "ExportGuard.h"

#include "FontList.h"
#include "QZMenuPage.h"
#include "QZPageComposerMgr.h"
#include "QZPageComposerWnd.h"
#include "WinText.h"

#include <cstring>

namespace {

QZPageComposerMgr& Mgr() { return QZPageComposerMgr::Instance(); }

QZPageComposerWnd* Window(MDWindowHandle handle)
{
    return Mgr().IsWindow(handle) ? static_cast<QZPageComposerWnd*>(handle) : nullptr;
}

QZMenuPage* Page(MDPageHandle handle)
{
    return Mgr().IsPage(handle) ? static_cast<QZMenuPage*>(handle) : nullptr;
}

// Export button index (0 previous, 1 play, 2 next) to button type; others to 0.
int ButtonType(int index) { return index >= 0 && index <= 2 ? index + 1 : 0; }

// Copies text when the capacity holds it and its terminator; the buffer's
// first character is cleared first. Returns the length + 1.
int CopyText(const std::u16string& text, WCHAR* buffer, int capacity)
{
    const int needed = int(text.size()) + 1;
    if (buffer && capacity > 0)
        buffer[0] = 0;
    if (buffer && capacity >= needed)
        std::memcpy(buffer, text.c_str(), size_t(needed) * sizeof(WCHAR));
    return needed;
}

} // namespace

// ------------------------------------------------------------ windows

MD_API MDWindowHandle MDCreate()
{
    return ExportGuard<MDWindowHandle>(nullptr, [] {
        auto* wnd = new QZPageComposerWnd();
        Mgr().AddWindow(wnd);
        return static_cast<MDWindowHandle>(wnd);
    });
}

MD_API void MDDestroy(MDWindowHandle handle)
{
    ExportGuard([&] {
        QZPageComposerWnd* wnd = Window(handle);
        if (wnd && Mgr().RemoveWindow(wnd))
            delete wnd;
    });
}

MD_API int MDShowWindow(MDWindowHandle handle, HWND parent, int left, int top, int right, int bottom)
{
    return ExportGuard(0, [&] {
        QZPageComposerWnd* wnd = Window(handle);
        if (!wnd || !::IsWindow(parent))
            return 0;
        return wnd->Create(parent, left, top, right, bottom, Mgr().NextControlId()) ? 1 : 0;
    });
}

MD_API HWND MDGetHwnd(MDWindowHandle handle)
{
    return ExportGuard<HWND>(nullptr, [&] {
        QZPageComposerWnd* wnd = Window(handle);
        return wnd ? wnd->Hwnd() : nullptr;
    });
}

MD_API int MDSetCallBack(MDWindowHandle handle, void* context, MDCallBack function)
{
    return ExportGuard(0, [&] {
        QZPageComposerWnd* wnd = Window(handle);
        return wnd ? wnd->RegisterCallback(context, function) : 0;
    });
}

MD_API int MDSetCurrentPage(MDWindowHandle handle, MDPageHandle page)
{
    return ExportGuard(-1, [&] {
        QZPageComposerWnd* wnd = Window(handle);
        // A page that is no longer live is refused like a window that is not.
        if (!wnd || (page && !Page(page)))
            return -1;
        wnd->SetPage(Page(page));
        return 0;
    });
}

MD_API MDPageHandle MDGetCurrentPage(MDWindowHandle handle)
{
    return ExportGuard<MDPageHandle>(nullptr, [&] {
        QZPageComposerWnd* wnd = Window(handle);
        return wnd ? static_cast<MDPageHandle>(wnd->GetPage(true)) : nullptr;
    });
}

MD_API int MDUpdateWindow(MDWindowHandle handle)
{
    return ExportGuard(0, [&] {
        QZPageComposerWnd* wnd = Window(handle);
        if (!wnd)
            return 0;
        wnd->Update(2);
        return 1;
    });
}

MD_API int MDGetFocus(MDWindowHandle handle, int* kind, int* index)
{
    return ExportGuard(0, [&] {
        QZPageComposerWnd* wnd = Window(handle);
        return wnd && kind && index ? wnd->GetFocus(kind, index) : 0;
    });
}

MD_API int MDSetFocus(MDWindowHandle handle, int kind, int index)
{
    return ExportGuard(-1, [&] {
        QZPageComposerWnd* wnd = Window(handle);
        return wnd ? wnd->SetFocus(kind, index) : -1;
    });
}

// ------------------------------------------------------------ pages

MD_API MDPageHandle MDCreatePage()
{
    return ExportGuard<MDPageHandle>(nullptr, [] {
        auto* page = new QZMenuPage(2);
        Mgr().AddPage(page);
        return static_cast<MDPageHandle>(page);
    });
}

MD_API MDPageHandle MDGetSafePageHandle(MDPageHandle handle)
{
    return ExportGuard<MDPageHandle>(nullptr, [&]() -> MDPageHandle {
        QZMenuPage* page = Page(handle);
        if (!page)
            return nullptr;
        page->AddRef();
        Mgr().AddPage(page);
        return page;
    });
}

MD_API void MDReleasePage(MDPageHandle handle)
{
    ExportGuard([&] {
        if (QZMenuPage* page = Page(handle)) {
            // The entry goes before the page may: a destroyed page is never listed.
            Mgr().RemovePage(page);
            page->Release();
        }
    });
}

MD_API int MDSetTemplatePath(MDPageHandle handle, const WCHAR* folder)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->SetTemplatePath(folder) : -1;
    });
}

MD_API int MDGetTemplatePath(MDPageHandle handle, WCHAR* buffer, int capacity)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? CopyText(page->TemplatePath(), buffer, capacity) : -1;
    });
}

MD_API int MDSetXmlText(MDPageHandle handle, const WCHAR* text)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        if (!page || !text)
            return 0;
        return page->SetXml(text);
    });
}

MD_API int MDGetXmlText(MDPageHandle handle, WCHAR* buffer, int capacity)
{
    return ExportGuard(0, [&] {
        QZMenuPage* page = Page(handle);
        if (!page)
            return 0;
        const std::u16string xml = page->GetXml();
        if (xml.empty())
            return 0;
        return CopyText(xml, buffer, capacity);
    });
}

MD_API const BITMAPINFOHEADER* MDGetPagePix(MDPageHandle handle)
{
    return ExportGuard<const BITMAPINFOHEADER*>(nullptr, [&]() -> const BITMAPINFOHEADER* {
        QZMenuPage* page = Page(handle);
        return page ? page->GetPagePix() : nullptr;
    });
}

// ------------------------------------------------------------ frames and thumbnails

MD_API int MDGetMaxFrameCount(MDPageHandle handle)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->MaxFrameCount() : -1;
    });
}

MD_API int MDGetFrameCount(MDPageHandle handle)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->FrameCount() : -1;
    });
}

MD_API int MDAddFrame(MDPageHandle handle)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->AddFrame() : -1;
    });
}

MD_API int MDRemoveFrame(MDPageHandle handle)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->RemoveFrame() : -1;
    });
}

MD_API int MDRemoveFrameByIndex(MDPageHandle handle, int index)
{
    return ExportGuard(-1, [&] {
        if (QZMenuPage* page = Page(handle))
            page->RemoveFrameByIndex(index);
        return -1;
    });
}

MD_API int MDGetFramePos(MDPageHandle handle, int index, double pos[4])
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        if (!page)
            return -1;
        return page->GetFramePos(index, pos); // -1 when nothing was written
    });
}

MD_API int MDSetFrameImage(MDPageHandle handle, int index, const WCHAR* path)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        if (!page || !path)
            return -1;
        return page->SetFrameImage(index, path) ? 0 : -1;
    });
}

MD_API int MDGetFrameImage(MDPageHandle handle, int index, WCHAR* buffer, int capacity)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        QZRegionFrame* frame = page ? page->Frame(index) : nullptr;
        return frame ? CopyText(frame->framePath, buffer, capacity) : -1;
    });
}

MD_API int MDSetThumbnailImage(MDPageHandle handle, int index, const BITMAPINFOHEADER* packed)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->SetThumbnailImage(index, packed) : -1;
    });
}

MD_API int MDSetThumbnailPath(MDPageHandle handle, int index, const WCHAR* path)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->SetThumbnailPath(index, std::u16string(win::View(path))) : -1;
    });
}

MD_API int MDGetThumbnailPath(MDPageHandle handle, int index, WCHAR* buffer)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        QZRegionFrame* frame = page ? page->ThumbnailFrame(index) : nullptr;
        if (!frame || !buffer)
            return -1;
        std::memcpy(buffer, frame->thumbnailPath.c_str(), (frame->thumbnailPath.size() + 1) * sizeof(WCHAR));
        return 0;
    });
}

MD_API int MDGetThumbnail(MDPageHandle, int, WCHAR* buffer, int capacity)
{
    return ExportGuard(0, [&] {
        if (buffer && capacity > 0)
            buffer[0] = 0;
        return 0;
    });
}

MD_API int MDSetFrameName(MDPageHandle handle, int index, int title, const WCHAR* name)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->SetFrameName(index, title, name ? std::u16string(name) : std::u16string()) : -1;
    });
}

MD_API int MDGetFrameName(MDPageHandle handle, int index, int title, WCHAR* buffer, int capacity)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        std::u16string name;
        if (!page || !page->GetFrameName(index, title, name))
            return -1;
        return CopyText(name, buffer, capacity);
    });
}

MD_API int MDSetTemplateText(MDPageHandle handle, int index, const WCHAR* text)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        if (!page)
            return -1;
        const std::u16string typed = text ? std::u16string(text) : std::u16string();
        return page->SetTemplateText(index, text ? &typed : nullptr);
    });
}

MD_API int MDGetTemplateText(MDPageHandle handle, int index, WCHAR* buffer, int capacity)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        std::u16string text;
        const int typed = page ? page->GetTemplateText(index, text) : -1;
        if (typed <= 0) {
            if (typed == 0 && buffer && capacity > 0)
                buffer[0] = 0;
            return typed;
        }
        return CopyText(text, buffer, capacity);
    });
}

// ------------------------------------------------------------ buttons

MD_API int MDAddButton(MDPageHandle handle, int button)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->ShowButton(ButtonType(button), true) : -1;
    });
}

MD_API int MDRemoveButton(MDPageHandle handle, int button)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->ShowButton(ButtonType(button), false) : -1;
    });
}

MD_API int MDGetButtonState(MDPageHandle handle, int state[3])
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        if (!page || !state)
            return -1;
        page->GetButtonState(state);
        return 0;
    });
}

MD_API int MDGetButtonPos(MDPageHandle handle, int button, double pos[4])
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->GetButtonPos(ButtonType(button), pos) : -1;
    });
}

MD_API int MDSetButtonImage(MDPageHandle handle, int button, const WCHAR* path)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        if (!page || !path)
            return -1;
        return page->SetButtonImage(ButtonType(button), path) ? 0 : -1;
    });
}

MD_API int MDGetButtonImage(MDPageHandle handle, int button, WCHAR* buffer, int capacity)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        QZRegionBtn* item = page ? page->Button(ButtonType(button)) : nullptr;
        if (!item)
            return -1;
        const int needed = CopyText(item->imagePath, buffer, capacity);
        return buffer && capacity >= needed ? needed - 1 : needed;
    });
}

// ------------------------------------------------------------ background and audio

MD_API int MDSetBackgndPicture(MDPageHandle handle, const WCHAR* path)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        if (!page || !path)
            return -1;
        return page->SetBackgndPicture(path) ? 0 : -1;
    });
}

MD_API int MDGetBackgndPicture(MDPageHandle handle, WCHAR* buffer, int capacity)
{
    return ExportGuard(0, [&] {
        QZMenuPage* page = Page(handle);
        QZRegionBkg* background = page ? page->Background() : nullptr;
        return background ? CopyText(background->picturePath, buffer, capacity) : 0;
    });
}

MD_API int MDGetXmlBkgdPic(MDPageHandle handle, WCHAR* buffer, int capacity)
{
    return ExportGuard(0, [&] {
        QZMenuPage* page = Page(handle);
        QZRegionBkg* background = page ? page->Background() : nullptr;
        return background ? CopyText(background->xmlPicturePath, buffer, capacity) : 0;
    });
}

MD_API int MDSetBackgndAudio(MDPageHandle handle, const WCHAR* path)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        if (!page || !path)
            return -1;
        page->SetBackgndAudio(path);
        return 0;
    });
}

MD_API int MDGetBackgndAudio(MDPageHandle handle, WCHAR* buffer, int capacity)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        if (!page)
            return -1;
        const std::u16string& path = page->BackgndAudio();
        const int needed = int(path.size()) + 1;
        if (!buffer)
            return needed;
        if (capacity < 1)
            return -1;
        const size_t n = std::min(path.size(), size_t(capacity - 1));
        std::memcpy(buffer, path.data(), n * sizeof(WCHAR));
        buffer[n] = 0;
        return needed;
    });
}

// ------------------------------------------------------------ texts and fonts

MD_API int MDAddTextItem(MDPageHandle handle)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->AddTextItem() : -1;
    });
}

MD_API int MDRemoveCurrentTextItem(MDPageHandle handle)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->RemoveCurrentTextItem() : -1;
    });
}

MD_API int MDGetTextItemCount(MDPageHandle handle)
{
    return ExportGuard(-1, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->TextItemCount() : -1;
    });
}

MD_API int MDSetTextStyle(MDPageHandle handle, int style, int on)
{
    return ExportGuard(0, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->SetTextStyle(style, on) : 0;
    });
}

MD_API int MDSetTextColor(MDPageHandle handle, COLORREF colour)
{
    return ExportGuard(0, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->SetTextColor(colour) : 0;
    });
}

MD_API int MDSetTextFontSize(MDPageHandle handle, int size)
{
    return ExportGuard(0, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->SetTextFontSize(size) : 0;
    });
}

MD_API int MDSetTextFont(MDPageHandle handle, const WCHAR* name)
{
    return ExportGuard(0, [&] {
        QZMenuPage* page = Page(handle);
        if (page && name)
            page->SetTextFont(name);
        return 0;
    });
}

MD_API int MDSetTextContent(MDPageHandle handle, const WCHAR* text)
{
    return ExportGuard(0, [&] {
        QZMenuPage* page = Page(handle);
        if (page && text)
            page->SetTextContent(text);
        return 0;
    });
}

MD_API int MDGetCurrentTextItem(MDPageHandle handle, MDTextItemInfo* info)
{
    return ExportGuard(0, [&] {
        QZMenuPage* page = Page(handle);
        return page ? page->GetCurrentTextItem(info) : 0;
    });
}

MD_API int MDGetSupportFontCount()
{
    return ExportGuard(0, [] { return fontlist::Count(); });
}

MD_API int MDGetSupportFontName(int index, WCHAR* buffer)
{
    return ExportGuard(-1, [&] {
        std::u16string name;
        if (index < 0 || index >= fontlist::Count()) {
            if (buffer)
                buffer[0] = 0;
            return -1;
        }
        if (!buffer)
            return -1;
        name = fontlist::Name(index).substr(0, 31);
        std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        return 0;
    });
}
