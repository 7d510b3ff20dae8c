// The files of a drop on the project tree: the local files of its text/uri-list, in order.
#include <QMimeData>
#include <QUrl>

#include "ui/U_ProjectTree.h"

namespace orv {

std::vector<std::string> ProjectTreeDroppedFiles(const QMimeData& Data) {
    std::vector<std::string> Paths;
    if (!Data.hasUrls()) return Paths;
    for (const QUrl& U : Data.urls())
        if (U.isLocalFile() && !U.toLocalFile().isEmpty()) Paths.push_back(U.toLocalFile().toStdString());
    return Paths;
}

}  // namespace orv
