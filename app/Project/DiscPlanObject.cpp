/*
 * Keeps one library document for the life of the object and passes the calls on to it, some of
 * them answering a null record, a negative title or an empty path themselves. A title has to be
 * added before its clips, because AddClip takes the index that AddTitle gave. Menu XML travels
 * between the document and a menu manager as UTF-16 text, its size asked for first and the text
 * fetched second.
 */
#include "DiscPlanObject.h"

TDiscPlan::TDiscPlan()
    : handle_(PDCreateDiscPlan())
{
}

TDiscPlan::~TDiscPlan()
{
    if (handle_)
        PDDestroyDiscPlan(handle_);
}

bool TDiscPlan::LoadFromFile(const std::u16string& path)
{
    return !path.empty() && handle_ && PDLoadFromFile(handle_, path.c_str());
}

bool TDiscPlan::SaveToFile(const std::u16string& path)
{
    return !path.empty() && handle_ && PDSaveToFile(handle_, path.c_str());
}

int TDiscPlan::GetTitleCount()
{
    return PDGetSlideshowCount(handle_);
}

int TDiscPlan::AddTitle(const EncodeParam* param)
{
    return param ? PDAddSlideshow(handle_, param) : -1;
}

int TDiscPlan::GetClipCount(int title)
{
    return title >= 0 ? PDGetClipCount(handle_, title) : -1;
}

bool TDiscPlan::GetClipInfo(int title, int clip, ClipInfo& info)
{
    return PDGetClipInfo(handle_, title, clip, &info) != 0;
}

void TDiscPlan::InitClipInfo(ClipInfo& info)
{
    PDInitClipInfo(&info);
}

int TDiscPlan::AddClip(int title, ClipInfo& info)
{
    return title >= 0 ? PDAddClip(handle_, title, &info) : -1;
}

std::unique_ptr<DiscScribeParam> TDiscPlan::GetDiscScribeParam()
{
    auto param = std::make_unique<DiscScribeParam>();
    PDGetDiscScribeParam(handle_, param.get());
    return param;
}

bool TDiscPlan::SetDiscScribeParam(const DiscScribeParam& param)
{
    return PDSetDiscScribeParam(handle_, &param) != 0;
}

bool TDiscPlan::StoreMenuXml(MGHandle manager)
{
    const int bound = MGGetXmlText(manager, nullptr, 0);
    if (bound <= 0)
        return false;
    // The text may be shorter than the bound. The buffer starts as zeros and goes on through
    // c_str(), so spare zeros at its end do not count as text.
    std::u16string xml(size_t(bound), u'\0');
    if (MGGetXmlText(manager, xml.data(), bound) <= 0)
        return false;
    return PDSetMenuXml(handle_, xml.c_str()) != 0;
}

bool TDiscPlan::RestoreMenuXml(MGHandle manager)
{
    std::u16string xml;
    return GetMenuXml(xml) && MGSetXmlText(manager, xml.c_str()) != 0;
}

bool TDiscPlan::GetMenuXml(std::u16string& xml)
{
    // Cleared before anything can fail: LoadProject ignores the answer and takes an empty text as
    // no menu.
    xml.clear();
    const int length = PDGetMenuXml(handle_, nullptr, 0);
    if (length <= 1)
        return false;
    std::u16string buffer(size_t(length), u'\0');
    if (PDGetMenuXml(handle_, buffer.data(), length) <= 0)
        return false;
    // The length counts the terminator, which the string must not keep: a text of 4 characters
    // answers 5 and is cut back to 4.
    buffer.resize(size_t(length - 1));
    xml = std::move(buffer);
    return true;
}
