// File search and module loading of the application services.
//
// Module files of this platform carry the suffix "_kvd" before their
// extension: the file TD_DgnDb_kvd.tx is the module TD_DgnDb.tx.
#include "OdqServices.h"
#include "OdqServicesSearch.h"

#include "interfaces/IqAppProps.h"
#include "interfaces/IqConsole.h"

#include <DbBaseDatabasePE.h>
#include <DbDatabaseModule.h>
#include <FileNameBytes.h>
#include <IApp.h>
#include <IStdDirs.h>
#include <RxDynamicLinker.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QXmlStreamReader>

QString OdqServices::applicationDir;
QStringList OdqServices::supportPaths;
QStringList OdqServices::moduleSearchPaths;
OdString OdqServices::readingFileName;
OdString OdqServices::writingFileName;

namespace {

const QString kModuleSuffix = QStringLiteral("_kvd");
// The byte every byte of the synonym resource is combined with (exclusive or).
const char kSynonymKey = char(0x5a);

QString toQ(const OdString &text)
{
    return fileNameFromOd(text);
}

OdString toOd(const QString &text)
{
    return fileNameToOd(text);
}

// Backslashes read as folder separators, as on the target system.
QString withSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Takes one pair of enclosing double quotes off `text`.
QString unquoted(const QString &text)
{
    if (text.size() > 1 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

QStringList splitFolders(const QString &list)
{
    return list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile();
}

// An application variable, or `fallback` when there are no application variables.
QString appVariable(const wchar_t *path, const QString &fallback)
{
    if (IqAppProps *props = getIqAppProps())
        return toQ(props->toString(OdString(path), toOd(fallback)));
    return fallback;
}

// The extensions tried for a name without one, by the kind of file sought.
QStringList hintExtensions(OdDbBaseHostAppServices::FindFileHint hint)
{
    switch (hint) {
    case OdDbBaseHostAppServices::kFontFile:
    case OdDbBaseHostAppServices::kCompiledShapeFile:
        return {QStringLiteral(".shx")};
    case OdDbBaseHostAppServices::kTrueTypeFontFile:
        return {QStringLiteral(".ttf"), QStringLiteral(".ttc"), QStringLiteral(".otf")};
    case OdDbBaseHostAppServices::kReferencedDrawing:
        return {QStringLiteral(".dwg")};
    case OdDbBaseHostAppServices::kHatchPatternFile:
        return {QStringLiteral(".pat")};
    case OdDbBaseHostAppServices::kPlatformModule:
        return {QStringLiteral(".tx"), kModuleSuffix + QStringLiteral(".tx"), kModuleSuffix + QStringLiteral(".dll"),
                QStringLiteral(".dll")};
    default:
        return {};
    }
}

// Turns a module's file name of another system into the form searched here:
// "mod.dll" and "/opt/libmod.so" become "mod." and "/opt/mod.", "mod_kvd"
// becomes "mod_kvd."; a hint 0 then becomes the module hint.
void normaliseModuleName(QString &name, OdDbBaseHostAppServices::FindFileHint &hint)
{
    bool changed = false;
    if (name.indexOf(kModuleSuffix, 1) < 1) {
        const QString lower = name.toLower();
        for (const QLatin1String ending : {QLatin1String(".dll"), QLatin1String(".dylib"), QLatin1String(".so")}) {
            if (!lower.endsWith(ending) || lower.size() == ending.size())
                continue;
            name.chop(ending.size() - 1);
            if (ending != QLatin1String(".dll")) {
                const QString slashed = withSlashes(name);
                const int lib = slashed.lastIndexOf(QLatin1String("/lib"));
                if (lib >= 1 && slashed.lastIndexOf(QLatin1Char('/')) == lib)
                    name.remove(lib + 1, 3);
            }
            changed = true;
            break;
        }
    } else {
        const int suffix = name.indexOf(kModuleSuffix);
        if (suffix >= 1 && suffix + kModuleSuffix.size() == name.size()) {
            name += QLatin1Char('.');
            changed = true;
        }
    }
    if (changed && hint == OdDbBaseHostAppServices::kDefault)
        hint = OdDbBaseHostAppServices::kPlatformModule;
}

// The platform's shape-font folders (its standard folder "SHX"), keeping
// empty parts, which stand for the current folder.
QStringList platformShapeFolders()
{
    KVPtr<IStdDirs> dirs = theOnlyIApp.query<IStdDirs>();
    if (!dirs.get())
        return {};
    CKVVariant value;
    if (!dirs->getDir("SHX", &value, 0))
        return {};
    QString text;
    if (value.kind() == KVT_STR)
        text = QFile::decodeName(value.pszVal ? value.pszVal : "");
    else if (value.kind() == KVT_WSTR)
        text = fileNameFromOd(OdString(value.pwszVal));
    else
        return {};
    return text.split(QLatin1Char(';'));
}

// The folder of `fileName`, absolute, native separators; empty for an empty name.
QString folderOf(const OdString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QFileInfo(withSlashes(toQ(fileName))).absolutePath());
}

} // namespace

QStringList supportPathsFromArguments(const QStringList &arguments)
{
    QStringList paths;
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        const QString option = arguments.at(i).toLower();
        if (option != QLatin1String("/s") && option != QLatin1String("-s"))
            continue;
        ++i;
        for (const QString &part : splitFolders(unquoted(arguments.at(i)))) {
            // A folder of nothing but quotes would stand for the working folder.
            const QString folder = unquoted(part);
            if (!folder.isEmpty())
                paths.append(folder);
        }
    }
    return paths;
}

QByteArray scrambleModuleSynonyms(QByteArray plain)
{
    for (char &byte : plain)
        byte = char(byte ^ kSynonymKey);
    return plain;
}

void readModuleSynonyms(QByteArray scrambled, QMap<QString, QString> &synonyms)
{
    const QByteArray plain = scrambleModuleSynonyms(std::move(scrambled));
    QXmlStreamReader reader(plain);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("file"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString in = attributes.value(QLatin1String("in")).toString();
        const QString out = attributes.value(QLatin1String("out")).toString();
        // An entry without both names could only make a load fail.
        if (!in.isEmpty() && !out.isEmpty() && !synonyms.contains(in))
            synonyms.insert(in, out);
    }
}

bool loadModuleSynonyms(QMap<QString, QString> &synonyms)
{
    QFile resource(QStringLiteral(":/synonym/pxr_naming.scr"));
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    readModuleSynonyms(resource.readAll(), synonyms);
    return true;
}

bool isDatabaseModuleFile(const QString &path, OdString &name, OdString &modulePath)
{
    const QFileInfo info(withSlashes(path));
    if (info.suffix().toLower() != QLatin1String("tx"))
        return false;
    modulePath = toOd(path);
    const QString base = info.completeBaseName();
    const QRegExp pattern(QStringLiteral("TD_*Db") + kModuleSuffix, Qt::CaseSensitive, QRegExp::Wildcard);
    if (!pattern.exactMatch(base))
        return false;
    // "TD_" and at least one letter of the kind come before the last "Db_kvd".
    const int kindEnd = base.lastIndexOf(QStringLiteral("Db") + kModuleSuffix);
    if (kindEnd < 4)
        return false;
    const int underscore = base.indexOf(QLatin1Char('_'), kindEnd);
    if (underscore < 1)
        return false;
    name = toOd(base.left(underscore) + QStringLiteral(".tx"));
    return !name.isEmpty() && !modulePath.isEmpty();
}

QString drawingFolder(OdRxObject *database)
{
    if (!OdqServices::writingFileName.isEmpty())
        return folderOf(OdqServices::writingFileName);
    if (database) {
        OdString name;
        if (IqConsole *console = getIqConsole())
            name = console->databaseFileName(database);
        // A database the console does not know tells its own file name.
        if (name.isEmpty()) {
            const OdDbBaseDatabasePEPtr extension = OdDbBaseDatabasePE::cast(database);
            if (!extension.isNull())
                name = extension->getFilename(database);
        }
        if (!name.isEmpty())
            return folderOf(name);
    }
    return folderOf(OdqServices::readingFileName);
}

void systemFontFolders(QStringList &folders)
{
    IqApplication *app = getIqApplication();
    OdDbBaseHostAppServices *services = app ? app->appServices() : nullptr;
    OdArray<OdString> found;
    if (!services || !services->getSystemFontFolders(found))
        return;
    for (const OdString &folder : found)
        if (!folder.isEmpty())
            folders.append(toQ(folder));
}

OdString OdqServices::findFile(const OdString &fileName, OdRxObject *database, FindFileHint hint)
{
    if (fileName.isEmpty())
        return fileName;
    // A module is taken from the platform's search only by an absolute path:
    // one that lies in the working folder is never run.
    // A hatch pattern is searched by its file part only, never taken from the path given.
    const OdString found = hint == kHatchPatternFile ? OdString() : OdDbHostAppServices::findFile(fileName, database, hint);
    if (!found.isEmpty() && (hint != kPlatformModule || QFileInfo(withSlashes(toQ(found))).isAbsolute()))
        return found;

    QString name = toQ(fileName);
    if (hint == kDefault || hint == kPlatformModule)
        normaliseModuleName(name, hint);

    const QFileInfo nameInfo(withSlashes(name));
    const QString filePart = nameInfo.fileName();
    // A file part that names a folder ("dir/", ".", "..") finds nothing.
    if (filePart.isEmpty() || filePart == QLatin1String(".") || filePart == QLatin1String(".."))
        return OdString();
    QStringList extensions;
    if (!nameInfo.suffix().isEmpty())
        extensions.append(QLatin1Char('.') + nameInfo.suffix().toLower());
    else
        extensions = hintExtensions(hint);

    // Modules come from the application folder only: a module that lies beside
    // a drawing or in a support folder is never run.
    QStringList folders;
    if (hint != kPlatformModule) {
        const QString folder = drawingFolder(database);
        if (!folder.isEmpty())
            folders.append(folder);
    }
    if (!applicationDir.isEmpty())
        folders.append(applicationDir);
    if (hint != kPlatformModule)
        folders += supportPaths;
    if (hint == kTrueTypeFontFile)
        systemFontFolders(folders);
    if (hint == kFontFile || hint == kCompiledShapeFile || hint == kTrueTypeFontFile || hint == kHatchPatternFile)
        folders += splitFolders(appVariable(L"Vars/acad", qEnvironmentVariable("ACAD")));
    // The host settings files that could add "ACAD", "AVEMAPS" or
    // "PrinterStyleSheetDir" folders (IqApplication::emptyList) name none here.
    if (hint == kDefault
        && (extensions.contains(QLatin1String(".ctb")) || extensions.contains(QLatin1String(".stb")))) {
        QString styles = appVariable(L"Vars/ddplotstylepaths", QString());
        const OdString variable(L"DDPLOTSTYLEPATHS");
        OdString value;
        if (styles.isEmpty() && systemServicesFace()->getEnvVar(variable, value) == eOk)
            styles = toQ(value);
        if (styles.isEmpty() && odrxSystemServices() && odrxSystemServices()->getEnvVar(variable, value) == eOk)
            styles = toQ(value);
        folders += splitFolders(styles);
    }
    if (hint == kFontFile || hint == kCompiledShapeFile)
        folders += platformShapeFolders();

    const QString baseName = QFileInfo(filePart).completeBaseName();
    for (const QString &folder : folders) {
        const QDir dir(withSlashes(folder));
        QString candidate = dir.filePath(filePart);
        if (!isRegularFile(candidate)) {
            candidate.clear();
            for (const QString &extension : extensions) {
                const QString withExtension = dir.filePath(baseName + extension);
                if (isRegularFile(withExtension)) {
                    candidate = withExtension;
                    break;
                }
            }
        }
        if (!candidate.isEmpty())
            return toOd(QDir::toNativeSeparators(QFileInfo(candidate).absoluteFilePath()));
    }
    return OdString();
}

OdRxModule *OdqServices::loadModule(const OdString &moduleName, bool)
{
    const QString name = withSlashes(toQ(moduleName));
    OdRxModule *module = nullptr;
    const auto synonym = moduleSynonyms.constFind(name);
    if (synonym != moduleSynonyms.constEnd())
        module = loadModuleFrom(synonym.value(), true, false);
    if (!module) {
        const QFileInfo info(name);
        if (info.isAbsolute()) {
            module = loadModuleFrom(name, true, true);
        } else if (info.path() != QLatin1String(".")) {
            // Never resolved against the working folder.
            if (!applicationDir.isEmpty())
                module = loadModuleFrom(QDir::cleanPath(QDir(withSlashes(applicationDir)).filePath(name)), true, true);
        } else {
            module = loadModuleFrom(name, true, false);
            // A bare module name ("TD_DbEntities") stands for its ".tx" file.
            if (!module && info.suffix().isEmpty())
                module = loadModuleFrom(name + QStringLiteral(".tx"), true, false);
            if (!module) {
                // mod_kvd.tx is tried as mod.tx, mod.tx as mod.
                QString other = info.completeBaseName();
                const int suffix = other.lastIndexOf(kModuleSuffix);
                if (suffix >= 0) {
                    other.truncate(suffix);
                    if (!info.suffix().isEmpty())
                        other += QLatin1Char('.') + info.suffix();
                }
                if (other != name && !other.isEmpty())
                    module = loadModuleFrom(other, true, false);
            }
        }
    }
    if (module)
        rememberDatabaseModule(module);
    return module;
}

OdRxModule *OdqServices::loadModuleFrom(const QString &name, bool silent, bool byPath)
{
    try {
        if (byPath)
            return isRegularFile(name) ? systemServicesFace()->loadModuleLib(toOd(QDir::toNativeSeparators(name)), silent)
                                       : nullptr;
        for (const QString &folder : moduleSearchPaths) {
            const QString candidate = withSlashes(folder) + QLatin1Char('/') + name;
            if (!isRegularFile(candidate))
                continue;
            if (OdRxModule *module = systemServicesFace()->loadModuleLib(toOd(QDir::toNativeSeparators(candidate)), silent))
                return module;
        }
    } catch (const OdError &) {
        if (!silent)
            throw;
    }
    return nullptr;
}

QString OdqServices::moduleSynonym(const QString &name) const
{
    if (moduleSynonyms.isEmpty())
        return name;
    const auto exact = moduleSynonyms.constFind(name);
    if (exact != moduleSynonyms.constEnd())
        return exact.value();
    QStringList keys;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        const QString suffixed = name + kModuleSuffix;
        keys << suffixed;
        for (const char *extension : {".dll", ".so", ".tx", ".txexp", ".txr", ".txv"})
            keys << suffixed + QLatin1String(extension);
    } else {
        keys << QString(name).insert(dot, kModuleSuffix);
    }
    for (const QString &key : qAsConst(keys)) {
        const auto it = moduleSynonyms.constFind(key);
        if (it != moduleSynonyms.constEnd())
            return it.value();
    }
    return name;
}

OdArray<OdString> OdqServices::findDatabaseModules(bool names)
{
    // Modules loaded at start-up are remembered in the lists too; they do not
    // stand for a scan, so the formats on disk are still looked for. A scan
    // that leaves the lists empty is repeated at the next call.
    if (!databaseModulesScanned) {
        QStringList folders;
        if (!applicationDir.isEmpty())
            folders.append(applicationDir);
        folders += supportPaths;
        OdRxDynamicLinker *linker = odrxDynamicLinker();
        for (const QString &folder : qAsConst(folders)) {
            const QDir dir(withSlashes(folder));
            const QStringList files = dir.entryList(
                QDir::Files | QDir::NoSymLinks | QDir::Readable | QDir::NoDotAndDotDot, QDir::Unsorted);
            for (const QString &file : files) {
                const QString path = QDir::toNativeSeparators(dir.absoluteFilePath(file));
                OdString name, modulePath;
                if (!isDatabaseModuleFile(path, name, modulePath) || databaseModuleNames.contains(name))
                    continue;
                // A module loaded before the scan belongs to whoever loaded it.
                const OdString canonical = toOd(QFileInfo(path).canonicalFilePath());
                const bool loadedBefore = !linker->getModule(canonical).isNull();
                OdRxModulePtr module;
                try {
                    module = linker->loadModuleFile(modulePath, true);
                } catch (const OdError &) {
                }
                if (module.isNull())
                    continue;
                OdDbDatabaseModulePtr database = OdDbDatabaseModule::cast(module);
                if (!database.isNull() && database->isValid()) {
                    // Appended in pairs, so the two lists stay parallel.
                    if (!databaseModuleNames.contains(name) && !databaseModulePaths.contains(modulePath)) {
                        databaseModuleNames.append(name);
                        databaseModulePaths.append(modulePath);
                    }
                    continue;
                }
                const OdString loadedName = module->moduleName();
                database.release();
                module.release();
                if (!loadedBefore)
                    linker->unloadModule(loadedName);
            }
        }
        databaseModulesScanned = !databaseModuleNames.isEmpty();
    }
    return names ? databaseModuleNames : databaseModulePaths;
}

void OdqServices::rememberDatabaseModule(OdRxModule *module)
{
    OdString name, path;
    if (isDatabaseModuleFile(QDir::toNativeSeparators(toQ(module->moduleName())), name, path)
        && !databaseModuleNames.contains(name)) {
        databaseModuleNames.append(name);
        databaseModulePaths.append(path);
    }
}
