// Typesets the user guide: reads its Markdown text, puts the program's
// version in place of "@VERSION@" and writes an A4 PDF with page numbers.
//   reel_make_guide <guide.md> <output.pdf> <version>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

constexpr int kResolution = 300;       // dots per inch of the PDF's page
constexpr qreal kMarginMm = 20;

QString ReadGuide(const QString& path, const QString& version)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("@VERSION@"), version);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <guide.md> <output.pdf> <version>\n", argv[0]);
        return 2;
    }
    const QString version = QString::fromUtf8(argv[3]);
    const QString text = ReadGuide(QString::fromLocal8Bit(argv[1]), version);
    if (text.isEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle(QStringLiteral("Reelpress Studio %1 User Guide").arg(version));
    pdf.setCreator(QStringLiteral("Reelpress Studio %1").arg(version));
    pdf.setResolution(kResolution);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                  QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));

    QTextDocument guide;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.5);
    guide.setDefaultFont(font);
    guide.setMarkdown(text);
    // No page size of its own: the document is laid out on the writer's
    // pages and each page gets its number at the bottom.
    guide.print(&pdf);
    if (!QFile::exists(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
