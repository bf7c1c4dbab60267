// TDiscPlan: one project document of the DiscPlan library, made with the
// object and freed with it. Each operation forwards to the library; the
// answers are passed on for the callers that look at them.
#pragma once
#include "DiscPlan.h"
#include "PageHost.h"

#include <memory>
#include <string>

class TDiscPlan {
public:
    TDiscPlan();
    ~TDiscPlan();
    TDiscPlan(const TDiscPlan&) = delete;
    TDiscPlan& operator=(const TDiscPlan&) = delete;

    DiscPlan* Handle() const { return handle_; }

    // False for an empty path or a file that could not be read or written.
    // A failed load leaves the document as it was; a save replaces the file
    // only once the new one is written whole.
    bool LoadFromFile(const std::u16string& path);
    bool SaveToFile(const std::u16string& path);

    int GetTitleCount();
    // The new title's index, -1 without a record.
    int AddTitle(const EncodeParam* param);
    // -1 for a title that does not exist.
    int GetClipCount(int title);
    bool GetClipInfo(int title, int clip, ClipInfo& info);
    // All bytes 0, volume 100.
    static void InitClipInfo(ClipInfo& info);
    // Empties the texts the record's flags leave unused, in the caller's
    // record too; the clip's index, -1 on failure.
    int AddClip(int title, ClipInfo& info);

    std::unique_ptr<DiscScribeParam> GetDiscScribeParam();
    bool SetDiscScribeParam(const DiscScribeParam& param);

    // The menu manager's XML of all pages into the document; false when the
    // manager gives none or it does not parse.
    bool StoreMenuXml(MGHandle manager);
    // The document's menu XML given to the manager; true when it took it.
    bool RestoreMenuXml(MGHandle manager);
    // The document's menu XML; false when it holds none.
    bool GetMenuXml(std::u16string& xml);

private:
    DiscPlan* handle_ = nullptr;
};
