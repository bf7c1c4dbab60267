// The object behind a project handle: the titles with their clips, the
// disc-writing parameters, the menu XML and the project-setting XML.
#pragma once
#include "DiscPlan.h"

#include <string>
#include <vector>

// One title: its encode parameters and the clips of its timeline, in order.
struct Slideshow {
    EncodeParam param{};
    std::vector<ClipInfo> clips;
};

class DiscPlan {
public:
    std::vector<Slideshow> titles;
    DiscScribeParam disc{};
    std::u16string menuXml;     // root "Menus"
    std::u16string settingXml;  // kept for the caller, never interpreted

    bool HasTitle(int title) const { return title >= 0 && title < int(titles.size()); }
};

// A fresh clip: every byte 0, then the volume 100.
void InitClipInfo(ClipInfo& clip);
// Zeroes the text fields that the watermark and subtitle flags leave unused.
void EmptyUnusedTexts(ClipInfo& clip);
