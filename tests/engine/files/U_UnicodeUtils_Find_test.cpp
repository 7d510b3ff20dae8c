/*
 * Exercises the wildcard folder search and the permission setter on a real temporary folder.
 * UniFindFirstFile takes a folder path ending in a pattern, fills the first record and returns a
 * handle. UniFindNextFile then fills each further record until it returns false. FindAll drains
 * that loop into a map keyed by name, and Names reduces it to a set so that order never matters.
 * UniFindFirstFileAt runs the same search inside a folder descriptor that is already open.
 */
#include "engine/files/U_UnicodeUtils_Find.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "tests/support/TempDir.h"

using namespace orv;

namespace {

// Every record a search for Name yields, by name.
std::map<std::string, TUniFindData> FindAll(const std::string& Name) {
    std::map<std::string, TUniFindData> Found;
    TUniFindData D;
    TUniFindHandle H = UniFindFirstFile(Name, D);
    if (!H.Valid()) return Found;
    // When the handle is valid, the first record is already in D, so the do-while stores it before
    // each call to UniFindNextFile.
    do Found[D.Name] = D;
    while (UniFindNextFile(H, D));
    return Found;
}

std::set<std::string> Names(const std::map<std::string, TUniFindData>& Found) {
    std::set<std::string> N;
    for (const auto& [Name, D] : Found) N.insert(Name);
    return N;
}

}  // namespace

TEST(UniFindFirstFile, ListsAFolderByPatternWithTheStatusOfEachEntry) {
    test::TempDir Dir;
    test::WriteFile(Dir.file("film.avi"), std::string(3000, 'x'));
    test::WriteFile(Dir.file("notes.txt"), "n");
    test::WriteFile(Dir.file(".hidden"), "h");
    test::WriteFile(Dir.file("sub/inner.avi"), "i");
    // The link points outside the folder, so its record must describe the link and not its target.
    ASSERT_EQ(symlink("/etc/passwd", Dir.file("link.avi").c_str()), 0);
    ASSERT_EQ(chmod(Dir.file("notes.txt").c_str(), 0444), 0);

    // *.* also matches names without a dot, such as sub, and returns the . and .. entries;
    // inner.avi is absent because the search stays in one folder.
    const auto All = FindAll(Dir.file("*.*"));
    EXPECT_EQ(Names(All), (std::set<std::string>{".", "..", ".hidden", "film.avi", "link.avi", "notes.txt", "sub"}));
    EXPECT_EQ(Names(FindAll(Dir.file("*.avi"))), (std::set<std::string>{"film.avi", "link.avi"}));
    EXPECT_EQ(Names(FindAll(Dir.file("?otes.*"))), (std::set<std::string>{"notes.txt"}));

    const TUniFindData& Film = All.at("film.avi");
    EXPECT_EQ(Film.Size, 3000u);
    EXPECT_EQ(Film.FileType, static_cast<std::uint32_t>(S_IFREG));
    EXPECT_EQ(Film.Attributes, faArchive);
    struct stat St {};
    ASSERT_EQ(stat(Dir.file("film.avi").c_str(), &St), 0);
    // The expected time is built from stat's seconds and nanoseconds, so the record must carry the
    // same sub-second part.
    EXPECT_EQ(Film.LastWriteTime, UnixToFileTime(St.st_mtim.tv_sec, St.st_mtim.tv_nsec));
    EXPECT_EQ(Film.Inode, St.st_ino);
    // After chmod 0444, faReadOnly appears beside faArchive, and Mode holds the raw permission
    // bits.
    EXPECT_EQ(All.at("notes.txt").Attributes, faArchive | faReadOnly);
    EXPECT_EQ(All.at("notes.txt").Mode, 0444u);
    EXPECT_EQ(All.at(".hidden").Attributes & faHidden, faHidden);
    // A folder reports faDirectory without faArchive, and a size of 0.
    EXPECT_EQ(All.at("sub").Attributes & (faDirectory | faArchive), faDirectory);
    EXPECT_EQ(All.at("sub").Size, 0u);
    // A link is reported as itself, never followed.
    EXPECT_EQ(All.at("link.avi").FileType, static_cast<std::uint32_t>(S_IFLNK));
    EXPECT_EQ(All.at("link.avi").Attributes & faSymLink, faSymLink);
}

TEST(UniFindFirstFile, ANameWithoutWildcardsFindsThatEntryAlone) {
    test::TempDir Dir;
    test::WriteFile(Dir.file("a.vob"), "12345");
    EXPECT_EQ(Names(FindAll(Dir.file("a.vob"))), (std::set<std::string>{"a.vob"}));
    EXPECT_EQ(FindAll(Dir.file("a.vob")).at("a.vob").Size, 5u);
    // Nothing to find: the handle is not valid.
    TUniFindData D;
    // The cases are a missing name, a pattern with no match, a pattern in a missing folder, a
    // folder path with no pattern, and an empty string.
    for (const std::string& Name :
         {Dir.file("b.vob"), Dir.file("*.ifo"), Dir.file("missing/*"), Dir.str(), std::string()})
        EXPECT_FALSE(UniFindFirstFile(Name, D).Valid()) << Name;
}

TEST(UniFindFirstFile, WithinAnOpenFolderTheSearchStartsAtItsBeginningEachTime) {
    test::TempDir Dir;
    test::WriteFile(Dir.file("one"), "1");
    test::WriteFile(Dir.file("two"), "2");
    const int Fd = open(Dir.str().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(Fd, 0);
    // The second round over the same descriptor must see all four names again, so a search never
    // resumes where the last one stopped reading.
    for (int Round = 0; Round < 2; ++Round) {
        std::set<std::string> Seen;
        TUniFindData D;
        TUniFindHandle H = UniFindFirstFileAt(Fd, "*", D);
        ASSERT_TRUE(H.Valid());
        do Seen.insert(D.Name);
        while (UniFindNextFile(H, D));
        EXPECT_EQ(Seen, (std::set<std::string>{".", "..", "one", "two"})) << Round;
    }
    close(Fd);
}

TEST(UniFileSetAttr, SetsThePermissionBitsAndNeverFollowsALink) {
    test::TempDir Dir;
    test::WriteFile(Dir.file("f"), "x");
    ASSERT_EQ(chmod(Dir.file("f").c_str(), 0644), 0);
    ASSERT_EQ(symlink(Dir.file("f").c_str(), Dir.file("l").c_str()), 0);
    EXPECT_TRUE(UniFileSetAttr(Dir.file("f"), 0440));
    struct stat St {};
    ASSERT_EQ(stat(Dir.file("f").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0440u);
    // The call through the link fails and f keeps 0440, so the change never reaches the target.
    EXPECT_FALSE(UniFileSetAttr(Dir.file("l"), 0666));
    ASSERT_EQ(stat(Dir.file("f").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0440u);
    EXPECT_FALSE(UniFileSetAttr(Dir.file("missing"), 0644));
    EXPECT_FALSE(UniFileSetAttr("", 0644));
}
