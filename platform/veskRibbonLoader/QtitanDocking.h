// The docking toolkit's panel manager: keeps a main window's dock and tool-bar layout in a file.
// The file format is described at the top of QtitanDocking.cpp; the window geometry is not part of it.
#pragma once

#include "veskRibbonLoader_global.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QMainWindow;

namespace Qtitan {

class VESKRIBBONLOADER_EXPORT DockPanelManager : public QObject
{
    Q_OBJECT
public:
    // A manager of `window`'s layout, owned by the window (its Qt parent).
    explicit DockPanelManager(QMainWindow *window);
    ~DockPanelManager() override;

    QMainWindow *window() const { return m_window; }

    // Restores the layout kept in `path`. A missing, unreadable, malformed or foreign file,
    // one whose state does not match its checksum, or a state the window refuses, answers
    // false and leaves the window as it was. Such a file, and one whose last restore never
    // returned (a crash inside it), is moved aside to "<path>.bad" and reported on standard
    // error; for a missing file the answer is simply false.
    bool loadStateFromFile(const QString &path);
    // Writes the layout to `path` through a temporary file renamed over it, so a failed
    // write leaves the old file whole. With `overwrite` false an existing file is kept and
    // the answer is false. Answers whether the file was written; when not, *error says why,
    // or, without `error`, standard error does.
    bool saveStateToFile(const QString &path, bool overwrite, QString *error = nullptr);

private:
    QPointer<QMainWindow> m_window;
};

} // namespace Qtitan
