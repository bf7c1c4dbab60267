/*
 * Picks the OEM code page for a locale name and reduces text to what such a page can hold.
 * OemConvert sends each character through iconv to the code page and back, and one that does not
 * return as a single character becomes a question mark.
 */
#include "OemText.h"

#include <QStringList>

#include <iconv.h>

namespace vcl {

UINT OemCodePageOf(const QString& localeName)
{
    // "en_GB.UTF-8" gives "en" and "GB", so code page 850; "zh_HK" gives 950. Languages in no
    // group end at 437.
    const QString language = localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    const QString territory = localeName.section(QLatin1Char('_'), 1, 1).left(2).toUpper();
    struct Group {
        UINT codePage;
        QStringList languages;
    };
    static const Group kGroups[] = {
        {850, {"af", "ca", "da", "de", "es", "eu", "fi", "fo", "fr", "ga", "gl", "id", "is", "it", "ms", "nb", "nl",
               "nn", "no", "pt", "sv", "sw"}},
        {852, {"bs", "cs", "hr", "hu", "pl", "ro", "sk", "sl", "sq"}},
        {866, {"be", "bg", "kk", "ky", "mn", "ru", "tt", "uk"}},
        {737, {"el"}},
        {857, {"az", "tr"}},
        {862, {"he"}},
        {775, {"et", "lt", "lv"}},
        {874, {"th"}},
        {932, {"ja"}},
        {949, {"ko"}},
        {1258, {"vi"}},
    };
    if (language == QLatin1String("zh"))
        return territory == QLatin1String("TW") || territory == QLatin1String("HK") ? 950 : 936;
    // English keeps the American code page only in the United States.
    if (language == QLatin1String("en"))
        return territory.isEmpty() || territory == QLatin1String("US") ? 437 : 850;
    for (const Group& g : kGroups)
        if (g.languages.contains(language))
            return g.codePage;
    return 437;
}

namespace {

// A converter for the call's duration.
class Converter {
public:
    Converter(const QByteArray& to, const QByteArray& from) : cd_(iconv_open(to.constData(), from.constData())) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != iconv_t(-1); }
    // The whole input converted; false when any of it cannot be.
    bool Run(const QByteArray& in, QByteArray& out)
    {
        // Clears any shift state left by the previous character, as one converter serves the whole
        // text.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Enough for the single characters passed in; a result that does not fit makes iconv fail,
        // and Run returns false.
        char buffer[32];
        char* ip = const_cast<char*>(in.constData());
        size_t il = size_t(in.size());
        char* op = buffer;
        size_t ol = sizeof(buffer);
        // The second call, without input, writes out any closing shift sequence still pending.
        if (iconv(cd_, &ip, &il, &op, &ol) == size_t(-1) || iconv(cd_, nullptr, nullptr, &op, &ol) == size_t(-1))
            return false;
        out = QByteArray(buffer, qsizetype(sizeof(buffer) - ol));
        return true;
    }

private:
    iconv_t cd_;
};

} // namespace

QString OemConvert(const QString& text, UINT codePage)
{
    const QByteArray name = "CP" + QByteArray::number(codePage);
    Converter to(name + "//TRANSLIT", "UTF-8"), back("UTF-8", name);
    // When iconv does not know the code page, the text comes back unchanged.
    if (!to.ok() || !back.ok())
        return text;
    QString out;
    // Going by code points keeps a surrogate pair together, so an emoji becomes one question mark,
    // not two.
    for (const uint u : text.toUcs4()) {
        const char32_t c = u;
        const QString one = QString::fromUcs4(&c, 1);
        QByteArray oem, utf8;
        QString result;
        if (to.Run(one.toUtf8(), oem) && !oem.isEmpty() && back.Run(oem, utf8))
            result = QString::fromUtf8(utf8);
        // Transliteration may yield several characters, such as EUR for the euro sign; those count
        // as a failure, so the result keeps one character for each one of the input.
        out += result.toUcs4().size() == 1 ? result : QStringLiteral("?");
    }
    return out;
}

} // namespace vcl
