// A drop's URL list turned into local paths.
#include "ui/main_window/U_DragDrop.h"

#include <gtest/gtest.h>

#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <string>
#include <vector>

namespace orv {
namespace {

using TPaths = std::vector<std::string>;

// One text for ParseUriList and the local paths it should give, in their order.
struct TUriCase {
    const char* Name;
    const char* Text;
    TPaths Expected;
};

TEST(DragDrop, UriListToLocalPaths) {
    const TUriCase Cases[] = {
        {"three files in drop order", "file:///films/b.avi\r\nfile:///films/a.avi\r\nfile:///films/c.mkv\r\n",
         {"/films/b.avi", "/films/a.avi", "/films/c.mkv"}},
        {"percent-decoded UTF-8 and blanks", "file:///home/ann/Sommer%20%C3%A9t%C3%A9%20100%25.avi\n",
         {"/home/ann/Sommer \xC3\xA9t\xC3\xA9 100%.avi"}},
        {"encoded hash and question mark stay", "file:///f/a%23b%3Fc.avi", {"/f/a#b?c.avi"}},
        {"fragment and query are no part of the name", "file:///f/x.avi#frag\nfile:///f/y.avi?q=1", {"/f/x.avi", "/f/y.avi"}},
        {"localhost and this host", "file://localhost/a.avi\nfile://LocalHost/b.avi\nfile://myhost/c.avi\nfile://MYHOST/d.avi",
         {"/a.avi", "/b.avi", "/c.avi", "/d.avi"}},
        {"other hosts and schemes are left out",
         "file://server/share/a.avi\nhttp://example.org/b.avi\nsmb://server/c.avi\ntrash:/d.avi", {}},
        {"single-slash form and scheme case", "file:/f/a.avi\nFILE:///f/b.avi", {"/f/a.avi", "/f/b.avi"}},
        {"comments and blank lines", "# a comment\n\n   \nfile:///f/a.avi\n#file:///f/b.avi\n", {"/f/a.avi"}},
        {"a plain absolute path is kept as it is", "/f/odd%20name.avi\n", {"/f/odd%20name.avi"}},
        {"relative or empty names are left out", "file:relative.avi\nrelative.avi\nfile://\nfile:///", {"/"}},
        {"bad percent sequences stay", "file:///f/100%.avi\nfile:///f/%zz.avi", {"/f/100%.avi", "/f/%zz.avi"}},
        {"an encoded zero byte refuses the line", "file:///f/a%00.avi\nfile:///f/b.avi", {"/f/b.avi"}},
        {"no final line end", "file:///f/last.avi", {"/f/last.avi"}},
    };
    for (const TUriCase& C : Cases) EXPECT_EQ(ParseUriList(C.Text, "myhost"), C.Expected) << C.Name;
}

// ReadDroppedFiles takes the drop's URLs: local files come back as their paths, with the non-ASCII
// letters and the # of the name intact, and the https URL is left out.
TEST(DragDrop, ReadsTheDropsUrlList) {
    QMimeData Data;
    const QString Name = QString::fromUtf8("/tmp/Sommer \xC3\xA9t\xC3\xA9 #1.avi");
    Data.setUrls({QUrl::fromLocalFile(Name), QUrl::fromLocalFile("/tmp/b.mkv"), QUrl("https://example.org/c.avi")});
    EXPECT_EQ(ReadDroppedFiles(Data), (TPaths{Name.toStdString(), "/tmp/b.mkv"}));

    // Data holding only text yields nothing, even when the text is an absolute path.
    QMimeData Text;
    Text.setText("/tmp/a.avi");
    EXPECT_TRUE(ReadDroppedFiles(Text).empty());
}

}  // namespace
}  // namespace orv
