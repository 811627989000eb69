/*
 * Resolves a file against an optional working folder, checks that it exists, and asks the desktop
 * to open its absolute path as a local-file URL.
 */
#include "ui/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace ui {

bool OpenWithDefaultProgram(const std::string& file, const std::string& workingFolder) {
  QFileInfo info(QString::fromStdString(file));
  if (info.isRelative() && !workingFolder.empty()) {
    info = QFileInfo(QDir(QString::fromStdString(workingFolder)), info.filePath());
  }
  if (!info.exists()) {
    return false;
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace ui
