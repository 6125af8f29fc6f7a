// The file dialog the platform opens when a command needs a file name. The
// filter text comes as "description|pattern|description|pattern...". The
// settings group "24.8/recent" of the store "Mereton"/<program> remembers,
// per caption c (fileDialogCaptionKey):
//   "filter+<c>"           the filter last chosen,
//   "dlg<c><ext+ext>/path" the folder last used with a filter ("all" when it has no extension),
//   "dlg<c>lastpath"       the folder last used,
//   "dlg<c>lastFile"       the file last chosen.
#include "OdqServices.h"
#include "OdqServicesFileDialog.h"
#include "OdqServicesText.h"
#include "SettingsFiles.h"

#include "interfaces/IqApplication.h"

#include <FileNameBytes.h>
#include <OdError.h>
#include <QVeskFileDialog.h>
#include <QVeskMessageBox.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <algorithm>

using vesk_qt_ui::QVeskFileDialog;

using OdqText::toOd;
using OdqText::toQ;

namespace {

const QString kRecentGroup = QStringLiteral("24.8/recent");
const QString kOpenRecentFilesKey = QStringLiteral("OpenFileDialog/RecentFiles");

// One filter offered: the caller's description and pattern, and the text the
// dialog shows for it.
struct OfferedFilter
{
    QString description;
    QString pattern;
    QString shown;
};

// Translated from the UTF-8 form, so that text beyond Latin-1 stays as it is.
QString translated(const QString &text)
{
    return QObject::tr(text.toUtf8().constData());
}

QString extensionsOf(const QString &filter, const QString &separator)
{
    IqApplication *app = getIqApplication();
    return app ? app->extensionsFromFilter(filter, separator) : QString();
}

// The key of the folder remembered for `extensions` ("dwg+dxf") in the dialog `prefix`.
QString folderKey(const QString &prefix, const QString &extensions)
{
    return QStringLiteral("%1/path").arg(prefix + extensions);
}

QString folderKeyOfFilter(const QString &prefix, const QString &filter)
{
    const QString extensions = extensionsOf(filter, QStringLiteral("+"));
    return folderKey(prefix, extensions.isEmpty() ? QStringLiteral("all") : extensions);
}

// Save dialogs list the patterns of "Drawings (*.dwg; *.dxf)" last first and
// without blanks: "Drawings (*.dxf;*.dwg)".
QString withPatternsReversed(const QString &description)
{
    const int open = description.indexOf(QLatin1String("(*"));
    if (!description.contains(QLatin1Char(';')) || open <= 0)
        return description;
    QString rest = description.mid(open + 1);
    rest.remove(QLatin1Char(' '));
    if (!rest.endsWith(QLatin1Char(')')))
        return description;
    rest.chop(1);
    QStringList patterns = rest.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::reverse(patterns.begin(), patterns.end());
    return description.left(open + 1) + patterns.join(QLatin1Char(';')) + QLatin1Char(')');
}

// The filters of the platform's filter text; `wanted` becomes the first shown
// text that holds `wantedPattern` after its first character, unless set already.
QList<OfferedFilter> offeredFilters(const QString &filterText, bool save, const QString &wantedPattern, QString &wanted)
{
    QString text = filterText;
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    if (text.isEmpty())
        text = QObject::tr("All files (*.*)|*.*||");
    text.remove(QLatin1String("||"));
    const QStringList parts = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QList<OfferedFilter> filters;
    for (int i = 0; i < parts.size(); i += 2) {
        OfferedFilter filter;
        filter.description = parts.at(i);
        filter.pattern = i + 1 < parts.size() ? parts.at(i + 1) : QString();
        // As the dialog reports it back: Qt simplifies the blanks of a filter
        // (the blanks that commas became, for one).
        filter.shown = translated(save ? withPatternsReversed(filter.description) : filter.description).simplified();
        if (wanted.isEmpty() && !wantedPattern.isEmpty() && filter.shown.indexOf(wantedPattern) > 0)
            wanted = filter.shown;
        filters.append(filter);
    }
    return filters;
}

// Makes `lastFile` current and centred in the first file view that shows it.
void showLastFile(QFileDialog *dialog, const QString &lastFile)
{
    for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>()) {
        auto *model = qobject_cast<QFileSystemModel *>(view->model());
        if (!model)
            continue;
        const QModelIndex index = model->index(lastFile);
        if (!index.isValid())
            continue;
        view->setCurrentIndex(index);
        view->scrollTo(index, QAbstractItemView::PositionAtCenter);
        return;
    }
}

bool sameFolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) == QDir::cleanPath(QDir::fromNativeSeparators(b));
}

} // namespace

QString fileDialogCaptionKey(const QString &caption)
{
    static const QRegularExpression ignored(QStringLiteral("[ :\\[\\]<>\"'\\\\/]"));
    return QString(caption).remove(ignored);
}

OdString OdqServices::fileDialog(int flags, const OdString &caption, const OdString &defExt, const OdString &fileName,
                                 const OdString &filter)
{
    IqApplication *app = getIqApplication();
    const bool save = (flags & 0x1) != 0;
    const QString captionText = toQ(caption);
    const QString defaultExtension = toQ(defExt);

    // A save dialog whose default extension reads "description|" asks for the
    // chosen filter's description and pattern after the path.
    QString wanted;
    const bool filterAskedFor = save && defaultExtension.contains(QLatin1Char('|'));
    if (filterAskedFor)
        wanted = translated(defaultExtension.left(defaultExtension.indexOf(QLatin1Char('|')))).simplified();
    // Without a default extension there is no pattern to look for: "*." alone
    // would match every filter and hide the one last chosen.
    const QString wantedPattern =
        save && !defaultExtension.isEmpty() ? QStringLiteral("*.%1").arg(defaultExtension) : QString();
    const QList<OfferedFilter> filters = offeredFilters(toQ(filter), save, wantedPattern, wanted);
    if (filters.isEmpty())
        throw OdError(OdResult(4), OdString(L"Not applicable: the file dialog has no filter to offer."));
    QStringList shown;
    for (const OfferedFilter &each : filters)
        shown.append(each.shown);

    QSettings settings(QStringLiteral("Mereton"), QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    settings.beginGroup(kRecentGroup);
    // Keys from the caption as the caller gave it, so that a translation never
    // loses what users' dialogs remembered.
    const QString key = fileDialogCaptionKey(captionText);
    const QString filterKey = QStringLiteral("filter+") + key;
    const QString prefix = QStringLiteral("dlg") + key;

    // The filter in force: the one asked for, else the one last chosen while
    // it is still offered, else the last (open) or first (save) one.
    QString selected = wanted;
    bool defaulted = false;
    if (selected.isEmpty() || !shown.contains(selected)) {
        selected = settings.value(filterKey).toString();
        if (!shown.contains(selected)) {
            selected = save ? shown.first() : shown.last();
            defaulted = true;
        }
    }

    const QString lastFolder =
        settings.value(prefix + QStringLiteral("lastpath"), app ? app->documentsFolderName() : QString()).toString();
    const QString lastFile = settings.value(prefix + QStringLiteral("lastFile")).toString();
    QString folder = settings.value(folderKeyOfFilter(prefix, selected)).toString();
    if (folder.isEmpty() && save && defaulted) {
        const QString lastFilter = settings.value(filterKey, shown.last()).toString();
        folder = settings.value(folderKey(prefix, extensionsOf(lastFilter, QStringLiteral("+")))).toString();
    }
    if (folder.isEmpty())
        folder = lastFolder;
    const QString folderOffered = folder;

    QVeskFileDialog::InitialData data;
    data.mode = save ? QVeskFileDialog::Save : QVeskFileDialog::Open;
    data.recentFilesKey = save ? QString() : kOpenRecentFilesKey;
    data.filters = shown;
    data.selectedFilter = selected;
    data.folder = folder;
    const QString defaultName = toQ(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!defaultName.isEmpty()) {
        data.fileName = defaultName;
        if (defaultName.contains(QLatin1Char('/')))
            data.folder = QFileInfo(defaultName).absolutePath();
    } else {
        data.fileName = lastFile;
        data.folder = lastFile.isEmpty() ? QString() : QFileInfo(lastFile).absolutePath();
    }

    QVeskFileDialog dialog(app ? app->activeMainWindow() : nullptr, translated(captionText));
    dialog.setDefaultSuffix(extensionsOf(selected, QString()));
    // The suffix added to a bare name follows the filter the user picks.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &picked) { dialog.setDefaultSuffix(extensionsOf(picked, QString())); });
    // Once the dialog shows its folder, the last file chosen is made visible.
    if (!lastFile.isEmpty()) {
        QTimer::singleShot(0, &dialog, [&dialog, lastFile] {
            QTimer::singleShot(10, &dialog, [&dialog, lastFile] { showLastFile(&dialog, lastFile); });
        });
    }
    dialog.replaceAndInit(data);
    const int result = dialog.exec();
    const QStringList chosenFiles = dialog.selectedFiles();
    if (result != QDialog::Accepted || chosenFiles.size() != 1 || chosenFiles.first().isEmpty())
        throw OdEdCancel();

    const QFileInfo chosen(chosenFiles.first());
    // A save dialog accepted with no name typed reports its folder: no file.
    if (chosen.isDir())
        throw OdEdCancel();
    const QString canonical = chosen.canonicalFilePath();
    // The answer is the file's own path, where links lead. Drawings are named to the
    // platform in UTF-8: a name that is not, the chosen one or where it leads, is refused.
    const QString answered = canonical.isEmpty() ? chosen.absoluteFilePath() : canonical;
    if (hasBytesNotUtf8(answered)) {
        vesk_qt_ui_core::QVeskMessageBox::warning(
            app ? app->activeMainWindow() : nullptr,
            QObject::tr("Cannot use \"%1\": %2.")
                .arg(printableFileName(QDir::toNativeSeparators(chosen.absoluteFilePath())), notUtf8Reason(answered)));
        throw OdEdCancel();
    }
    // A file to open that is gone by now is no answer: the command learns why.
    if (!save && canonical.isEmpty())
        throw OdError_FileNotFound(toOd(QDir::toNativeSeparators(chosen.absoluteFilePath())));

    const QString chosenFilter = dialog.selectedNameFilter();
    const QString chosenFolder = chosen.absolutePath();
    syncSettings(settings, [&] {
        if (defaulted || chosenFilter != selected)
            settings.setValue(filterKey, chosenFilter);
        if (chosenFilter != selected || !sameFolder(folderOffered, chosenFolder))
            settings.setValue(folderKeyOfFilter(prefix, chosenFilter), chosenFolder);
        if (!sameFolder(chosenFolder, lastFolder))
            settings.setValue(prefix + QStringLiteral("lastpath"), chosenFolder);
        settings.setValue(prefix + QStringLiteral("lastFile"), chosen.absoluteFilePath());
    });

    QString answer = QDir::toNativeSeparators(answered);
    if (filterAskedFor) {
        const auto match = std::find_if(filters.cbegin(), filters.cend(),
                                        [&](const OfferedFilter &each) { return each.shown == chosenFilter; });
        answer += QLatin1Char('|');
        if (match != filters.cend())
            answer += match->description + QLatin1Char('|') + match->pattern + QLatin1Char('|');
    }
    return toOd(answer);
}
