#include "tests/gui/ProgramRunSupport.h"

#include <filesystem>

namespace orv::test {

QProcessEnvironment HeadlessProgramEnvironment(const TempDir& Dir, const std::string& DataFolder) {
    QProcessEnvironment E = QProcessEnvironment::systemEnvironment();
    E.remove(QStringLiteral("DISPLAY"));
    E.remove(QStringLiteral("WAYLAND_DISPLAY"));
    E.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    E.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/orvandel-bus"));
    E.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/orvandel-bus"));
    E.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(Dir.file("run")));
    E.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(Dir.file("config")));
    E.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(DataFolder));
    return E;
}

void WriteWaitingImageBuilder(const std::string& Bin, const std::string& Real, const std::string& Started) {
    std::filesystem::create_directories(Bin);
    WriteFile(Bin + "/genisoimage",
              "#!/bin/sh\n"
              "for a; do [ \"$a\" = -print-size ] && exec '" + Real + "' \"$@\"; done\n"
              "echo $$ > '" + Started + ".new' && mv '" + Started + ".new' '" + Started + "'\n"
              "exec sleep 600\n");
    std::filesystem::permissions(Bin + "/genisoimage", std::filesystem::perms::owner_all);
}

}  // namespace orv::test
