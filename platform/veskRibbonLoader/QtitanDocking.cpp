// The layout file (commonly "panel_state.xml") is XML (UTF-8):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <DockPanelState version="1" checksum="HEX">
//     <MainWindow>BASE64</MainWindow>       QMainWindow::saveState(0), base64-encoded
//   </DockPanelState>
//
// "checksum" is the SHA-256 of the decoded state, in lower-case hexadecimal. Exactly one
// <MainWindow> under the root, no attributes but "version" and "checksum" on the root, no
// other elements, no document type declaration; blanks around the base64 text are allowed.
// Anything else (a file without the checksum or whose state does not match it, and a file
// that is not a regular file or is larger than 4 MiB) is refused as a whole, and so is a state
// the window does not take. A refused layout is moved aside to "<file>.bad" (or "<file>.bad.N"),
// named on standard error, so that the layout saved at the end of the run does not silently
// take its place. The window geometry is kept by the window itself, not here.
//
// Qt's own restore is not safe on every state that passes these checks. While it runs, a
// marker file "<file>.restoring.<process id>" of the restoring instance stands beside the
// layout file. A start that finds the marker of a process that is gone (the restore it guarded
// never returned) does not restore, moves the layout file aside to "<file>.bad" and removes
// that marker, so that one bad layout cannot stop every start. Markers of running instances
// (which restore the same file at the same moment) are theirs alone: never counted nor removed.

#include "QtitanDocking.h"

#include "KVFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/types.h>

namespace Qtitan {

namespace {

const char rootTag[] = "DockPanelState";
const char stateTag[] = "MainWindow";
const char formatVersion[] = "1";
// The version number handed to QMainWindow's own state; a state of another number is refused.
const int windowStateVersion = 0;
const qint64 maxFileSize = 4 * 1024 * 1024;

QByteArray stateChecksum(const QByteArray &state)
{
    return QCryptographicHash::hash(state, QCryptographicHash::Sha256).toHex();
}

// The marker of this instance's restore of `path`.
QString restoringMarker(const QString &path)
{
    return path + QStringLiteral(".restoring.") + QString::number(QCoreApplication::applicationPid());
}

// Whether the process `pid` runs (one of another user's counts too).
bool processRuns(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The markers beside `path` whose restore never returned: their process is gone. A marker
// without a process id is one of an older version of the program, and counts as gone too.
QStringList deadMarkers(const QString &path)
{
    const QFileInfo layout(path);
    const QString prefix = layout.fileName() + QStringLiteral(".restoring");
    QStringList dead;
    const QStringList names = layout.dir().entryList({prefix + QLatin1Char('*')},
                                                     QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (name == prefix) {
            dead << layout.dir().filePath(name);
            continue;
        }
        bool isNumber = false;
        const qint64 pid = name.mid(prefix.size() + 1).toLongLong(&isNumber);
        if (name.at(prefix.size()) == QLatin1Char('.') && isNumber && !processRuns(pid))
            dead << layout.dir().filePath(name);
    }
    return dead;
}

// Moves the layout file at `path` aside, so that it is neither used nor written over, and says
// so on standard error: the layout `why`.
void setAside(const QString &path, const char *why)
{
    QString error;
    const QString keptAs = kvMoveAside(path, &error);
    if (keptAs.isEmpty())
        qWarning("The panel layout %s %s and is not used: %s", qPrintable(path), why, qPrintable(error));
    else
        qWarning("The panel layout %s %s; it is kept as %s and the default layout is used", qPrintable(path), why,
                 qPrintable(keptAs));
}

// The window state held by a layout file's text, or false when the text is not such a file.
bool parseLayout(const QByteArray &text, QByteArray *state)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    bool found = false;
    QString encoded;
    QString checksum;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return false;
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            ++depth;
            if (depth == 1) {
                if (reader.name() != QLatin1String(rootTag) || attributes.size() != 2
                    || attributes.value(QLatin1String("version")) != QLatin1String(formatVersion)
                    || !attributes.hasAttribute(QLatin1String("checksum")))
                    return false;
                checksum = attributes.value(QLatin1String("checksum")).toString();
            } else if (depth == 2) {
                if (found || reader.name() != QLatin1String(stateTag) || !attributes.isEmpty())
                    return false;
                found = true;
            } else {
                return false;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth == 2)
                encoded += reader.text();
            else if (!reader.isWhitespace())
                return false;
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !found)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(encoded.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || checksum.toLatin1() != stateChecksum(decoded.decoded))
        return false;
    *state = decoded.decoded;
    return true;
}

} // namespace

DockPanelManager::DockPanelManager(QMainWindow *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("dockPanelManager"));
}

DockPanelManager::~DockPanelManager() = default;

bool DockPanelManager::loadStateFromFile(const QString &path)
{
    const QString marker = restoringMarker(path);
    const QStringList dead = deadMarkers(path);
    if (!dead.isEmpty()) {
        // A restore of this file never returned: the layout is set aside, not tried again.
        setAside(path, "stopped the last start");
        for (const QString &left : dead)
            QFile::remove(left);
        return false;
    }
    if (!m_window)
        return false;
    // The platform's reader never opens what is no regular file and never waits on a pipe.
    const KVFileRead read = kvReadRegularFile(path, maxFileSize);
    if (read.status == KVFileRead::Missing)
        return false;
    QByteArray state;
    if (read.status != KVFileRead::Read) {
        setAside(path, read.reason == KVFileRead::NotRegular ? "is not a file"
                       : read.reason == KVFileRead::TooLarge ? "is larger than 4 MiB"
                                                             : "cannot be read");
        return false;
    }
    if (!parseLayout(read.bytes, &state)) {
        setAside(path, "is not a layout of this program (or its checksum does not match)");
        return false;
    }
    // Without the marker a crash inside the restore would repeat at every start: no marker, no restore.
    QFile mark(marker);
    if (!mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    mark.close();
    const bool restored = m_window->restoreState(state, windowStateVersion);
    QFile::remove(marker);
    if (!restored)
        setAside(path, "holds a state this window does not take");
    return restored;
}

bool DockPanelManager::saveStateToFile(const QString &path, bool overwrite, QString *error)
{
    const auto refuse = [path, error](const QString &why) {
        if (error)
            *error = why;
        else
            qWarning("The panel layout is not saved to %s: %s", qPrintable(path), qPrintable(why));
        return false;
    };
    if (!m_window || path.isEmpty())
        return refuse(QStringLiteral("there is no window or no file name"));
    // This run's restore returned (or never ran); other instances' markers are theirs.
    QFile::remove(restoringMarker(path));
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return refuse(QStringLiteral("something other than a file stands there"));
    if (info.exists() && !overwrite)
        return refuse(QStringLiteral("the file exists"));

    QByteArray text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QLatin1String(rootTag));
    const QByteArray state = m_window->saveState(windowStateVersion);
    writer.writeAttribute(QStringLiteral("version"), QLatin1String(formatVersion));
    writer.writeAttribute(QStringLiteral("checksum"), QString::fromLatin1(stateChecksum(state)));
    writer.writeTextElement(QLatin1String(stateTag), QString::fromLatin1(state.toBase64()));
    writer.writeEndElement();
    writer.writeEndDocument();

    QString reason;
    if (!kvWriteFileAtomically(path, text, &reason))
        return refuse(reason);
    return true;
}

} // namespace Qtitan
