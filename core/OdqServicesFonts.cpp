// Passwords of protected drawings and the TrueType font look-up of the
// application services.
#include "OdqPasswordDialog.h"
#include "OdqServices.h"
#include "OdqServicesFonts.h"
#include "OdqServicesSearch.h"
#include "OdqServicesText.h"

#include "interfaces/IqApplication.h"
#include "interfaces/IqConsole.h"

#include <FontServices.h>
#include <OdError.h>

#include <QDir>
#include <QMainWindow>
#include <QFileInfo>
#include <QHash>
#include <QSet>

using OdqText::toOd;
using OdqText::toQ;

namespace {

// Face key -> full path of the font file; lives for the whole run.
QHash<QString, QString> &fontFaceCache()
{
    // Built on the first call and never cleared, so every face found by any scan stays available
    // for the rest of the run.
    static QHash<QString, QString> cache;
    return cache;
}

// The folders already scanned into the cache, absolute with "/" separators.
QSet<QString> &scannedFontFolders()
{
    static QSet<QString> folders;
    return folders;
}

// The drawing folder used by the last scan.
QString &rememberedDrawingFolder()
{
    static QString folder;
    return folder;
}

// Adds the fonts of `folder` to the cache unless the folder was scanned before.
void scanFontFolder(const QString &folder, OdFontServices *fontServices)
{
    // Backslashes become slashes before the absolute path is taken, so one folder written with
    // either separator gives one key and is scanned only once.
    const QDir dir(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString key = dir.absolutePath();
    if (scannedFontFolders().contains(key))
        return;
    // The folder is marked before its files are read, so a folder with no usable fonts is not read
    // again at later look-ups either.
    scannedFontFolders().insert(key);
    const QStringList files =
        dir.entryList(QDir::Files | QDir::NoSymLinks | QDir::Readable | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &file : files) {
        const QString suffix = QFileInfo(file).suffix().toLower();
        // The suffix is lower-cased first, so "ARIAL.TTF" counts as a font file.
        if (suffix != QLatin1String("ttf") && suffix != QLatin1String("ttc") && suffix != QLatin1String("otf"))
            continue;
        const QString path = QDir::toNativeSeparators(dir.absoluteFilePath(file));
        OdTtfDescriptor descriptor;
        // A file whose descriptor the font services cannot read is skipped and adds no key.
        if (!fontServices->getTtfDescriptor(toOd(path), descriptor))
            continue;
        // A typeface such as "Cambria & Cambria Math" names several faces in one file. The bold
        // and italic flags are applied only when there is a single face, so each face of a
        // multi-face file is stored under its regular key "<>/...".
        const QStringList faces = toQ(descriptor.typeface()).split(QStringLiteral(" & "), Qt::SkipEmptyParts);
        const bool single = faces.size() == 1;
        // QHash::insert replaces an existing key, so a face found in a later file or folder wins
        // over an earlier one.
        for (const QString &face : faces)
            fontFaceCache().insert(fontCacheKey(face, single && descriptor.isBold(), single && descriptor.isItalic()),
                                   path);
    }
}

} // namespace

QString fontCacheKey(const QString &face, bool bold, bool italic)
{
    if (face.isEmpty())
        return QString();
    // For example, face "Arial", bold and not italic, gives "<b>/arial"; bold and italic gives
    // "<bi>/arial".
    return QStringLiteral("<%1%2>/%3")
        .arg(bold ? QStringLiteral("b") : QString(), italic ? QStringLiteral("i") : QString(), face.toLower());
}

bool OdqServices::getPassword(const OdString &drawingName, bool, OdString &password)
{
    IqApplication *app = getIqApplication();
    OdqPasswordDialog dialog(app ? app->activeMainWindow() : nullptr, toQ(drawingName));
    // An empty password is treated like a cancelled dialog.
    if (dialog.exec() != QDialog::Accepted || dialog.text().isEmpty())
        return false;
    // The password is handed back upper-cased.
    password = toOd(dialog.text().toUpper());
    return true;
}

bool OdqServices::ttfFileNameByDescriptor(const OdTtfDescriptor &descriptor, OdString &fileName)
{
    // When the base services fail but leave a file name behind, that result stands and no search
    // is done here.
    if (veskAppServices::ttfFileNameByDescriptor(descriptor, fileName))
        return true;
    if (!fileName.isEmpty())
        return false;

    OdRxObject *database = nullptr;
    // The console's current drawing is used only while no file is being read or written; otherwise
    // the search goes by that file's folder.
    if (readingFileName.isEmpty() && writingFileName.isEmpty()) {
        if (IqConsole *console = getIqConsole())
            database = console->currentDatabase();
    }

    // Only the file part is searched: a folder in the descriptor is never read.
    const QString filePart = QFileInfo(toQ(descriptor.fileName()).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (!filePart.isEmpty()) {
        OdString found = findFile(toOd(filePart), database, kTrueTypeFontFile);
        if (!found.isEmpty()) {
            fileName = found;
            return true;
        }
        // A retry without blanks: "Times New Roman.ttf" is then also sought as
        // "TimesNewRoman.ttf".
        const QString compact = QString(filePart).remove(QLatin1Char(' '));
        if (compact != filePart && !compact.isEmpty()) {
            found = findFile(toOd(compact), database, kTrueTypeFontFile);
            if (!found.isEmpty()) {
                fileName = found;
                return true;
            }
        }
    }

    const QString face = toQ(descriptor.typeface());
    if (face.isEmpty())
        return false;

    OdRxObjectPtr registered = odrxSysRegistry()->getAt(OdString(L"OdDbFontServices"));
    if (registered.isNull())
        return false;
    OdFontServicesPtr fontServices = OdFontServices::cast(registered.get());
    if (fontServices.isNull())
        throw OdError_NotThatKindOfClass();

    QStringList folders;
    // System font folders are listed only until some drawing folder has been remembered. Folders
    // scanned before stay in the cache anyway.
    if (rememberedDrawingFolder().isEmpty())
        systemFontFolders(folders);
    const QString folder = drawingFolder(database);
    if (!folder.isEmpty()) {
        folders.append(folder);
        rememberedDrawingFolder() = folder;
    }
    for (const QString &each : qAsConst(folders))
        scanFontFolder(each, fontServices.get());

    if (fontFaceCache().isEmpty())
        return false;
    const bool bold = descriptor.isBold();
    const bool italic = descriptor.isItalic();
    // The requested style is tried first, then italic flipped, then bold flipped, then both
    // flipped. A bold italic request tries "<bi>/", "<b>/", "<i>/" and then "<>/".
    const bool order[4][2] = {{bold, italic}, {bold, !italic}, {!bold, italic}, {!bold, !italic}};
    for (const auto &style : order) {
        const QString path = fontFaceCache().value(fontCacheKey(face, style[0], style[1]));
        if (!path.isEmpty()) {
            fileName = toOd(path);
            return true;
        }
    }
    return false;
}
