/*
 * Four threads write a hundred lines each through the one process log, and the file is read back
 * to see that no line was torn or lost and that wide text arrives as UTF-8.
 */
#include "QZLog.h"

#include "TestSupport.h"
#include "WinText.h"

#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

namespace {

TEST(Log, LinesFromManyThreadsStayWhole)
{
    testsupport::TempDir dir;
    auto file = dir / "run.txt";
    QZLogInit(win::ToUtf16(file.string()).c_str(), -1, 0, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                qzlog::Format("thread %d line %d", t, i);
        });
    for (auto& t : threads)
        t.join();
    QZLog(u"wide \u00e9");
    QZOutput(u"debug text");

    std::istringstream in(testsupport::readFile(file));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        if (count <= 400) {
            EXPECT_NE(line.find(" line "), std::string::npos) << line;
        }
    }
    // 4 threads of 100 lines make 400; the plain line and the debug line, written after the joins,
    // make 402.
    EXPECT_EQ(count, 402);
    std::string all = testsupport::readFile(file);
    EXPECT_NE(all.find("wide \xC3\xA9\n"), std::string::npos);
    EXPECT_NE(all.find("debug text"), std::string::npos);
}

} // namespace
