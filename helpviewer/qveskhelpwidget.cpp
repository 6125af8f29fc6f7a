/*
 * Builds the help window: a toolbar with the bookmark toggle and the zoom and page controls, over
 * a splitter holding the bookmark tree and a multi-page PDF view, with a status line beneath. The
 * private implementation object does the wiring. The zoom selector drives the view's zoom mode and
 * factor, the view reports factors back to the selector, and the page selector follows the view's
 * page navigation. Opening checks that the file is a readable regular file before loading it. A
 * bookmark title is then searched depth-first in the outline model, and the page changes on the
 * next turn of the event loop. Failures go to the status line and the log.
 */
#include "qveskhelpwidget.h"

#include "helplog.h"
#include "pageselector.h"
#include "zoomselector.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageNavigation>
#include <QPdfView>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWheelEvent>
#include <QtMath>

namespace {

// Each zoom step multiplies or divides the factor by this, so two steps double or halve it.
constexpr qreal zoomStep = 1.4142135623730951; // square root of 2

// Looks texts up in the QObject context with the disambiguation "QVeskHelp", the same as the page
// selector, so both share catalogue entries.
QString helpText(const char *text)
{
    return QCoreApplication::translate("QObject", text, "QVeskHelp");
}

// The reason is translated here at run time; callers mark it with QT_TRANSLATE_NOOP in the same
// context, so it is extracted for the catalogue but passed in untranslated.
QString cannotOpen(const QString &fileName, const char *reason)
{
    return QCoreApplication::translate("QVeskHelpWidget", "Cannot open the manual \"%1\": %2")
        .arg(fileName, QCoreApplication::translate("QVeskHelpWidget", reason));
}

// Why the file cannot be given to the PDF reader, or nothing when it can. Only a
// regular file is read: opening a FIFO or a device would wait for data that may
// never come, and the whole viewer with it.
QString unopenableReason(const QString &fileName)
{
    const QFileInfo info(fileName);
    // Checked in this order, so a missing path is reported before any type check; QFileInfo
    // follows a link, so a link is judged by what it leads to and a dangling one counts as
    // missing.
    if (!info.exists())
        return cannotOpen(fileName, QT_TRANSLATE_NOOP("QVeskHelpWidget", "there is no such file."));
    if (info.isDir())
        return cannotOpen(fileName, QT_TRANSLATE_NOOP("QVeskHelpWidget", "it is a folder, not a file."));
    if (!info.isFile())
        return cannotOpen(fileName, QT_TRANSLATE_NOOP("QVeskHelpWidget", "it is not a regular file."));
    if (!info.isReadable())
        return cannotOpen(fileName, QT_TRANSLATE_NOOP("QVeskHelpWidget", "it cannot be read."));
    return QString();
}

// Turns the reader's load error into a user text; any code without a text of its own gets "it
// cannot be read".
QString loadFailure(const QString &fileName, QPdfDocument::DocumentError error)
{
    switch (error) {
    case QPdfDocument::FileNotFoundError:
        return cannotOpen(fileName, QT_TRANSLATE_NOOP("QVeskHelpWidget", "there is no such file."));
    case QPdfDocument::InvalidFileFormatError:
        return cannotOpen(fileName,
                          QT_TRANSLATE_NOOP("QVeskHelpWidget", "it is not a PDF document or it is damaged."));
    case QPdfDocument::IncorrectPasswordError:
        return cannotOpen(fileName, QT_TRANSLATE_NOOP("QVeskHelpWidget", "it is protected by a password."));
    case QPdfDocument::UnsupportedSecuritySchemeError:
        return cannotOpen(fileName, QT_TRANSLATE_NOOP("QVeskHelpWidget", "its protection is not supported."));
    default:
        return cannotOpen(fileName, QT_TRANSLATE_NOOP("QVeskHelpWidget", "it cannot be read."));
    }
}

} // namespace

// Only Control on its own zooms: Control with Shift, or a plain wheel, answers 0 and the wheel
// scrolls as usual. Each event counts as one step whatever the size of its delta.
int wheelZoomSteps(Qt::KeyboardModifiers modifiers, const QPoint &angleDelta)
{
    if (modifiers != Qt::ControlModifier)
        return 0;
    return angleDelta.y() > 0 ? 1 : -1;
}

// Holds the window's widgets and state; as a QObject it is the context of the connections and the
// viewport's event filter, so those end together with it.
class QVeskHelpWidget::QVeskHelpWidgetImpl : public QObject
{
public:
    explicit QVeskHelpWidgetImpl(QVeskHelpWidget *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

    void toggleBookmarkPane(QSplitter *paneSplitter, bool show);
    // Depth-first and pre-order: an entry is compared before its children, and the first match
    // ends the search.
    bool findBookmark(const QString &title, const QModelIndex &index, QModelIndex &found) const;
    void activateBookmark(const QModelIndex &index);
    void setZoomKeepingPosition(qreal factor);
    void zoomBySteps(int steps);
    void syncBookmarkAction();
    // Shows the text in the status line under the pages and on standard error; an
    // empty text empties the line.
    void report(const QString &text);

    QToolBar *toolBar;
    ZoomSelector *zoomSelector;
    PageSelector *pageSelector;
    QPdfDocument *document;
    QPdfBookmarkModel *bookmarkModel;
    QGridLayout *layout;
    QSplitter *splitter;
    QTreeView *bookmarkView;
    QPdfView *pdfView;
    // The bookmark given to openDocument, used by goToBookmark when it is called with an empty
    // title.
    QString pendingBookmark;
    // Set only after a successful load; until then goToBookmark does nothing.
    bool documentLoaded = false;
    QAction *bookmarkAction = nullptr;
    QLabel *statusLine;

private:
    qreal shownZoomFactor() const;
};

// Every widget is parented to the window, which deletes it. The order of the addWidget calls puts
// the toolbar in row 0, the splitter in row 1 and the status line in row 2, with the bookmark tree
// left of the view.
QVeskHelpWidget::QVeskHelpWidgetImpl::QVeskHelpWidgetImpl(QVeskHelpWidget *window)
    : toolBar(new QToolBar(window))
    , zoomSelector(nullptr)
    , pageSelector(nullptr)
    , document(nullptr)
    , bookmarkModel(new QPdfBookmarkModel(window))
    , layout(new QGridLayout(window))
    , splitter(new QSplitter(Qt::Horizontal, window))
    , bookmarkView(new QTreeView(window))
    , pdfView(new QPdfView(window))
    , statusLine(new QLabel(window))
{
    toolBar->setObjectName(QStringLiteral("toolBar"));
    bookmarkView->setObjectName(QStringLiteral("bookmarkView"));
    pdfView->setObjectName(QStringLiteral("pdfView"));
    splitter->setObjectName(QStringLiteral("splitter"));

    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar, 0, 0);

    bookmarkView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    splitter->addWidget(bookmarkView);
    pdfView->setPageMode(QPdfView::MultiPage);
    pdfView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    splitter->addWidget(pdfView);
    // Filtering the viewport, where wheel events arrive, lets Control and the wheel zoom before
    // the scroll area scrolls.
    pdfView->viewport()->installEventFilter(this);
    layout->addWidget(splitter, 1, 0);

    // The status line stays in place, empty when there is nothing to say: a line that
    // came and went would resize the pages in the fit modes and move the view.
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setTextFormat(Qt::PlainText);
    statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusLine->setContentsMargins(6, 2, 6, 2);
    // A long report neither widens the window nor takes a second line.
    statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(statusLine, 2, 0);

    zoomSelector = new ZoomSelector(window);
    zoomSelector->setObjectName(QStringLiteral("zoomSelector"));
    pageSelector = new PageSelector(window);
    pageSelector->setObjectName(QStringLiteral("pageSelector"));
    document = new QPdfDocument(window);

    bookmarkAction = toolBar->addAction(QIcon(QStringLiteral(":/veskQtResourcePrefix/common/details.ico")),
                                        helpText("Show/hide bookmark"));
    bookmarkAction->setObjectName(QStringLiteral("bookmarkAction"));
    bookmarkAction->setCheckable(true);
    // Checked at the start because the bookmark pane starts visible.
    bookmarkAction->setChecked(true);
    connect(bookmarkAction, &QAction::toggled, this, [this](bool show) { toggleBookmarkPane(splitter, show); });
    // Dragging the handle to close or open the pane keeps the action's check state in step.
    connect(splitter, &QSplitter::splitterMoved, this, [this] { syncBookmarkAction(); });

    QAction *zoomOut = toolBar->addAction(
        QIcon(QStringLiteral(":/veskQtResourcePrefix/common/scale/scale_zoom_out.ico")), helpText("Zoom out"));
    zoomOut->setObjectName(QStringLiteral("zoomOutAction"));
    connect(zoomOut, &QAction::triggered, this, [this] { zoomBySteps(-1); });
    // At most 150 pixels, unless the longest entry (a translated fit item) needs more.
    zoomSelector->setMaximumWidth(qMax(150, zoomSelector->sizeHint().width()));
    toolBar->addWidget(zoomSelector);
    QAction *zoomIn = toolBar->addAction(
        QIcon(QStringLiteral(":/veskQtResourcePrefix/common/scale/scale_zoom_in.ico")), helpText("Zoom in"));
    zoomIn->setObjectName(QStringLiteral("zoomInAction"));
    connect(zoomIn, &QAction::triggered, this, [this] { zoomBySteps(1); });
    pageSelector->setMaximumWidth(150);
    toolBar->addWidget(pageSelector);

    pageSelector->bindNavigation(pdfView->pageNavigation());

    connect(zoomSelector, &ZoomSelector::zoomModeChanged, pdfView, &QPdfView::setZoomMode);
    connect(zoomSelector, &ZoomSelector::zoomFactorChanged, this,
            [this](qreal factor) { setZoomKeepingPosition(factor); });
    // Selected only after the connections above, so the default zoom reaches the view.
    zoomSelector->selectDefaultZoom();

    // The model reads the outline from the document, so the tree fills once a file is loaded.
    bookmarkModel->setDocument(document);
    bookmarkView->setModel(bookmarkModel);
    bookmarkView->header()->hide();
    connect(bookmarkView, &QTreeView::activated, this, [this](const QModelIndex &index) { activateBookmark(index); });

    pdfView->setDocument(document);
    // The view reports factors back, so the selector's text follows zooms made by keys, buttons or
    // the wheel.
    connect(pdfView, &QPdfView::zoomFactorChanged, zoomSelector, &ZoomSelector::showZoomFactor);

    // Window-wide, so the keys zoom whichever child has the focus.
    auto *zoomInKey = new QShortcut(QKeySequence::ZoomIn, window);
    zoomInKey->setContext(Qt::WindowShortcut);
    connect(zoomInKey, &QShortcut::activated, this, [this] { zoomBySteps(1); });
    auto *zoomOutKey = new QShortcut(QKeySequence::ZoomOut, window);
    zoomOutKey->setContext(Qt::WindowShortcut);
    connect(zoomOutKey, &QShortcut::activated, this, [this] { zoomBySteps(-1); });
}

bool QVeskHelpWidget::QVeskHelpWidgetImpl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pdfView->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (const int steps = wheelZoomSteps(wheel->modifiers(), wheel->angleDelta())) {
            zoomBySteps(steps);
            // Consumed, so the view does not also scroll.
            return true;
        }
    }
    return false;
}

// Showing gives the pane a fifth of the view's current width, so sizes 0 and 1000 become 200 and
// 800. Hiding hands the pane's width to the view. With fewer than two panes the splitter is left
// as it is.
void QVeskHelpWidget::QVeskHelpWidgetImpl::toggleBookmarkPane(QSplitter *paneSplitter, bool show)
{
    QList<int> sizes = paneSplitter->sizes();
    if (sizes.size() < 2)
        return;
    if (show) {
        const int pane = sizes[1] / 5;
        sizes[0] = pane;
        sizes[1] -= pane;
    } else {
        sizes[1] += sizes[0];
        sizes[0] = 0;
    }
    paneSplitter->setSizes(sizes);
}

void QVeskHelpWidget::QVeskHelpWidgetImpl::syncBookmarkAction()
{
    const QList<int> sizes = splitter->sizes();
    // Without the blocker, setChecked would emit toggled and toggleBookmarkPane would resize the
    // panes again.
    const QSignalBlocker blocker(bookmarkAction);
    bookmarkAction->setChecked(!sizes.isEmpty() && sizes.first() != 0);
}

void QVeskHelpWidget::QVeskHelpWidgetImpl::report(const QString &text)
{
    if (!text.isEmpty())
        qCWarning(lcHelpViewer, "%s", qUtf8Printable(text));
    statusLine->setText(text);
    // The tooltip holds the whole text, since the line ignores its width and may cut a long
    // report.
    statusLine->setToolTip(text);
}

bool QVeskHelpWidget::QVeskHelpWidgetImpl::findBookmark(const QString &title, const QModelIndex &index,
                                                      QModelIndex &found) const
{
    // Compares the display text exactly, case included.
    if (index.data(Qt::DisplayRole).toString() == title) {
        found = index;
        return true;
    }
    const int rows = bookmarkModel->rowCount(index);
    for (int row = 0; row < rows; ++row) {
        if (findBookmark(title, bookmarkModel->index(row, 0, index), found))
            return true;
    }
    return false;
}

void QVeskHelpWidget::QVeskHelpWidgetImpl::activateBookmark(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The model's page number counts from 0, hence page + 1 in the log.
    const int page = index.data(QPdfBookmarkModel::PageNumberRole).toInt();
    qCDebug(lcHelpViewer, "opened bookmark \"%s\" on page %d", qUtf8Printable(index.data().toString()), page + 1);
    pdfView->pageNavigation()->setCurrentPage(page);
}

// The zoom factor the pages are drawn at: in a fit mode the view ignores its zoom
// factor and scales the current page to the viewport, so that scale is worked out.
// A zoom factor of 1 shows a page at its real size: points at the screen's resolution.
qreal QVeskHelpWidget::QVeskHelpWidgetImpl::shownZoomFactor() const
{
    const QPdfView::ZoomMode mode = pdfView->zoomMode();
    const int page = pdfView->pageNavigation()->currentPage();
    // Custom zoom, or a current page outside the document (none loaded), leaves the view's own
    // factor.
    if (mode == QPdfView::CustomZoom || page < 0 || page >= document->pageCount())
        return pdfView->zoomFactor();
    // Page sizes are in points, 72 to the inch: a page 595 points wide at 96 dpi is about 793.3
    // pixels wide.
    const QSizeF pageSize = document->pageSize(page) * (pdfView->logicalDpiX() / 72.0);
    if (pageSize.isEmpty())
        return pdfView->zoomFactor();
    const QMargins margins = pdfView->documentMargins();
    const QSize viewport = pdfView->viewport()->size();
    // For example, an 813-pixel viewport with 10-pixel side margins over that 793.3-pixel page
    // gives (813 − 20) / 793.3, about 1.0.
    const qreal byWidth = (viewport.width() - margins.left() - margins.right()) / pageSize.width();
    if (mode == QPdfView::FitToWidth)
        return byWidth;
    const qreal byHeight = (viewport.height() - margins.top() - margins.bottom()) / pageSize.height();
    // The whole-page fit takes the smaller scale, so that both the width and the height fit.
    return qMin(byWidth, byHeight);
}

void QVeskHelpWidget::QVeskHelpWidgetImpl::zoomBySteps(int steps)
{
    // Starts from the scale on screen, so leaving a fit mode continues from what the user sees
    // rather than from an earlier custom factor: a shown 1.0 and two steps in give 2.0.
    qreal factor = shownZoomFactor();
    for (int i = 0; i < qAbs(steps); ++i)
        factor = steps > 0 ? factor * zoomStep : factor / zoomStep;
    setZoomKeepingPosition(factor);
    // The view reports only a changed factor; the selector must show the new zoom
    // also when a fit mode was left at the factor the view already had.
    zoomSelector->showZoomFactor(pdfView->zoomFactor());
}

void QVeskHelpWidget::QVeskHelpWidgetImpl::setZoomKeepingPosition(qreal factor)
{
    // Limited to the selector's range. The scroll position is kept as a fraction of the bar's
    // range: value 500 of maximum 1000 returns to half of the new maximum.
    factor = qBound(ZoomSelector::minimumZoomFactor, factor, ZoomSelector::maximumZoomFactor);
    QScrollBar *bar = pdfView->verticalScrollBar();
    // A maximum of 0 or 1 means there is nothing to keep; a ratio of 0 leaves the bar where the
    // view puts it.
    const qreal ratio = bar->maximum() > 1 ? qreal(bar->value()) / bar->maximum() : 0;
    // A zoom factor has an effect only in custom-zoom mode.
    if (pdfView->zoomMode() != QPdfView::CustomZoom)
        pdfView->setZoomMode(QPdfView::CustomZoom);
    pdfView->setZoomFactor(factor);
    if (ratio != 0)
        bar->setValue(int(ratio * bar->maximum()));
}

QVeskHelpWidget::QVeskHelpWidget(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<QVeskHelpWidgetImpl>(this))
{
}

// Defined here, where the implementation type is complete, as the unique_ptr's deleter requires.
QVeskHelpWidget::~QVeskHelpWidget() = default;

void QVeskHelpWidget::openDocument(const QString &fileName, const QString &bookmark)
{
    // Stored first, even when the file then fails, so a later goToBookmark with an empty title
    // still knows it.
    d->pendingBookmark = bookmark;
    // Checked before loading, so a pipe or a device never reaches the PDF reader.
    const QString unopenable = unopenableReason(fileName);
    if (!unopenable.isEmpty()) {
        d->report(unopenable);
        return;
    }
    const QPdfDocument::DocumentError error = d->document->load(fileName);
    if (error != QPdfDocument::NoError) {
        d->report(loadFailure(fileName, error));
        return;
    }
    qCDebug(lcHelpViewer, "loaded \"%s\" with %d pages", qUtf8Printable(fileName), d->document->pageCount());
    d->documentLoaded = true;
    // An empty report clears an earlier error from the status line.
    d->report(QString());
    goToBookmark(bookmark);
}

void QVeskHelpWidget::goToBookmark(const QString &title)
{
    if (!d->documentLoaded)
        return;
    // An empty title falls back to the bookmark given to openDocument.
    const QString wanted = title.isEmpty() ? d->pendingBookmark : title;
    // No title asks for no bookmark: an untitled outline entry is not a match.
    if (wanted.isEmpty())
        return;

    QModelIndex found;
    const int rows = d->bookmarkModel->rowCount();
    // Top-level entries are searched in order, so when titles repeat the first one in outline
    // order wins.
    for (int row = 0; row < rows && !found.isValid(); ++row)
        d->findBookmark(wanted, d->bookmarkModel->index(row, 0), found);
    if (!found.isValid()) {
        d->report(QCoreApplication::translate("QVeskHelpWidget", "The manual has no bookmark \"%1\".").arg(wanted));
        return;
    }
    d->report(QString());

    // Expanding the parent makes a nested match visible in the tree.
    d->bookmarkView->expand(found.parent());
    d->bookmarkView->setCurrentIndex(found);
    d->bookmarkView->scrollTo(found, QAbstractItemView::EnsureVisible);
    // Go to the page once the tree has taken its new current entry.
    QTimer::singleShot(0, d.get(), [impl = d.get(), entry = QPersistentModelIndex(found)] {
        impl->activateBookmark(entry);
    });
}

// Given out so that the session code can save and restore the pane sizes.
QSplitter *QVeskHelpWidget::splitter() const
{
    return d->splitter;
}

bool QVeskHelpWidget::restoreSplitterState(const QByteArray &state)
{
    // Restoring may hide or show the bookmark pane, so the toggle action is brought in step
    // afterwards; the result says whether the state was accepted.
    const bool restored = d->splitter->restoreState(state);
    d->syncBookmarkAction();
    return restored;
}
