// The clip edit dialog's texts: a language text by key, and the keyed
// items of its lists, each with the text shown when the language has none.
#pragma once
#include <QString>

#include <array>

struct TKeyedText {
    const char16_t* key;
    const char* fallback;
};

namespace clipedittexts {

// The current language's text of key; fallback when the language has none.
QString LangText(const char16_t* key, const QString& fallback);

// By list index: the effects, the deinterlace modes, the zoom modes.
inline constexpr std::array<TKeyedText, 5> kEffectTexts{{
    {u"INF_cbEffNoeffect", "No effect"},
    {u"INF_cbEffGray", "Gray"},
    {u"INF_cbEmboss", "Emboss"},
    {u"INF_cbNegative", "Negative"},
    {u"INF_cbOldfilm", "Old film"},
}};
inline constexpr std::array<TKeyedText, 5> kDeinterlaceTexts{{
    {u"INF_cbNoneInterpolate", "None"},
    {u"INF_cbRepeatOdd", "Repeat Odd"},
    {u"INF_cbRepeatEven", "Repeat Even"},
    {u"INF_cbOddInterpolate", "Odd Interpolate"},
    {u"INF_cbEvennterpolate", "Even Interpolate"},
}};
inline constexpr std::array<TKeyedText, 6> kZoomTexts{{
    {u"INF_CbZoom2", "Keep original"},
    {u"INF_CbZoom1", "Full screen"},
    {u"INF_CbZoom3", "16:9"},
    {u"INF_CbZoom4", "4:3"},
    {u"INF_CbZoom5", "Letter box"},
    {u"INF_CbZoom6", "Pan&Scan"},
}};

} // namespace clipedittexts
