/*
 * Covers the stream classes: files with wide names and sharing modes, a read-only view of a
 * caller's block, embedded resources, and a growing memory buffer. The tests write or open a
 * stream, move its position, and compare sizes, contents and error texts. ReadAll takes what lies
 * between the position and the end, and MessageOf turns an expected exception into its message.
 * File streams hold their file until they are destroyed, so the inner blocks decide when a file
 * can be opened again.
 */
#include "RKStreams.h"
#include "TestSupport.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using testsupport::TempDir;

namespace {

std::u16string U(const std::filesystem::path& p) { return win::ToUtf16(p.string()); }

// Starts at the current position, not at the beginning, and leaves the stream at its end. A second
// call therefore returns nothing unless the position is set back.
std::string ReadAll(TStream& s)
{
    std::string bytes(size_t(s.Size() - s.Position()), '\0');
    s.ReadBuffer(bytes.data(), int32_t(bytes.size()));
    return bytes;
}

// Catches E and its subclasses alone. Any other exception escapes and fails the test, so the type
// is checked along with the text.
template <typename E>
std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

TEST(WideFileStream, CreateEmptiesAnExistingFileAndReadsBack)
{
    TempDir dir;
    const auto file = dir / "Überschrift 日本.xml"; // a name outside any 8-bit code page
    // Longer than the five bytes written next, so any remainder of the old contents would show up.
    testsupport::writeFile(file, "old contents that are longer");
    {
        // The inner block closes the stream before the file is read by other means and opened
        // again.
        TWideFileStream s(U(file), fmCreate);
        EXPECT_EQ(s.Size(), 0);
        s.WriteBuffer("hello", 5);
        EXPECT_EQ(s.FileName(), U(file));
    }
    EXPECT_EQ(testsupport::readFile(file), "hello");
    TWideFileStream in(U(file), fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(in.Seek(1, soBeginning), 1);
    EXPECT_EQ(ReadAll(in), "ello");
    char c;
    // At the end Read answers 0, while ReadBuffer insists on the full count and raises.
    EXPECT_EQ(in.Read(&c, 1), 0);
    EXPECT_THROW(in.ReadBuffer(&c, 1), EReadError);
}

TEST(WideFileStream, OpeningErrorsNameTheFullPathAndTheReason)
{
    TempDir dir;
    const auto missing = dir / "missing.xml";
    EXPECT_EQ(MessageOf<EFOpenError>([&] { TWideFileStream s(U(missing), 0x20); }),
              "Cannot open file \"" + missing.string() + "\". No such file or directory.");
    const auto noFolder = dir / "no" / "such.xml";
    EXPECT_EQ(MessageOf<EFCreateError>([&] { TWideFileStream s(U(noFolder), fmCreate); }),
              "Cannot create file \"" + noFolder.string() + "\". No such file or directory.");

    // A relative name is reported expanded.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string relative = MessageOf<EFOpenError>([&] { TWideFileStream s(u"rel.xml", fmOpenRead); });
    std::filesystem::current_path(cwd);
    EXPECT_NE(relative.find((dir / "rel.xml").string()), std::string::npos) << relative;
}

TEST(WideFileStream, SharingFollowsTheModes)
{
    TempDir dir;
    const auto file = dir / "shared.xml";
    testsupport::writeFile(file, "x");
    {
        // Readers that let others read coexist; a writer is refused meanwhile.
        TWideFileStream r1(U(file), fmOpenRead | fmShareDenyWrite);
        TWideFileStream r2(U(file), fmOpenRead | fmShareDenyWrite);
        // A create request is a writer too, and must be refused before it empties the file the
        // readers hold.
        EXPECT_THROW(TWideFileStream(U(file), fmCreate), EFCreateError);
        EXPECT_THROW(TWideFileStream(U(file), fmOpenReadWrite | fmShareDenyWrite), EFOpenError);
    }
    {
        // A file being saved cannot be loaded at the same time.
        TWideFileStream w(U(file), fmCreate);
        const std::string message =
            MessageOf<EFOpenError>([&] { TWideFileStream r(U(file), fmOpenRead | fmShareDenyWrite); });
        EXPECT_NE(message.find("being used by another process"), std::string::npos) << message;
    }
    // An exclusive open succeeds because both blocks have released their streams. The writer left
    // the file empty, so SetSize extends it from 0 to 3 bytes.
    TWideFileStream again(U(file), fmOpenReadWrite | fmShareExclusive);
    again.SetSize(3);
    EXPECT_EQ(again.Size(), 3);
}

TEST(TempMemoryStream, ReadsTheCallersBlockAndRefusesWrites)
{
    char block[] = "0123456789";
    // The length 10 leaves out the terminating zero of the array.
    TTempMemoryStream s(block, 10);
    char part[4] = {};
    EXPECT_EQ(s.Read(part, 3), 3);
    EXPECT_STREQ(part, "012");
    // Two before the end of ten is position 8, so the following request for three bytes gets two.
    EXPECT_EQ(s.Seek(-2, soEnd), 8);
    EXPECT_EQ(s.Read(part, 3), 2);
    EXPECT_EQ(s.Size(), 10);
    s.SetPosition(0);
    EXPECT_EQ(MessageOf<EStreamError>([&] { s.Write("ab", 2); }), "not support write.");
    EXPECT_EQ(MessageOf<EStreamError>([&] { s.WriteBuffer("ab", 2); }), "not support write.");
    EXPECT_STREQ(block, "0123456789");
    // A refused write moves neither the position nor the data.
    EXPECT_EQ(s.Position(), 0);
}

// The test program's resources (tests/test_resources.qrc): "Greeting" is a
// line of text.
TEST(ResourceStream, ReadsTheModulesResourceAndNamesAMissingOne)
{
    TResourceStream s(nullptr, u"Greeting", RT_RCDATA);
    EXPECT_EQ(ReadAll(s), "Hello from inside\n");
    s.SetPosition(0);
    EXPECT_EQ(MessageOf<EStreamError>([&] { s.Write("ab", 2); }), "Can't write to a read-only resource stream");

    struct Missing {
        const char16_t* name;
        const char16_t* type;
        const char* message;
    };
    // Lookup needs both name and type to match. An empty name leaves two spaces in the message,
    // and a name shaped like a path is taken literally instead of leading to the existing
    // resource.
    for (const Missing& c : {Missing{u"Farewell", RT_RCDATA, "Resource Farewell not found"},
                             Missing{u"Greeting", u"BITMAP", "Resource Greeting not found"},
                             Missing{u"", RT_RCDATA, "Resource  not found"},
                             Missing{u"../RCDATA/Greeting", RT_RCDATA, "Resource ../RCDATA/Greeting not found"}})
        EXPECT_EQ(MessageOf<EResNotFound>([&] { TResourceStream(nullptr, c.name, c.type); }), c.message);
}

TEST(MemoryStream, GrowsWritesAndRoundTripsThroughFiles)
{
    TempDir dir;
    TMemoryStream m;
    std::string big(20000, 'a');
    big[19999] = 'z';
    m.WriteBuffer(big.data(), int32_t(big.size()));
    EXPECT_EQ(m.Size(), 20000);
    // The capacity is a multiple of 0x2000, that is 8192 bytes, so 20000 bytes need at least three
    // blocks, 24576.
    EXPECT_EQ(m.Capacity() % 0x2000, 0);
    EXPECT_GE(m.Capacity(), 20000);
    m.SetSize(10);
    // Shrinking pulls the position back from 20000 to the new end.
    EXPECT_EQ(m.Position(), 10);
    m.Seek(20, soBeginning); // past the end: the gap is filled on writing
    m.WriteBuffer("!", 1);
    // One byte written at position 20 makes the size 21.
    EXPECT_EQ(m.Size(), 21);

    const auto file = dir / "m.bin";
    m.SaveToFile(U(file));
    EXPECT_EQ(std::filesystem::file_size(file), 21u);
    TMemoryStream back;
    back.LoadFromFile(U(file));
    ASSERT_EQ(back.Size(), 21);
    // Just the ten bytes kept by SetSize and the final mark are compared; the contents of the gap
    // between them are not checked.
    EXPECT_EQ(std::memcmp(back.Memory(), m.Memory(), 10), 0);
    EXPECT_EQ(static_cast<const char*>(back.Memory())[20], '!');

    TMemoryStream copy;
    back.SetPosition(5);
    // The position 5 set above is ignored when the count is 0. With a count, as in the next copy,
    // reading starts at the position.
    EXPECT_EQ(copy.CopyFrom(back, 0), 21); // 0: the whole source from its start
    EXPECT_EQ(copy.Size(), 21);
    back.SetPosition(1);
    copy.Clear();
    EXPECT_EQ(copy.CopyFrom(back, 4), 4);
    EXPECT_EQ(std::string(static_cast<const char*>(copy.Memory()), 4), "aaaa");
}
