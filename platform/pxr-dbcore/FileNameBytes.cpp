#include "FileNameBytes.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>

#include <climits>
#include <unistd.h>

namespace {

constexpr ushort kByteBase = 0xDC00; // a byte b (0x80..0xFF) that is not UTF-8 is carried as kByteBase + b

bool isCarriedByte(QChar c)
{
    return c.unicode() >= kByteBase + 0x80 && c.unicode() <= kByteBase + 0xFF;
}

// A carried byte at `i` of `text`: a low surrogate of that range that no high surrogate
// before it makes half of a character beyond U+FFFF.
bool isCarriedByteAt(const QString &text, int i)
{
    return isCarriedByte(text[i]) && !(i > 0 && text[i - 1].isHighSurrogate());
}

// Length of the valid UTF-8 sequence that starts `bytes` (`size` > 0 bytes at hand): 1..4;
// 0 when the bytes at hand are a valid start that needs more; -1 when the first byte is not
// the start of a valid sequence.
int sequenceLength(const uchar *bytes, int size)
{
    const uchar lead = bytes[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (i >= size)
            return 0;
        const uchar next = bytes[i];
        if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF))
            return -1;
    }
    return length;
}

uint decodeSequence(const uchar *bytes, int length)
{
    if (length == 1)
        return bytes[0];
    uint code = bytes[0] & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i)
        code = (code << 6) | (bytes[i] & 0x3F);
    return code;
}

// UTF-8 that carries the bytes that are not UTF-8 (see the header). No byte-order mark is
// written; one at the start of a stream is skipped, as Qt's own UTF-8 codec does. A stream's
// state keeps the bytes of a sequence cut at the end of a chunk (remainingChars of them,
// packed into state_data[0]) and a high surrogate cut from its low one (state_data[1]);
// state_data[2] says that the start of the stream is behind. A state that ignores the header
// decodes a whole text: Qt's folder listings so check that a name decodes, and leave out one
// whose bytes are kept for a next chunk. Such a name (Latin-1 "c\xE4" ends in the start of a
// sequence) keeps its last bytes as carried bytes.
class FileNameCodec : public QTextCodec
{
public:
    QByteArray name() const override { return QByteArrayLiteral("UTF-8 with bytes kept"); }
    QList<QByteArray> aliases() const override { return {}; }
    int mibEnum() const override { return -106; }

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override
    {
        QByteArray bytes;
        if (state && state->remainingChars > 0) {
            for (int i = 0; i < state->remainingChars; ++i)
                bytes += char((uint(state->state_data[0]) >> (8 * i)) & 0xFF);
            state->remainingChars = 0;
            state->state_data[0] = 0;
        }
        bytes.append(in, length);
        const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
        const int size = bytes.size();
        int i = 0;
        if (state && !(state->flags & IgnoreHeader) && !state->state_data[2]) {
            if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
                i = 3;
            if (size >= 3 || i > 0)
                state->state_data[2] = 1;
        }
        QString text;
        text.reserve(size);
        while (i < size) {
            const int sequence = sequenceLength(data + i, size - i);
            if (sequence == 0 && state && !(state->flags & IgnoreHeader)) {
                // Cut at the end of the chunk: the next chunk completes it.
                state->remainingChars = size - i;
                for (int k = 0; k < size - i; ++k)
                    state->state_data[0] |= int(uint(data[i + k]) << (8 * k));
                break;
            }
            if (sequence <= 0) {
                text += QChar(ushort(kByteBase + data[i]));
                ++i;
                continue;
            }
            const uint code = decodeSequence(data + i, sequence);
            if (QChar::requiresSurrogates(code)) {
                text += QChar(QChar::highSurrogate(code));
                text += QChar(QChar::lowSurrogate(code));
            } else {
                text += QChar(ushort(code));
            }
            i += sequence;
        }
        return text;
    }

    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override
    {
        QString text;
        if (state && state->remainingChars > 0) {
            text += QChar(ushort(state->state_data[1]));
            state->remainingChars = 0;
            state->state_data[1] = 0;
        }
        text.append(in, length);
        if (state && !text.isEmpty() && text.at(text.size() - 1).isHighSurrogate()) {
            // Cut from its low surrogate at the end of the chunk: the next chunk completes it.
            state->remainingChars = 1;
            state->state_data[1] = text.at(text.size() - 1).unicode();
            text.chop(1);
        }
        // The characters as UTF-8, the carried bytes put back between them.
        QByteArray bytes;
        int start = 0;
        for (int i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isCarriedByteAt(text, i))
                continue;
            bytes += QStringView(text).mid(start, i - start).toUtf8();
            if (i < text.size())
                bytes += char(text[i].unicode() - kByteBase);
            start = i + 1;
        }
        return bytes;
    }
};

} // namespace

void installFileNameCodec()
{
    QTextCodec *locale = QTextCodec::codecForLocale();
    if (!locale || locale->mibEnum() != 106)
        return;
    // Qt owns the codecs made and deletes them when the program ends.
    QTextCodec::setCodecForLocale(new FileNameCodec);
}

bool hasBytesNotUtf8(const QString &name)
{
    const QByteArray bytes = QFile::encodeName(name);
    return bytes != name.toUtf8() || QFile::decodeName(bytes) != name;
}

QString printableFileName(const QString &name)
{
    const QByteArray bytes = QFile::encodeName(name);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    QString shown;
    shown.reserve(bytes.size());
    for (int i = 0; i < bytes.size();) {
        const int sequence = sequenceLength(data + i, bytes.size() - i);
        if (sequence > 0) {
            shown += QString::fromUtf8(bytes.constData() + i, sequence);
            i += sequence;
        } else {
            shown += QStringLiteral("\\x") + QString::number(data[i], 16).toUpper();
            ++i;
        }
    }
    return shown;
}

QString notUtf8Reason(const QString &name)
{
    return QCoreApplication::translate("FileNameBytes", "the name \"%1\" is not valid UTF-8")
        .arg(printableFileName(name));
}

OdString fileNameToOd(const QString &name)
{
    std::wstring result;
    result.reserve(size_t(name.size()));
    for (int i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            result += wchar_t(QChar::surrogateToUcs4(name[i], name[i + 1]));
            ++i;
        } else {
            result += wchar_t(name[i].unicode());
        }
    }
    return OdString(std::move(result));
}

QString fileNameFromOd(const OdString &name)
{
    QString result;
    result.reserve(int(name.str().size()));
    for (wchar_t c : name.str()) {
        const auto code = uint(c);
        if (QChar::requiresSurrogates(code) && code <= 0x10FFFF) {
            result += QChar(QChar::highSurrogate(code));
            result += QChar(QChar::lowSurrogate(code));
        } else {
            result += code <= 0xFFFF ? QChar(ushort(code)) : QChar(QChar::ReplacementCharacter);
        }
    }
    return result;
}

QByteArray fileNameBytes(const QString &name)
{
    // The system reads a name up to its first NUL: one with a NUL would name another file.
    const QByteArray bytes = QFile::encodeName(name);
    return QFile::decodeName(bytes) == name && !bytes.contains('\0') ? bytes : QByteArray();
}

QByteArray fileNameBytes(const OdString &name)
{
    for (wchar_t c : name.str())
        if (uint(c) > 0x10FFFF)
            return QByteArray(); // no character: fileNameFromOd would make it U+FFFD
    return fileNameBytes(fileNameFromOd(name));
}

OdString odFileName(const char *bytes)
{
    return fileNameToOd(QFile::decodeName(bytes ? bytes : ""));
}

QString absoluteFileName(const QString &name)
{
    char folder[PATH_MAX];
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || !::getcwd(folder, sizeof folder))
        return name;
    // The root folder ends in its slash already: "//" would be another spelling.
    const QString base = QFile::decodeName(folder);
    return base.endsWith(QLatin1Char('/')) ? base + name : base + QLatin1Char('/') + name;
}
