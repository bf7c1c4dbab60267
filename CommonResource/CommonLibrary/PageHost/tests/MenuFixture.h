// A menu as the main program builds it: a page host over a title list and a
// menu data store, with a shipped template on its first page.
#pragma once
#include "ChapterRoll.h"
#include "PageComposer.h"
#include "PageHost.h"
#include "QZ_DVDMenuData.h"

#include "TestSupport.h"
#include "WinText.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace menutest {

inline std::u16string TemplateFolder(const char* name)
{
    return win::ToUtf16((testsupport::programDir() / "templates" / name).string());
}

// A title thumbnail: a coloured card with the title's number.
inline QImage Thumbnail(int title)
{
    QImage image(160, 120, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((title * 47) % 360, 160, 220));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont font("DejaVu Sans");
    font.setPixelSize(60);
    font.setBold(true);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(title + 1));
    return image;
}

// Gives title index of the list a 32-bit picture; 0 as the list answers.
inline int SetTitlePicture(TLHANDLE list, int index, const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = image.width();
    header.biHeight = -image.height();
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biSizeImage = DWORD(image.sizeInBytes());
    return TLSetTitleThumbnail(list, index, &header, image.constBits());
}

struct Menu {
    explicit Menu(const char* templateName = "Cartoon/cartoon grass")
    {
        host = MGCreatePageHost();
        list = TLCreate();
        store = MTCreateMenuData();
        MGSetTitleList(host, list);
        MGSetMenuData(host, store);
        if (templateName)
            MDSetTemplatePath(MGGetCurrentPage(host), TemplateFolder(templateName).c_str());
    }
    ~Menu()
    {
        TLRlease(list);
        MGDestroyPageHost(host);
        MTReleaseMenuData(store);
    }

    void AddTitles(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int index = TLGetTitleCount(list);
            TLInsertTitle(list, -1);
            SetTitlePicture(list, index, Thumbnail(index));
        }
    }

    // Frame counts of the pages, from the first.
    std::vector<int> FrameCounts()
    {
        while (MGPrevMenuPage(host)) {
        }
        std::vector<int> counts{MDGetFrameCount(MGGetCurrentPage(host))};
        while (MGNextMenuPage(host))
            counts.push_back(MDGetFrameCount(MGGetCurrentPage(host)));
        return counts;
    }

    std::vector<int> StoreTitleButtons()
    {
        std::vector<int> counts;
        for (int i = 0; i < MTGetMenuPageCount(store); ++i)
            counts.push_back(MTGetTitleButtonCount(MTGetMenuPage(store, i)));
        return counts;
    }

    std::u16string Xml()
    {
        const int bound = MGGetXmlText(host, nullptr, 0);
        std::u16string text(size_t(bound), u'\0');
        const int length = MGGetXmlText(host, text.data(), bound);
        text.resize(size_t(length > 0 ? length - 1 : 0));
        return text;
    }

    MGHandle host = nullptr;
    TLHANDLE list = nullptr;
    HMENUDATA store = nullptr;
};

} // namespace menutest
