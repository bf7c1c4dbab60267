// Every extern "C" export of every library in the program folder, called with
// null, never-handed-out, stale and out-of-range arguments: no call may crash
// and no exception may reach the caller. The exports are read from each
// library's dynamic symbols, so a new export without an entry in
// ExportShapes.h fails the test.
//
// The calls go through one function type of twelve integer-class and eight
// floating-point arguments: on x86-64 each argument lands where the export
// looks for it (integers and pointers in order in the integer registers and
// then on the stack, doubles in the vector registers, an MTRect by value on
// the stack), and what an export does not take it never reads.
#include "ExportShapes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/mman.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Word = std::uintptr_t;
using AnyExport = Word (*)(Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, double,
                           double, double, double, double, double, double, double);

// One argument: an integer-class word, a double, or an MTRect's four doubles.
struct Arg {
    char kind = 'i';
    Word word = 0;
    double real = 0;
    double rect[4] = {};
};

struct Export {
    std::string library;
    std::string name;
    std::string shape;
    void* address = nullptr;
};

// Creates whose result is freed by another export; the freed result is a
// stale handle from then on.
const std::map<std::string, std::string> kFrees = {
    {"CreateTimeline", "DestroyTimeline"},
    {"DICreate", "DIDestroy"},          {"DecGetFileInfo", "DecFreeFileInfo"},
    {"EVCreate", "EVDestroy"},          {"GenerateNormalTextEx", "DIDestroy"},
    {"IFOOpen", "IFOClose"},            {"MDCreate", "MDDestroy"},
    {"MDCreatePage", "MDReleasePage"},  {"MDGetSafePageHandle", "MDReleasePage"},
    {"MGCreatePageHost", "MGDestroyPageHost"},
    {"MKCreateDiscForge", "MKDestroyDiscForge"},
    {"MPCreate", "MPDestroy"},          {"MTAddRefMenuData", "MTReleaseMenuData"},
    {"MTCreateMenuData", "MTReleaseMenuData"},
    {"MTCreateMenuPage", "MTReleaseMenuPage"},
    {"MTGetMenuPage", "MTReleaseMenuPage"},
    {"MTDAudioCreate", "MTDAudioDestroy"}, {"MTDVideoCreate", "MTDVideoDestroy"},
    {"OCCreateCtrl", "OCDestroyCtrl"},  {"PCAudioCreate", "PCAudioDestroy"},
    {"PCCreate", "PCDestroy"},          {"PDCreateDiscPlan", "PDDestroyDiscPlan"},
    {"QADCreate", "QADDestroy"},        {"QECreate", "QEDestroy"},
    {"QVDCreate", "QVDDestroy"},        {"TCCreate", "TCRelease"},
    {"TDCreate", "TDDestroy"},          {"TLCreate", "TLRlease"},
    {"TLGetSafeHandle", "TLRlease"},    {"TPCreate", "TPDestroy"},
    {"VLCreateClipShelf", "VLDestroyClipShelf"},
};

// Libraries of plain data whose exports also run against a live handle (the
// job and window libraries would start work that outlives the call).
const std::vector<std::pair<std::string, std::vector<Word>>> kLiveMakers = {
    {"TLCreate", {}},        {"PDCreateDiscPlan", {}}, {"VLCreateClipShelf", {}}, {"MTCreateMenuData", {}},
    {"TDCreate", {}},        {"TCCreate", {1}},        {"DICreate", {}},          {"MDCreatePage", {}},
    {"MGCreatePageHost", {}},
};

const std::u16string kLongText(300, u'x');
const std::string kLongNarrow(300, 'x');
constexpr size_t kBufferBytes = 1 << 16;

// What the test is calling, for the report of a crash.
char g_current[256] = "";

void OnCrash(int signal)
{
    const char prefix[] = "crashed in the export call: ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, g_current, strlen(g_current));
    (void)!write(2, "\n", 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class AllExports : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        unknown_ = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (unknown_ == MAP_FAILED)
            problems_.push_back("no page for unknown pointers");
        std::signal(SIGSEGV, OnCrash);
        std::signal(SIGBUS, OnCrash);
        std::signal(SIGABRT, OnCrash);
        std::signal(SIGFPE, OnCrash);
        LoadExports();
    }

    // A failure here would only skip the suite's tests; what goes wrong is
    // kept for the first test to report.
    static void LoadExports()
    {
        std::map<std::string, std::string> shapes;
        for (const ExportShape& s : kExportShapes)
            shapes[s.name] = s.args;
        const fs::path dir = testsupport::programDir();
        std::vector<fs::path> libraries;
        for (const fs::path& folder : {dir, dir / "DecPlugins"})
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".so")
                    libraries.push_back(entry.path());
        if (libraries.size() < 25u)
            problems_.push_back("only " + std::to_string(libraries.size()) + " libraries in the program folder");
        for (const fs::path& library : libraries) {
            void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                problems_.push_back(dlerror());
                continue;
            }
            for (const std::string& name : CExports(library)) {
                auto it = shapes.find(name);
                if (it == shapes.end()) {
                    problems_.push_back(library.filename().string() + " exports " + name +
                                        ", which has no entry in ExportShapes.h");
                    continue;
                }
                exports_.push_back({library.filename().string(), name, it->second, dlsym(module, name.c_str())});
            }
        }
    }

    // The library's defined functions with C names.
    static std::vector<std::string> CExports(const fs::path& library)
    {
        std::vector<std::string> names;
        const std::string command = "nm -D --defined-only '" + library.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return names;
        char line[1024];
        while (fgets(line, sizeof line, pipe)) {
            char type = 0;
            char name[900] = "";
            unsigned long long address = 0;
            if (std::sscanf(line, "%llx %c %899s", &address, &type, name) != 3)
                continue;
            if ((type == 'T' || type == 'W') && name[0] != '_')
                names.push_back(name);
        }
        pclose(pipe);
        return names;
    }

    static const Export* Find(const std::string& library, const std::string& name)
    {
        const Export* any = nullptr;
        for (const Export& e : exports_) {
            if (e.name != name)
                continue;
            if (e.library == library)
                return &e;
            any = any ? any : &e;
        }
        return any;
    }

    // The values tried for one kind of argument; the first is the all-empty one.
    static std::vector<Arg> Values(char kind)
    {
        auto word = [&](Word w) {
            Arg a;
            a.kind = kind;
            a.word = w;
            return a;
        };
        auto integer = [&](long long v) { return word(Word(intptr_t(v))); };
        switch (kind) {
        case 'h': {
            std::vector<Arg> v = {word(0), word(Word(unknown_)), word(0x1010), word(1)};
            for (Word stale : stale_)
                v.push_back(word(stale));
            return v;
        }
        case 'w': return {word(0), word(0x7ffe)};
        case 's': return {word(0), word(Word(u"")), word(Word(kLongText.c_str()))};
        case 'a': return {word(0), word(Word("")), word(Word(kLongNarrow.c_str()))};
        case 'p': return {word(0), word(Word(buffer_.data()))};
        case 'n': return {integer(0), integer(-1), integer(INT_MIN), integer(1), integer(16384)};
        case 'i': return {integer(0), integer(-1), integer(INT_MIN), integer(INT_MAX), integer(1 << 30)};
        case 'd':
        case 'R': {
            std::vector<Arg> v;
            for (double d : {0.0, -1.0, 1e300, double(NAN), -double(INFINITY)}) {
                Arg a;
                a.kind = kind;
                a.real = d;
                std::fill(std::begin(a.rect), std::end(a.rect), d);
                v.push_back(a);
            }
            return v;
        }
        default: return {word(0)}; // o, f
        }
    }

    // A value that lets the export go on to look at its other arguments.
    static Arg Benign(char kind)
    {
        std::vector<Arg> v = Values(kind);
        switch (kind) {
        case 'h': return v[1];
        case 's':
        case 'a':
        case 'p': return v[1];
        case 'n': {
            Arg a = v[0];
            a.word = 16;
            return a;
        }
        default: return v[0];
        }
    }

    static Word Invoke(const Export& e, const std::vector<Arg>& args)
    {
        std::vector<Word> regs, stack;
        std::vector<double> reals;
        for (const Arg& a : args) {
            if (a.kind == 'd') {
                reals.push_back(a.real);
            } else if (a.kind == 'R') {
                for (double d : a.rect) {
                    Word w;
                    std::memcpy(&w, &d, sizeof w);
                    stack.push_back(w);
                }
            } else {
                (regs.size() < 6 ? regs : stack).push_back(a.word);
            }
        }
        EXPECT_LE(stack.size(), 6u) << e.name;
        EXPECT_LE(reals.size(), 8u) << e.name;
        Word w[12] = {};
        std::copy(regs.begin(), regs.end(), w);
        std::copy(stack.begin(), stack.begin() + std::min<size_t>(stack.size(), 6), w + 6);
        double r[8] = {};
        std::copy(reals.begin(), reals.begin() + std::min<size_t>(reals.size(), 8), r);
        std::memset(buffer_.data(), 0, buffer_.size());
        std::snprintf(g_current, sizeof g_current, "%s %s", e.library.c_str(), e.name.c_str());
        Word result = 0;
        try {
            result = reinterpret_cast<AnyExport>(e.address)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8],
                                                            w[9], w[10], w[11], r[0], r[1], r[2], r[3], r[4], r[5],
                                                            r[6], r[7]);
        } catch (...) {
            ADD_FAILURE() << "an exception left " << e.library << " " << e.name;
        }
        FreeIfMade(e, result);
        return result;
    }

    // A create's result is given back at once and kept as a stale handle.
    static void FreeIfMade(const Export& e, Word result)
    {
        auto it = kFrees.find(e.name);
        if (it == kFrees.end() || !result)
            return;
        if (const Export* free = Find(e.library, it->second)) {
            Invoke(*free, {Arg{'h', result}});
            if (stale_.size() < 64)
                stale_.push_back(result);
        }
    }

    // All arguments empty; then each argument through its values while the
    // others stay benign.
    static void Exercise(const Export& e, const Arg* first = nullptr)
    {
        const size_t from = first ? 1 : 0;
        std::vector<Arg> args;
        for (char kind : e.shape)
            args.push_back(Values(kind)[0]);
        if (first)
            args[0] = *first;
        Invoke(e, args);
        for (size_t k = from; k < e.shape.size(); ++k) {
            for (const Arg& value : Values(e.shape[k])) {
                for (size_t j = from; j < e.shape.size(); ++j)
                    args[j] = j == k ? value : Benign(e.shape[j]);
                Invoke(e, args);
            }
        }
    }

    static bool Frees(const std::string& name)
    {
        for (const auto& [create, free] : kFrees)
            if (free == name)
                return true;
        return false;
    }

    static inline std::vector<std::string> problems_;
    static inline void* unknown_ = nullptr;
    static inline std::vector<Export> exports_;
    static inline std::vector<Word> stale_;
    static inline std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kBufferBytes);
};

TEST_F(AllExports, EveryExportHasAShape)
{
    for (const std::string& problem : problems_)
        ADD_FAILURE() << problem;
    std::set<std::string> names;
    for (const Export& e : exports_)
        names.insert(e.name);
    for (const ExportShape& s : kExportShapes)
        EXPECT_TRUE(names.count(s.name)) << s.name << " is in ExportShapes.h but no library exports it";
    EXPECT_FALSE(HasFailure());
}

TEST_F(AllExports, EmptyUnknownAndOutOfRangeArgumentsAreAnswered)
{
    for (const Export& e : exports_)
        Exercise(e);
    EXPECT_FALSE(stale_.empty());
}

TEST_F(AllExports, StaleHandlesAreRefused)
{
    // Every create made so far has been freed; its handle now goes to every
    // export that takes a handle.
    if (stale_.empty())
        for (const Export& e : exports_)
            if (kFrees.count(e.name))
                Exercise(e);
    ASSERT_FALSE(stale_.empty());
    for (const Export& e : exports_) {
        for (size_t k = 0; k < e.shape.size(); ++k) {
            if (e.shape[k] != 'h')
                continue;
            for (Word stale : stale_) {
                std::vector<Arg> args;
                for (char kind : e.shape)
                    args.push_back(Benign(kind));
                args[k].word = stale;
                Invoke(e, args);
            }
        }
    }
}

TEST_F(AllExports, OutOfRangeArgumentsWithALiveHandleAreAnswered)
{
    for (const auto& [maker, makerArgs] : kLiveMakers) {
        SCOPED_TRACE(maker);
        const Export* create = Find("", maker);
        ASSERT_NE(create, nullptr);
        std::vector<Arg> args;
        for (Word w : makerArgs)
            args.push_back(Arg{'i', w});
        // Made without the automatic free: it is used first.
        std::snprintf(g_current, sizeof g_current, "%s", maker.c_str());
        const Word live = reinterpret_cast<AnyExport>(create->address)(
            args.empty() ? 0 : args[0].word, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        ASSERT_NE(live, 0u);
        Arg handle{'h', live};
        for (const Export& e : exports_)
            if (e.library == create->library && !e.shape.empty() && e.shape[0] == 'h' && !Frees(e.name))
                Exercise(e, &handle);
        Invoke(*Find(create->library, kFrees.at(maker)), {handle});
    }
}

} // namespace
