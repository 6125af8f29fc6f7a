/*
 * Finds plot style table files and shows them. plotStyleFolders gathers candidate folders from an
 * environment variable and from a PlotStyles folder beside the drawing's file. plotStyleTables
 * scans those folders for .ctb and .stb files, and the dialog lists them, marking the active
 * layout's current table. Each call reads the environment and the file system again, with no
 * cache, so the dialog's two calls of plotStyleFolders both touch the disk.
 */
#include "PlotStyleManager.h"
#include "PlotOutput.h"

#include <DbDatabase.h>
#include <DbLayout.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk_plot {

QStringList plotStyleFolders(OdDbDatabase *db)
{
    QStringList candidates;
    // The value is split at ';' and then at the platform's list separator. On Unix, for example,
    // "/a:/b;/c" gives the three candidates "/a", "/b" and "/c".
    const QString paths = qEnvironmentVariable("DDPLOTSTYLEPATHS");
    for (const QString &part : paths.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        candidates += part.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // A null database, or a drawing with no file name yet, adds no folder beside the drawing.
    const QString drawing = db ? toQString(db->getFilename()) : QString();
    if (!drawing.isEmpty())
        candidates << QFileInfo(drawing).absoluteDir().filePath(QStringLiteral("PlotStyles"));
    QStringList folders;
    for (const QString &candidate : candidates) {
        // Candidates are trimmed and cleaned before the duplicate check, so " /a/ " and "/a/./"
        // both become "/a" and count once. Folders are compared with case here, unlike table
        // names.
        const QString folder = QDir::cleanPath(candidate.trimmed());
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QStringList plotStyleTables(OdDbDatabase *db)
{
    QStringList tables;
    for (const QString &folder : plotStyleFolders(db)) {
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.ctb"), QStringLiteral("*.stb")},
                                                         QDir::Files | QDir::Readable);
        // The spelling from the earliest folder wins: "A.ctb" in the first folder hides "a.ctb" in
        // a later one. Only bare file names are kept, so the folder a table came from is lost.
        for (const QString &file : files)
            if (!tables.contains(file, Qt::CaseInsensitive))
                tables << file;
    }
    // After the case-blind de-duplication no two names compare equal here, so the order is fully
    // determined.
    std::sort(tables.begin(), tables.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return tables;
}

} // namespace vesk_plot

QPlotStyleManagerDlg::QPlotStyleManagerDlg(OdDbDatabase *db, QWidget *parent)
    : QVeskPlotDialog(parent), m_tables(new QListWidget(this))
{
    using namespace vesk_plot;
    setWindowTitle(tr("Plot Style Manager"));
    setObjectName(QStringLiteral("PlotStyleManager"));
    m_tables->setObjectName(QStringLiteral("tableList"));

    // Without an active layout, current stays empty and no row is marked.
    QString current;
    OdDbLayoutPtr active = activeLayout(db);
    if (!active.isNull())
        current = toQString(active->getCurrentStyleSheet());
    const QStringList tables = plotStyleTables(db);
    for (const QString &table : tables) {
        // The whole file name, extension included, is compared. The marked row's text carries the
        // suffix, so tableList() text for it reads "x.ctb (in use)", not the bare name.
        const bool inUse = !current.isEmpty() && table.compare(current, Qt::CaseInsensitive) == 0;
        m_tables->addItem(inUse ? tr("%1 (in use)").arg(table) : table);
    }
    const QStringList folders = plotStyleFolders(db);
    auto *folderLabel = new QLabel(folders.isEmpty() ? tr("No plot style folder is set (DDPLOTSTYLEPATHS).")
                                                     : tr("Folders: %1").arg(folders.join(QStringLiteral("; "))),
                                   this);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    folderLabel->setWordWrap(true);
    auto *emptyLabel = new QLabel(tr("No plot style tables were found."), this);
    // The list itself stays visible even when it is empty; this label only adds the explanation.
    emptyLabel->setVisible(tables.isEmpty());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Plot style tables:"), this));
    layout->addWidget(m_tables);
    layout->addWidget(emptyLabel);
    layout->addWidget(folderLabel);
    layout->addWidget(buttons);
}

void plotStyleManagerCmd(OdDbDatabase *db, QWidget *parent)
{
    // The result of exec is ignored: the dialog only shows information and changes nothing.
    QPlotStyleManagerDlg dialog(db, parent);
    dialog.exec();
}
