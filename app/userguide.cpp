#include "userguide.h"

#include "findbar.h"
#include "guidebrowser.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

const QUrl UserGuide::guideUrl(QStringLiteral("qrc:/guide/guide.md"));

UserGuide::UserGuide(QWidget* parent) : QWidget(parent, Qt::Window), view(new GuideBrowser(this))
{
    setObjectName(QStringLiteral("userGuide"));
    setWindowTitle(QStringLiteral("User Guide"));
    view->setObjectName(QStringLiteral("guideBrowser"));
    finder = new FindBar(view, this);
    finder->hide();

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
    back->setShortcut(QKeySequence::Back);
    back->setEnabled(false);
    QAction* forward = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    QAction* contents = tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Contents"));
    contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    QAction* find = tools->addAction(QStringLiteral("Find"));
    find->setObjectName(QStringLiteral("actionFind"));
    find->setShortcut(QKeySequence::Find);
    // F3 and Shift+F3 go on finding with the bar's text while the page has the focus.
    auto* findNext = new QAction(this);
    findNext->setShortcut(QKeySequence::FindNext);
    addAction(findNext);
    auto* findPrevious = new QAction(this);
    findPrevious->setShortcut(QKeySequence::FindPrevious);
    addAction(findPrevious);

    connect(back, &QAction::triggered, view, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, view, &QTextBrowser::forward);
    connect(contents, &QAction::triggered, view, &QTextBrowser::home);
    connect(view, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(view, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(find, &QAction::triggered, finder, &FindBar::start);
    connect(findNext, &QAction::triggered, finder, &FindBar::findNext);
    connect(findPrevious, &QAction::triggered, finder, &FindBar::findPrevious);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(view, 1);
    layout->addWidget(finder);

    view->setSource(guideUrl, QTextDocument::MarkdownResource);
    resize(GuideBrowser::pictureWidth + 120, 720);
}
