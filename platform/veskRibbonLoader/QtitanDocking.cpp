// The layout file (commonly "panel_state.xml") is XML (UTF-8):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <DockPanelState version="1">
//     <MainWindow>BASE64</MainWindow>       QMainWindow::saveState(0), base64-encoded
//   </DockPanelState>
//
// Exactly one <MainWindow> under the root, no attributes but "version" on the root, no
// other elements, no document type declaration; blanks around the base64 text are allowed.
// Anything else (and a file that is not a regular file or is larger than 4 MiB) is refused
// as a whole. The window geometry is kept by the window itself, not here.

#include "QtitanDocking.h"

#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Qtitan {

namespace {

const char rootTag[] = "DockPanelState";
const char stateTag[] = "MainWindow";
const char formatVersion[] = "1";
// The version number handed to QMainWindow's own state; a state of another number is refused.
const int windowStateVersion = 0;
const qint64 maxFileSize = 4 * 1024 * 1024;

// The whole of a regular file of bounded size, or false.
bool readRegularFile(const QString &path, QByteArray *bytes)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxFileSize)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.read(maxFileSize + 1);
    return bytes->size() <= maxFileSize && file.error() == QFile::NoError;
}

// The window state held by a layout file's text, or false when the text is not such a file.
bool parseLayout(const QByteArray &text, QByteArray *state)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    bool found = false;
    QString encoded;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return false;
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            ++depth;
            if (depth == 1) {
                if (reader.name() != QLatin1String(rootTag) || attributes.size() != 1
                    || attributes.value(QLatin1String("version")) != QLatin1String(formatVersion))
                    return false;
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
    if (!decoded || decoded.decoded.isEmpty())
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
    QByteArray text;
    QByteArray state;
    if (!m_window || !readRegularFile(path, &text) || !parseLayout(text, &state))
        return false;
    return m_window->restoreState(state, windowStateVersion);
}

bool DockPanelManager::saveStateToFile(const QString &path, bool overwrite)
{
    if (!m_window || path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.exists() && (!overwrite || !info.isFile()))
        return false;

    QByteArray text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QLatin1String(rootTag));
    writer.writeAttribute(QStringLiteral("version"), QLatin1String(formatVersion));
    writer.writeTextElement(QLatin1String(stateTag),
                            QString::fromLatin1(m_window->saveState(windowStateVersion).toBase64()));
    writer.writeEndElement();
    writer.writeEndDocument();

    // Unbuffered, so that a failed write (a full disk, a size limit) is seen here: QSaveFile
    // does not always notice that its buffer could not be written out at commit time.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace Qtitan
