// The merged view of several selected objects inside one property document.
// No application variables are registered here, so the object limit is 500.
#include "OdqXmlUtils.h"

#include <QtTest>

namespace {

// One object: a header "Ent" carrying its filter value, then its members.
QString object(const QString &filter, const QString &members)
{
    // The header and its members are siblings under the root, so which object a member belongs to
    // follows only from the header that precedes it.
    return QStringLiteral("<Property Name=\"Ent\" Filter=\"%1\"/>").arg(filter) + members;
}

QString member(const QString &name, const QString &attributes)
{
    // Path "Ent" puts every member under the header's name, which is the filter path the merge
    // helper passes.
    return QStringLiteral("<Property Path=\"Ent\" Name=\"%1\" %2/>").arg(name, attributes);
}

QString doc(const QStringList &objects)
{
    return QStringLiteral("<Properties>") + objects.join(QString()) + QStringLiteral("</Properties>");
}

// The merged elements under the base path, each as its path and sorted attributes.
QStringList mergedView(OdqXmlUtils &xml)
{
    // Path and Name are left out because the path already shows them. Attributes are sorted
    // because QDomNamedNodeMap gives them in no set order. A line reads like "Sel/Color
    // Type=string,Value=*VARIES*,Values=:2:1".
    QStringList view;
    for (const QString &path : xml.paths()) {
        const QDomNamedNodeMap attributes = xml.findElement(path).attributes();
        QStringList pairs;
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr attribute = attributes.item(i).toAttr();
            if (attribute.name() != QLatin1String("Path") && attribute.name() != QLatin1String("Name"))
                pairs << attribute.name() + QLatin1Char('=') + attribute.value();
        }
        pairs.sort();
        view << path + QLatin1Char(' ') + pairs.join(QLatin1Char(','));
    }
    return view;
}

// Loads the objects under the base path "Sel" and merges them with the filter value.
QStringList merge(OdqXmlUtils &xml, const QStringList &objects, const QString &filterValue = QString())
{
    // loadXmlText returns error text, empty on success. The fixed strings "parse error" and "no
    // merge" make a failed step show up in the compared list.
    if (!xml.loadXmlText(doc(objects), QStringLiteral("Sel")).isEmpty())
        return {QStringLiteral("parse error")};
    // An empty filter value selects every object, as the rows mixing L and C headers show.
    if (!xml.setFilter(filterValue, QStringLiteral("Filter"), QStringLiteral("Ent")))
        return {QStringLiteral("no merge")};
    return mergedView(xml);
}

} // namespace

class XmlMergeTest : public QObject
{
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
    void categoriesWithoutPropertiesAreDropped();
    void memberTakesHeaderFilter();
    void objectLimit();
    void setFilterWithoutChange();
    void repeatedMergesDoNotPileUp();
    void listKeepsItsOwnChoices_data();
    void listKeepsItsOwnChoices();
    void typeDoesNotDependOnOrder_data();
    void typeDoesNotDependOnOrder();
    void categoryOfSubCategoriesKeepsItsTitle();
};

void XmlMergeTest::merge_data()
{
    QTest::addColumn<QStringList>("objects");
    QTest::addColumn<QString>("filterValue");
    QTest::addColumn<QStringList>("view");

    const QString header = QStringLiteral("Sel Filter=");
    // Differing values become *VARIES*, and Values lists them after a leading separator, last
    // object first: 1 then 2 gives ":2:1".
    QTest::newRow("differing values")
        << QStringList{object("L", member("Color", "Type=\"string\" Value=\"1\"")),
                       object("L", member("Color", "Type=\"string\" Value=\"2\""))}
        << QString() << QStringList{header, "Sel/Color Type=string,Value=*VARIES*,Values=:2:1"};
    // When a value holds ':' the separator becomes ';', so "a:b" and "x" give ";x;a:b".
    QTest::newRow("values holding the separator")
        << QStringList{object("L", member("Tag", "Value=\"a:b\"")), object("L", member("Tag", "Value=\"x\""))}
        << QString() << QStringList{header, "Sel/Tag Value=*VARIES*,Values=;x;a:b"};
    QTest::newRow("shared property appears once")
        << QStringList{object("L", member("Color", "Value=\"1\"")), object("C", member("Color", "Value=\"1\"")),
                       object("L", member("Color", "Value=\"1\""))}
        << QString() << QStringList{header, "Sel/Color Value=1"};
    // Width exists on the first object only, so it is missing from the merged view.
    QTest::newRow("property of one object only is absent")
        << QStringList{object("L", member("Color", "Value=\"1\"") + member("Width", "Value=\"3\"")),
                       object("L", member("Color", "Value=\"1\""))}
        << QString() << QStringList{header, "Sel/Color Value=1"};
    // double wins over string in either order, and the matching values stay as they are.
    QTest::newRow("double against string is double")
        << QStringList{object("L", member("Len", "Type=\"double\" Value=\"1\"")),
                       object("L", member("Len", "Type=\"string\" Value=\"1\""))}
        << QString() << QStringList{header, "Sel/Len Type=double,Value=1"};
    QTest::newRow("string against double is double")
        << QStringList{object("L", member("Len", "Type=\"string\" Value=\"1\"")),
                       object("L", member("Len", "Type=\"double\" Value=\"1\""))}
        << QString() << QStringList{header, "Sel/Len Type=double,Value=1"};
    QTest::newRow("int against bool is dropped")
        << QStringList{object("L", member("N", "Type=\"int\" Value=\"1\"")),
                       object("L", member("N", "Type=\"bool\" Value=\"1\""))}
        << QString() << QStringList{header};
    // A differing Step shows *VARIES*, while a differing VisibleName is removed rather than
    // marked.
    QTest::newRow("other attribute varies, visible name removed")
        << QStringList{object("L", member("N", "Value=\"1\" Step=\"1\" VisibleName=\"One\"")),
                       object("L", member("N", "Value=\"1\" Step=\"2\" VisibleName=\"Two\""))}
        << QString() << QStringList{header, "Sel/N Step=*VARIES*,Value=1"};
    // An absent Hidden counts as false, and the merged element carries Hidden=false.
    QTest::newRow("missing Hidden equals Hidden false")
        << QStringList{object("L", member("N", "Value=\"1\"")), object("L", member("N", "Value=\"1\" Hidden=\"false\""))}
        << QString() << QStringList{header, "Sel/N Hidden=false,Value=1"};
    // "1" and "TRUE" both count as true. One hidden object hides the merged property, which is
    // written back as "true".
    QTest::newRow("hidden on the first object stays hidden")
        << QStringList{object("L", member("N", "Value=\"1\" Hidden=\"1\"")), object("L", member("N", "Value=\"1\""))}
        << QString() << QStringList{header, "Sel/N Hidden=true,Value=1"};
    QTest::newRow("hidden on the last object stays hidden")
        << QStringList{object("L", member("N", "Value=\"1\" Hidden=\"false\"")),
                       object("L", member("N", "Value=\"1\" Hidden=\"TRUE\""))}
        << QString() << QStringList{header, "Sel/N Hidden=true,Value=1"};
    QTest::newRow("disabled on one object stays disabled")
        << QStringList{object("L", member("N", "Value=\"1\" Enabled=\"false\"")), object("L", member("N", "Value=\"1\""))}
        << QString() << QStringList{header, "Sel/N Enabled=false,Value=1"};
    // "0" counts as false, and one disabled object disables the merged property; ReadOnly works
    // the same way in the next row.
    QTest::newRow("disabled on the last object stays disabled")
        << QStringList{object("L", member("N", "Value=\"1\" Enabled=\"true\"")),
                       object("L", member("N", "Value=\"1\" Enabled=\"0\""))}
        << QString() << QStringList{header, "Sel/N Enabled=false,Value=1"};
    QTest::newRow("read-only on one object stays read-only")
        << QStringList{object("L", member("N", "Value=\"1\"")), object("L", member("N", "Value=\"1\" ReadOnly=\"true\"")),
                       object("L", member("N", "Value=\"1\" ReadOnly=\"false\""))}
        << QString() << QStringList{header, "Sel/N ReadOnly=true,Value=1"};
    // The Circle object is skipped, so the two Line values agree and the base records the filter
    // value.
    QTest::newRow("filter takes matching objects")
        << QStringList{object("Line", member("N", "Value=\"1\"")), object("Circle", member("N", "Value=\"2\"")),
                       object("Line", member("N", "Value=\"1\""))}
        << "Line" << QStringList{"Sel Filter=Line", "Sel/N Value=1"};
    // When no object matches, the base is marked as a category and holds nothing.
    QTest::newRow("every object filtered out")
        << QStringList{object("Line", member("N", "Value=\"1\"")), object("Circle", member("N", "Value=\"2\""))}
        << "Arc" << QStringList{"Sel Filter=Arc,Type=category"};
}

void XmlMergeTest::merge()
{
    QFETCH(QStringList, objects);
    QFETCH(QString, filterValue);
    QFETCH(QStringList, view);

    OdqXmlUtils xml;
    QCOMPARE(::merge(xml, objects, filterValue), view);
    // The merge leaves the document's modified flag unset.
    QVERIFY(!xml.isModified());
}

void XmlMergeTest::categoriesWithoutPropertiesAreDropped()
{
    // "Empty" and "Last" are categories with no properties beneath them; General holds Color
    // through the path Ent/General.
    const QString members = member("General", "Type=\"category\"")
        + QStringLiteral("<Property Path=\"Ent/General\" Name=\"Color\" Value=\"1\"/>")
        + member("Empty", "Type=\"category\"") + member("Last", "Type=\"category\"");
    OdqXmlUtils xml;
    QCOMPARE(::merge(xml, {object("L", members), object("L", members)}),
             QStringList({"Sel Filter=", "Sel/General Type=category", "Sel/General/Color Value=1"}));

    // With one object nothing is dropped but a trailing category.
    OdqXmlUtils single;
    QCOMPARE(::merge(single, {object("L", members)}),
             QStringList({"Sel Filter=", "Sel/General Type=category", "Sel/General/Color Value=1",
                          "Sel/Empty Type=category"}));
}

void XmlMergeTest::memberTakesHeaderFilter()
{
    OdqXmlUtils xml;
    QCOMPARE(::merge(xml, {object("Line", member("N", "Value=\"1\" Filter=\"Circle\"")),
                           object("Circle", member("N", "Value=\"2\""))},
                     "Line"),
             QStringList({"Sel Filter=Line", "Sel/N Value=1"}));
    // Each object gives two Property elements, header then member, so items 1 and 3 are the
    // members of the first and second objects. The first member's own Filter "Circle" is replaced
    // by its header's "Line", and EntityIndex counts objects from 0.
    const QDomNodeList elements = xml.document().elementsByTagName("Property");
    QCOMPARE(elements.item(1).toElement().attribute("Filter"), QStringLiteral("Line"));
    QCOMPARE(elements.item(1).toElement().attribute("EntityIndex"), QStringLiteral("0"));
    QCOMPARE(elements.item(3).toElement().attribute("EntityIndex"), QStringLiteral("1"));
}

void XmlMergeTest::objectLimit()
{
    const QString one = object("L", member("N", "Value=\"1\""));
    QStringList objects;
    for (int i = 0; i < 500; ++i)
        objects << one;

    OdqXmlUtils atLimit;
    QCOMPARE(::merge(atLimit, objects), QStringList({"Sel Filter=", "Sel/N Value=1"}));

    // With 502 objects, two past the limit, setFilter still reports a change, but no merged path
    // is left.
    objects << one << one;
    OdqXmlUtils overLimit;
    QCOMPARE(::merge(overLimit, objects), QStringList());
    // The walk stops at the object past the limit: nothing after it is written.
    const QDomNodeList elements = overLimit.document().elementsByTagName("Property");
    // Object i has its header at item 2*i: header 499 carries its index, header 500 does not, and
    // neither does the member of object 501 at item 1003.
    QCOMPARE(elements.item(2 * 499).toElement().attribute("EntityIndex"), QStringLiteral("499"));
    QVERIFY(!elements.item(2 * 500).toElement().hasAttribute("EntityIndex"));
    QVERIFY(!elements.item(2 * 501 + 1).toElement().hasAttribute("EntityIndex"));
}

void XmlMergeTest::setFilterWithoutChange()
{
    OdqXmlUtils xml;
    const QStringList objects{object("Line", member("N", "Value=\"1\"")), object("Circle", member("N", "Value=\"2\""))};
    QVERIFY(xml.loadXmlText(doc(objects), "Sel").isEmpty());
    // Without a filter path nothing merges.
    QVERIFY(!xml.setFilter("Line", "Filter", QString()));
    QVERIFY(xml.paths().isEmpty());

    QVERIFY(xml.setFilter("Line", "Filter", "Ent"));
    const QStringList view = mergedView(xml);
    // Repeating the same filter changes nothing, so setFilter reports false and the view stays as
    // it was.
    QVERIFY(!xml.setFilter("Line", "Filter", "Ent"));
    QCOMPARE(mergedView(xml), view);
    // A filter path under the base path is refused.
    QVERIFY(!xml.setFilter("Line", "Filter", "Sel/Ent"));
}

void XmlMergeTest::repeatedMergesDoNotPileUp()
{
    OdqXmlUtils xml;
    const QStringList objects{object("Line", member("N", "Value=\"1\"")), object("Circle", member("N", "Value=\"2\""))};
    QVERIFY(xml.loadXmlText(doc(objects), "Sel").isEmpty());
    QVERIFY(xml.setFilter("Line", "Filter", "Ent"));
    // The one-argument call keeps the attribute name and filter path of the previous call and
    // changes only the value.
    QVERIFY(xml.setFilter("Circle"));
    QCOMPARE(mergedView(xml), QStringList({"Sel Filter=Circle", "Sel/N Value=2"}));
    // An empty value takes both objects again, so 1 and 2 differ and nothing from the Circle-only
    // merge remains.
    QVERIFY(xml.setFilter(QString()));
    QCOMPARE(mergedView(xml), QStringList({"Sel Filter=", "Sel/N Value=*VARIES*,Values=:2:1"}));
    // The objects' own sections are untouched.
    QCOMPARE(xml.document().elementsByTagName("Property").count(), 4 + 2);

    // Loading new text merges with the settings held.
    QVERIFY(xml.loadXmlText(doc(objects), "Sel").isEmpty());
    QCOMPARE(mergedView(xml), QStringList({"Sel Filter=", "Sel/N Value=*VARIES*,Values=:2:1"}));
}

void XmlMergeTest::listKeepsItsOwnChoices_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("merged");

    // Two lines on different layers: every layer of the list stays on offer.
    QTest::newRow("combo with a list") << "Type=\"combo\" Value=\"A\" Values=\":0:A:B\""
                                       << "Type=\"combo\" Value=\"B\" Values=\":0:A:B\""
                                       << "Sel/Layer Type=combo,Value=*VARIES*,Values=:0:A:B";
    // The list given by the second object alone becomes the merged choices, its ';' separator
    // included.
    QTest::newRow("list on one object only") << "Type=\"combo\" Value=\"A\""
                                             << "Type=\"combo\" Value=\"B\" Values=\";0;A;B\""
                                             << "Sel/Layer Type=combo,Value=*VARIES*,Values=;0;A;B";
    // Its choices come from its source: the two values alone must not replace them.
    QTest::newRow("combo listed by its source") << "Type=\"combo\" Value=\"A\"" << "Type=\"combo\" Value=\"B\""
                                                << "Sel/Layer Type=combo,Value=*VARIES*";
    // A linetype is treated like the combo listed by its source: it gets no Values.
    QTest::newRow("linetype") << "Type=\"linetype\" Value=\"A\"" << "Type=\"linetype\" Value=\"B\""
                              << "Sel/Layer Type=linetype,Value=*VARIES*";
    QTest::newRow("text gets the differing values") << "Type=\"string\" Value=\"A\""
                                                    << "Type=\"string\" Value=\"B\""
                                                    << "Sel/Layer Type=string,Value=*VARIES*,Values=:B:A";
}

void XmlMergeTest::listKeepsItsOwnChoices()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, merged);
    OdqXmlUtils xml;
    QCOMPARE(::merge(xml, {object("L", member("Layer", first)), object("L", member("Layer", second))}),
             QStringList({"Sel Filter=", merged}));
}

void XmlMergeTest::typeDoesNotDependOnOrder_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("merged"); // empty: the property is dropped

    // double absorbs combo and string, and transparency does the same. Double with transparency,
    // combo with string, or double with int give *VARIES* as the type. Int with bool drops the
    // property, even when a double joins them.
    QTest::newRow("double, combo") << QStringList{"double", "combo"} << "double";
    QTest::newRow("double, string, combo") << QStringList{"double", "string", "combo"} << "double";
    QTest::newRow("transparency, combo") << QStringList{"transparency", "combo"} << "transparency";
    QTest::newRow("transparency, string") << QStringList{"transparency", "string"} << "transparency";
    QTest::newRow("double, transparency") << QStringList{"double", "transparency"} << "*VARIES*";
    QTest::newRow("combo, string") << QStringList{"combo", "string"} << "*VARIES*";
    QTest::newRow("double, int") << QStringList{"double", "int"} << "*VARIES*";
    QTest::newRow("int, bool") << QStringList{"int", "bool"} << QString();
    QTest::newRow("int, bool, double") << QStringList{"int", "bool", "double"} << QString();
}

void XmlMergeTest::typeDoesNotDependOnOrder()
{
    QFETCH(QStringList, types);
    QFETCH(QString, merged);
    // An empty expected type means that only the base line remains.
    const QStringList expected = merged.isEmpty()
                                     ? QStringList{"Sel Filter="}
                                     : QStringList{"Sel Filter=", "Sel/N Type=" + merged + ",Value=1"};
    // Sorting first lets next_permutation visit every order, six of them for three types, and
    // QVERIFY2 names the order that failed.
    std::sort(types.begin(), types.end());
    do {
        QStringList objects;
        for (const QString &type : qAsConst(types))
            objects << object("L", member("N", QStringLiteral("Type=\"%1\" Value=\"1\"").arg(type)));
        OdqXmlUtils xml;
        QVERIFY2(::merge(xml, objects) == expected, qPrintable(types.join(QLatin1Char(' '))));
    } while (std::next_permutation(types.begin(), types.end()));
}

void XmlMergeTest::categoryOfSubCategoriesKeepsItsTitle()
{
    // General holds only the Geometry category, which in turn holds X. A category whose only child
    // is a category is kept together with its VisibleName, unlike a category with nothing below
    // it.
    const QString members = member("General", "Type=\"category\" VisibleName=\"General\"")
        + QStringLiteral("<Property Path=\"Ent/General\" Name=\"Geometry\" Type=\"category\"/>")
        + QStringLiteral("<Property Path=\"Ent/General/Geometry\" Name=\"X\" Value=\"1\"/>");
    OdqXmlUtils xml;
    QCOMPARE(::merge(xml, {object("L", members), object("L", members)}),
             QStringList({"Sel Filter=", "Sel/General Type=category,VisibleName=General",
                          "Sel/General/Geometry Type=category", "Sel/General/Geometry/X Value=1"}));
}

QTEST_GUILESS_MAIN(XmlMergeTest)
#include "tst_xmlmerge.moc"
