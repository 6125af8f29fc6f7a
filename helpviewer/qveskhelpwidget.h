// Window of the help viewer: the bookmark tree of a PDF manual beside its pages, with
// a tool bar for the bookmark pane, zoom and page choice; bookmarks can be opened by title.
#pragma once

#include <QWidget>

#include <memory>

class QSplitter;

// Zoom steps asked for by one wheel event over the pages: +1 in, -1 out, 0 when the
// event is not a zoom (the wheel then scrolls). Only Ctrl alone turns the wheel into zoom.
int wheelZoomSteps(Qt::KeyboardModifiers modifiers, const QPoint &angleDelta);

class QVeskHelpWidget : public QWidget
{
public:
    explicit QVeskHelpWidget(QWidget *parent = nullptr);
    ~QVeskHelpWidget() override;

    // Loads the manual (a regular file only); once loaded, opens the bookmark (none
    // when empty). A manual that cannot be loaded is reported in the status line.
    void openDocument(const QString &fileName, const QString &bookmark);
    // Opens the first bookmark in pre-order whose title is exactly this one; an empty
    // title means the bookmark asked for when the document was opened. A title that
    // no bookmark has is reported in the status line.
    void goToBookmark(const QString &title);
    QSplitter *splitter() const;
    // Restores a saved splitter state and lets the bookmark button follow the pane.
    bool restoreSplitterState(const QByteArray &state);

private:
    class QVeskHelpWidgetImpl;
    std::unique_ptr<QVeskHelpWidgetImpl> d;
};
