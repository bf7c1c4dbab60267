// Parsing and writing a 10 MB document with the XML document model and with
// pugixml on the same bytes; the ratios are printed after the runs.
#include "RKxmldom.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <string>

namespace {

// A skin-like document of about 10 MB: items with attributes, nested parts
// and states, texts with references, comments and CDATA.
const std::string& Document()
{
    static const std::string bytes = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Skin version=\"2\">\n";
        for (int i = 0; xml.size() < 10u * 1024 * 1024; ++i) {
            std::string n = std::to_string(i);
            xml += "  <!-- item " + n + " -->\n";
            xml += "  <Item Name=\"Button" + n + "\" PartIdStart=\"" + n + "\" KeepingSize=\"Client\">\n";
            xml += "    <Font Name=\"Tahoma\" Size=\"8\" Color=\"$000000\"/>\n";
            xml += "    <Part Name=\"Face\" FillMode=\"stretch\" TransparentColor=\"$FF00FF\">\n";
            xml += "      <State Left=\"0\" Top=\"0\" Width=\"75\" Height=\"23\"/>\n";
            xml += "      <State Width=\"75\" Height=\"23\"><Margins Left=\"3\" Top=\"3\" Right=\"3\" Bottom=\"3\"/></State>\n";
            xml += "    </Part>\n";
            xml += "    <Hint>Press &lt;Enter&gt; to start &amp; burn disc " + n + "</Hint>\n";
            xml += "    <Script><![CDATA[if (a < b) run();]]></Script>\n";
            xml += "  </Item>\n";
        }
        xml += "</Skin>\n";
        return xml;
    }();
    return bytes;
}

void BM_ParseModel(benchmark::State& state)
{
    for (auto _ : state) {
        auto* doc = new TXMLDocument();
        IntfPtr<IXMLDocument> keep(static_cast<IXMLDocument*>(doc));
        if (!doc->LoadFromBytes(Document(), XML_CP_UTF8))
            state.SkipWithError("the model did not load the document");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}

void BM_ParsePugixml(benchmark::State& state)
{
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(Document().data(), Document().size()))
            state.SkipWithError("pugixml did not load the document");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}

void BM_WriteModel(benchmark::State& state)
{
    auto* doc = new TXMLDocument();
    IntfPtr<IXMLDocument> keep(static_cast<IXMLDocument*>(doc));
    doc->LoadFromBytes(Document(), XML_CP_UTF8);
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->SaveToBytes(XML_FORMAT_INDENT, XML_CP_UTF8));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void BM_WritePugixml(benchmark::State& state)
{
    pugi::xml_document doc;
    doc.load_buffer(Document().data(), Document().size());
    for (auto _ : state) {
        StringWriter writer;
        doc.save(writer, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
        benchmark::DoNotOptimize(writer.out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}

// Steady state: the warm-up takes the first run, which in a fresh process
// also pays for taking the memory of the tree from the system.
BENCHMARK(BM_ParseModel)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(2.0);
BENCHMARK(BM_ParsePugixml)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(2.0);
BENCHMARK(BM_WriteModel)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(2.0);
BENCHMARK(BM_WritePugixml)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0)->MinTime(2.0);

// Remembers each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("document: %.1f MB\n", double(Document().size()) / (1024.0 * 1024.0));
    for (const char* what : {"Parse", "Write"}) {
        auto model = reporter.times.find(std::string("BM_") + what + "Model");
        auto pugi = reporter.times.find(std::string("BM_") + what + "Pugixml");
        if (model != reporter.times.end() && pugi != reporter.times.end() && pugi->second > 0)
            std::printf("%s: model %.1f ms, pugixml %.1f ms, ratio %.1f\n", what, model->second, pugi->second,
                        model->second / pugi->second);
    }
    benchmark::Shutdown();
    return 0;
}
