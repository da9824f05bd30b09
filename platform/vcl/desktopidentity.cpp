// The program's identity on the desktop, handed to Qt.
#include "desktopidentity.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

namespace vcl {

namespace {

DesktopIdentity& Identity() {
    static DesktopIdentity identity;
    return identity;
}

} // namespace

void SetDesktopIdentity(const DesktopIdentity& identity) {
    Identity() = identity;
}

const DesktopIdentity& ProgramDesktopIdentity() {
    return Identity();
}

void ApplyDesktopIdentity() {
    const DesktopIdentity& identity = Identity();
    if (!identity.desktopId) return;
    QGuiApplication::setDesktopFileName(QString::fromUtf8(identity.desktopId));
    // The class of the windows' WM_CLASS, whatever the executable file is called.
    QCoreApplication::setApplicationName(QString::fromUtf8(identity.windowClass));
    QIcon icon;
    QDirIterator images(QStringLiteral(":/ionarvo/icon"), QDir::Files);
    while (images.hasNext())
        icon.addFile(images.next());
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

} // namespace vcl
