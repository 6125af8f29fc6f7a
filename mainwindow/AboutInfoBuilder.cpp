#include "AboutInfoBuilder.h"

#include <IParam.h>
#include <IProfile.h>
#include <veskQtUtils.h>

#include <QFile>
#include <QStringList>

#include <utility>

// The OEM text fixed when the product is built; it replaces the branding interface's
// OEM text when it holds at least two bytes.
#ifndef QD_BUILD_OEM_TEXT
#define QD_BUILD_OEM_TEXT ""
#endif

namespace {

const char buildOemText[] = QD_BUILD_OEM_TEXT;
const char templateResource[] = ":/PseudoAbout.xml";
const char licenseLinkPath[] = "configman\\commands\\license_agreement_link";

// A branding text made safe for the document.
QString brandText(const wchar_t *text)
{
    return xmlSafeText(veskqt::qString(text, -1));
}

// "major.minor": the major number in the low 16 bits, the minor in the high 16 bits.
QString versionText(unsigned int version)
{
    return QStringLiteral("%1.%2").arg(version & 0xFFFFu).arg(version >> 16);
}

void appendTextElement(QDomDocument document, QDomElement parent, const QString &name, const QString &text)
{
    QDomElement element = document.createElement(name);
    element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
}

// A named value of `param` as text; false when it is missing, not a text or empty.
bool readText(IParam *param, const char *name, QString *text)
{
    CKVVariant value;
    value.requestWide();
    if (!param->getValue(name, &value))
        return false;
    bool ok = false;
    const CXStringW wide = value.asStringW(&ok);
    if (!ok)
        return false;
    *text = veskqt::qString(wide);
    return !text->isEmpty();
}

bool isNameStartChar(uint c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6)
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
           || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
           || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(uint c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

} // namespace

// Colons are refused as well: a name with a prefix that no namespace declares breaks
// readers that process namespaces. The name must also be one our own parser accepts,
// since the About dialog reads the document back with it.
bool isXmlName(const QString &name)
{
    const QVector<uint> code = name.toUcs4();
    if (code.isEmpty() || !isNameStartChar(code.first()))
        return false;
    for (uint c : code)
        if (!isNameChar(c))
            return false;
    if (QString::fromUcs4(code.constData(), code.size()) != name)
        return false; // an unpaired surrogate became U+FFFD
    QDomDocument probe;
    return probe.setContent(QLatin1Char('<') + name + QLatin1String("/>"));
}

QDomElement resetChildElement(QDomElement parent, QDomDocument document, const QString &name)
{
    QDomElement fresh = document.createElement(name);
    const QDomElement old = parent.firstChildElement(name);
    if (old.isNull())
        parent.appendChild(fresh);
    else
        parent.replaceChild(fresh, old);
    return fresh;
}

AboutInfoBuilder::AboutInfoBuilder(IApp *application)
    : AboutInfoBuilder(application, KVPtr<IBrandInfo>(new_IBrandInfo()))
{
}

AboutInfoBuilder::AboutInfoBuilder(IApp *application, KVPtr<IBrandInfo> brandInfo)
    : brandInfo(std::move(brandInfo))
{
    if (application) {
        application->AddRef();
        this->application = KVPtr<IApp>(application);
    }
}

bool AboutInfoBuilder::build(QString &xml)
{
    infoDocument.clear();
    QFile file(QString::fromLatin1(templateResource));
    if (file.open(QIODevice::ReadOnly)) {
        infoDocument.setContent(&file);
        file.close();
    }
    const QDomElement root = infoDocument.documentElement();
    fillProduct(root);
    fillBrandInfo(root);
    fillPlugins(root);
    xml = infoDocument.toString(1);
    return !xml.isEmpty();
}

void AboutInfoBuilder::fillProduct(QDomElement root)
{
    if (!brandInfo || root.isNull())
        return;
    QDomDocument document = root.ownerDocument();
    resetChildElement(root, document, QStringLiteral("AppName"))
        .appendChild(document.createTextNode(brandText(brandInfo->ProductName())));
    resetChildElement(root, document, QStringLiteral("Version"))
        .appendChild(document.createTextNode(versionText(brandInfo->Version())));
    resetChildElement(root, document, QStringLiteral("LicenseFile"))
        .appendChild(document.createTextNode(xmlSafeText(licenseAgreementLink())));
}

void AboutInfoBuilder::fillBrandInfo(QDomElement root)
{
    if (!brandInfo || root.isNull())
        return;
    QDomDocument document = root.ownerDocument();
    const QDomElement block = resetChildElement(root, document, QStringLiteral("BrandInfo"));
    IBrandInfo *brand = brandInfo.get();
    const std::pair<const char *, QString> rows[] = {
        {"VisibleAppName", brandText(brand->VisibleAppName())},
        {"AppVersion", versionText(brand->Version())},
        {"BuildNumber", brandText(brand->BuildVersion())},
        {"ID", brandText(brand->Id())},
        {"UserName", brandText(brand->UserName())},
        {"CompanyName", brandText(brand->UserCompany())},
        {"CopyrightString", QLatin1String("Copyright ") + brandText(brand->CompanyName())},
        {"OemString", xmlSafeText(oemText(QByteArray(buildOemText), veskqt::qString(brand->OemString(), -1)))},
        {"WWWSiteName", brandText(brand->WebSiteName())},
        {"TechicalSupport", brandText(brand->SupportAddress())},
    };
    for (const auto &row : rows)
        appendTextElement(document, block, QLatin1String(row.first), row.second);
}

// Value names that are no XML names are skipped: one bad name would otherwise make the
// whole document unreadable. Names are the platform's narrow texts, UTF-8.
void AboutInfoBuilder::fillPlugins(QDomElement root)
{
    if (!application || root.isNull())
        return;
    const KVPtr<IProfile> profile = KVPtr<IProfile>::query(application.get());
    if (!profile)
        return;
    const KVPtr<IParam> section(profile->section("Plugins", 0));
    if (!section)
        return;
    const KVPtr<IKVEnumNames> names(section->values());
    if (!names)
        return;
    QDomDocument document = root.ownerDocument();
    const QDomElement plugins = resetChildElement(root, document, QStringLiteral("Plugins"));
    CXString name;
    while (names->Next(1, &name, nullptr) == 1) {
        QString text;
        if (!readText(section.get(), name.c_str(), &text))
            continue;
        const QString tag = veskqt::qString(name);
        if (!isXmlName(tag))
            continue;
        appendTextElement(document, plugins, tag, xmlSafeText(text));
    }
}

QString AboutInfoBuilder::licenseAgreementLink()
{
    const KVPtr<IConfigParam> config = theOnlyIApp.query<IConfigParam>();
    if (!config)
        return QString();
    const KVPtr<IParam> link(config->child(licenseLinkPath, 0));
    QString keyword;
    if (!link || !readText(link.get(), "Keyword", &keyword))
        return QString();
    return licenseFileName(keyword);
}

// Quotes anywhere are dropped (a file name cannot hold one), so both quotes of a quoted
// name go, and of a list the first item that names something is kept.
QString AboutInfoBuilder::licenseFileName(const QString &keyword)
{
    const QStringList items = keyword.split(QLatin1Char(','));
    for (QString item : items) {
        item = item.remove(QLatin1Char('"')).trimmed();
        if (!item.isEmpty())
            return item;
    }
    return QString();
}

QString AboutInfoBuilder::oemText(const QByteArray &buildText, const QString &brandText)
{
    if (buildText.size() >= 2 && buildText.at(0) != '\0' && buildText.at(1) != '\0')
        return QString::fromUtf8(buildText);
    return brandText;
}
