// Records filled in every field, menu XML of a few pages, and file helpers for
// the project document tests.
#pragma once
#include "DiscPlan.h"
#include "TestSupport.h"
#include "WinText.h"

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace discplan_test {

inline std::u16string U(const std::string& s) { return win::ToUtf16(s); }

template <size_t N> void Put(WCHAR (&field)[N], const std::string& text)
{
    std::u16string t = U(text);
    std::memset(field, 0, sizeof field);
    std::copy(t.begin(), t.end(), field);
}

template <size_t N> std::string Get(const WCHAR (&field)[N]) { return win::ToUtf8(field); }

inline EncodeParam MakeEncodeParam(int seed)
{
    EncodeParam p{};
    p.VideoInfo = {kFourCC_MP2V, 720, 480 + seed, 0, 30000.0 / 1001.0, 5000000 + seed, 1, 6000000, 1, 2,
                   kFourCC_YV12, 12, 8, kNormNTSC, kAspect16x9, 1, 0};
    p.AudioInfo = {kFourCC_AC3, 48000, 2, 320000 + seed, 0, 0, 16};
    p.bVideoDisable = 0;
    p.bAudioDisable = 1;
    p.dwFourCC = kFourCC_mpg2;
    return p;
}

// A clip with every field set; a picture watermark (kind 0) or a text one (1).
inline ClipInfo MakeClip(int seed, int watermarkKind)
{
    ClipInfo c;
    PDInitClipInfo(&c);
    c.uType = 1 + seed;
    c.dBeginTime = 1.5 + seed;
    c.dLength = 12.345;
    c.dTrimFrom = 0.25;
    Put(c.szFileName, "/videos/clip " + std::to_string(seed) + " \xC3\xA9t\xC3\xA9 <&>.mpg");
    Put(c.szTransID, "Fade" + std::to_string(seed));
    c.dAudioFadeIn = 1.001;
    c.dAudioFadeOut = 2.5;
    c.nVolume = 80;
    c.bAudioMute = -1;
    c.nBrightness = -20;
    c.nContrast = 15;
    c.nSaturation = 30;
    c.nClipEffect = 32;
    c.nClipDeinterlace = 3;
    c.nClipFilpStyle = 2;
    c.bUseCropRect = -1;
    c.rcCrop = {10, -20, 700, 460};
    c.uResizeStyle = 4;
    c.dwTransLength = 3;
    ClipWaterMark& w = c.WaterMark;
    w.hasWaterMark = 1;
    w.Type = UINT(watermarkKind);
    if (watermarkKind == 0) {
        Put(w.ImgFilePath, "/pictures/logo.png");
    } else {
        Put(w.Text, "Holiday 2024");
        Put(w.FontName, "DejaVu Sans");
    }
    w.CharSet = 1;
    w.FontColor = 0x00FF8040;
    w.FontSize = 24;
    w.FontStyle = 3;
    w.Transparency = 40;
    w.VerticalPos = 30;
    w.HorizenPos = 50;
    w.ImgSize_x = 120;
    w.ImgSize_y = 0xFFFFFFFFu;
    ClipSubPicInfo& s = c.SubPicInfo;
    s.bSubTitle = 1;
    s.uSubPicID = 0x80000001u;
    s.bUseDefaultStyle = 0;
    Put(s.szFontName, "DejaVu Serif");
    s.nFontSize = 28;
    s.uStyle = 2;
    s.Color = 0xFFFFFF;
    s.bShadow = 1;
    s.crColor = 0x101010;
    s.nXOffset = 2;
    s.nYOffset = -2;
    s.nOpacity = 70;
    s.nBlurSize = 3;
    s.nHalation = 1;
    s.crHalation = 0x202020;
    s.nAngle = -15;
    s.nLeftTopX = 100;
    s.nLeftTopY = 400;
    s.nSubTitleTrans = 10;
    s.nSubTitleIdx = 2;
    return c;
}

inline DiscScribeParam MakeDiscParam()
{
    DiscScribeParam d{};
    Put(d.TempPath, "/tmp/reel work/");
    Put(d.DvdFolder, "/home/user/DVD/");
    Put(d.IsoFileName, "/home/user/disc.iso");
    Put(d.VolumeLabel, "HOLIDAY");
    d.IsBurnToIso = -1;
    d.IsSaveDvdFolder = -1;
    d.BurnDriver = 0;
    d.BurnEngine = 2;
    d.Norm = 1;
    d.Aspect = 1;
    d.DiskType = 1;
    d.Quality = 2;
    return d;
}

// A menu page as PageHost writes it: frames, the three buttons, texts, music
// and background.
inline std::string MenuPage(int frames, const std::string& texts, const std::string& thumbnailPrefix = "thumb")
{
    std::string xml = "<Menu><MenuPageInfo version=\"1.0\"><TemplatePath>/templates/Classic</TemplatePath>"
                      "<QZMenuPage><FrameList MaxCount=\"6\">";
    for (int i = 0; i < frames; ++i)
        xml += "<Frame><FrameRect>" + std::to_string(10 * i) + ",0,100,80</FrameRect><FrameImagePath>f.png"
               "</FrameImagePath><IsVisible>1</IsVisible><IsFocus>0</IsFocus><IsSel>0</IsSel><ThumbnailPath>/t/" +
               thumbnailPrefix + std::to_string(i) + ".bmp</ThumbnailPath></Frame>";
    xml += "</FrameList><ButtonList>";
    for (int b = 1; b <= 3; ++b)
        xml += "<Button><ButtonRect>" + std::to_string(100 * b) + ",500,160,540</ButtonRect><ButtonImagePath>b" +
               std::to_string(b) + ".png</ButtonImagePath><ButtonType>" + std::to_string(b) +
               "</ButtonType><IsVisible>1</IsVisible><IsFocus>0</IsFocus><IsSel>0</IsSel></Button>";
    xml += "</ButtonList><TextList>" + texts + "</TextList><BkgAudio>/music/theme.mp3</BkgAudio>"
           "<Background><BackgroundImagePath>/templates/Classic/bg.jpg</BackgroundImagePath>"
           "<PreviewImagePath>/templates/Classic/preview.jpg</PreviewImagePath></Background></QZMenuPage>"
           "<QZMenuPageTemplate><FrameList MaxCount=\"6\"/></QZMenuPageTemplate></MenuPageInfo></Menu>";
    return xml;
}

inline std::string TextItem(const std::string& kind, const std::string& content)
{
    return "<" + kind + "><TextRect>10,10,200,40</TextRect><TextContent>" + content +
           "</TextContent><IsVisible>1</IsVisible><IsFocus>0</IsFocus><IsSel>0</IsSel><FontProperty><FontName>Sans"
           "</FontName><FontSize>30</FontSize><FontColor>0</FontColor><FontStyle>1</FontStyle></FontProperty></" +
           kind + ">";
}

inline std::string StandardTexts()
{
    return TextItem("Text", "My Holiday") + TextItem("FrameText", "Title 1") + TextItem("Text", "2024") +
           TextItem("FrameText", "Title 2");
}

inline std::string MenusXml(const std::string& pages) { return "<Menus>" + pages + "</Menus>"; }

// Bytes of a UTF-16 little-endian file with a byte-order mark.
inline std::string Utf16File(const std::string& utf8)
{
    std::u16string text = U(utf8);
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

// The text of a UTF-16 file written with a byte-order mark.
inline std::u16string ReadUtf16(const std::filesystem::path& path)
{
    std::string bytes = testsupport::readFile(path);
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    return text;
}

// While alive, files may not grow beyond limit bytes: writes past it fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace discplan_test
