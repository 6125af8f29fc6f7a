// The property palettes: fold and picture buttons and which clicks work them, picture rows that grow
// while held, the styled look's tabs and column-border drag, the stored name-column width and polish.
#include "ModelFixtures.h"
#include "OdqPropPaletteDelegate.h"
#include "OdqPropPaletteView.h"
#include "OdqPropertyModel.h"
#include "OdqStyledPropPaletteView.h"

#include "TestApplication.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <memory>
#include "EventWait.h"

namespace {

// Records what the palette's edits send to the source.
struct Source
{
    // Each entry is "path=text" in call order; the tests compare this list with an empty one to
    // show that folding, picture buttons and drags never reach the source as edits.
    QStringList calls;

    // Static callback registered by Palette. Its context is the Source whose address the model was
    // given; it records the call and always reports success.
    static bool setValue(void *context, const QString &path, const QString &text)
    {
        static_cast<Source *>(context)->calls << path + QLatin1Char('=') + text;
        return true;
    }
};

// A palette of either look over a property model filled from property lines, shown (400 × 300
// unless told otherwise) unless asked not to, with the first fill's expanded rows and fitted name column.
struct Palette
{
    // The callbacks are set before setXml, and filled keeps setXml's result. The model is handed
    // to the view only after the fill. Without show, exposed stays false and the view is never
    // exposed, so tests that skip showing must not check it. restoreExpandedState runs last, once
    // the view has its model and, when shown, has been exposed.
    Palette(bool styled, const QString &root, const QStringList &lines, bool show = true,
            const QSize &size = QSize(400, 300))
        : model(createPropertyModel(root))
        , view(styled ? new OdqStyledPropPaletteView : new OdqPropPaletteView)
    {
        model->setOwnerView(view.get());
        model->setCallbackContext(&source);
        model->setSetValueCallback(&Source::setValue);
        filled = model->setXml(propertyXml(lines));
        view->setModel(model.get());
        view->resize(size);
        if (show) {
            view->show();
            exposed = QTest::qWaitForWindowExposed(view.get(), kEventWait);
        }
        model->restoreExpandedState();
    }

    // indexOfPath gives a column-0 index and sibling moves it to the wanted column. An unknown
    // path gives an invalid index, and its sibling is invalid too.
    QModelIndex index(const QString &path, int column = 0) const
    {
        const QModelIndex index = model->indexOfPath(path);
        return index.sibling(index.row(), column);
    }
    // qobject_cast yields null when the view's delegate is not an OdqPropPaletteDelegate, so
    // callers use the result only where the palette installed one.
    OdqPropPaletteDelegate *delegate() const { return qobject_cast<OdqPropPaletteDelegate *>(view->itemDelegate()); }
    QWidget *viewport() const { return view->viewport(); }

    // The fold button as drawn: a styled tab draws it in its content rectangle.
    QPoint chevronCentre(const QModelIndex &index) const
    {
        // In the styled look, a top-level row's cell is first narrowed to its content. For
        // example, a 30-high name cell at (0,0,100,30) becomes (5,10,95,20), as styledCellShapes
        // checks, and the fold button is placed within that.
        QRect cell = view->visualRect(index);
        auto *styled = qobject_cast<OdqStyledPropPaletteDelegate *>(delegate());
        if (styled && styled->isTopLevel(index))
            cell = styled->contentRect(cell, index);
        return delegate()->toggleButtonRect(cell, index).center();
    }

    // Declared before model, so it is destroyed after the model that holds its address as callback
    // context.
    Source source;
    std::shared_ptr<OdqPropertyModel> model;
    std::unique_ptr<OdqPropPaletteView> view;
    bool filled = false;
    bool exposed = false;
};

// Two categories, the first with a nested category and an inline picture.
QStringList entityLines(const QString &picture)
{
    // The picture path goes into General's Image attribute. Sub is a category nested under
    // General, which the fold tests use as their nested case.
    return {"Ent|Type=\"category\"",
            QStringLiteral("Ent/General|Type=\"category\" Image=\"%1\"").arg(picture),
            "Ent/General/Color|Value=\"1\"",
            "Ent/General/Sub|Type=\"category\"",
            "Ent/General/Sub/X|Value=\"x\"",
            "Ent/Geometry|Type=\"category\"",
            "Ent/Geometry/Y|Value=\"2\""};
}

// Used where a move must carry the held button, as in a real drag. Press and move report the
// button in buttons(), a release reports none held, and a move names no single button.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &position, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, position, target->mapToGlobal(position), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Topmost painted row of a chevron drawn on white, and how far its pixels lie from the middle on average.
double topRowSpread(const QImage &image)
{
    // Scans from the top down and stops at the first row holding any non-white pixel. It returns
    // the mean of those pixels' distances from the middle column, or -1 if the whole image is
    // white. An up-pointing tip gives about 0, the two ends of a down-pointing chevron a large
    // value.
    const int middle = image.width() / 2;
    for (int y = 0; y < image.height(); ++y) {
        double spread = 0;
        int count = 0;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != Qt::white) {
                spread += qAbs(x - middle);
                ++count;
            }
        }
        if (count)
            return spread / count;
    }
    return -1;
}

// Counts the style's polish calls for one widget.
class PolishCounter : public QProxyStyle
{
public:
    // Only polish calls for this widget are counted; others are passed on uncounted.
    QWidget *watched = nullptr;
    int polished = 0;

    // Every call still reaches QProxyStyle, so the widget is polished normally while being
    // counted.
    void polish(QWidget *widget) override
    {
        if (widget == watched)
            ++polished;
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
};

} // namespace

// QTest runs these slots in declaration order, calls init before each one, and runs each test once
// for every row its _data slot adds.
class PropPalettesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void buttonRects_data();
    void buttonRects();
    void styledCellShapes_data();
    void styledCellShapes();
    void chevronDirection_data();
    void chevronDirection();
    void chevronClick_data();
    void chevronClick();
    void buttonsTakeLeftClicksInOneCell();
    void inlinePictureButton();
    void pictureRect_data();
    void pictureRect();
    void pictureDrag_data();
    void pictureDrag();
    void columnBorderAt_data();
    void columnBorderAt();
    void styledBorderDrag_data();
    void styledBorderDrag();
    void borderDragOnPictureRowEndsBoth();
    void styledTopLevelRowHeight();
    void columnWidth_data();
    void columnWidth();
    void columnWidthBoundOnShow();
    void firstFillFitsCollapsedNames();
    void polish_data();
    void polish();
    void styledColours_data();
    void styledColours();
    void styledSelectedValueKeepsItsColours();
    void elidedNameTip_data();
    void elidedNameTip();
    void widthSavedWhenModelGoes();

private:
    QString picture(const QString &name, const QSize &size);
    void storeWidth(const QString &root, const QVariant &width);

    // Holds both the redirected settings files and the generated pictures, so nothing outside it
    // is written during the run.
    QTemporaryDir m_dir;
};

// Sends user-scope settings of both formats into the temporary directory, so the stored column
// widths never touch the real user settings.
void PropPalettesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
}

// Clears the same organisation and application scope that storeWidth writes, so no test sees a
// width stored by an earlier one. It also drops any main window a styledColours row set.
void PropPalettesTest::init()
{
    QSettings(QStringLiteral("Odq"), QFileInfo(QCoreApplication::applicationFilePath()).baseName()).clear();
    static_cast<TestApplication *>(qApp)->mainWindow = nullptr;
}

// A red picture with a white frame, which the heuristic mask takes away.
QString PropPalettesTest::picture(const QString &name, const QSize &size)
{
    // Files are cached by name: an existing file is reused, so within a run a name keeps the size
    // it was first made with. An empty path is returned if saving fails.
    const QString file = m_dir.filePath(name + QStringLiteral(".png"));
    if (!QFileInfo::exists(file)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Leaves a one-pixel white border around a red inside; pictureDrag looks for red just
        // inside the edge and no red beyond it.
        QPainter(&image).fillRect(QRect(QPoint(1, 1), size - QSize(2, 2)), Qt::red);
        if (!image.save(file))
            return QString();
    }
    return file;
}

void PropPalettesTest::storeWidth(const QString &root, const QVariant &width)
{
    QSettings settings(QStringLiteral("Odq"), QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    // The root is lower-cased in the key, so "Wide" is stored under "24.8/palette/wide/column0",
    // which columnWidthBoundOnShow reads back.
    settings.setValue(QStringLiteral("24.8/palette/%1/column0").arg(root.toLower()), width);
}

void PropPalettesTest::buttonRects_data()
{
    QTest::addColumn<bool>("styled");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("column");
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<QRect>("toggle");
    QTest::addColumn<QRect>("second");

    // A tenth of the height off top, right and bottom, then square at the right end; the second
    // button one and a half widths to the left.
    QTest::newRow("20 high") << false << "Ent/General" << 1 << QRect(0, 0, 200, 20) << QRect(182, 2, 16, 16)
                             << QRect(158, 2, 16, 16);
    // Worked: 25 / 10 truncates to a margin of 2, so the side is 25 - 4 = 21 and the left edge is
    // 110 - 2 - 21 = 87. The second button is 87 - 31.5 = 55.5, expected as 56.
    QTest::newRow("25 high, moved") << false << "Ent/General" << 1 << QRect(10, 30, 100, 25)
                                    << QRect(87, 32, 21, 21) << QRect(56, 32, 21, 21);
    // A tenth of 9 truncates to 0, so the button fills the height: 50 - 9 = 41, and the second
    // button is 41 - 13.5, expected as 28.
    QTest::newRow("9 high, no margin") << false << "Ent/General" << 0 << QRect(0, 0, 50, 9) << QRect(41, 0, 9, 9)
                                       << QRect(28, 0, 9, 9);
    // A nested category in the plain look gets the same geometry as a top-level one, only moved
    // with the cell's origin.
    QTest::newRow("plain nested") << false << "Ent/General/Sub" << 1 << QRect(100, 20, 100, 20)
                                  << QRect(182, 22, 16, 16) << QRect(158, 22, 16, 16);
    // The styled look keeps a quarter of a nested value cell's height free on the right.
    QTest::newRow("styled nested") << true << "Ent/General/Sub" << 1 << QRect(100, 20, 100, 20)
                                   << QRect(177, 22, 16, 16) << QRect(153, 22, 16, 16);
    // A top-level value cell in the styled look keeps no quarter free, so it matches the plain
    // 20-high numbers moved by (100, 20).
    QTest::newRow("styled top level") << true << "Ent/General" << 1 << QRect(100, 20, 100, 20)
                                      << QRect(182, 22, 16, 16) << QRect(158, 22, 16, 16);
}

// The palette is never shown: both rectangles come from the given cell and the index alone, not
// from the view's own geometry.
void PropPalettesTest::buttonRects()
{
    QFETCH(bool, styled);
    QFETCH(QString, path);
    QFETCH(int, column);
    QFETCH(QRect, cell);
    QFETCH(QRect, toggle);
    QFETCH(QRect, second);
    Palette palette(styled, QStringLiteral("Ent"), entityLines(QString()), false);
    QVERIFY(palette.filled);
    const QModelIndex index = palette.index(path, column);
    QCOMPARE(palette.delegate()->toggleButtonRect(cell, index), toggle);
    QCOMPARE(palette.delegate()->secondButtonRect(cell, index), second);
}

void PropPalettesTest::styledCellShapes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("column");
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<QRect>("content");
    QTest::addColumn<QPolygonF>("outline");

    // Tabs: the upper third stays empty, the outer top corner is cut by a quarter of the height.
    QTest::newRow("tab, name") << "Ent/General" << 0 << QRect(0, 0, 100, 30) << QRect(5, 10, 95, 20)
                               << QPolygonF({{0, 30}, {0, 15}, {5, 10}, {100, 10}, {100, 30}, {0, 30}});
    // The value half of the tab mirrors the name half: its content loses 5 on the right, and the
    // cut is at the top-right corner, from (195,10) to (200,15).
    QTest::newRow("tab, value") << "Ent/General" << 1 << QRect(100, 0, 100, 30) << QRect(100, 10, 95, 20)
                                << QPolygonF({{100, 30}, {100, 10}, {195, 10}, {200, 15}, {200, 30}, {100, 30}});
    // A nested name cell keeps its full height and square corners, yet its content is still
    // indented 5 on the left.
    QTest::newRow("nested name") << "Ent/General/Color" << 0 << QRect(0, 30, 100, 20) << QRect(5, 30, 95, 20)
                                 << QPolygonF({{0, 50}, {0, 30}, {100, 30}, {100, 50}, {0, 50}});
}

void PropPalettesTest::styledCellShapes()
{
    QFETCH(QString, path);
    QFETCH(int, column);
    QFETCH(QRect, cell);
    QFETCH(QRect, content);
    QFETCH(QPolygonF, outline);
    Palette palette(true, QStringLiteral("Ent"), entityLines(QString()), false);
    auto *delegate = qobject_cast<OdqStyledPropPaletteDelegate *>(palette.delegate());
    QVERIFY(delegate);
    const QModelIndex index = palette.index(path, column);
    QCOMPARE(delegate->contentRect(cell, index), content);
    // The outline is drawn from the top of the content down.
    QRect outlined = cell;
    outlined.setTop(content.top());
    // Only top-level rows get the rectangle trimmed to the content top. The path must be one
    // closed subpath whose last point repeats the first.
    const QList<QPolygonF> polygons = delegate->cellPath(delegate->isTopLevel(index) ? outlined : cell, index)
                                          .toSubpathPolygons();
    QCOMPARE(polygons.size(), 1);
    QCOMPARE(polygons.first(), outline);
}

void PropPalettesTest::chevronDirection_data()
{
    QTest::addColumn<bool>("expanded");
    QTest::newRow("expanded points up") << true;
    QTest::newRow("collapsed points down") << false;
}

void PropPalettesTest::chevronDirection()
{
    QFETCH(bool, expanded);
    Palette palette(false, QStringLiteral("Ent"), entityLines(QString()), false);
    const QModelIndex sub = palette.index(QStringLiteral("Ent/General/Sub"), 1);
    // Expansion is set on the name cell, the column the view keys expansion on, while the
    // value-column index is what gets drawn.
    palette.view->setExpanded(sub.sibling(sub.row(), 0), expanded);
    QCOMPARE(indexIsExpanded(sub), expanded);

    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Drawn into a 40 × 40 white image; the painter is scoped so it ends before the image is
        // read.
        palette.delegate()->drawToggleButton(&painter, QRect(0, 0, 40, 40), sub);
    }
    // Pointing up, the topmost pixels are the tip in the middle; pointing down, the two arm ends.
    const double spread = topRowSpread(image);
    // The tip of an up chevron lies within a pixel of the middle, while the arm ends of a down
    // chevron lie at least 6 pixels out on average; -1 would mean nothing was drawn.
    QVERIFY(spread >= 0);
    if (expanded)
        QVERIFY2(spread <= 1, qPrintable(QString::number(spread)));
    else
        QVERIFY2(spread >= 6, qPrintable(QString::number(spread)));

    // The strokes: each arm runs from its tip down (up) by a fifth of the width.
    for (const QLine &line : OdqPropPaletteDelegate::toggleButtonLines(QRect(0, 0, 40, 40), expanded))
        QCOMPARE(line.dy(), expanded ? 8 : -8);
}

void PropPalettesTest::chevronClick_data()
{
    QTest::addColumn<bool>("styled");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("column");

    // Eight rows: each look, with a top-level and a nested category, clicked in either column.
    for (const bool styled : {false, true}) {
        const char *look = styled ? "styled" : "plain";
        QTest::addRow("%s top level, value column", look) << styled << "Ent/General" << 1;
        QTest::addRow("%s top level, name column", look) << styled << "Ent/General" << 0;
        QTest::addRow("%s nested, value column", look) << styled << "Ent/General/Sub" << 1;
        QTest::addRow("%s nested, name column", look) << styled << "Ent/General/Sub" << 0;
    }
}

void PropPalettesTest::chevronClick()
{
    QFETCH(bool, styled);
    QFETCH(QString, path);
    QFETCH(int, column);
    Palette palette(styled, QStringLiteral("Ent"), entityLines(QString()));
    QVERIFY(palette.exposed);
    // expandAll is needed because the first fill opens only top-level categories, and the nested
    // rows must start open too.
    palette.view->expandAll();
    const QModelIndex index = palette.index(path, column);
    const QModelIndex nameCell = index.sibling(index.row(), 0);
    QVERIFY(palette.view->isExpanded(nameCell));

    // Two clicks at the same drawn fold button must close and then reopen the category, with the
    // view and the model's state agreeing after each. No edit may be sent.
    QTest::mouseClick(palette.viewport(), Qt::LeftButton, Qt::NoModifier, palette.chevronCentre(index));
    QVERIFY(!palette.view->isExpanded(nameCell));
    QVERIFY(!indexIsExpanded(index));
    QTest::mouseClick(palette.viewport(), Qt::LeftButton, Qt::NoModifier, palette.chevronCentre(index));
    QVERIFY(palette.view->isExpanded(nameCell));
    QVERIFY(indexIsExpanded(index));
    QCOMPARE(palette.source.calls, QStringList());
}

// Right clicks, presses in another cell and clicks beside the buttons leave a category as it is.
void PropPalettesTest::buttonsTakeLeftClicksInOneCell()
{
    // An 8 × 8 picture gives General its second button; rows is kept to detect a second-button
    // press, which changes General's row count.
    Palette palette(false, QStringLiteral("Ent"), entityLines(picture(QStringLiteral("small"), QSize(8, 8))));
    QVERIFY(palette.exposed);
    const QModelIndex general = palette.index(QStringLiteral("Ent/General"), 1);
    const QModelIndex nameCell = general.sibling(general.row(), 0);
    QVERIFY(palette.view->isExpanded(nameCell));
    const QPoint chevron = palette.chevronCentre(general);
    const QPoint second = palette.delegate()->secondButtonRect(palette.view->visualRect(general), general).center();
    const int rows = palette.model->rowCount(nameCell);

    // Right and middle clicks on either button must leave the category open with the same rows.
    QTest::mouseClick(palette.viewport(), Qt::RightButton, Qt::NoModifier, chevron);
    QTest::mouseClick(palette.viewport(), Qt::RightButton, Qt::NoModifier, second);
    QTest::mouseClick(palette.viewport(), Qt::MiddleButton, Qt::NoModifier, chevron);
    QVERIFY(palette.view->isExpanded(nameCell));
    QCOMPARE(palette.model->rowCount(nameCell), rows);

    // Pressed in the name cell, released on the value cell's fold button.
    QAbstractItemDelegate *delegate = palette.view->itemDelegate();
    // The delegate is driven directly so press and release can be given different cells. Neither
    // event is taken, and the category stays open, so a fold needs press and release in one cell.
    QStyleOptionViewItem option;
    option.rect = palette.view->visualRect(nameCell);
    QMouseEvent press(QEvent::MouseButtonPress, option.rect.center(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!delegate->editorEvent(&press, palette.model.get(), option, nameCell));
    option.rect = palette.view->visualRect(general);
    QMouseEvent release(QEvent::MouseButtonRelease, chevron, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(!delegate->editorEvent(&release, palette.model.get(), option, general));
    QVERIFY(palette.view->isExpanded(nameCell));

    // A click beside the buttons of a category with a picture sends nothing to the source.
    QTest::mouseClick(palette.viewport(), Qt::LeftButton, Qt::NoModifier,
                      palette.view->visualRect(nameCell).center());
    // Clicks at the centres of the name and value cells lie beside the buttons and must change
    // nothing.
    QTest::mouseClick(palette.viewport(), Qt::LeftButton, Qt::NoModifier, palette.view->visualRect(general).center());
    QCOMPARE(palette.source.calls, QStringList());
    QVERIFY(palette.view->isExpanded(nameCell));
    QCOMPARE(palette.model->rowCount(nameCell), rows);
}

void PropPalettesTest::inlinePictureButton()
{
    Palette palette(false, QStringLiteral("Ent"), entityLines(picture(QStringLiteral("small"), QSize(8, 8))));
    QVERIFY(palette.exposed);
    const QModelIndex general = palette.index(QStringLiteral("Ent/General"), 1);
    const QModelIndex nameCell = general.sibling(general.row(), 0);
    const int rows = palette.model->rowCount(nameCell);
    const QPoint second = palette.delegate()->secondButtonRect(palette.view->visualRect(general), general).center();

    // The first press on the second button takes one row away and sets UserRole to 0; the second
    // brings the row back and sets it to 2. The source hears of neither.
    QTest::mouseClick(palette.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QCOMPARE(palette.model->rowCount(nameCell), rows - 1);
    QCOMPARE(general.data(Qt::UserRole).toInt(), 0);
    QTest::mouseClick(palette.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QCOMPARE(palette.model->rowCount(nameCell), rows);
    QCOMPARE(general.data(Qt::UserRole).toInt(), 2);
    QCOMPARE(palette.source.calls, QStringList());
}

void PropPalettesTest::pictureRect_data()
{
    QTest::addColumn<QRect>("row");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("dragBottom");
    QTest::addColumn<QRect>("expected");

    // Worked: with no drag the picture keeps its 40 × 20 and is centred: (400 - 40) / 2 = 180.
    QTest::newRow("own size, centred") << QRect(0, 100, 400, 20) << QSize(40, 20) << -1 << QRect(180, 100, 40, 20);
    // Dragged to 300, the height is 300 - 100 = 200 and the width scales to 40 × 200 / 20 = 400,
    // which fills the row from x 0.
    QTest::newRow("dragged to 300") << QRect(0, 100, 400, 20) << QSize(40, 20) << 300 << QRect(0, 100, 400, 200);
    // Dragged to 160, the height is 60 and the width 120, centred in a row starting at 20: 20 +
    // (400 - 120) / 2 = 160.
    QTest::newRow("dragged to 160") << QRect(20, 100, 400, 20) << QSize(40, 20) << 160
                                    << QRect(160, 100, 120, 60);
    // A drag bottom above the row's top is ignored and the picture keeps its own size; a picture
    // of no height is not scaled at all.
    QTest::newRow("above the top") << QRect(0, 100, 400, 20) << QSize(40, 20) << 90 << QRect(180, 100, 40, 20);
    QTest::newRow("no height") << QRect(0, 100, 400, 20) << QSize(40, 0) << 300 << QRect(180, 100, 40, 0);
}

void PropPalettesTest::pictureRect()
{
    QFETCH(QRect, row);
    QFETCH(QSize, picture);
    QFETCH(int, dragBottom);
    QFETCH(QRect, expected);
    // Static, so the geometry is checked without any view.
    QCOMPARE(OdqPropPaletteView::pictureRect(row, picture, dragBottom), expected);
}

void PropPalettesTest::pictureDrag_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("height");

    // The row starts at 100; the farther of x and y from the corner decides.
    QTest::newRow("down to 300") << QPoint(50, 300) << 200;
    QTest::newRow("right to 400") << QPoint(400, 120) << 300;
    QTest::newRow("above the row") << QPoint(50, 90) << 20;
}

void PropPalettesTest::pictureDrag()
{
    QFETCH(QPoint, pointer);
    QFETCH(int, height);
    // The 100-high Tall row comes first, so Pic starts at y 100 in a 500 × 500 view; Tall's height
    // is checked again to show that only the dragged row grows.
    Palette palette(false, QStringLiteral("P"),
                    {"P|Type=\"category\"",
                     QStringLiteral("P/Tall|Type=\"image\" Value=\"%1\"").arg(picture("tall", QSize(30, 100))),
                     QStringLiteral("P/Pic|Type=\"image\" Value=\"%1\"").arg(picture("pic", QSize(40, 20)))},
                    true, QSize(500, 500));
    QVERIFY(palette.exposed);
    const QModelIndex pic = palette.index(QStringLiteral("P/Pic"));
    QCOMPARE(palette.view->visualRect(pic).top(), 100);
    QCOMPARE(palette.view->visualRect(pic).height(), 20);

    // The press at (10,105) falls inside Pic's row and starts the picture drag; the move with the
    // button held sets the row's height.
    sendMouse(palette.viewport(), QEvent::MouseButtonPress, QPoint(10, 105));
    sendMouse(palette.viewport(), QEvent::MouseMove, pointer);
    QVERIFY(palette.view->isPictureDrag());
    QCOMPARE(palette.view->visualRect(pic).height(), height);
    QCOMPARE(palette.view->visualRect(palette.index(QStringLiteral("P/Tall"))).height(), 100);

    // The picture is drawn as high as the row, in proportion, centred on both columns; its one-pixel
    // white frame, masked away, grows with it.
    const QImage shown = palette.viewport()->grab().toImage();
    const int middle = palette.view->columnViewportPosition(0)
                       + (palette.view->columnWidth(0) + palette.view->columnWidth(1)) / 2;
    // Worked: at height 200, scale = 10, so the frame covers about 10 pixels. The check 20 pixels
    // above the bottom must be red, and 2 pixels below the row must not be.
    const int scale = height / 20;
    const QColor red(Qt::red);
    QCOMPARE(shown.pixelColor(middle, 100 + height - 2 * scale), red);
    QVERIFY(shown.pixelColor(middle, 100 + height + 2) != red);
    const int left = middle - height * 40 / 20 / 2;
    // The side checks run only when the picture's left edge lies inside the viewport. At height
    // 300 the picture is 600 wide, wider than the view, so they are skipped.
    if (left - 3 >= 0) {
        QCOMPARE(shown.pixelColor(left + 2 * scale, 100 + height / 2), red);
        QVERIFY(shown.pixelColor(left - 3, 100 + height / 2) != red);
    }

    // Releasing ends the drag and the row falls back to 20, so red shows at y 110 and not at 130.
    sendMouse(palette.viewport(), QEvent::MouseButtonRelease, pointer);
    QVERIFY(!palette.view->isPictureDrag());
    QCOMPARE(palette.view->visualRect(pic).height(), 20);
    const QImage after = palette.viewport()->grab().toImage();
    QCOMPARE(after.pixelColor(middle, 110), red);
    QVERIFY(after.pixelColor(middle, 130) != red);
}

void PropPalettesTest::columnBorderAt_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("fromEnd");
    QTest::addColumn<int>("column");

    // Offsets from the border between the columns, in grip margins; fromEnd: from the right edge of the last.
    QTest::newRow("just left of the border") << -1 << 0 << 0;
    QTest::newRow("just right of the border") << 1 << 0 << 0;
    QTest::newRow("inside the name column") << -3 << 0 << -1;
    QTest::newRow("inside the value column") << 3 << 0 << -1;
    // fromEnd 1 is half a grip left of x 300, the last column's right edge, which is no border; -2
    // puts x a whole grip past it.
    QTest::newRow("last column's right edge") << 0 << 1 << -1;
    QTest::newRow("past the last column") << 0 << -2 << -1;
}

void PropPalettesTest::columnBorderAt()
{
    QFETCH(int, offset);
    QFETCH(int, fromEnd);
    QFETCH(int, column);
    Palette palette(true, QStringLiteral("Ent"), entityLines(QString()));
    QVERIFY(palette.exposed);
    // Without stretching, column 1 is exactly 150 wide and ends at 300. A grip of at least 2 keeps
    // the half-grip steps from being zero.
    palette.view->header()->setStretchLastSection(false);
    palette.view->setColumnWidth(0, 150);
    palette.view->setColumnWidth(1, 150);
    const int grip = palette.view->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, palette.view->header());
    QVERIFY(grip >= 2);
    const int x = fromEnd ? 300 - fromEnd * grip / 2 : 150 + offset * grip / 2;
    QCOMPARE(OdqStyledPropPaletteView::columnBorderAt(palette.view.get(), x), column);
}

void PropPalettesTest::styledBorderDrag_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("width");

    // A column never gets narrower than the header's least section size (and 8 pixels) nor leaves
    // less than 24 for the value column.
    QTest::newRow("30 to the right") << 30 << 180;
    QTest::newRow("far to the left") << -1000 << 0;
    QTest::newRow("far to the right") << 1000 << -OdqPropPaletteView::minValueRoom;
}

void PropPalettesTest::styledBorderDrag()
{
    QFETCH(int, distance);
    QFETCH(int, width);
    Palette palette(true, QStringLiteral("Ent"), entityLines(QString()));
    QVERIFY(palette.exposed);
    palette.view->setColumnWidth(0, 150);
    // Turns the data's markers into pixel widths: viewport width minus minValueRoom, or the larger
    // of minColumnWidth and the header's least section size.
    if (width < 0)
        width += palette.viewport()->width();
    else if (width == 0)
        width = qMax(int(OdqPropPaletteView::minColumnWidth), palette.view->header()->minimumSectionSize());
    const int y = palette.view->visualRect(palette.index(QStringLiteral("Ent/General/Color"))).center().y();
    QSignalSpy clicked(palette.view.get(), &QAbstractItemView::clicked);

    // A plain click is a click.
    QTest::mouseClick(palette.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, y));
    QCOMPARE(clicked.count(), 1);

    // x 148 is 2 pixels left of the 150 border and, as the check confirms, inside its grip zone.
    const QPoint press(148, y);
    QCOMPARE(OdqStyledPropPaletteView::columnBorderAt(palette.view.get(), press.x()), 0);
    sendMouse(palette.viewport(), QEvent::MouseButtonPress, press);
    sendMouse(palette.viewport(), QEvent::MouseMove, press + QPoint(distance / 2, 0));
    sendMouse(palette.viewport(), QEvent::MouseMove, press + QPoint(distance, 0));
    sendMouse(palette.viewport(), QEvent::MouseButtonRelease, press + QPoint(distance, 0));
    QCOMPARE(palette.view->columnWidth(0), width);
    QCOMPARE(clicked.count(), 1);
}

// A press on a picture row at a column border starts both drags; the release ends both.
void PropPalettesTest::borderDragOnPictureRowEndsBoth()
{
    Palette palette(true, QStringLiteral("P"),
                    {"P|Type=\"category\"",
                     QStringLiteral("P/Pic|Type=\"image\" Value=\"%1\"").arg(picture("pic", QSize(40, 20)))});
    QVERIFY(palette.exposed);
    palette.view->setColumnWidth(0, 150);
    const QModelIndex pic = palette.index(QStringLiteral("P/Pic"));
    const int y = palette.view->visualRect(pic).center().y();
    // A press at the border of a picture row makes it a picture drag as well as a border drag; the
    // 20-pixel move widens column 0 from 150 to 170.
    sendMouse(palette.viewport(), QEvent::MouseButtonPress, QPoint(148, y));
    QVERIFY(palette.view->isPictureDrag());
    sendMouse(palette.viewport(), QEvent::MouseMove, QPoint(168, y));
    sendMouse(palette.viewport(), QEvent::MouseButtonRelease, QPoint(168, y));
    QCOMPARE(palette.view->columnWidth(0), 170);
    QVERIFY(!palette.view->isPictureDrag());
    // After the release a move with no button must not drag anything: the row is expected at 30,
    // not at a height following the pointer down to 280.
    sendMouse(palette.viewport(), QEvent::MouseMove, QPoint(50, 280));
    QCOMPARE(palette.view->visualRect(pic).height(), 30);
}

void PropPalettesTest::styledTopLevelRowHeight()
{
    Palette styled(true, QStringLiteral("Ent"), entityLines(QString()));
    Palette plain(false, QStringLiteral("Ent"), entityLines(QString()));
    QVERIFY(styled.exposed && plain.exposed);
    // Nested value rows are the same height in both looks. Only a styled top-level row is half as
    // high again, e.g. 20 gives 30; the nested category Sub is not enlarged.
    const int nested = styled.view->visualRect(styled.index(QStringLiteral("Ent/General/Color"))).height();
    QCOMPARE(plain.view->visualRect(plain.index(QStringLiteral("Ent/General/Color"))).height(), nested);
    QCOMPARE(styled.view->visualRect(styled.index(QStringLiteral("Ent/General"))).height(), nested * 3 / 2);
    QCOMPARE(plain.view->visualRect(plain.index(QStringLiteral("Ent/General"))).height(), nested);
    QCOMPARE(styled.view->visualRect(styled.index(QStringLiteral("Ent/General/Sub"))).height(), nested);
}

void PropPalettesTest::columnWidth_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");

    // "fitted": two thirds of the width fitted to the names; "kept": the fitted width itself.
    QTest::newRow("none stored") << QVariant() << "fitted";
    QTest::newRow("-1 stored") << QVariant(-1) << "fitted";
    QTest::newRow("not a number") << QVariant(QStringLiteral("wide")) << "fitted";
    QTest::newRow("1 is ignored") << QVariant(1) << "kept";
    QTest::newRow("0 is ignored") << QVariant(0) << "kept";
    QTest::newRow("stored 120") << QVariant(120) << "120";
    QTest::newRow("wider than the view") << QVariant(100000) << "bounded";
}

// The first fill opens only the top-level categories; the name column is fitted to the
// names below them too, so opening a nested category shows its names.
void PropPalettesTest::firstFillFitsCollapsedNames()
{
    // The view is 600 wide so the two-thirds width is not bounded. Worked: if the names fit in 210
    // once Sub is open, the first fill gave 140.
    Palette palette(false, QStringLiteral("Deep"),
                    {"Deep|Type=\"category\"", "Deep/Cat|Type=\"category\"", "Deep/Cat/Sub|Type=\"category\"",
                     "Deep/Cat/Sub/A rather long property name|Value=\"1\""}, true, QSize(600, 300));
    QVERIFY(palette.exposed);
    const QModelIndex sub = palette.index(QStringLiteral("Deep/Cat/Sub"));
    QVERIFY(!palette.view->isExpanded(sub));
    const int restored = palette.view->columnWidth(0);
    palette.view->expand(sub);
    palette.view->resizeColumnToContents(0);
    QCOMPARE(restored, palette.view->columnWidth(0) * 2 / 3);
}

void PropPalettesTest::columnWidth()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    // Stored before the palette is built, so its constructor's restore reads it.
    if (stored.isValid())
        storeWidth(QStringLiteral("Wide"), stored);
    Palette palette(false, QStringLiteral("Wide"),
                    {"Wide|Type=\"category\"", "Wide/Cat|Type=\"category\"",
                     "Wide/Cat/A rather long property name|Value=\"1\""});
    QVERIFY(palette.exposed);
    const int restored = palette.view->columnWidth(0);
    palette.view->resizeColumnToContents(0);
    const int fitted = palette.view->columnWidth(0);
    // Keeps the fitted width in a range where two thirds of it, the width itself and the bounded
    // width stay apart.
    QVERIFY(fitted > 30 && fitted < 300);
    if (expected == QLatin1String("fitted"))
        QCOMPARE(restored, fitted * 2 / 3);
    else if (expected == QLatin1String("kept"))
        QCOMPARE(restored, fitted);
    else if (expected == QLatin1String("bounded"))
        QCOMPARE(restored, palette.viewport()->width() - OdqPropPaletteView::minValueRoom);
    else
        QCOMPARE(restored, expected.toInt());

    // What the palette keeps is what the next one restores.
    palette.view->setColumnWidth(0, 140);
    OdqPropPaletteView::saveColumnWidth(palette.view.get());
    palette.view->setColumnWidth(0, 60);
    OdqPropPaletteView::restoreColumnWidth(palette.view.get());
    QCOMPARE(palette.view->columnWidth(0), 140);
}

// A width restored while the palette is hidden is brought within the viewport once it shows, and
// comes back when the palette grows; the stored width is what was asked for.
void PropPalettesTest::columnWidthBoundOnShow()
{
    storeWidth(QStringLiteral("Wide"), 300);
    Palette palette(true, QStringLiteral("Wide"),
                    {"Wide|Type=\"category\"", "Wide/Cat|Type=\"category\"", "Wide/Cat/Name|Value=\"1\""}, false,
                    QSize(200, 300));
    // Hidden in a 200-wide view the stored 300 is applied as it is. Once shown it is cut to the
    // viewport minus minValueRoom, and growing to 600 brings it back; QTRY waits while the resize
    // is handled.
    QCOMPARE(palette.view->columnWidth(0), 300);
    palette.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(palette.view.get(), kEventWait));
    QCOMPARE(palette.view->columnWidth(0), palette.viewport()->width() - OdqPropPaletteView::minValueRoom);
    palette.view->resize(600, 300);
    QTRY_COMPARE_WITH_TIMEOUT(palette.view->columnWidth(0), 300, kEventWait);
    // The saved width is the 300 asked for, not the bounded width shown while narrow.
    OdqPropPaletteView::saveColumnWidth(palette.view.get());
    QSettings settings(QStringLiteral("Odq"), QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    QCOMPARE(settings.value(QStringLiteral("24.8/palette/wide/column0")).toInt(), 300);
}

void PropPalettesTest::polish_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("hidden") << false;
    QTest::newRow("shown") << true;
}

void PropPalettesTest::polish()
{
    QFETCH(bool, shown);
    // Both looks are checked for each row, hidden and shown.
    for (const bool styled : {false, true}) {
        Palette palette(styled, QStringLiteral("Ent"), entityLines(QString()), shown);
        PolishCounter style;
        style.watched = palette.view.get();
        palette.view->setStyle(&style);
        // Changing the style of a polished widget polishes it again; only the event counts here.
        style.polished = 0;
        QEvent event(QEvent::Polish);
        // A Polish event sent straight to the view is taken and polishes it exactly once when
        // shown; when hidden it is neither taken nor polished.
        QCOMPARE(QCoreApplication::sendEvent(palette.view.get(), &event), shown);
        QCOMPARE(style.polished, shown ? 1 : 0);
        // Detaches the view from the local style, which is destroyed before the palette at the end
        // of each pass.
        palette.view->setStyle(nullptr);
    }
}

void PropPalettesTest::styledColours_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("no main window") << "application";
    QTest::newRow("main window") << "main window";
    QTest::newRow("parent") << "parent";
}

// The styled palette takes its colours from its parent, else the main window, else the application,
// with the window colour as its background.
void PropPalettesTest::styledColours()
{
    QFETCH(QString, source);
    QMainWindow window;
    QPalette windowColours = window.palette();
    windowColours.setColor(QPalette::Window, QColor(10, 20, 30));
    window.setPalette(windowColours);
    QWidget parent;
    QPalette parentColours = parent.palette();
    parentColours.setColor(QPalette::Window, QColor(40, 50, 60));
    parent.setPalette(parentColours);
    // The parent row sets the main window too, so it also shows that the parent wins over the main
    // window.
    if (source != QLatin1String("application"))
        static_cast<TestApplication *>(qApp)->mainWindow = &window;

    OdqStyledPropPaletteView palette(source == QLatin1String("parent") ? &parent : nullptr);
    QColor expected = QApplication::palette().color(QPalette::Window);
    if (source == QLatin1String("main window"))
        expected = QColor(10, 20, 30);
    else if (source == QLatin1String("parent"))
        expected = QColor(40, 50, 60);
    // Base and Window must both take the chosen Window colour in every colour group. The
    // constructor also hides the header and installs the styled delegate.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(palette.palette().color(group, QPalette::Base), expected);
        QCOMPARE(palette.palette().color(group, QPalette::Window), expected);
    }
    QVERIFY(palette.header()->isHidden());
    QVERIFY(qobject_cast<OdqStyledPropPaletteDelegate *>(palette.itemDelegate()));
}

void PropPalettesTest::styledSelectedValueKeepsItsColours()
{
    Palette palette(true, QStringLiteral("Ent"), entityLines(QString()));
    QVERIFY(palette.exposed);
    const QModelIndex value = palette.index(QStringLiteral("Ent/General/Color"), 1);
    const QModelIndex name = value.sibling(value.row(), 0);
    // The whole row is selected so that both cells draw as selected in one grab.
    palette.view->selectionModel()->select(value, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(palette.view->selectionModel()->isSelected(value));
    const QImage shown = palette.viewport()->grab().toImage();
    const QColor highlight = palette.view->palette().color(QPalette::Active, QPalette::Highlight);

    // The value cell stays white inside and gets a highlight frame; the name cell is highlighted.
    const QRect valueCell = palette.view->visualRect(value);
    // Inside, ten pixels from its right edge, the value cell stays white; its rightmost column and
    // top row are the highlight frame. The name cell is filled with the highlight.
    QCOMPARE(shown.pixelColor(valueCell.right() - 10, valueCell.center().y()), QColor(Qt::white));
    QCOMPARE(shown.pixelColor(valueCell.right(), valueCell.center().y()), highlight);
    QCOMPARE(shown.pixelColor(valueCell.center().x(), valueCell.top()), highlight);
    const QRect nameCell = palette.view->visualRect(name);
    QCOMPARE(shown.pixelColor(nameCell.right() - 3, nameCell.center().y()), highlight);

    // An unselected value cell has a grey frame.
    const QRect other = palette.view->visualRect(palette.index(QStringLiteral("Ent/Geometry/Y"), 1));
    // An unselected value cell's frame is Qt::gray, which tells the selected frame apart from the
    // plain one.
    QCOMPARE(shown.pixelColor(other.right(), other.center().y()), QColor(Qt::gray));
}

void PropPalettesTest::elidedNameTip_data()
{
    QTest::addColumn<bool>("styled");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("tip");

    const QString longName = QStringLiteral("Names/Cat/A rather long property name");
    for (const bool styled : {false, true}) {
        const char *look = styled ? "styled" : "plain";
        QTest::addRow("%s, cut name with a comment", look)
            << styled << longName << "A rather long property name\nHow the thing is drawn";
        QTest::addRow("%s, cut name without a comment", look)
            << styled << "Names/Cat/A rather long property name too" << "A rather long property name too";
        QTest::addRow("%s, whole name with a comment", look) << styled << "Names/Cat/X" << "Short";
        QTest::addRow("%s, whole name without a comment", look) << styled << "Names/Cat/Y" << "";
    }
}

// The first fill gives the name column two thirds of the names' width, so long names are cut
// short; hovering over one shows it whole. A name shown whole keeps its plain tool tip.
void PropPalettesTest::elidedNameTip()
{
    QFETCH(bool, styled);
    QFETCH(QString, path);
    QFETCH(QString, tip);
    Palette palette(styled, QStringLiteral("Names"),
                    {"Names|Type=\"category\"", "Names/Cat|Type=\"category\"",
                     "Names/Cat/A rather long property name|Value=\"1\" Comment=\"How the thing is drawn\"",
                     "Names/Cat/A rather long property name too|Value=\"2\"", "Names/Cat/X|Value=\"3\" Comment=\"Short\"",
                     "Names/Cat/Y|Value=\"4\""});
    QVERIFY(palette.exposed);
    const QRect cell = palette.view->visualRect(palette.index(path));
    QVERIFY(cell.isValid());
    // A ToolTip help event is sent to the viewport at the cell's centre; the tip is hidden again
    // so it cannot leak into the next row.
    QHelpEvent hover(QEvent::ToolTip, cell.center(), palette.viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(palette.viewport(), &hover);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    QCOMPARE(shown, tip);
}

// A width the user dragged the name column to is kept when the palette's model goes, and the
// next palette of the same root opens with it.
void PropPalettesTest::widthSavedWhenModelGoes()
{
    const QStringList lines{"Kept|Type=\"category\"", "Kept/Cat|Type=\"category\"",
                            "Kept/Cat/A rather long property name|Value=\"1\""};
    int dragged = 0;
    {
        Palette palette(true, QStringLiteral("Kept"), lines);
        QVERIFY(palette.exposed);
        const int first = palette.view->columnWidth(0);
        const int y = palette.view->visualRect(palette.index(QStringLiteral("Kept/Cat/A rather long property name")))
                          .center()
                          .y();
        // Pressed 2 pixels left of the name column's right edge, which the check confirms is its
        // border; the 30-pixel drag must add exactly 30.
        const QPoint press(first - 2, y);
        QCOMPARE(OdqStyledPropPaletteView::columnBorderAt(palette.view.get(), press.x()), 0);
        sendMouse(palette.viewport(), QEvent::MouseButtonPress, press);
        sendMouse(palette.viewport(), QEvent::MouseMove, press + QPoint(30, 0));
        sendMouse(palette.viewport(), QEvent::MouseButtonRelease, press + QPoint(30, 0));
        dragged = palette.view->columnWidth(0);
        QCOMPARE(dragged, first + 30);
        // The source lets its model go while the palette is still there.
        palette.model.reset();
    }
    Palette next(true, QStringLiteral("Kept"), lines);
    QVERIFY(next.exposed);
    // A new palette of the same root opens with the dragged width.
    QCOMPARE(next.view->columnWidth(0), dragged);
}

int main(int argc, char **argv)
{
    // A TestApplication is built here so that init and styledColours can cast qApp to it and set
    // its main window.
    TestApplication app(argc, argv);
    PropPalettesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proppalettes.moc"
