// The profile file keeps the values that the user (or the application for the user) set,
// one file per user: <generic config folder>/Mereton/Quadrel-profile.ini. UTF-8 text, lines:
//
//   ; comment            a line whose first character is ';' or '#'
//                        blank lines are ignored
//   [section name]       starts a section; every value line belongs to the last section
//   name=kind:value      one value; kind is one of
//                          i1 u1 i2 u2 i4 u4 long   integers (decimal, range-checked)
//                          float double             reals (C locale, "inf" and "nan" allowed)
//                          text wtext               narrow or wide text
//                          empty                    no value (nothing after the ':')
//
// Names, section names and texts escape '\' as "\\", line feed as "\n", carriage return as
// "\r", tab as "\t" and other control characters as "\xHH"; names and section names also
// escape '=', '[', ']', ';' and '#' with a backslash. Nothing is trimmed.
//
// Any line that does not follow these rules makes the whole file malformed: it is then not
// used (the defaults of the world file apply), and it is not replaced until the profile has
// new content to write. The same holds for a file that cannot be read, one larger than 16 MiB
// and anything that is not a regular file (a pipe, a device, a folder). Before that first
// write it is moved to "<file>.bad" (or "<file>.bad.N" when that name is taken); when it
// cannot be moved, the profile is not written at all. Writing goes through QSaveFile, so the
// old file stays whole until the new one is complete.

#include "KVProfile.h"

#include "KVFile.h"
#include "KVText.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextCodec>
#include <QtDebug>

#include <climits>

namespace {

const char *const kindNames[] = {"empty", "i1", "u1", "i2", "u2", "i4", "u4", "long", "float", "double", "text"};

QString escaped(const QString &text, bool isName)
{
    return kvtext::escaped(text, isName ? "=[];#" : "");
}

// Reverses `escaped` on text[from, to); false on a broken escape.
bool unescaped(const QString &text, int from, int to, QString *out)
{
    out->clear();
    for (int i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            *out += c;
            continue;
        }
        if (++i >= to)
            return false;
        const char e = text.at(i).toLatin1();
        switch (e) {
        case '\\': case '=': case '[': case ']': case ';': case '#': *out += QLatin1Char(e); break;
        case 'n': *out += QLatin1Char('\n'); break;
        case 'r': *out += QLatin1Char('\r'); break;
        case 't': *out += QLatin1Char('\t'); break;
        case 'x': {
            if (i + 2 >= to)
                return false;
            bool ok = false;
            const uint code = text.mid(i + 1, 2).toUInt(&ok, 16);
            if (!ok)
                return false;
            *out += QChar(code);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// Position of the first unescaped `stop` at or after `from`, or -1.
int findUnescaped(const QString &text, int from, QChar stop)
{
    for (int i = from; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\'))
            ++i;
        else if (text.at(i) == stop)
            return i;
    }
    return -1;
}

bool parseInteger(const QString &text, long long low, long long high, long long *out)
{
    bool ok = false;
    const long long v = text.toLongLong(&ok, 10);
    if (!ok || v < low || v > high)
        return false;
    *out = v;
    return true;
}

// Makes a variant from "kind" and "value" texts of one line; false when they do not fit.
bool parseValue(const QString &kind, const QString &rawValue, CKVVariant *out)
{
    long long n = 0;
    if (kind == QLatin1String("text") || kind == QLatin1String("wtext")) {
        QString text;
        if (!unescaped(rawValue, 0, rawValue.size(), &text))
            return false;
        if (kind == QLatin1String("text"))
            *out = kvtext::toUtf8(text).c_str();
        else
            *out = kvtext::toWide(text).c_str();
        return true;
    }
    if (kind == QLatin1String("empty")) {
        out->Clear();
        return rawValue.isEmpty();
    }
    if (kind == QLatin1String("double") || kind == QLatin1String("float")) {
        bool ok = false;
        const double d = rawValue.toDouble(&ok);
        if (!ok)
            return false;
        if (kind == QLatin1String("double")) {
            *out = d;
        } else {
            out->Clear();
            out->vt = KVT_R4;
            out->fltVal = float(d);
        }
        return true;
    }
    struct Range { const char *name; unsigned short vt; long long low, high; };
    static const Range ranges[] = {
        {"i1", KVT_I1, SCHAR_MIN, SCHAR_MAX}, {"u1", KVT_UI1, 0, UCHAR_MAX},
        {"i2", KVT_I2, SHRT_MIN, SHRT_MAX},   {"u2", KVT_UI2, 0, USHRT_MAX},
        {"i4", KVT_I4, INT_MIN, INT_MAX},     {"u4", KVT_UI4, 0, UINT_MAX},
        {"long", KVT_LONG, LONG_MIN, LONG_MAX},
    };
    for (const Range &r : ranges) {
        if (kind != QLatin1String(r.name))
            continue;
        if (!parseInteger(rawValue, r.low, r.high, &n))
            return false;
        out->Clear();
        out->vt = r.vt;
        switch (r.vt) {
        case KVT_I1: out->cVal = static_cast<signed char>(n); break;
        case KVT_UI1: out->bVal = static_cast<unsigned char>(n); break;
        case KVT_I2: out->iVal = static_cast<short>(n); break;
        case KVT_UI2: out->uiVal = static_cast<unsigned short>(n); break;
        case KVT_I4: out->intVal = static_cast<int>(n); break;
        case KVT_UI4: out->uintVal = static_cast<unsigned int>(n); break;
        default: out->lVal = static_cast<long>(n); break;
        }
        return true;
    }
    return false;
}

// "kind:value" of one variant; empty for kinds the file cannot hold.
QString formatValue(const CKVVariant &v)
{
    switch (v.vt) {
    case KVT_EMPTY: return QStringLiteral("empty:");
    case KVT_I1: case KVT_UI1: case KVT_I2: case KVT_UI2: case KVT_I4:
        return QLatin1String(kindNames[v.vt]) + QLatin1Char(':') + QString::number(v.asInt());
    case KVT_UI4: return QStringLiteral("u4:") + QString::number(v.uintVal);
    case KVT_LONG: return QStringLiteral("long:") + QString::number(v.lVal);
    // The shortest text that reads back as the very same number.
    case KVT_R4: return QStringLiteral("float:") + QString::number(double(v.fltVal), 'g', 9);
    case KVT_R8: return QStringLiteral("double:") + QString::number(v.dblVal, 'g', QLocale::FloatingPointShortest);
    case KVT_STR: return QStringLiteral("text:") + escaped(kvtext::fromUtf8(v.asString().str()), false);
    case KVT_WSTR: return QStringLiteral("wtext:") + escaped(kvtext::fromWide(v.asStringW().str()), false);
    default: return QString();
    }
}

} // namespace

KVParsedProfile kvParseProfile(const QByteArray &bytes)
{
    KVParsedProfile result;
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0) {
        result.error = QStringLiteral("the file is not UTF-8 text");
        return result;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    std::shared_ptr<KVNode> section;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const auto fail = [&](const char *why) {
            result.error = QStringLiteral("line %1: %2").arg(i + 1).arg(QLatin1String(why));
            result.root = std::make_shared<KVNode>();
            return result;
        };
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = findUnescaped(line, 1, QLatin1Char(']'));
            QString name;
            if (close != line.size() - 1 || !unescaped(line, 1, close, &name) || name.isEmpty())
                return fail("malformed section line");
            const std::string key = kvtext::toUtf8(name);
            section = result.root->findChild(key);
            if (!section)
                section = result.root->addChild(key);
            continue;
        }
        const int eq = findUnescaped(line, 0, QLatin1Char('='));
        if (eq <= 0)
            return fail("expected name=kind:value");
        if (!section)
            return fail("value outside of a section");
        QString name;
        if (!unescaped(line, 0, eq, &name))
            return fail("malformed name");
        const int colon = line.indexOf(QLatin1Char(':'), eq + 1);
        if (colon < 0)
            return fail("value without a kind");
        CKVVariant value;
        if (!parseValue(line.mid(eq + 1, colon - eq - 1), line.mid(colon + 1), &value))
            return fail("unknown kind or value out of range");
        section->putValue(kvtext::toUtf8(name), value).user = true;
    }
    return result;
}

QByteArray kvProfileText(const KVNode &root)
{
    QString text = QStringLiteral("; Quadrel profile: values kept for this user between runs.\n");
    for (const auto &section : root.children()) {
        QString lines;
        for (const KVValue &v : section->values()) {
            if (!v.user)
                continue;
            const QString value = formatValue(v.value);
            if (!value.isEmpty())
                lines += escaped(kvtext::fromUtf8(v.name), true) + QLatin1Char('=') + value + QLatin1Char('\n');
        }
        if (!lines.isEmpty())
            text += QLatin1Char('[') + escaped(kvtext::fromUtf8(section->name()), true) + QStringLiteral("]\n") + lines;
    }
    return text.toUtf8();
}

KVProfileStore::KVProfileStore(const QString &filePath, const KVNode *defaults)
    : m_path(filePath), m_root(defaults ? defaults->deepCopy() : std::make_shared<KVNode>())
{
    for (const auto &section : m_root->children())
        section->clearUserMarks();
    load();
}

KVProfileStore::~KVProfileStore()
{
    if (m_dirty)
        save();
}

void KVProfileStore::load()
{
    const KVFileRead read = kvReadRegularFile(m_path);
    if (read.status == KVFileRead::Missing)
        return;
    KVParsedProfile parsed;
    if (read.status == KVFileRead::Read)
        parsed = kvParseProfile(read.bytes);
    if (read.status == KVFileRead::Refused || !parsed.error.isEmpty()) {
        m_loadError = read.status == KVFileRead::Refused ? read.error
                                                         : QStringLiteral("%1: %2").arg(m_path, parsed.error);
        m_loadError += QStringLiteral("; the defaults are used");
        m_keepBrokenFile = true;
        qWarning("kvicore: profile %s", qPrintable(m_loadError));
        return;
    }
    for (const auto &userSection : parsed.root->children()) {
        std::shared_ptr<KVNode> section = m_root->findChild(userSection->name());
        if (!section)
            section = m_root->addChild(userSection->name());
        for (const KVValue &v : userSection->values())
            section->putValue(v.name, v.value).user = true;
    }
}

bool KVProfileStore::save()
{
    if (!m_dirty)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const QFileInfo onDisk(m_path);
    if (m_keepBrokenFile && (onDisk.exists() || onDisk.isSymLink())) {
        // The file we could not use is the user's: it is moved aside whole, never written over.
        QString error;
        const QString keptAs = kvMoveAside(m_path, &error);
        if (keptAs.isEmpty()) {
            reportFailure(QStringLiteral("kvicore: the profile is not written: %1").arg(error));
            return false;
        }
        qWarning("kvicore: the unusable profile %s is kept as %s", qPrintable(m_path), qPrintable(keptAs));
    }
    m_keepBrokenFile = false;
    QString error;
    if (!kvWriteFileAtomically(m_path, kvProfileText(*m_root), &error)) {
        // The previous profile stays as it was; the values of this run are lost, and the user is told.
        reportFailure(QStringLiteral("kvicore: cannot write the profile %1: %2; the previous profile is kept")
                          .arg(m_path, error));
        return false;
    }
    m_dirty = false;
    m_reportedFailure.clear();
    return true;
}

void KVProfileStore::reportFailure(const QString &message)
{
    if (message == m_reportedFailure)
        return;
    m_reportedFailure = message;
    qWarning("%s", qPrintable(message));
}

IParam *KVProfileObject::section(const char *name, int create)
{
    if (!name || !*name)
        return nullptr;
    std::shared_ptr<KVNode> node = m_store->root()->findChild(name);
    if (!node) {
        if (!create)
            return nullptr;
        node = m_store->root()->addChild(name);
    }
    return new KVParamObject(node, KVParamObject::ProfileSection, m_store);
}

IKVEnumNames *KVProfileObject::sections()
{
    std::vector<std::string> names;
    for (const auto &s : m_store->root()->children())
        names.push_back(s->name());
    return new KVEnumNames(std::move(names));
}

int KVProfileObject::removeSection(const char *name)
{
    const std::shared_ptr<KVNode> removed = name ? m_store->root()->removeChild(name) : nullptr;
    if (!removed)
        return 0;
    for (const KVValue &v : removed->values()) {
        if (v.user) {
            m_store->markDirty();
            break;
        }
    }
    return 1;
}
