#include "BurnTasks.h"

#include "DvdFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(BurnProgress, PositionsOnTheTenThousandScale)
{
    struct {
        int64_t total, done;
        int position;
    } cases[] = {
        {4000000000LL, 1234567, 3}, {4000000000LL, 4000000000LL, 10000}, {3, 1, 3333},
        {3, 2, 6667}, {1000, 0, 0}, {0, 0, -1}, {-5, 1, -1},
    };
    for (auto& c : cases)
        EXPECT_EQ(BurnProgressPosition(c.total, c.done), c.position) << c.total << "/" << c.done;
}

// Records what a task reports on the GUI thread, in order.
struct Reports {
    std::vector<std::pair<int, int>> progress;
    int result = -1;
    bool done = false;
    // Which thread reported: told apart by class, as the converting window does
    // (the thread is gone once OnDone returns).
    bool fromImage = false, fromErase = false;
    void OnProgress(TObject*, int position, int maximum) { progress.emplace_back(position, maximum); }
    void OnDone(TObject* thread, int r)
    {
        fromImage = dynamic_cast<TBurnDirToImage*>(thread) != nullptr;
        fromErase = dynamic_cast<TBurnEraseDisc*>(thread) != nullptr;
        result = r;
        done = true;
    }
    template <class Task>
    void Attach(Task* task)
    {
        task->OnDone = TBurnDoneEvent::Of<&Reports::OnDone>(this);
        if constexpr (std::is_base_of_v<TBurnProgressTask, Task>)
            task->OnProgress = TBurnProgressEvent::Of<&Reports::OnProgress>(this);
    }
};

TEST(BurnTasks, ImageThreadReportsProgressToTheEndThenDone)
{
    ASSERT_FALSE(disctest::DvdFolder().empty());
    testsupport::TempDir dir;
    auto image = (dir / "out.iso").string();
    Reports r;
    auto* task = new TBurnDirToImage(disctest::DvdFolder().string(), image, "LABEL");
    r.Attach(task);
    task->Start(); // frees itself after OnDone
    ASSERT_TRUE(testsupport::pumpUntil([&] { return r.done; }, std::chrono::seconds(60)));
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.fromImage);
    ASSERT_FALSE(r.progress.empty());
    EXPECT_EQ(r.progress.back(), std::make_pair(10000, 10000));
    EXPECT_EQ(disctest::CountTitles(image), 2);
}

TEST(BurnTasks, DiscThreadWritesAPseudoDrive)
{
    ASSERT_FALSE(disctest::DvdFolder().empty());
    testsupport::TempDir dir;
    Reports r;
    auto* task = new TBurnDirToDisk(disctest::DvdFolder().string(), "stdio:" + (dir / "disc").string(), "L");
    r.Attach(task);
    task->Start();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return r.done; }, std::chrono::seconds(60)));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.progress.back(), std::make_pair(10000, 10000));
    EXPECT_EQ(disctest::CountTitles(dir / "disc"), 2);
}

TEST(BurnTasks, FailuresReachOnDoneWithoutProgress)
{
    testsupport::TempDir dir;
    Reports image;
    auto* task = new TBurnDirToImage((dir / "missing").string(), (dir / "x.iso").string(), "L");
    image.Attach(task);
    task->Start();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return image.done; }));
    EXPECT_NE(image.result, 0);
    EXPECT_TRUE(image.progress.empty()); // no report, so no closing report either

    Reports erase;
    auto* eraser = new TBurnEraseDisc("stdio:/no-such-dir/disc");
    erase.Attach(eraser);
    eraser->Start();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return erase.done; }));
    EXPECT_NE(erase.result, 0);
    EXPECT_TRUE(erase.fromErase);
}

TEST(QzBurner, DiscChecksOnTheCallingThread)
{
    testsupport::TempDir dir;
    TQzBurner burner(TQzBurnProgress(), nullptr);
    QzBurnDiscInformation info{};
    std::string drive = "stdio:" + (dir / "blank").string();
    EXPECT_EQ(burner.GetDiscInformation(drive, info), 0);
    EXPECT_EQ(info.status, 0); // blank
    EXPECT_NE(burner.GetDiscInformation("stdio:/no-such-dir/x", info), 0);
}

} // namespace
