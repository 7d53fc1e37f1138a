/*
 * Drives a live main window through its Help menu and checks what opens: the list of shortcuts,
 * the About box, and the user guide with its pictures, links and find bar. Qt Test runs init
 * before each test function and cleanup after it, so no dialog or guide outlives the window that
 * one test used. A test triggers a menu action, found by object name, and then looks for the
 * result among the window's children. Helpers turn the dialog's tree and the guide's document into
 * flat lists to search. windowKeyGroups() is the common measure for the dialog and for the guide's
 * text, which ties the two together.
 */
#include "mainwindow.h"

#include "findbar.h"
#include "guidebrowser.h"
#include "shortcutsdialog.h"
#include "userguide.h"
#include "windowtesthelpers.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTreeWidget>

#include <algorithm>

using namespace windowtest;

namespace {

// The guide as the program carries it.
const QString guidePath = QStringLiteral(":/guide/guide.md");

// The search goes by object name and gives null when nothing matches. helpAction uses the result
// unchecked, so the menu has to exist under this name.
QMenu* helpMenu(const MainWindow& window)
{
    return window.findChild<QMenu*>(QStringLiteral("menuHelp"));
}

// Compares object names rather than labels, so a reworded or translated entry is still found. Most
// callers trigger the result at once; a missing entry is reported properly by
// helpMenuHasItsEntries, which checks for null first.
QAction* helpAction(const MainWindow& window, const char* name)
{
    QMenu* menu = helpMenu(window);
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

/// The lines of the shortcuts dialog, keys and action, under their headings' titles.
QList<QStringList> dialogLines(const ShortcutsDialog& dialog)
{
    // Flattens the two-level tree into rows of three strings: heading at 0, keys at 1, action at
    // 2. The tests index the rows by these positions. A heading without children leaves no row.
    QList<QStringList> lines;
    const QTreeWidget* tree = dialog.tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* heading = tree->topLevelItem(i);
        for (int j = 0; j < heading->childCount(); ++j)
            lines.append({heading->text(0), heading->child(j)->text(0), heading->child(j)->text(1)});
    }
    return lines;
}

// Both texts must match in full, and on the same line; the heading plays no part, so a match under
// any heading counts.
bool listed(const QList<QStringList>& lines, const QString& keys, const QString& action)
{
    for (const QStringList& line : lines) {
        if (line.at(1) == keys && line.at(2) == action)
            return true;
    }
    return false;
}

/// Records every URL handed to the desktop's programs while it lives.
class DesktopRecorder final : public QObject
{
    Q_OBJECT

public:
    // Handlers are set for the whole process, one per scheme, and Qt calls the slot by its name
    // through the meta-object. Renaming record or changing its parameter therefore compiles but
    // stops the recording.
    DesktopRecorder()
    {
        for (const char* scheme : {"file", "http", "https", "qrc"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "record");
    }
    ~DesktopRecorder() override
    {
        // The list must name the same schemes as the constructor, or a later test would run with a
        // handler still set.
        for (const char* scheme : {"file", "http", "https", "qrc"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    QList<QUrl> urls;

public slots:
    void record(const QUrl& url) { urls.append(url); }
};

/// Every fragment of the document, in order.
QList<QTextFragment> fragments(const QTextDocument& document)
{
    // Blocks are walked in document order and the fragments inside each block likewise, so the
    // first image fragment in the result is the first picture a reader meets.
    QList<QTextFragment> all;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            all.append(it.fragment());
    }
    return all;
}

/// The heading block whose text is text; invalid when there is none.
QTextBlock heading(const QTextDocument& document, const QString& text)
{
    // Ordinary paragraphs have heading level 0, so a sentence or link whose text equals a title is
    // passed over. The first match wins.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0 && block.text() == text)
            return block;
    }
    return {};
}

} // namespace

class TestHelp final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startApplication();
    }

    void init()
    {
        // Runs before each row of a data-driven test too. When the check fails, Qt Test skips the
        // test function, so the tests may use window without testing it.
        window = showWindow();
        QVERIFY(window);
    }

    void cleanup()
    {
        window.reset();
    }

    void helpMenuHasItsEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        // An empty key sequence stands for an entry without a shortcut, and the comparison fails
        // if such an entry is given one.
        QTest::newRow("keyboard shortcuts") << "actionKeyboardShortcuts" << "&Keyboard Shortcuts" << QKeySequence();
        QTest::newRow("user guide") << "actionUserGuide" << "&User Guide" << QKeySequence(Qt::Key_F1);
        QTest::newRow("about") << "actionAbout" << "&About Quendary" << QKeySequence();
    }

    void helpMenuHasItsEntries()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QCOMPARE(helpMenu(*window)->title(), QStringLiteral("&Help"));
        const QAction* action = helpAction(*window, name.toLatin1().constData());
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut(), shortcut);
        QVERIFY(action->isEnabled());
    }

    /// The window's own keys and every menu shortcut that exists when the dialog
    /// opens, an entry added after start-up included; entries without a key are left out.
    void shortcutsDialogListsTheKeys()
    {
        // The entry has to be added before the dialog opens, since the dialog lists what exists at
        // that moment. In the label a single & marks the mnemonic and && is a literal ampersand,
        // so the expected text is "Test & Check". Its two shortcuts must share one line, joined by
        // a comma and a space.
        QMenu* fileMenu = window->findChild<QMenu*>(QStringLiteral("menuFile"));
        QAction* added = fileMenu->addAction(QStringLiteral("&Test && Check"));
        added->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Alt+T")), QKeySequence(QStringLiteral("Ctrl+Alt+U"))});

        helpAction(*window, "actionKeyboardShortcuts")->trigger();
        ShortcutsDialog* dialog = nullptr;
        // The pointer is looked up again at each attempt, so the test waits both for the dialog to
        // be created and for it to be shown. It must be a child of the window to be found.
        QTRY_VERIFY((dialog = window->findChild<ShortcutsDialog*>()) && dialog->isVisible());
        const QList<QStringList> lines = dialogLines(*dialog);

        for (const ShortcutGroup& group : windowKeyGroups()) {
            QVERIFY(!group.entries.isEmpty());
            for (const ShortcutEntry& entry : group.entries)
                QVERIFY2(listed(lines, entry.keys, entry.action), qPrintable(entry.keys));
        }
        // The keys that matter most, as the window's key filter reads them.
        for (const char* keys : {"Tab", "Space", "Ctrl+S", "Ctrl+Shift+S", "Ctrl+C", "Ctrl+V", "Escape"}) {
            // A line may hold several alternatives, so it is split first: "Ctrl+Alt+T, Ctrl+Alt+U"
            // counts as two keys. A plain substring search would let "Ctrl+Shift+S" or "Shift+Tab"
            // answer for shorter names.
            const bool found = std::any_of(lines.cbegin(), lines.cend(), [&](const QStringList& line) {
                return line.at(1).split(QStringLiteral(", ")).contains(QLatin1String(keys));
            });
            QVERIFY2(found, keys);
        }
        QVERIFY(listed(lines, QStringLiteral("Ctrl+Alt+T, Ctrl+Alt+U"), QStringLiteral("File → Test & Check")));
        QVERIFY(listed(lines, QKeySequence(Qt::Key_F1).toString(QKeySequence::NativeText),
                       QStringLiteral("Help → User Guide")));
        // Every menu entry with a key, whoever added it, is there under "Menus".
        for (QAction* menuAction : window->menuBar()->actions()) {
            // Looks at the direct entries of each menu and expects everything in the menu bar to
            // have a menu; entries of nested submenus are not visited.
            for (const QAction* action : menuAction->menu()->actions()) {
                if (action->shortcuts().isEmpty())
                    continue;
                QStringList keys;
                for (const QKeySequence& sequence : action->shortcuts())
                    keys << sequence.toString(QKeySequence::NativeText);
                // iconText() gives the label without its mnemonic mark and trailing dots unless
                // one was set explicitly. The line holds the menu's title as well, as in "Help →
                // User Guide", hence contains() and not equality.
                const bool found = std::any_of(lines.cbegin(), lines.cend(), [&](const QStringList& line) {
                    return line.at(0) == QLatin1String("Menus") && line.at(1) == keys.join(QStringLiteral(", "))
                           && line.at(2).contains(action->iconText());
                });
                QVERIFY2(found, qPrintable(action->text()));
            }
        }
        for (const QStringList& line : lines) {
            // This entry has no shortcut, as helpMenuHasItsEntries checks, so finding it here
            // would mean that entries without keys are let in.
            QVERIFY2(!line.at(2).contains(QLatin1String("Keyboard Shortcuts")), "an entry without a key is listed");
            // Every key written in the list is one that a keyboard can type.
            for (const QString& keys : line.at(1).split(QStringLiteral(", "))) {
                const QKeySequence sequence(keys);
                // An empty text parses to a count of 0 and an unreadable one to Key_unknown. The
                // count is tested first because sequence[0] needs at least one key.
                QVERIFY2(sequence.count() == 1 && sequence[0].key() != Qt::Key_unknown, qPrintable(keys));
            }
        }
        dialog->close();
    }

    /// The guide documents the same key table that the dialog shows.
    void guideHasTheDialogsKeyTable()
    {
        QFile guide(guidePath);
        QVERIFY2(guide.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(guidePath));
        const QString text = QString::fromUtf8(guide.readAll());
        for (const ShortcutGroup& group : windowKeyGroups()) {
            for (const ShortcutEntry& entry : group.entries) {
                // The Markdown source is searched, not the rendered page, so the row must match to
                // the letter, with single spaces beside the bars. Passing both texts to one arg()
                // call fills the places in a single pass, so a "%1" inside a key text would not be
                // replaced again.
                const QString row = QStringLiteral("| %1 | %2 |").arg(entry.keys, entry.action);
                QVERIFY2(text.contains(row), qPrintable(row));
            }
        }
    }

    void aboutShowsVersionAndLicence()
    {
        helpAction(*window, "actionAbout")->trigger();
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = window->findChild<QMessageBox*>(QStringLiteral("aboutBox"))) && box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("About Quendary"));
        // The version is joined to the literal at compile time, so QUENDARY_VERSION has to be a
        // string literal itself.
        QVERIFY2(box->text().contains(QStringLiteral("Quendary " QUENDARY_VERSION)), qPrintable(box->text()));
        QVERIFY2(box->text().contains(QStringLiteral("MIT licence")), qPrintable(box->text()));
        // The window goes on answering while the box is up.
        QVERIFY(window->isEnabled());
        box->close();
        // Closing must also remove the box from the window's children; the retry lets the event
        // loop run in case the deletion is deferred.
        QTRY_VERIFY(!window->findChild<QMessageBox*>(QStringLiteral("aboutBox")));
    }

    /// F1 opens the guide in the program's own window, from its resources: the first
    /// heading at the top and the first picture loaded; no URL goes to the desktop.
    void userGuideShowsTheGuideInside()
    {
        // Has to exist before the guide opens, or a URL sent out during opening would be missed.
        DesktopRecorder desktop;
        QSignalSpy triggered(helpAction(*window, "actionUserGuide"), &QAction::triggered);
        // Qt matches shortcuts against the active window, so F1 sent earlier could go nowhere.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_F1);
        UserGuide* guide = nullptr;
        QTRY_VERIFY((guide = window->findChild<UserGuide*>()) && guide->isVisible());
        QCOMPARE(triggered.size(), 1);
        // The guide belongs to the main window as a child object, which is how it is found, yet
        // must still be a window of its own.
        QVERIFY(guide->isWindow());

        const GuideBrowser* browser = guide->browser();
        QCOMPARE(browser->source(), UserGuide::guideUrl);
        const QTextDocument& document = *browser->document();
        const QTextBlock first = document.begin();
        QCOMPARE(first.text(), QStringLiteral("Quendary user guide"));
        QCOMPARE(first.blockFormat().headingLevel(), 1);
        QCOMPARE(browser->verticalScrollBar()->value(), 0);

        QTextImageFormat picture;
        for (const QTextFragment& fragment : fragments(document)) {
            if (fragment.charFormat().isImageFormat()) {
                picture = fragment.charFormat().toImageFormat();
                break;
            }
        }
        QCOMPARE(picture.name(), QStringLiteral("images/window.png"));
        const QVariant loaded = document.resource(QTextDocument::ImageResource, QUrl(picture.name()));
        // The document may hold the picture decoded or as the file's raw bytes; both forms end as
        // an image.
        const QImage image = loaded.canConvert<QImage>() ? loaded.value<QImage>()
                                                         : QImage::fromData(loaded.toByteArray());
        QCOMPARE(image.size(), QImage(QStringLiteral(":/guide/images/window.png")).size());
        // Two null images have equal sizes, so the comparison above would pass if neither had
        // loaded. This check rules that out.
        QVERIFY(!image.isNull());
        // Wider than the page, so shown scaled down with its proportions.
        QCOMPARE(picture.width(), qreal(GuideBrowser::pictureWidth));
        // The width is made a qreal before multiplying, so no fraction is lost: a picture of 1600
        // by 900 shown 800 wide would be 450 high. Both sides are rounded since a stored height
        // need not be whole.
        QCOMPARE(qRound(picture.height()), qRound(qreal(GuideBrowser::pictureWidth) * image.height() / image.width()));

        // F1 again brings the same window forward rather than a second one.
        helpAction(*window, "actionUserGuide")->trigger();
        QCOMPARE(window->findChildren<UserGuide*>().size(), 1);
        QVERIFY(desktop.urls.isEmpty());
    }

    /// Every picture the guide shows is compiled in.
    void guidePicturesAreCompiledIn()
    {
        QFile guide(guidePath);
        QVERIFY(guide.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(guide.readAll());
        QSet<QString> pictures;
        // Matches the target part of a Markdown image or link: "](images/window.png)" yields
        // "images/window.png". The set drops repeats, and the check for emptiness keeps the loop
        // below from passing with nothing tested.
        for (const QRegularExpressionMatch& match :
             QRegularExpression(QStringLiteral(R"(\]\((images/[^)]+)\))")).globalMatch(text))
            pictures.insert(match.captured(1));
        QVERIFY(!pictures.isEmpty());
        for (const QString& picture : pictures)
            QVERIFY2(!QImage(QStringLiteral(":/guide/") + picture).isNull(), qPrintable(picture));
    }

    /// Every link of the guide to one of its sections names a heading, and clicking
    /// one scrolls that heading to the top; Back returns to where the reader was.
    void guideLinksReachTheirSections()
    {
        DesktopRecorder desktop;
        helpAction(*window, "actionUserGuide")->trigger();
        UserGuide* guide = window->findChild<UserGuide*>();
        QVERIFY(guide && QTest::qWaitForWindowExposed(guide));
        GuideBrowser* browser = guide->browser();
        const QTextDocument& document = *browser->document();

        QSet<QString> anchors;
        QStringList links;
        QTextFragment makerLink;
        for (const QTextFragment& fragment : fragments(document)) {
            const QTextCharFormat format = fragment.charFormat();
            // An anchor without an href is a place to jump to; one with "#" in front is a link to
            // such a place. Names are stored without the "#", so "#maker-precision" is compared as
            // "maker-precision".
            if (format.isAnchor() && format.anchorHref().isEmpty())
                anchors.unite(QSet<QString>(format.anchorNames().cbegin(), format.anchorNames().cend()));
            if (format.anchorHref().startsWith(QLatin1Char('#')))
                links.append(format.anchorHref().mid(1));
            // A later match replaces an earlier one, so the click below goes to the last such
            // link. The view is not scrolled first, so that link must be visible at the top of the
            // guide.
            if (format.anchorHref() == QLatin1String("#maker-precision"))
                makerLink = fragment;
        }
        QVERIFY(links.size() >= 5);
        for (const QString& link : links)
            QVERIFY2(anchors.contains(link), qPrintable(link));

        QVERIFY(makerLink.isValid());
        QTextCursor cursor(browser->document());
        // One character into the link, so the caret's rectangle lies within the link's text and
        // not on its left edge. cursorRect() gives viewport coordinates, which is why the click
        // goes to the viewport.
        cursor.setPosition(makerLink.position() + 1);
        const QPoint onLink = browser->cursorRect(cursor).center();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, onLink);
        const QTextBlock target = heading(document, QStringLiteral("Maker Precision"));
        QVERIFY(target.isValid());
        // The heading's top in document coordinates is the scroll value that puts it at the top of
        // the view. Two pixels of difference are allowed. Enough text must follow the heading for
        // the scroll bar to get that far.
        const int top = qRound(document.documentLayout()->blockBoundingRect(target).top());
        QTRY_VERIFY2(qAbs(browser->verticalScrollBar()->value() - top) <= 2,
                     qPrintable(QStringLiteral("%1 vs %2").arg(browser->verticalScrollBar()->value()).arg(top)));
        // With a heading at 0 the check above would pass without any scrolling.
        QVERIFY(top > 0);
        QCOMPARE(browser->source().fragment(), QStringLiteral("maker-precision"));

        browser->backward();
        QTRY_COMPARE(browser->verticalScrollBar()->value(), 0);
        QVERIFY(desktop.urls.isEmpty());
    }

    /// Ctrl+F finds text as it is typed; Return goes on, Shift+Return back, both
    /// round the end; text that is nowhere says so; Escape hides the bar.
    void findBarFindsText()
    {
        // The main window first takes the focus it was shown for; then the guide's opens over it.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        helpAction(*window, "actionUserGuide")->trigger();
        UserGuide* guide = window->findChild<UserGuide*>();
        QVERIFY(guide);
        QTRY_COMPARE(QApplication::activeWindow(), guide);
        GuideBrowser* browser = guide->browser();
        FindBar* bar = guide->findBar();
        QVERIFY(!bar->isVisible());

        QTest::keyClick(browser, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(bar->isVisible() && bar->field()->hasFocus());
        // Offsets in the plain text equal cursor positions, because a block end and a picture take
        // one character in both. That lets indexOf() predict where selections start.
        const QString text = browser->toPlainText();
        const QString word = QStringLiteral("attenuation");
        const int firstPlace = text.indexOf(word, 0, Qt::CaseInsensitive);
        const int secondPlace = text.indexOf(word, firstPlace + 1, Qt::CaseInsensitive);
        const int lastPlace = text.lastIndexOf(word, -1, Qt::CaseInsensitive);
        // The walk below needs three separate places, so the word must occur at least three times
        // in the guide.
        QVERIFY(firstPlace >= 0 && secondPlace > firstPlace && lastPlace > secondPlace);

        QTest::keyClicks(bar->field(), word);
        // A prefix such as "att" may match elsewhere on the way, but once the word is complete the
        // selection must be at its first occurrence.
        QCOMPARE(browser->textCursor().selectionStart(), firstPlace);
        QCOMPARE(browser->textCursor().selectedText().toLower(), word);
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(browser->textCursor().selectionStart(), secondPlace);
        QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(browser->textCursor().selectionStart(), firstPlace);
        // From the first place, going back wraps to the last one; the Return after it wraps
        // forward to the first again. Wrapping leaves the status label empty.
        QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(browser->textCursor().selectionStart(), lastPlace);
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(browser->textCursor().selectionStart(), firstPlace);
        QVERIFY(bar->statusLabel()->text().isEmpty());

        QTest::keyClicks(bar->field(), QStringLiteral("zzqx"));
        QCOMPARE(bar->statusLabel()->text(), QStringLiteral("Not found"));
        // A failed search leaves the last hit selected, so the reader keeps their place.
        QCOMPARE(browser->textCursor().selectionStart(), firstPlace);

        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        // Escape is used up by the bar and must not close the guide as well.
        QVERIFY(guide->isVisible());
    }

private:
    std::unique_ptr<MainWindow> window;
};

// Makes this file a program of its own with a main function. The .moc include after it is needed
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
